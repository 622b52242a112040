// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "quality/analyses.h"
#include "quality/avalanche.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace hashdemo::quality {

namespace {

constexpr std::size_t kInputBytes = kAvalancheInputBits / 8;
constexpr std::size_t kOut = kAvalancheOutputBits;

// Pairs j <= k of output bits, j with itself counting the flips that
// changed j: row j holds k = j..31.
constexpr std::size_t kTriangle = kOut * (kOut + 1) / 2;
constexpr std::size_t triangle(std::size_t j, std::size_t k) {
    return j * kOut - j * (j - 1) / 2 + (k - j);
}

// Flips are counted 64 words at a time: for each input bit, the changes of
// the block's words are turned into one 64-bit column per output bit (bit w
// of column j: word w's flip changed output bit j), and the count of a pair
// grows by the population count of its two columns' intersection.
constexpr std::size_t kBlock = 64;

// Two 32 x 32 bit matrices at once, one in the low halves of `a`, one in
// the high: bit c of half h of a[r] to bit r of half h of a[c], by swapping
// ever smaller blocks across the diagonal (Hacker's Delight, 7-3), bit 0 the
// least significant. The masks keep each half's bits within it.
void transposeHalves(std::array<std::uint64_t, 32>& a) {
    std::uint64_t m = 0x0000ffff0000ffffull;
    for (std::size_t j = 16; j != 0; j >>= 1, m ^= m << j) {
        // Stage by stage, rows k and k + j of each block of 2j rows: runs
        // of j neighbours, which the compiler turns into vector operations.
        for (std::size_t block = 0; block < 32; block += 2 * j) {
            for (std::size_t k = block; k < block + j; ++k) {
                const std::uint64_t t = ((a[k] >> j) ^ a[k + j]) & m;
                a[k] ^= t << j;
                a[k + j] ^= t;
            }
        }
    }
}

// The pairs' counts of one input bit's block: both[triangle(j, k)] +=
// |column j & column k|. Written once, compiled twice on x86: with the
// processor's population count instruction where it has one, without it
// elsewhere.
[[gnu::always_inline]] inline void addPairs(const std::array<std::uint64_t, kOut>& columns,
                                            std::uint32_t* both) {
    std::size_t at = 0;
    for (std::size_t j = 0; j < kOut; ++j) {
        const std::uint64_t cj = columns[j];
        if (cj == 0) {
            at += kOut - j;
            continue;
        }
        // Unrolled: the loop's own count and branch cost as much as the
        // popcount they serve.
#pragma GCC unroll 8
        for (std::size_t k = j; k < kOut; ++k) {
            both[at + k - j] += static_cast<std::uint32_t>(__builtin_popcountll(cj & columns[k]));
        }
        at += kOut - j;
    }
}

void addPairsPlain(const std::array<std::uint64_t, kOut>& columns, std::uint32_t* both) {
    addPairs(columns, both);
}

using AddPairs = void (*)(const std::array<std::uint64_t, kOut>&, std::uint32_t*);

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("popcnt")]] void addPairsPopcnt(const std::array<std::uint64_t, kOut>& columns,
                                              std::uint32_t* both) {
    addPairs(columns, both);
}

// Chosen at the first block, after every static constructor (the processor's
// features are read by one of them).
AddPairs addPairsHere() {
    static const AddPairs chosen = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") ? addPairsPopcnt : addPairsPlain;
    }();
    return chosen;
}
#else
AddPairs addPairsHere() {
    return addPairsPlain;
}
#endif

// Counts of one thread: both[in * kTriangle + triangle(j, k)], and the
// current block's changes, changes[in][w] the output bits that flipping
// input bit `in` of the block's word w changed (0 where the word is too
// short to hold that bit). A count never exceeds the words flipped, at most
// kFlippedWords, so 32 bits hold it.
struct BicCounter {
    std::vector<std::uint32_t> both = std::vector<std::uint32_t>(kAvalancheInputBits * kTriangle);
    std::array<std::array<std::uint32_t, kBlock>, kAvalancheInputBits> changes{};
    std::array<std::int64_t, kInputBytes + 1> wordsByBytes{}; // by min(length, 16)
    std::size_t rows = 0;  // input bits any word of the block holds
    std::size_t words = 0; // words in the block
    std::string buffer;

    void flush() {
        for (std::size_t in = 0; in < rows; ++in) {
            // Words 0-31 in the low halves, 32-63 in the high: once
            // transposed, row j is column j.
            std::array<std::uint32_t, kBlock>& block = changes[in];
            std::array<std::uint64_t, kOut> columns{};
            for (std::size_t w = 0; w < 32; ++w) {
                columns[w] = std::uint64_t{block[w]} | std::uint64_t{block[w + 32]} << 32;
            }
            block.fill(0);
            transposeHalves(columns);
            addPairsHere()(columns, &both[in * kTriangle]);
        }
        rows = 0;
        words = 0;
    }
};

// A word longer than kAvalancheLongestWord is left out, in no count, as
// the avalanche test leaves it: each thread's copy stays within that.
void flipWord(std::string_view word, std::uint32_t base, HashFn fn, BicCounter& c) {
    if (word.size() > kAvalancheLongestWord) {
        return;
    }
    const std::size_t bytes = std::min(word.size(), kInputBytes);
    ++c.wordsByBytes[bytes];
    if (bytes == 0) {
        return;
    }
    c.buffer.assign(word);
    const std::string_view flipped(c.buffer);
    const std::size_t w = c.words;
    for (std::size_t in = 0; in < bytes * 8; ++in) {
        char& byte = c.buffer[in / 8];
        const auto mask = static_cast<char>(1u << (in % 8));
        byte = static_cast<char>(byte ^ mask);
        c.changes[in][w] = static_cast<std::uint32_t>(fn(flipped)) ^ base;
        byte = static_cast<char>(byte ^ mask);
    }
    c.rows = std::max(c.rows, bytes * 8);
    if (++c.words == kBlock) {
        c.flush();
    }
}

// The counts of every thread summed, as a counter's, and the
// trials of each input bit (the words long enough to hold it).
struct BicCounts {
    std::vector<std::int64_t> both;
    std::array<std::int64_t, kAvalancheInputBits> trials{};
};

BicCounts countPairs(const TestInput& in, std::size_t words) {
    const std::size_t m = in.distinct.size();
    tbb::enumerable_thread_specific<BicCounter> counters;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, words, 256), [&](const auto& range) {
        BicCounter& c = counters.local();
        for (std::size_t s = range.begin(); s != range.end(); ++s) {
            const std::size_t i = flippedWord(s, m);
            flipWord(in.distinct[i], in.hashes[i], in.fn, c);
        }
    });
    BicCounts counts;
    counts.both.assign(kAvalancheInputBits * kTriangle, 0);
    std::array<std::int64_t, kInputBytes + 1> wordsByBytes{};
    for (BicCounter& c : counters) {
        c.flush();
        for (std::size_t i = 0; i < counts.both.size(); ++i) {
            counts.both[i] += c.both[i];
        }
        for (std::size_t b = 0; b <= kInputBytes; ++b) {
            wordsByBytes[b] += c.wordsByBytes[b];
        }
    }
    // Input bit `in` is there in every word of more than in / 8 bytes.
    std::int64_t longer = 0;
    for (std::size_t bit = kAvalancheInputBits; bit-- > 0;) {
        if (bit % 8 == 7) {
            longer += wordsByBytes[bit / 8 + 1];
        }
        counts.trials[bit] = longer;
    }
    return counts;
}

// One pair's 2x2 table: both changed, only j, only k, neither.
struct PairTable {
    std::int64_t a = 0, b = 0, c = 0, d = 0;
    std::int64_t n() const { return a + b + c + d; }
    bool testable() const { return a + b > 0 && c + d > 0 && a + c > 0 && b + d > 0; }
    double correlation() const {
        const auto rows = static_cast<double>(a + b) * static_cast<double>(c + d);
        const auto cols = static_cast<double>(a + c) * static_cast<double>(b + d);
        return static_cast<double>(a * d - b * c) / std::sqrt(rows * cols);
    }
    // The smallest expected count of a cell for independent bits.
    double leastExpected() const {
        return static_cast<double>(std::min(a + b, c + d)) *
               static_cast<double>(std::min(a + c, b + d)) / static_cast<double>(n());
    }
};

PairTable pairTable(const BicCounts& counts, std::size_t in, std::size_t j, std::size_t k) {
    const std::int64_t* row = &counts.both[in * kTriangle];
    const std::int64_t n = counts.trials[in];
    const std::int64_t both = row[triangle(j, k)];
    const std::int64_t fj = row[triangle(j, j)];
    const std::int64_t fk = row[triangle(k, k)];
    return {both, fj - both, fk - both, n - fj - fk + both};
}

// The search for the worst pair, pair by pair in the order tested. Every
// pair tested by chi-squared has df 1, so the largest statistic has the
// smallest p: only that pair's tail is needed. A pair with a sparse cell
// takes Fisher's exact test, each its own.
class WorstPair {
public:
    // `order` ranks the pair among all in the order tested: input bit, then
    // j, then k.
    void add(const PairTable& t, const BicWorst& here, std::int64_t order) {
        ++pairs_;
        const double phi = std::fabs(here.correlation);
        correlationSum_ += phi;
        maxCorrelation_ = std::max(maxCorrelation_, phi);
        if (t.leastExpected() >= kBicMinExpected) {
            const double chi2 = static_cast<double>(t.n()) * phi * phi;
            if (chi2 > mostChi2_) {
                mostChi2_ = chi2;
                chi_ = here;
                chiOrder_ = order;
            }
            return;
        }
        ++exactPairs_;
        // Its p is at least its own table's probability: a pair whose table
        // alone is likelier than the worst p so far cannot be the worst.
        if (exactOrder_ >= 0 && fisherTableLog2(t.a, t.b, t.c, t.d) > exact_.log2p) {
            return;
        }
        const Tail p = fisherExactTwoSided(t.a, t.b, t.c, t.d);
        if (exactOrder_ < 0 || p.log2p < exact_.log2p) {
            exact_ = here;
            exact_.exact = true;
            exact_.p = p.p;
            exact_.log2p = p.log2p;
            exactOrder_ = order;
        }
    }

    // The pairs of `later`, every one tested after this one's: the same
    // worst pair as if they had been added here, one by one.
    void merge(const WorstPair& later) {
        pairs_ += later.pairs_;
        exactPairs_ += later.exactPairs_;
        correlationSum_ += later.correlationSum_;
        maxCorrelation_ = std::max(maxCorrelation_, later.maxCorrelation_);
        if (later.chiOrder_ >= 0 && (chiOrder_ < 0 || later.mostChi2_ > mostChi2_)) {
            mostChi2_ = later.mostChi2_;
            chi_ = later.chi_;
            chiOrder_ = later.chiOrder_;
        }
        if (later.exactOrder_ >= 0 && (exactOrder_ < 0 || later.exact_.log2p < exact_.log2p)) {
            exact_ = later.exact_;
            exactOrder_ = later.exactOrder_;
        }
    }

    std::int64_t pairs() const { return pairs_; }

    // The counts, the mean and largest |phi|, and the smaller p of the two
    // kinds, of equal ones the pair tested first. Needs a pair added.
    void finish(BicQuality& q) {
        q.pairs = pairs_;
        q.exactPairs = exactPairs_;
        q.maxCorrelation = maxCorrelation_;
        q.meanCorrelation = correlationSum_ / static_cast<double>(pairs_);
        if (chiOrder_ >= 0) {
            const Tail p = chiSquaredUpperTail(mostChi2_, 1);
            chi_.p = p.p;
            chi_.log2p = p.log2p;
        }
        const bool exactWorse =
            chiOrder_ < 0 ||
            (exactOrder_ >= 0 && (exact_.log2p < chi_.log2p ||
                                  (exact_.log2p == chi_.log2p && exactOrder_ < chiOrder_)));
        q.worst = exactWorse ? exact_ : chi_;
    }

private:
    std::int64_t pairs_ = 0;
    std::int64_t exactPairs_ = 0;
    double correlationSum_ = 0;
    double maxCorrelation_ = 0;
    double mostChi2_ = -1;
    BicWorst chi_;
    BicWorst exact_;
    std::int64_t chiOrder_ = -1;
    std::int64_t exactOrder_ = -1;
};

// The pairs of one input bit.
WorstPair searchRow(const BicCounts& counts, std::size_t bit) {
    WorstPair row;
    std::int64_t order = static_cast<std::int64_t>(bit) * kBicPairs;
    for (std::size_t j = 0; j < kOut; ++j) {
        for (std::size_t k = j + 1; k < kOut; ++k, ++order) {
            const PairTable t = pairTable(counts, bit, j, k);
            if (t.testable()) {
                row.add(t,
                        {static_cast<int>(bit), static_cast<int>(j), static_cast<int>(k),
                         t.correlation()},
                        order);
            }
        }
    }
    return row;
}

} // namespace

BicQuality bitIndependence(const TestInput& in) {
    BicQuality q;
    q.words = flippedWords(in.distinct.size());
    const BicCounts counts = countPairs(in, q.words);
    q.trials = counts.trials;
    for (std::size_t bit = 0; bit < kAvalancheInputBits; ++bit) {
        if (counts.trials[bit] > 0) {
            q.inputRows = static_cast<int>(bit) + 1;
        }
    }

    // Input bit by input bit on every core (a sparse pair's exact test is
    // the costly part), then in their order on this thread: the sums and
    // the ties come out the same on any number of threads.
    std::vector<WorstPair> rows(static_cast<std::size_t>(q.inputRows));
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, rows.size(), 1), [&](const auto& range) {
        for (std::size_t bit = range.begin(); bit != range.end(); ++bit) {
            rows[bit] = searchRow(counts, bit);
        }
    });
    WorstPair worst;
    for (const WorstPair& row : rows) {
        worst.merge(row);
    }
    if (worst.pairs() == 0) {
        return q;
    }
    worst.finish(q);
    q.worstRow.assign(kOut * kOut, 0);
    const auto worstBit = static_cast<std::size_t>(q.worst.inputBit);
    for (std::size_t j = 0; j < kOut; ++j) {
        for (std::size_t k = j + 1; k < kOut; ++k) {
            const PairTable t = pairTable(counts, worstBit, j, k);
            const double phi = t.testable() ? t.correlation() : 0;
            q.worstRow[j * kOut + k] = phi;
            q.worstRow[k * kOut + j] = phi;
        }
    }
    q.log2pScaled = log2Scaled(q.worst.log2p, q.pairs);
    q.verdict = verdictFor(q.log2pScaled);
    return q;
}

} // namespace hashdemo::quality
