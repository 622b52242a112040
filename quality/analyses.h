#pragma once
// The parts analyseQuality() assembles itself, one file each: the sorted
// hashes that collisions, widths and buckets read (sorted_hashes.cpp), those
// three tests, and the avalanche test, which reports the progress. A test
// that reads only TestInput needs none of this: its row of kQualityTests
// names its analysis. Internal to the library; callers use quality.h.

#include "quality/quality.h"
#include "quality/tails.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::quality::detail {

// Chunks of work handed to the threads. Every result of the tests is an integer
// count (summed in any order to the same total) or a floating-point sum
// taken afterwards on one thread in a fixed order, so the thread count never
// shows in a figure.
inline constexpr std::size_t kGrain = 4096;

// Per bit from the top, neighbouring pairs of a sorted list (prefixBreaks()).
using PrefixBreaks = std::array<std::int64_t, 32>;

// sorted_hashes.cpp

// For a sorted list, how many neighbouring pairs first differ at each bit
// from the top (0 = the top bit). A pair that differs within the top k bits
// starts a new value of those k bits, so the list holds 1 + sum_{z<k} of
// them distinct k-bit prefixes.
PrefixBreaks prefixBreaks(std::span<const std::uint32_t> sorted);

// m - (distinct k-bit prefixes).
std::int64_t prefixCollisions(const PrefixBreaks& breaks, std::size_t m, int k);

// Sorts ascending on all threads: the values dealt into parts by the top
// bits in which they differ, chunk by chunk, then each part sorted by the
// radix sort. Equal values cannot be told apart, so the list comes out the
// same however the chunks fell.
void sortValues(std::vector<std::uint32_t>& values);

// What one end of the hash shows, from its values sorted in place.
struct SideFigures {
    PrefixBreaks breaks{};
    std::vector<BucketRow> buckets;
};

// Sorts `values` in place, then reads their prefix breaks and, for
// bucketBits > 0, their bucket rows of 1..bucketBits bits.
SideFigures sideFigures(std::vector<std::uint32_t>& values, Side side, int bucketBits);

// Tests made of rows of sub-tests (widths, buckets): the worst row of a side,
// and the scaled log2 p and verdict of the smallest p among all rows.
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

// collisions.cpp

// The groups of words that share a hash value: the ones kept, and how many
// there are.
struct SharedGroups {
    std::vector<CollisionGroup> kept;
    std::int64_t total = 0;
};

// The figures over the full 32 bits, from the prefix breaks of the hashes
// sorted as they are, with the groups sharedGroups() found.
CollisionQuality collisionQuality(std::size_t m, const PrefixBreaks& highBreaks,
                                  SharedGroups groups);

// The largest groups of words that share a hash value, as CollisionQuality
// keeps them. Their sizes come from the runs of the sorted list, which also
// tell which values the kept groups share; a value whose size ties with the
// last kept group's is kept when its first word comes earlier. The words of
// the kept groups are found on all threads, chunk by chunk, each chunk
// keeping its first kMaxGroupWords of a group, so that the memory stays
// bounded however large a group is.
SharedGroups sharedGroups(const DistinctList& distinct, std::span<const std::uint32_t> hashes,
                          std::span<const std::uint32_t> sorted);

// widths.cpp

// The rows of every width a table at most a quarter full has, both sides.
WidthQuality widthQuality(std::size_t m, const PrefixBreaks& lowBreaks,
                          const PrefixBreaks& highBreaks);

// buckets.cpp

// The widest k in 1..20 with m / 2^k >= 5; 0 when even k = 1 has too few words.
int bucketBits(std::size_t m);

// Bucket counts of the top `bits` bits of a sorted list, read in one pass,
// then halved in width one bit at a time: buckets 2j and 2j + 1 of k bits
// make bucket j of k - 1 bits. The rows of 1..bits are appended to `rows` in
// ascending bits.
void bucketRows(std::span<const std::uint32_t> sorted, int bits, Side side,
                std::vector<BucketRow>& rows);

// The low side's rows, then the high side's, scaled.
BucketQuality bucketQuality(std::vector<BucketRow> low, const std::vector<BucketRow>& high);

// avalanche.cpp

// Byte i of kSpread[v] is bit i of v: the changes of eight output bits
// counted at once, one to a byte of a 64-bit lane.
inline constexpr std::array<std::uint64_t, 256> kSpread = [] {
    std::array<std::uint64_t, 256> t{};
    for (std::size_t v = 0; v < 256; ++v) {
        for (std::size_t i = 0; i < 8; ++i) {
            t[v] |= std::uint64_t{(v >> i) & 1u} << (8 * i);
        }
    }
    return t;
}();

// Flips each bit of the first 16 bytes of the words sampled; `done` hears
// the fraction flipped, on the calling thread, now and then.
AvalancheQuality avalancheQuality(const DistinctList& distinct, HashFn fn,
                                  const std::function<void(double)>& done);

} // namespace hashdemo::quality::detail
