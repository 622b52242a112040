/*
 * XORs each byte in before multiplying; size 0 returns 2166136261 without reading data.
 */
#include <hashdemo/plugin.h>
uint32_t hashdemo_hash(const void* data, size_t size) {
    uint32_t h = 2166136261u; const unsigned char* p = data;
    while (size--) { h = (h ^ *p++) * 16777619u; } return h; }
const char* hashdemo_name(void) { return "MyFNV1a"; }
