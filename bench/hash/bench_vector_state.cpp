// bench_vector_state: XXH3 on 4096-byte keys alone and after one call of
// ISA-L's crc32_iscsi, which returns with the upper halves of the vector
// registers dirty on a CPU with AVX. The plain loop calls XXH3 directly and
// pays for that state on every SSE instruction until something clears it;
// the registry's rows clear it at the end of each loop and after each call
// of their function pointer (hash/library_hashes.cpp), so CRC-32C through
// its own row leaves nothing behind, and the XXH3 row's loop, after the
// direct call, pays for it in its first batch only.
//
//   taskset -c 5 bench_vector_state --benchmark_repetitions=5
//
// The counter "GB/s" is bytes hashed per second.

#include "hash/hash_functions.h"

#include <isa-l/crc.h>
#include <xxhash.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kLength = 4096;

const std::string& keys() {
    static const std::string bytes = [] {
        std::string b(kLength + hashdemo::kKeyLoopOffsets, '\0');
        std::uint32_t x = 1;
        for (char& c : b) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        return b;
    }();
    return bytes;
}

enum class Before { Nothing, IsalDirect, Crc32cRow, Crc32cLoop };

// One call on a long key, where ISA-L takes its widest code.
void dirty(Before before) {
    std::string word(kLength, 'a');
    switch (before) {
    case Before::Nothing:
        break;
    case Before::IsalDirect:
        benchmark::DoNotOptimize(crc32_iscsi(reinterpret_cast<unsigned char*>(word.data()),
                                             static_cast<int>(kLength), 0xFFFFFFFFu));
        break;
    case Before::Crc32cRow:
        benchmark::DoNotOptimize(hashdemo::hashFunctionNamed("CRC-32C")->fn(word));
        break;
    case Before::Crc32cLoop:
        benchmark::DoNotOptimize(
            hashdemo::hashFunctionNamed("CRC-32C")->keyLoops.independent(word.data(), kLength, 1));
        break;
    }
}

void BM_PlainXxh3(benchmark::State& state, Before before) {
    const char* base = keys().data();
    dirty(before);
    std::uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            XXH3_64bits(base + (i++ & (hashdemo::kKeyLoopOffsets - 1)), kLength));
    }
    state.counters["GB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kLength) / 1e9, benchmark::Counter::kIsRate);
}

void BM_RowXxh3(benchmark::State& state, Before before) {
    const hashdemo::KeyLoop loop = hashdemo::hashFunctionNamed("XXH3")->keyLoops.independent;
    const char* base = keys().data();
    dirty(before);
    constexpr std::uint64_t kBatch = 64;
    for (auto _ : state) {
        benchmark::DoNotOptimize(loop(base, kLength, kBatch));
    }
    state.counters["GB/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBatch * kLength) / 1e9,
                           benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_PlainXxh3, alone, Before::Nothing);
BENCHMARK_CAPTURE(BM_PlainXxh3, after_isal_direct, Before::IsalDirect);
BENCHMARK_CAPTURE(BM_PlainXxh3, after_crc32c_row, Before::Crc32cRow);
BENCHMARK_CAPTURE(BM_PlainXxh3, after_crc32c_loop, Before::Crc32cLoop);
BENCHMARK_CAPTURE(BM_RowXxh3, alone, Before::Nothing);
BENCHMARK_CAPTURE(BM_RowXxh3, after_isal_direct, Before::IsalDirect);
BENCHMARK_CAPTURE(BM_RowXxh3, after_crc32c_row, Before::Crc32cRow);
BENCHMARK_CAPTURE(BM_RowXxh3, after_crc32c_loop, Before::Crc32cLoop);

} // namespace

BENCHMARK_MAIN();
