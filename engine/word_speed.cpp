#include "engine/word_speed.h"

#include <boost/math/distributions/binomial.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace hashdemo::engine {

namespace {

// Keeps the rounds' hashes alive, so that no pass can be dropped.
volatile std::uint32_t speedSink = 0;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of `passes` passes of the words loop over every word.
double timedPasses(const WordsHasher& hasher, std::span<const std::string_view> words,
                   std::vector<std::uint32_t>& out, int passes) {
    const auto start = Clock::now();
    for (int p = 0; p < passes; ++p) {
        hasher(words.data(), words.size(), out.data());
    }
    const double seconds = secondsSince(start);
    speedSink = speedSink + out.front() + out.back();
    return seconds;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

std::vector<std::size_t> speedSample(std::size_t count) {
    const std::size_t n = std::min(count, kMaxSpeedWords);
    std::vector<std::size_t> at(n);
    for (std::size_t j = 0; j < n; ++j) {
        // j * count / n without overflow: count < 2^64 / 2^17 for any list.
        at[j] = j * count / n;
    }
    return at;
}

WordSpeed medianInterval(std::vector<double> rounds) {
    WordSpeed s;
    s.rounds = static_cast<int>(rounds.size());
    if (rounds.empty()) {
        s.medianNs = s.lowNs = s.highNs = kNaN;
        return s;
    }
    std::sort(rounds.begin(), rounds.end());
    const std::size_t n = rounds.size();
    s.medianNs = n % 2 == 1 ? rounds[n / 2] : (rounds[n / 2 - 1] + rounds[n / 2]) / 2;
    // The interval [x(k), x(n + 1 - k)] (1-based) misses the true median
    // only when fewer than k rounds fall below it or fewer than k above it:
    // chance 2 P(B <= k - 1), B ~ binomial(n, 1/2) the rounds below.
    const boost::math::binomial_distribution<double> below(static_cast<double>(n), 0.5);
    std::size_t k = 1;
    while (k + 1 <= n / 2 && boost::math::cdf(below, static_cast<double>(k)) <= 0.025) {
        ++k;
    }
    s.lowNs = rounds[k - 1];
    s.highNs = rounds[n - k];
    return s;
}

bool settled(const WordSpeed& s) {
    return std::isfinite(s.medianNs) && s.lowNs >= s.medianNs * (1 - kSpeedTolerance) &&
           s.highNs <= s.medianNs * (1 + kSpeedTolerance);
}

std::vector<WordSpeed> measureWordSpeeds(std::span<const std::string_view> words,
                                         std::span<const HashFn> fns, double budgetSeconds) {
    const std::size_t m = fns.size();
    std::vector<WordSpeed> speeds(m, WordSpeed{kNaN, kNaN, kNaN, 0});
    if (words.empty() || m == 0) {
        return speeds;
    }
    const auto start = Clock::now();
    std::vector<WordsHasher> hashers;
    hashers.reserve(m);
    for (const HashFn fn : fns) {
        hashers.emplace_back(fn);
    }
    std::vector<std::uint32_t> out(words.size());
    // The warm-up round (caches, branch predictors) sets each function's
    // passes a round: enough for kMinRoundSeconds.
    std::vector<int> passes(m, 1);
    for (std::size_t f = 0; f < m; ++f) {
        const double once = timedPasses(hashers[f], words, out, 1);
        passes[f] = once >= kMinRoundSeconds
                        ? 1
                        : static_cast<int>(std::ceil(kMinRoundSeconds / std::max(once, 1e-9)));
    }
    std::vector<std::vector<double>> rounds(m);
    const double perPass = static_cast<double>(words.size());
    for (std::size_t round = 0;; ++round) {
        const double roundStart = secondsSince(start);
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t f = (round + j) % m;
            const double seconds = timedPasses(hashers[f], words, out, passes[f]);
            rounds[f].push_back(seconds * 1e9 / (perPass * static_cast<double>(passes[f])));
        }
        if (round + 1 < static_cast<std::size_t>(kMinSpeedRounds)) {
            continue;
        }
        bool all = true;
        for (std::size_t f = 0; f < m; ++f) {
            speeds[f] = medianInterval(rounds[f]);
            all = all && settled(speeds[f]);
        }
        const double now = secondsSince(start);
        if (all || now + (now - roundStart) > budgetSeconds) {
            for (WordSpeed& s : speeds) {
                s.budgetSeconds = budgetSeconds;
                s.spentSeconds = now;
            }
            return speeds;
        }
    }
}

} // namespace hashdemo::engine
