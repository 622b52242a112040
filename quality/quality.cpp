// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_group.h>

#include "quality/quality.h"

#include "analysis/radix_sort.h"
#include "quality/tails.h"
#include "run/distinct_words.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace hashdemo::quality {

namespace {

// Chunks of work handed to the threads. Every result below is an integer
// count (summed in any order to the same total) or a floating-point sum
// taken afterwards on one thread in a fixed order, so the thread count never
// shows in a figure.
constexpr std::size_t kGrain = 4096;

constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 32;
constexpr int kMaxBucketBits = 20;
constexpr std::size_t kMinPerBucket = 5;
constexpr std::size_t kAvalancheWords = 100'000;
constexpr std::size_t kAvalancheBytes = kAvalancheInputBits / 8;
constexpr std::size_t kMaxGroups = 10;

std::uint32_t reverseBits(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// For a sorted list, how many neighbouring pairs first differ at each bit
// from the top (0 = the top bit). A pair that differs within the top k bits
// starts a new value of those k bits, so the list holds 1 + sum_{z<k} of
// them distinct k-bit prefixes.
std::array<std::int64_t, 32> prefixBreaks(std::span<const std::uint32_t> sorted) {
    std::array<std::int64_t, 32> breaks{};
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const std::uint32_t x = sorted[i - 1] ^ sorted[i];
        if (x != 0) {
            ++breaks[static_cast<std::size_t>(std::countl_zero(x))];
        }
    }
    return breaks;
}

// m - (distinct k-bit prefixes).
std::int64_t prefixCollisions(const std::array<std::int64_t, 32>& breaks, std::size_t m, int k) {
    if (m == 0) {
        return 0;
    }
    std::int64_t distinct = 1;
    for (int z = 0; z < k; ++z) {
        distinct += breaks[static_cast<std::size_t>(z)];
    }
    return static_cast<std::int64_t>(m) - distinct;
}

template <typename Row>
std::optional<std::size_t> worstOf(const std::vector<Row>& rows, Side side) {
    std::optional<std::size_t> worst;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].side == side && (!worst || rows[i].log2p < rows[*worst].log2p)) {
            worst = i;
        }
    }
    return worst;
}

template <typename Result> void scale(Result& r) {
    double least = 0;
    for (const auto& row : r.rows) {
        least = std::min(least, row.log2p);
    }
    r.log2pScaled = log2Scaled(least, static_cast<std::int64_t>(r.rows.size()));
    r.verdict = verdictFor(r.log2pScaled);
    r.worstLow = worstOf(r.rows, Side::Low);
    r.worstHigh = worstOf(r.rows, Side::High);
}

WidthQuality widthQuality(std::size_t m, const std::array<std::int64_t, 32>& lowBreaks,
                          const std::array<std::int64_t, 32>& highBreaks) {
    WidthQuality q;
    for (const Side side : {Side::Low, Side::High}) {
        for (int k = kMinWidth; k <= kMaxWidth; ++k) {
            // A table at most a quarter full: 2^k >= 4m.
            if (std::ldexp(1.0, k) < 4.0 * static_cast<double>(m)) {
                continue;
            }
            WidthRow row;
            row.bits = k;
            row.side = side;
            row.observed = prefixCollisions(side == Side::Low ? lowBreaks : highBreaks, m, k);
            row.expected = expectedCollisions(m, k);
            const Tail t = poissonUpperTail(row.observed, row.expected);
            row.p = t.p;
            row.log2p = t.log2p;
            q.rows.push_back(row);
        }
    }
    scale(q);
    return q;
}

// Bucket counts of the top `bits` bits of a sorted list, read in one pass,
// then halved in width one bit at a time: buckets 2j and 2j + 1 of k bits
// make bucket j of k - 1 bits.
void bucketRows(std::span<const std::uint32_t> sorted, int bits, Side side,
                std::vector<BucketRow>& rows) {
    const std::size_t m = sorted.size();
    std::vector<std::int64_t> counts(std::size_t{1} << bits, 0);
    for (const std::uint32_t v : sorted) {
        ++counts[v >> (32 - bits)];
    }
    std::vector<BucketRow> found;
    for (int k = bits; k >= 1; --k) {
        const std::size_t buckets = std::size_t{1} << k;
        // sum (B - lambda)^2 / lambda with lambda = m / 2^k is
        // 2^k sum B^2 / m - m. With sum B^2 = q m + r exactly, that is the
        // integer 2^k q - m plus 2^k r / m: one rounding, in any order of
        // buckets.
        std::uint64_t squares = 0;
        std::int64_t largest = 0;
        for (std::size_t j = 0; j < buckets; ++j) {
            const auto b = static_cast<std::uint64_t>(counts[j]);
            squares += b * b;
            largest = std::max(largest, counts[j]);
        }
        const std::uint64_t q = squares / m;
        const std::uint64_t r = squares % m;
        BucketRow row;
        row.bits = k;
        row.side = side;
        row.chi2 =
            static_cast<double>(static_cast<std::int64_t>(q << k) - static_cast<std::int64_t>(m)) +
            std::ldexp(static_cast<double>(r), k) / static_cast<double>(m);
        row.df = static_cast<std::int64_t>(buckets) - 1;
        const Tail t = chiSquaredUpperTail(row.chi2, row.df);
        row.p = t.p;
        row.log2p = t.log2p;
        row.largest = largest;
        found.push_back(row);
        for (std::size_t j = 0; j < buckets / 2; ++j) {
            counts[j] = counts[2 * j] + counts[2 * j + 1];
        }
    }
    rows.insert(rows.end(), found.rbegin(), found.rend());
}

// The widest k in 1..20 with m / 2^k >= 5; 0 when even k = 1 has too few words.
int bucketBits(std::size_t m) {
    int bits = 0;
    while (bits < kMaxBucketBits && m >= kMinPerBucket << (bits + 1)) {
        ++bits;
    }
    return bits;
}

// Sorts ascending on all threads: the values dealt into parts by the top
// bits in which they differ, chunk by chunk, then each part sorted by the
// radix sort. Equal values cannot be told apart, so the list comes out the
// same however the chunks fell.
void sortValues(std::vector<std::uint32_t>& values) {
    constexpr int kPartBits = 8;
    constexpr std::size_t kParts = std::size_t{1} << kPartBits;
    const std::size_t n = values.size();
    if (n == 0) {
        return;
    }
    // Bits every value shares with the first are left out of the part, so
    // that hashes of few bits (small sums) still spread over the parts.
    const std::uint32_t first = values[0];
    const std::uint32_t differing = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, n, kGrain), std::uint32_t{0},
        [&](const auto& range, std::uint32_t bits) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                bits |= values[i] ^ first;
            }
            return bits;
        },
        std::bit_or<>());
    if (differing == 0) {
        return;
    }
    const int shift = std::max(0, static_cast<int>(std::bit_width(differing)) - kPartBits);
    const auto part = [shift](std::uint32_t v) {
        return static_cast<std::size_t>(v >> shift) & (kParts - 1);
    };
    const std::size_t chunks = std::clamp<std::size_t>(n / (4 * kGrain), 1, 64);
    const auto chunkStart = [&](std::size_t c) { return n * c / chunks; };

    // next[c][p]: where chunk c writes its next value of part p.
    std::vector<std::array<std::size_t, kParts>> next(chunks);
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
        std::array<std::size_t, kParts>& counts = next[c];
        counts.fill(0);
        for (std::size_t i = chunkStart(c); i != chunkStart(c + 1); ++i) {
            ++counts[part(values[i])];
        }
    });
    std::array<std::size_t, kParts + 1> bounds{};
    std::size_t sum = 0;
    for (std::size_t p = 0; p < kParts; ++p) {
        bounds[p] = sum;
        for (std::size_t c = 0; c < chunks; ++c) {
            sum += std::exchange(next[c][p], sum);
        }
    }
    bounds[kParts] = n;

    const auto dealt = std::make_unique_for_overwrite<std::uint32_t[]>(n);
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
        std::array<std::size_t, kParts>& at = next[c];
        for (std::size_t i = chunkStart(c); i != chunkStart(c + 1); ++i) {
            dealt[at[part(values[i])]++] = values[i];
        }
    });
    tbb::parallel_for(std::size_t{0}, kParts, [&](std::size_t p) {
        const std::size_t size = bounds[p + 1] - bounds[p];
        std::uint32_t* const from = dealt.get() + bounds[p];
        std::uint32_t* const to = values.data() + bounds[p];
        const std::uint32_t* sorted =
            radixSortBy(from, to, size, [](std::uint32_t v) { return v; });
        if (sorted != to) {
            std::copy(sorted, sorted + size, to);
        }
    });
}

// What one end of the hash shows, from its values sorted in place.
struct SideFigures {
    std::array<std::int64_t, 32> breaks{};
    std::vector<BucketRow> buckets;
};

SideFigures sideFigures(std::vector<std::uint32_t>& values, Side side, int bucketBits) {
    sortValues(values);
    SideFigures f;
    tbb::parallel_invoke([&] { f.breaks = prefixBreaks(values); },
                         [&] {
                             if (bucketBits > 0) {
                                 bucketRows(values, bucketBits, side, f.buckets);
                             }
                         });
    return f;
}

// The first groups of words that share a hash value, in the order of their
// first word. The shared values come from the sorted list; one pass over
// the words in list order then opens a group at a shared value's first word,
// until the last group is open; from there on the words of the open groups
// are found on all threads and added in list order.
std::vector<std::vector<std::string>> sharedGroups(std::span<const std::string_view> distinct,
                                                   std::span<const std::uint32_t> hashes,
                                                   std::span<const std::uint32_t> sorted) {
    absl::flat_hash_map<std::uint32_t, std::size_t> groupOf; // value -> group, or kMaxGroups
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        // Once at the second word of each run of equal values.
        if (sorted[i] == sorted[i - 1] && (i == 1 || sorted[i - 2] != sorted[i])) {
            groupOf.emplace(sorted[i], kMaxGroups);
        }
    }
    std::vector<std::vector<std::string>> groups;
    if (groupOf.empty()) {
        return groups;
    }
    std::vector<char> shared(hashes.size(), 0);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, hashes.size(), kGrain),
                      [&](const auto& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              shared[i] = groupOf.contains(hashes[i]) ? 1 : 0;
                          }
                      });
    std::array<std::uint32_t, kMaxGroups> valueOf{};
    std::size_t i = 0;
    for (; i < hashes.size() && groups.size() < kMaxGroups; ++i) {
        if (!shared[i]) {
            continue;
        }
        std::size_t& group = groupOf[hashes[i]];
        if (group == kMaxGroups) {
            group = groups.size();
            valueOf[group] = hashes[i];
            groups.emplace_back();
        }
        groups[group].emplace_back(distinct[i]);
    }
    if (i == hashes.size()) {
        return groups;
    }

    // (word, group) of the rest of the list, chunk by chunk.
    const std::size_t rest = hashes.size() - i;
    const std::size_t chunks = std::clamp<std::size_t>(rest / (4 * kGrain), 1, 64);
    const auto chunkStart = [&](std::size_t c) { return i + rest * c / chunks; };
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> found(chunks);
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
        for (std::size_t w = chunkStart(c); w != chunkStart(c + 1); ++w) {
            for (std::size_t g = 0; g < kMaxGroups; ++g) {
                if (hashes[w] == valueOf[g]) {
                    found[c].emplace_back(w, g);
                    break;
                }
            }
        }
    });
    for (const auto& chunk : found) {
        for (const auto& [word, group] : chunk) {
            groups[group].emplace_back(distinct[word]);
        }
    }
    return groups;
}

// Without the popcnt instruction (not in the baseline x86-64 set) a
// std::popcount of 64 bits becomes a library call; this is a dozen
// instructions inline.
int bitCount(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// Avalanche counts of one thread. Each changed output bit adds 1 to a byte
// of a 64-bit lane, eight output bits to a lane; the bytes are emptied into
// the 64-bit totals before 255 words can overflow them.
struct AvalancheCounter {
    std::array<std::array<std::uint64_t, 4>, kAvalancheInputBits> lanes{};
    std::array<std::int64_t, kAvalancheInputBits * kAvalancheOutputBits> flips{};
    std::array<std::int64_t, kAvalancheBytes + 1> wordsByBytes{}; // by min(length, 16)
    int pending = 0;
    std::string buffer;

    void flush() {
        for (std::size_t in = 0; in < kAvalancheInputBits; ++in) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                std::uint64_t v = std::exchange(lanes[in][lane], 0);
                for (std::size_t b = 0; b < 8; ++b, v >>= 8) {
                    flips[in * kAvalancheOutputBits + lane * 8 + b] +=
                        static_cast<std::int64_t>(v & 0xff);
                }
            }
        }
        pending = 0;
    }
};

// Byte i of spread[v] is bit i of v.
constexpr std::array<std::uint64_t, 256> kSpread = [] {
    std::array<std::uint64_t, 256> t{};
    for (std::size_t v = 0; v < 256; ++v) {
        for (std::size_t i = 0; i < 8; ++i) {
            t[v] |= std::uint64_t{(v >> i) & 1u} << (8 * i);
        }
    }
    return t;
}();

void flipWord(std::string_view word, HashFn fn, AvalancheCounter& c) {
    const std::size_t bytes = std::min(word.size(), kAvalancheBytes);
    ++c.wordsByBytes[bytes];
    if (bytes == 0) {
        return;
    }
    c.buffer.assign(word);
    const auto base = static_cast<std::uint32_t>(fn(word));
    const std::string_view flipped(c.buffer);
    for (std::size_t in = 0; in < bytes * 8; ++in) {
        char& byte = c.buffer[in / 8];
        const auto mask = static_cast<char>(1u << (in % 8));
        byte = static_cast<char>(byte ^ mask);
        const std::uint32_t d = static_cast<std::uint32_t>(fn(flipped)) ^ base;
        byte = static_cast<char>(byte ^ mask);
        auto& lane = c.lanes[in];
        lane[0] += kSpread[d & 0xff];
        lane[1] += kSpread[(d >> 8) & 0xff];
        lane[2] += kSpread[(d >> 16) & 0xff];
        lane[3] += kSpread[d >> 24];
    }
    if (++c.pending == 255) {
        c.flush();
    }
}

AvalancheQuality avalancheQuality(std::span<const std::string_view> distinct, HashFn fn,
                                  const std::function<void(double)>& done) {
    AvalancheQuality q;
    const std::size_t m = distinct.size();
    q.words = std::min(m, kAvalancheWords);
    q.cells.assign(kAvalancheInputBits * kAvalancheOutputBits, {});
    const auto sampled = [&](std::size_t s) {
        // Evenly spaced: floor(s m / words), in 64 bits (s < 10^5, m < 2^32).
        return q.words == m ? s : static_cast<std::size_t>(std::uint64_t{s} * m / q.words);
    };

    tbb::enumerable_thread_specific<AvalancheCounter> counters;
    // Rounds, so that progress reaches the caller's thread now and then:
    // about 16, few enough that waiting for the slowest thread costs little.
    const std::size_t roundWords = std::max<std::size_t>(4096, q.words / 16);
    for (std::size_t start = 0; start < q.words; start += roundWords) {
        const std::size_t end = std::min(q.words, start + roundWords);
        tbb::parallel_for(tbb::blocked_range<std::size_t>(start, end, 64), [&](const auto& range) {
            AvalancheCounter& c = counters.local();
            for (std::size_t s = range.begin(); s != range.end(); ++s) {
                flipWord(distinct[sampled(s)], fn, c);
            }
            c.flush();
        });
        done(static_cast<double>(end) / static_cast<double>(q.words));
    }

    std::array<std::int64_t, kAvalancheBytes + 1> wordsByBytes{};
    for (const AvalancheCounter& c : counters) {
        for (std::size_t i = 0; i < q.cells.size(); ++i) {
            q.cells[i].flips += c.flips[i];
        }
        for (std::size_t b = 0; b <= kAvalancheBytes; ++b) {
            wordsByBytes[b] += c.wordsByBytes[b];
        }
    }
    // Input bit `in` is there in every word of more than in / 8 bytes.
    std::int64_t longer = 0;
    std::int64_t flippedBits = 0;
    std::int64_t changedBits = 0;
    std::int64_t testedCells = 0;
    double biasSum = 0;
    double biasSquares = 0;
    bool haveWorst = false;
    for (int in = kAvalancheInputBits - 1; in >= 0; --in) {
        if (in % 8 == 7) {
            longer += wordsByBytes[static_cast<std::size_t>(in / 8 + 1)];
        }
        for (int out = 0; out < kAvalancheOutputBits; ++out) {
            q.cells[static_cast<std::size_t>(in * kAvalancheOutputBits + out)].trials = longer;
        }
        if (longer > 0 && q.inputRows == 0) {
            q.inputRows = in + 1;
        }
    }
    for (int in = 0; in < q.inputRows; ++in) {
        const std::int64_t n = q.cell(in, 0).trials;
        if (n == 0) {
            continue;
        }
        flippedBits += n;
        // In one row every cell has the same n, so the largest |2f - n|
        // has the smallest p; only that cell's test is needed.
        int rowWorst = 0;
        std::int64_t rowDeviation = -1;
        for (int out = 0; out < kAvalancheOutputBits; ++out) {
            const std::int64_t f = q.cell(in, out).flips;
            changedBits += f;
            ++testedCells;
            const double b = q.bias(in, out);
            biasSum += b;
            biasSquares += b * b;
            const std::int64_t deviation = std::abs(2 * f - n);
            if (deviation > rowDeviation) {
                rowDeviation = deviation;
                rowWorst = out;
            }
        }
        const Tail t = binomialTwoSided(q.cell(in, rowWorst).flips, n);
        if (!haveWorst || t.log2p < q.worst.log2p) {
            haveWorst = true;
            q.worst = {in, rowWorst, q.bias(in, rowWorst), t.p, t.log2p};
        }
    }
    if (testedCells > 0) {
        q.meanBias = biasSum / static_cast<double>(testedCells);
        q.rmsBias = std::sqrt(biasSquares / static_cast<double>(testedCells));
        q.outputBitsPerFlip = static_cast<double>(changedBits) / static_cast<double>(flippedBits);
    }
    q.log2pScaled = log2Scaled(q.worst.log2p, testedCells);
    q.verdict = verdictFor(q.log2pScaled);
    return q;
}

// The 8 bytes of a word from byte `at` on, zero bytes past its end.
std::uint64_t wordBlock(std::string_view w, std::size_t at) {
    std::uint64_t v = 0;
    if (at + 8 <= w.size()) {
        std::memcpy(&v, w.data() + at, 8);
        return v;
    }
    // Byte by byte in a register: a short copy through memory stalls the load.
    for (std::size_t i = w.size(); i > at; --i) {
        v = (v << 8) | static_cast<unsigned char>(w[i - 1]);
    }
    return v;
}

// Differing bits of two words, the shorter one padded with zero bytes.
std::int64_t bitDistance(std::string_view a, std::string_view b) {
    const std::size_t longer = std::max(a.size(), b.size());
    std::int64_t bits = 0;
    for (std::size_t i = 0; i < longer; i += 8) {
        bits += bitCount(wordBlock(a, i) ^ wordBlock(b, i));
    }
    return bits;
}

struct PairScan {
    std::int64_t inputSum = 0;
    std::int64_t outputSum = 0;
    std::size_t largestAt = SIZE_MAX; // pair index, SIZE_MAX for none yet
    std::size_t smallestAt = SIZE_MAX;
    ConsecutivePair largest;
    ConsecutivePair smallest;

    void take(std::size_t at, const ConsecutivePair& pair) {
        inputSum += pair.input;
        outputSum += pair.output;
        consider(at, pair, at, pair);
    }
    void join(const PairScan& other) {
        inputSum += other.inputSum;
        outputSum += other.outputSum;
        consider(other.largestAt, other.largest, other.smallestAt, other.smallest);
    }

private:
    // Ties go to the earlier pair, whichever part of the list is seen first.
    void consider(std::size_t largeAt, const ConsecutivePair& large, std::size_t smallAt,
                  const ConsecutivePair& small) {
        if (largeAt != SIZE_MAX && (largestAt == SIZE_MAX || large.input > largest.input ||
                                    (large.input == largest.input && largeAt < largestAt))) {
            largestAt = largeAt;
            largest = large;
        }
        if (smallAt != SIZE_MAX && (smallestAt == SIZE_MAX || small.input < smallest.input ||
                                    (small.input == smallest.input && smallAt < smallestAt))) {
            smallestAt = smallAt;
            smallest = small;
        }
    }
};

ConsecutiveQuality consecutiveQuality(std::span<const std::string_view> distinct,
                                      std::span<const std::uint32_t> hashes) {
    ConsecutiveQuality q;
    const std::size_t m = distinct.size();
    if (m < 2) {
        return q;
    }
    const PairScan scan = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, m - 1, kGrain), PairScan{},
        [&](const auto& range, PairScan s) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                s.take(i, {bitDistance(distinct[i], distinct[i + 1]),
                           bitCount(hashes[i] ^ hashes[i + 1])});
            }
            return s;
        },
        [](PairScan a, const PairScan& b) {
            a.join(b);
            return a;
        });
    const auto pairs = static_cast<double>(m - 1);
    q.averageInputBits = static_cast<double>(scan.inputSum) / pairs;
    q.averageOutputBits = static_cast<double>(scan.outputSum) / pairs;
    q.largestInput = scan.largest;
    q.smallestInput = scan.smallest;
    return q;
}

} // namespace

const char* verdictName(Verdict v) {
    switch (v) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Warn:
        return "warn";
    case Verdict::Fail:
        return "fail";
    }
    return "pass";
}

const char* sideName(Side s) {
    return s == Side::Low ? "low" : "high";
}

double AvalancheQuality::bias(int inputBit, int outputBit) const {
    const AvalancheCell& c = cell(inputBit, outputBit);
    if (c.trials == 0) {
        return 0;
    }
    return static_cast<double>(std::abs(2 * c.flips - c.trials)) / static_cast<double>(c.trials);
}

std::vector<std::string_view> distinctWords(const WordList& words) {
    // The same distinct words as the batch tool counts, from the one place
    // that finds them; here as views, in list order.
    const DistinctWords distinct = findDistinctWords(words);
    std::vector<std::string_view> views;
    views.reserve(distinct.count);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (distinct.isFirst(i)) {
            views.push_back(words[i]);
        }
    }
    return views;
}

QualityResult analyseQuality(std::span<const std::string_view> distinct, HashFn fn,
                             const Progress& progress) {
    const auto report = [&](double percent) {
        if (progress) {
            progress(static_cast<std::int32_t>(percent));
        }
    };
    QualityResult r;
    const std::size_t m = distinct.size();
    r.distinctWords = m;

    // The hashes, sorted once as they are and once with their bits reversed:
    // equal high prefixes sit together in the one, equal low bits in the
    // other, and the low k bits of h are the top k bits of the reversed h, so
    // both ends are read the same way.
    std::vector<std::uint32_t> hashes(m);
    std::vector<std::uint32_t> highSorted(m);
    std::vector<std::uint32_t> lowSorted(m);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, m, kGrain), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            const auto h = static_cast<std::uint32_t>(fn(distinct[i]));
            hashes[i] = h;
            highSorted[i] = h;
            lowSorted[i] = reverseBits(h);
        }
    });
    report(5);

    // The avalanche test, the longest part, runs on this thread (which
    // reports its progress) while the tests of the sorted hashes and of
    // neighbouring words take the threads it leaves idle.
    const int bits = bucketBits(m);
    SideFigures low;
    SideFigures high;
    tbb::task_group others;
    others.run([&] {
        tbb::parallel_invoke(
            [&] {
                high = sideFigures(highSorted, Side::High, bits);
                r.collisions.groups = sharedGroups(distinct, hashes, highSorted);
            },
            [&] { low = sideFigures(lowSorted, Side::Low, bits); },
            // 5.
            [&] { r.consecutive = consecutiveQuality(distinct, hashes); });
    });
    // 4.
    r.avalanche = avalancheQuality(distinct, fn, [&](double done) { report(5 + 90 * done); });
    others.wait();

    // 1. Full 32 bits.
    CollisionQuality& c = r.collisions;
    c.observed = prefixCollisions(high.breaks, m, 32);
    c.expected = expectedCollisions(m, 32);
    const Tail full = poissonUpperTail(c.observed, c.expected);
    c.p = full.p;
    c.log2p = full.log2p;
    c.verdict = verdictFor(log2Scaled(c.log2p, 1));

    // 2. and 3.
    r.widths = widthQuality(m, low.breaks, high.breaks);
    r.buckets.rows = std::move(low.buckets);
    r.buckets.rows.insert(r.buckets.rows.end(), high.buckets.begin(), high.buckets.end());
    scale(r.buckets);
    report(100);
    return r;
}

} // namespace hashdemo::quality
