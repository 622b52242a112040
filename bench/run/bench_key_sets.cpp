// Generating the key sets of --keys in memory: keys per second for each
// family, the list filled whole as the tool fills it (bytes, index, the
// pages they take), and released between iterations.
//
//   build/release/bench/run/bench_key_sets
//
// The rate is the counter "keys/s"; a set's keys and bytes are its own
// counters. The target is 50 M keys a second for the families of one key
// length. load/text reads the keys of text:Foo:Bar from a word file (written
// to the temporary folder on first use) as the tool loads a file: what the
// generation takes the place of.

#include "run/key_sets.h"
#include "run/word_list.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

void generate(benchmark::State& state, const char* text) {
    const hashdemo::KeySetParse parsed = hashdemo::parseKeySet(text);
    if (!parsed.set) {
        throw std::invalid_argument(parsed.error);
    }
    for (auto _ : state) {
        hashdemo::WordList words;
        benchmark::DoNotOptimize(hashdemo::generateKeys(*parsed.set, words));
        benchmark::ClobberMemory();
    }
    const auto keys = static_cast<double>(parsed.set->keys);
    state.counters["keys/s"] =
        benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["keys"] = keys;
    state.counters["bytes"] = static_cast<double>(parsed.set->keyBytes);
}

void loadText(benchmark::State& state) {
    const hashdemo::KeySetParse parsed = hashdemo::parseKeySet("text:Foo:Bar");
    const std::string path = QDir::tempPath().toStdString() + "/bench_key_sets_text.txt";
    {
        hashdemo::WordList words;
        hashdemo::generateKeys(*parsed.set, words);
        std::string bytes;
        for (std::string_view key : words) {
            bytes.append(key);
            bytes.push_back('\n');
        }
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            throw std::runtime_error("cannot write " + path);
        }
        std::fclose(f);
    }
    for (auto _ : state) {
        hashdemo::WordList words;
        const hashdemo::LoadResult loaded = hashdemo::loadWordPath(path, words, {});
        if (!loaded.ok) {
            throw std::runtime_error("cannot read " + path);
        }
        benchmark::DoNotOptimize(words.size());
    }
    state.counters["keys/s"] = benchmark::Counter(static_cast<double>(parsed.set->keys),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(loadText)->Name("load/text")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate, text, "text:Foo:Bar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate, textnum, "textnum")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate, sparse_32_4, "sparse:32:4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate, sparse_256_3, "sparse:256:3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate, twobytes_16_16, "twobytes:16:16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate, twobytes_12, "twobytes:12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate, zeroes_204800, "zeroes:204800")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate, permutation_high_low, "permutation:4-bytes [3 high+low bits; LE]")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generate, cyclic_8_4, "cyclic:8:4:1000000")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
