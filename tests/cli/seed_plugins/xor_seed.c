/* A seeded plugin whose seed is only XORed into a good hash's output: every
 * seed gives other hashes, yet each seed bit flips one output bit alone, so
 * a seed picked at random protects nothing against chosen collisions. */
#include <hashdemo/plugin.h>

static uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t hashdemo_hash(const void* data, size_t size) {
    const unsigned char* p = (const unsigned char*)data;
    uint64_t h = mix(0x9E3779B97F4A7C15ull);
    for (size_t i = 0; i < size; ++i)
        h = mix(h ^ p[i]);
    return (uint32_t)h;
}

uint32_t hashdemo_hash_seeded(const void* data, size_t size, uint64_t seed) {
    return hashdemo_hash(data, size) ^ (uint32_t)seed;
}

const char* hashdemo_name(void) { return "XorSeed"; }
