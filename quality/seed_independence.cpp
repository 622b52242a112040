// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include "quality/quality.h"
#include "quality/tails.h"

#include <boost/math/distributions/binomial.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace hashdemo::quality {

namespace {

// Words per task: each word costs N (1 + seedBits) calls.
constexpr std::size_t kWordsPerTask = 16;

// Integer counts only, so the order the tasks are joined in shows in no
// figure.
struct Counts {
    std::int64_t collisions = 0;
    std::array<std::int64_t, 32> bitChanges{};
    // Row-major by seed bit. It starts empty, so a Counts must be given its seedBits x 32 zeros
    // before use: add() walks this object's own size, and an empty one would take in no flips.
    std::vector<std::int64_t> flips; // seedBits x 32

    void add(const Counts& o) {
        collisions += o.collisions;
        for (std::size_t b = 0; b < bitChanges.size(); ++b) {
            bitChanges[b] += o.bitChanges[b];
        }
        for (std::size_t c = 0; c < flips.size(); ++c) {
            flips[c] += o.flips[c];
        }
    }
};

// Adds one word's figures to `c`, whose flips must already be sized. `hashes` is scratch space,
// cleared here and passed in so that a task reuses one allocation for its words.
void countWord(std::string_view word, SeededHashFn fn, int seedBits, std::span<const SeedKey> keys,
               Counts& c, std::vector<std::uint32_t>& hashes) {
    hashes.clear();
    for (const SeedKey& key : keys) {
        hashes.push_back(static_cast<std::uint32_t>(fn(word, key)));
    }
    // The hash under the first seed is the reference, so a word gives N - 1 comparisons per output
    // bit, and none with a single seed.
    for (std::size_t i = 1; i < hashes.size(); ++i) {
        const std::uint32_t changed = hashes[i] ^ hashes[0];
        for (int b = 0; b < 32; ++b) {
            c.bitChanges[static_cast<std::size_t>(b)] += (changed >> b) & 1u;
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (int bit = 0; bit < seedBits; ++bit) {
            // A fresh copy for each flip, so that exactly one bit differs from the key behind
            // hashes[i]. Bit 70 is bit 6 of words[1].
            SeedKey flipped = keys[i];
            flipped.words[static_cast<std::size_t>(bit / 64)] ^= std::uint64_t{1} << (bit % 64);
            const std::uint32_t changed = static_cast<std::uint32_t>(fn(word, flipped)) ^ hashes[i];
            std::int64_t* row = c.flips.data() + static_cast<std::size_t>(bit) * 32;
            for (int b = 0; b < 32; ++b) {
                row[b] += (changed >> b) & 1u;
            }
        }
    }
    // Sorted only now: the loops above need hashes[i] to belong to keys[i]. Hashes 5, 9, 5, 5 sort
    // to 5, 5, 5, 9, two distinct values, and so count 4 - 2 = 2 collisions.
    std::sort(hashes.begin(), hashes.end());
    c.collisions += static_cast<std::int64_t>(
        hashes.size() -
        static_cast<std::size_t>(std::unique(hashes.begin(), hashes.end()) - hashes.begin()));
}

} // namespace

double SeedIndependence::bias(int seedBit, int outputBit) const {
    const AvalancheCell& c = cell(seedBit, outputBit);
    if (c.trials == 0) {
        return 0;
    }
    // The direction is lost: 40 flips and 60 flips in 100 trials both give 0.2.
    return std::abs(2 * static_cast<double>(c.flips) / static_cast<double>(c.trials) - 1);
}

SeedIndependence seedIndependence(const DistinctList& distinct, SeededHashFn fn, int seedBits,
                                  std::span<const SeedKey> keys) {
    SeedIndependence r;
    const std::size_t m = distinct.size();
    r.words = std::min(m, kSeedSampleWords);
    r.seeds = keys.size();
    r.seedBits = seedBits;
    const std::size_t bits = static_cast<std::size_t>(seedBits);
    Counts empty;
    empty.flips.assign(bits * 32, 0);
    // `empty` is the identity of the reduction: all zeros, but with flips at full size, so that
    // every partial count has the same shape when add() joins them.
    const Counts total = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, r.words, kWordsPerTask), empty,
        [&](const tbb::blocked_range<std::size_t>& range, Counts c) {
            std::vector<std::uint32_t> hashes;
            hashes.reserve(keys.size());
            for (std::size_t j = range.begin(); j != range.end(); ++j) {
                // Evenly spaced: j * m / W (j < 2^12 and m < 2^32 words, so
                // the product fits).
                const std::size_t at = j * m / r.words;
                countWord(distinct[at], fn, seedBits, keys, c, hashes);
            }
            return c;
        },
        [](Counts a, const Counts& b) {
            a.add(b);
            return a;
        });

    const auto n = static_cast<std::int64_t>(r.seeds);
    const auto w = static_cast<std::int64_t>(r.words);
    // 1. Collisions among one word's N hashes.
    r.collisions = total.collisions;
    // One word's expectation times the words, as collisions are counted within a word's hashes;
    // two words sharing a value add nothing.
    r.expectedCollisions = static_cast<double>(w) * expectedCollisions(r.seeds, 32);
    const Tail collisions = poissonUpperTail(r.collisions, r.expectedCollisions);
    r.collisionsP = collisions.p;
    r.collisionsLog2p = collisions.log2p;
    // 2. Each output bit across the seeds.
    r.bitChanges = total.bitChanges;
    // For 4096 words and 100 seeds, 4096 * 99 = 405,504 trials per output bit.
    r.bitTrials = w * (n - 1);
    // Bit 0 is taken whatever its p, so the worst bit's figures come from a real test even when no
    // log2 p is below the initial 0. On a tie the lower bit stays.
    bool first = true;
    for (int b = 0; b < 32; ++b) {
        const Tail t = binomialTwoSided(r.bitChanges[static_cast<std::size_t>(b)], r.bitTrials);
        if (first || t.log2p < r.bitLog2p) {
            first = false;
            r.worstBit = b;
            r.bitP = t.p;
            r.bitLog2p = t.log2p;
        }
    }
    r.bitLog2pScaled = log2Scaled(r.bitLog2p, 32);
    // 3. Each seed bit flipped, as the avalanche test reads an input bit.
    r.cells.assign(bits * 32, {});
    std::int64_t changed = 0;
    first = true;
    for (int in = 0; in < seedBits; ++in) {
        // All cells of a row have the same number of trials, so the one furthest from half has the
        // smallest two-sided p, and one binomial test per row is enough. Of 1000 trials, 470 flips
        // deviate by 60 and 520 by 40: the 470 is tested. Starting at -1 lets a deviation of 0 be
        // taken.
        int rowWorst = 0;
        std::int64_t rowDeviation = -1;
        for (int out = 0; out < 32; ++out) {
            const std::size_t c = static_cast<std::size_t>(in) * 32 + static_cast<std::size_t>(out);
            r.cells[c] = {w * n, total.flips[c]};
            changed += total.flips[c];
            const std::int64_t deviation = std::abs(2 * total.flips[c] - w * n);
            if (deviation > rowDeviation) {
                rowDeviation = deviation;
                rowWorst = out;
            }
        }
        // Reads r.cells, as bias() below does, so the row has to be filled first.
        const Tail t = binomialTwoSided(r.cell(in, rowWorst).flips, w * n);
        if (first || t.log2p < r.worst.log2p) {
            first = false;
            r.worst = {in, rowWorst, r.bias(in, rowWorst), t.p, t.log2p};
        }
    }
    if (w * n > 0 && seedBits > 0) {
        r.outputBitsPerFlip = static_cast<double>(changed) / static_cast<double>(w * n * seedBits);
    }
    // Scaled for every cell, not for the rows tested: picking each row's extreme has already
    // searched all 32 of its cells.
    r.flipLog2pScaled = log2Scaled(r.worst.log2p, std::int64_t{seedBits} * 32);
    // The collision p is a single test and enters unscaled. With parts of -3, -20 and -5 the
    // minimum is -20, and scaling for three gives about -18.4, close to three times the p.
    r.log2pScaled =
        log2Scaled(std::min({r.collisionsLog2p, r.bitLog2pScaled, r.flipLog2pScaled}), 3);
    r.verdict = verdictFor(r.log2pScaled);
    return r;
}

Verdict verdictAcrossSeeds(std::int64_t failedSeeds, std::int64_t warnedSeeds, std::int64_t seeds) {
    // P(X >= k), X ~ Binomial(seeds, 2^log2Rate); 1 for k = 0.
    const auto upperTail = [seeds](std::int64_t k, int log2Rate) {
        // Zero or more successes are certain, and k - 1 would be -1, outside the distribution's
        // range.
        if (k <= 0) {
            return 1.0;
        }
        const boost::math::binomial_distribution<double> d(static_cast<double>(seeds),
                                                           std::exp2(log2Rate));
        // The complement at k - 1 is P(X > k - 1), which is P(X >= k). Taking it directly keeps
        // the digits of a tiny tail that 1 - cdf would round away.
        return boost::math::cdf(boost::math::complement(d, static_cast<double>(k - 1)));
    };
    if (upperTail(failedSeeds, kFailLog2p) <= std::exp2(kFailLog2p)) {
        return Verdict::Fail;
    }
    // Failed seeds count here too, since the warn rate covers both outcomes: 2 failed and 3 warned
    // seeds are judged as 5.
    if (upperTail(failedSeeds + warnedSeeds, kWarnLog2p) <= std::exp2(kWarnLog2p)) {
        return Verdict::Warn;
    }
    return Verdict::Pass;
}

// The pointer is into `tests`, so it lasts only as long as that vector is neither changed nor
// destroyed.
const SeedTestSummary* AcrossSeeds::test(std::string_view key) const {
    for (const SeedTestSummary& t : tests) {
        if (t.key == key) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace hashdemo::quality
