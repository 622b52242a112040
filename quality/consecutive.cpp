// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include "quality/analyses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hashdemo::quality {

namespace {

// Without the popcnt instruction (not in the baseline x86-64 set) a
// std::popcount of 64 bits becomes a library call; this is a dozen
// instructions inline.
int bitCount(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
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

} // namespace

ConsecutiveQuality consecutiveQuality(const TestInput& in) {
    const DistinctList& distinct = in.distinct;
    const std::span<const std::uint32_t> hashes = in.hashes;
    ConsecutiveQuality q;
    const std::size_t m = distinct.size();
    if (m < 2) {
        return q;
    }
    const PairScan scan = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, m - 1, detail::kGrain), PairScan{},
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

} // namespace hashdemo::quality
