/* The C interface of a hashdemo-cli plugin: a shared object that
 * `hashdemo-cli --plugin PATH` loads and runs as one more hash function.
 *
 * hashdemo_hash is required: the 32-bit hash of `size` bytes at `data`
 * (any bytes, NUL included; `data` may be null when `size` is 0). The tool
 * shows the result as a signed 32-bit value, as it does for its own. It
 * is called from several threads at once, so it keeps no state between
 * calls.
 * hashdemo_name is optional: the function's name in every output, a
 * string that lives as long as the object. Without it the name is the
 * file's base name without its extension.
 * hashdemo_hash_seeded is optional: the same hash under a 64-bit seed, with
 * hashdemo_hash the unseeded call (which stays required). A plugin with it
 * takes a seed: --seed S runs it with seed S, and --quality --seeds N
 * judges it across N seeds and tests whether its seed reaches every output
 * bit. Like hashdemo_hash it keeps no state between calls. */
#ifndef HASHDEMO_PLUGIN_H
#define HASHDEMO_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint32_t hashdemo_hash(const void* data, size_t size);
const char* hashdemo_name(void);
uint32_t hashdemo_hash_seeded(const void* data, size_t size, uint64_t seed);

#ifdef __cplusplus
}
#endif

#endif
