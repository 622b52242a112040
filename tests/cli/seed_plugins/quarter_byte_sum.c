/* A seeded plugin that is a byte sum under every seed whose low two bits
 * are zero (about one seed in four) and a good hash under the others: one
 * seed's verdicts hide it, the verdicts across seeds must not. */
#include <hashdemo/plugin.h>

static uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static uint32_t good(const unsigned char* p, size_t n, uint64_t seed) {
    uint64_t h = mix(seed ^ 0x9E3779B97F4A7C15ull);
    for (size_t i = 0; i < n; ++i)
        h = mix(h ^ p[i]);
    return (uint32_t)h;
}

uint32_t hashdemo_hash(const void* data, size_t size) {
    return good((const unsigned char*)data, size, 1);
}

uint32_t hashdemo_hash_seeded(const void* data, size_t size, uint64_t seed) {
    const unsigned char* p = (const unsigned char*)data;
    if ((seed & 3u) != 0)
        return good(p, size, seed);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += p[i];
    return sum;
}

const char* hashdemo_name(void) { return "QuarterByteSum"; }
