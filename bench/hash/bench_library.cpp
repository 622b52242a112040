// bench_library: each library function of the registry
// (libraryHashFunctions()) through its row's function pointer, against a
// plain loop that calls the library directly, over the same 1,000,000 words
// of the benchmarks' word file (bench/run/word_file.h), the two in turns.
//
//   taskset -c 5 bench_library --benchmark_repetitions=5
//
// The counter "ratio" is the median of the rounds' registry / plain times;
// the target is at most 1.05. The registry adds one call per word around the
// library's own; for the header-only wyhash the plain loop inlines the hash,
// which the registry's out-of-line function cannot.

#include "../rounds.h"
#include "../run/word_file.h"
#include "hash/hash_functions.h"

#include <farmhash.h>
#include <highwayhash/c_bindings.h>
#include <isa-l/crc.h>
#include <metrohash/metrohash64.h>
#include <murmurhash.h>
#include <sodium.h>
#include <wyhash/wyhash.h>
#include <xxhash.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

std::uint32_t
wyhash32Plain(const std::vector<std::string_view>& words); // bench_library_wyhash32.cpp

namespace {

using Words = std::vector<std::string_view>;

const Words& words() {
    static const std::string bytes = [] {
        const std::string dir = hashdemo::bench::makeTempDir();
        const std::string path = dir + "/words.txt";
        hashdemo::bench::writeWordFile(path, 1'000'000);
        std::string all = hashdemo::bench::readWhole(path);
        hashdemo::bench::removeTree(dir);
        return all;
    }();
    static const Words list = [] {
        Words w;
        std::size_t start = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n') {
                if (i > start)
                    w.emplace_back(bytes.data() + start, i - start);
                start = i + 1;
            }
        return w;
    }();
    return list;
}

const unsigned char* bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::uint64_t le64(const unsigned char (&b)[8]) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}

// The plain loops: the library called directly for each word, its low 32
// bits summed.
template <class Call> std::uint32_t plainLoop(const Words& list, Call call) {
    std::uint32_t sum = 0;
    for (std::string_view w : list)
        sum += static_cast<std::uint32_t>(call(w));
    return sum;
}

constexpr std::uint64_t kHighwayKey[4] = {0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull,
                                          0x1716151413121110ull, 0x1F1E1D1C1B1A1918ull};
constexpr unsigned char kSipKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

struct Plain {
    const char* name;
    std::uint32_t (*loop)(const Words&);
};

const Plain kPlain[] = {
    {"XXH32",
     [](const Words& l) {
         return plainLoop(l, [](std::string_view w) { return XXH32(w.data(), w.size(), 0); });
     }},
    {"XXH3",
     [](const Words& l) {
         return plainLoop(l, [](std::string_view w) { return XXH3_64bits(w.data(), w.size()); });
     }},
    {"Murmur3",
     [](const Words& l) {
         return plainLoop(l, [](std::string_view w) {
             std::uint32_t out[1];
             lmmh_x86_32(w.data(), static_cast<unsigned int>(w.size()), 0, out);
             return out[0];
         });
     }},
    {"wyhash32", wyhash32Plain},
    {"wyhash",
     [](const Words& l) {
         return plainLoop(l,
                          [](std::string_view w) { return wyhash(w.data(), w.size(), 0, _wyp); });
     }},
    {"FarmHash32",
     [](const Words& l) {
         return plainLoop(
             l, [](std::string_view w) { return util::Fingerprint32(w.data(), w.size()); });
     }},
    {"MetroHash64",
     [](const Words& l) {
         return plainLoop(l, [](std::string_view w) {
             unsigned char out[8];
             MetroHash64::Hash(bytesOf(w), w.size(), out, 0);
             return le64(out);
         });
     }},
    {"HighwayHash64",
     [](const Words& l) {
         return plainLoop(
             l, [](std::string_view w) { return HighwayHash64(kHighwayKey, w.data(), w.size()); });
     }},
    {"SipHash-2-4",
     [](const Words& l) {
         return plainLoop(l, [](std::string_view w) {
             unsigned char out[8];
             crypto_shorthash_siphash24(out, bytesOf(w), w.size(), kSipKey);
             return le64(out);
         });
     }},
    {"CRC-32",
     [](const Words& l) {
         return plainLoop(l, [](std::string_view w) {
             return crc32(0, bytesOf(w), static_cast<uInt>(w.size()));
         });
     }},
    {"CRC-32C",
     [](const Words& l) {
         return plainLoop(l, [](std::string_view w) {
             return ~crc32_iscsi(const_cast<unsigned char*>(bytesOf(w)), static_cast<int>(w.size()),
                                 0xFFFFFFFFu);
         });
     }},
};

// The registry's path: the row's function pointer, one call per word.
std::uint32_t registryLoop(const Words& list, hashdemo::HashFn fn) {
    std::uint32_t sum = 0;
    for (std::string_view w : list)
        sum += static_cast<std::uint32_t>(fn(w));
    return sum;
}

void BM_Library(benchmark::State& state, const hashdemo::HashFunctionInfo* info,
                const Plain* plain) {
    const Words& list = words();
    hashdemo::HashFn fn = info->fn;
    // Both loops hash the same words to the same values; a plain loop that
    // calls another variant or seed shows here.
    if (registryLoop(list, fn) != plain->loop(list)) {
        state.SkipWithError("the plain loop and the registry disagree");
        return;
    }
    hashdemo::bench::runInTurns(
        state, "plain", [&] { benchmark::DoNotOptimize(plain->loop(list)); }, "registry",
        [&] {
            benchmark::DoNotOptimize(fn);
            benchmark::DoNotOptimize(registryLoop(list, fn));
        });
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<std::int64_t>(list.size()));
}

} // namespace

int main(int argc, char** argv) {
    for (const hashdemo::HashFunctionInfo& info : hashdemo::libraryHashFunctions()) {
        const Plain* plain = nullptr;
        for (const Plain& p : kPlain)
            if (std::string_view(p.name) == info.name)
                plain = &p;
        if (plain == nullptr) {
            std::fprintf(stderr, "bench_library: no plain loop for %s\n", info.name);
            return 1;
        }
        benchmark::RegisterBenchmark(info.name, BM_Library, &info, plain)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
