// bench_library: each library function of the registry
// (libraryHashFunctions()) against a plain loop that calls the library
// directly, over the same 1,000,000 words of the benchmarks' word file
// (bench/run/word_file.h), each loop writing word i's hash to out[i]. The
// registry is timed two ways: its row's loop over many words (KeyLoops::words,
// what the passes over the distinct words call, the function inlined) and
// its function pointer called once per word (what the timed per-call run
// and a plugin's function go through). The three take turns.
//
//   taskset -c 5 bench_library --benchmark_repetitions=5
//
// The counter "ratio" is the median of the rounds' words-loop / plain times,
// the target at most 1.05; "pointer_ratio" is the same for the pointer,
// which adds one call per word around the library's own. For the
// header-only wyhash both the plain loop and the words loop inline the hash.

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

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// bench_library_wyhash32.cpp
void wyhash32Plain(const std::vector<std::string_view>& words, std::uint32_t* out);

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

// The plain loops: the library called directly for each word, the low 32
// bits of word i's hash written to out[i].
template <class Call> void plainLoop(const Words& list, std::uint32_t* out, Call call) {
    const std::string_view* words = list.data();
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint32_t>(call(words[i]));
}

constexpr std::uint64_t kHighwayKey[4] = {0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull,
                                          0x1716151413121110ull, 0x1F1E1D1C1B1A1918ull};
constexpr unsigned char kSipKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

struct Plain {
    const char* name;
    void (*loop)(const Words&, std::uint32_t*);
};

const Plain kPlain[] = {
    {"XXH32",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o, [](std::string_view w) { return XXH32(w.data(), w.size(), 0); });
     }},
    {"XXH3",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o, [](std::string_view w) { return XXH3_64bits(w.data(), w.size()); });
     }},
    {"Murmur3",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o, [](std::string_view w) {
             std::uint32_t out[1];
             lmmh_x86_32(w.data(), static_cast<unsigned int>(w.size()), 0, out);
             return out[0];
         });
     }},
    {"wyhash32", wyhash32Plain},
    {"wyhash",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o, [](std::string_view w) { return wyhash(w.data(), w.size(), 0, _wyp); });
     }},
    {"FarmHash32",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o,
                   [](std::string_view w) { return util::Fingerprint32(w.data(), w.size()); });
     }},
    {"FarmHash32-seeded",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o,
                   [](std::string_view w) { return util::Hash32WithSeed(w.data(), w.size(), 0); });
     }},
    {"MetroHash64",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o, [](std::string_view w) {
             unsigned char out[8];
             MetroHash64::Hash(bytesOf(w), w.size(), out, 0);
             return le64(out);
         });
     }},
    {"HighwayHash64",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o, [](std::string_view w) {
             return HighwayHash64(kHighwayKey, w.data(), w.size());
         });
     }},
    {"SipHash-2-4",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o, [](std::string_view w) {
             unsigned char out[8];
             crypto_shorthash_siphash24(out, bytesOf(w), w.size(), kSipKey);
             return le64(out);
         });
     }},
    {"CRC-32",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o, [](std::string_view w) {
             return crc32(0, bytesOf(w), static_cast<uInt>(w.size()));
         });
     }},
    {"CRC-32C",
     [](const Words& l, std::uint32_t* o) {
         plainLoop(l, o, [](std::string_view w) {
             return ~crc32_iscsi(const_cast<unsigned char*>(bytesOf(w)), static_cast<int>(w.size()),
                                 0xFFFFFFFFu);
         });
     }},
};

// The registry's per-call path: the row's function pointer, once per word.
void pointerLoop(const Words& list, hashdemo::HashFn fn, std::uint32_t* out) {
    for (std::size_t i = 0; i < list.size(); ++i)
        out[i] = static_cast<std::uint32_t>(fn(list[i]));
}

// One benchmark iteration runs the three loops, in an order that turns with
// each iteration, so that none always finds the caches as another left
// them. Counters as the file's head says, plus each loop's mean per round.
void BM_Library(benchmark::State& state, const hashdemo::HashFunctionInfo* info,
                const Plain* plain) {
    const Words& list = words();
    hashdemo::HashFn fn = info->fn;
    hashdemo::WordsLoop wordsLoop = info->keyLoops.words;
    std::vector<std::uint32_t> plainOut(list.size());
    std::vector<std::uint32_t> wordsOut(list.size());
    std::vector<std::uint32_t> pointerOut(list.size());
    // The three hash the same words to the same values; a plain loop that
    // calls another variant or seed shows here.
    plain->loop(list, plainOut.data());
    wordsLoop(list.data(), list.size(), wordsOut.data());
    pointerLoop(list, fn, pointerOut.data());
    if (plainOut != wordsOut || plainOut != pointerOut) {
        state.SkipWithError("the plain loop and the registry disagree");
        return;
    }

    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto&& f) {
        const auto start = Clock::now();
        f();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const auto runPlain = [&] {
        plain->loop(list, plainOut.data());
        benchmark::ClobberMemory();
    };
    const auto runWords = [&] {
        benchmark::DoNotOptimize(wordsLoop);
        wordsLoop(list.data(), list.size(), wordsOut.data());
        benchmark::ClobberMemory();
    };
    const auto runPointer = [&] {
        benchmark::DoNotOptimize(fn);
        pointerLoop(list, fn, pointerOut.data());
        benchmark::ClobberMemory();
    };
    std::vector<double> ratios;
    std::vector<double> pointerRatios;
    double plainTotal = 0;
    double wordsTotal = 0;
    double pointerTotal = 0;
    int turn = 0;
    for (auto _ : state) {
        double plainMs = 0;
        double wordsMs = 0;
        double pointerMs = 0;
        switch (turn) {
        case 0:
            plainMs = timed(runPlain);
            wordsMs = timed(runWords);
            pointerMs = timed(runPointer);
            break;
        case 1:
            wordsMs = timed(runWords);
            pointerMs = timed(runPointer);
            plainMs = timed(runPlain);
            break;
        default:
            pointerMs = timed(runPointer);
            plainMs = timed(runPlain);
            wordsMs = timed(runWords);
            break;
        }
        turn = (turn + 1) % 3;
        plainTotal += plainMs;
        wordsTotal += wordsMs;
        pointerTotal += pointerMs;
        ratios.push_back(wordsMs / plainMs);
        pointerRatios.push_back(pointerMs / plainMs);
    }
    const double rounds = static_cast<double>(ratios.size());
    state.counters["plain_ms"] = plainTotal / rounds;
    state.counters["words_ms"] = wordsTotal / rounds;
    state.counters["pointer_ms"] = pointerTotal / rounds;
    state.counters["ratio"] = hashdemo::bench::median(ratios);
    state.counters["pointer_ratio"] = hashdemo::bench::median(pointerRatios);
    state.SetItemsProcessed(state.iterations() * 3 * static_cast<std::int64_t>(list.size()));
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
