#include "engine/throughput.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace hashdemo::engine {

namespace {

// Keeps the throughput rounds' results alive, so that no call can be dropped.
volatile std::uint32_t throughputSink = 0;

} // namespace

std::vector<std::string_view> wordViews(const WordList& words) {
    std::vector<std::string_view> views;
    views.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        views.push_back(words[i]);
    }
    return views;
}

namespace {

// Seconds of hashing every word once, in one batch.
double timedRound(std::span<const std::string_view> words, HashFn fn) {
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t acc = 0;
    for (const std::string_view w : words) {
        acc += static_cast<std::uint32_t>(fn(w));
    }
    const auto stop = std::chrono::steady_clock::now();
    throughputSink = acc;
    return std::chrono::duration<double>(stop - start).count();
}

// Best of kThroughputRounds rounds after a warm-up round (caches, branch predictors, page
// faults), each round the sum of what `round()` returns; MB/s of `bytes`.
template <class Round> double bestOfFive(std::int64_t bytes, Round round) {
    round();
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kThroughputRounds; ++i) {
        best = std::min(best, round());
    }
    if (best <= 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(bytes) / best / 1e6;
}

} // namespace

double measureThroughput(std::span<const std::string_view> words, HashFn fn) {
    std::int64_t bytes = 0;
    for (const std::string_view w : words) {
        bytes += static_cast<std::int64_t>(w.size());
    }
    if (bytes == 0 || fn == nullptr) {
        return 0.0;
    }
    return bestOfFive(bytes, [&] { return timedRound(words, fn); });
}

double measureThroughput(const WordList& words, HashFn fn) {
    return measureThroughputRounds(words, fn).bestMBs;
}

Throughput measureThroughputRounds(const WordList& words, HashFn fn) {
    if (fn == nullptr) {
        return {};
    }
    // A block's views are taken once and hashed in every round, its warm-up
    // first; round r's time is the sum of round r over all blocks, so each
    // round is still the time to hash those words once. Blocks are taken
    // until they hold 4 MiB of words: enough for a steady figure, and the
    // cost stops growing with the list.
    constexpr std::size_t kViews = std::size_t{1} << 14; // 256 KiB of views
    constexpr std::int64_t kEnoughBytes = std::int64_t{1} << 22;
    std::vector<std::string_view> block;
    block.reserve(std::min(kViews, words.size()));
    std::array<double, kThroughputRounds> seconds{};
    std::int64_t bytes = 0;
    for (std::size_t first = 0; first < words.size() && bytes < kEnoughBytes; first += kViews) {
        block.clear();
        for (std::size_t i = first, last = std::min(words.size(), first + kViews); i < last; ++i) {
            block.push_back(words[i]);
            bytes += static_cast<std::int64_t>(block.back().size());
        }
        timedRound(block, fn);
        for (double& s : seconds) {
            s += timedRound(block, fn);
        }
    }
    if (bytes == 0) {
        return {};
    }
    std::sort(seconds.begin(), seconds.end());
    const auto mbs = [&](double s) {
        return s <= 0.0 ? std::numeric_limits<double>::infinity()
                        : static_cast<double>(bytes) / s / 1e6;
    };
    Throughput t;
    t.bestMBs = mbs(seconds.front());
    t.medianMBs = mbs(seconds[seconds.size() / 2]);
    const double slowest = mbs(seconds.back());
    t.spreadPercent = std::isfinite(t.bestMBs) && t.medianMBs > 0
                          ? 100.0 * (t.bestMBs - slowest) / t.medianMBs
                          : std::numeric_limits<double>::quiet_NaN();
    return t;
}

} // namespace hashdemo::engine
