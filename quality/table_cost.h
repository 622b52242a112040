#pragma once
// What a lookup costs with one function on the user's own distinct words:
// simulated hash tables (linear probing and separate chaining, each slot
// taken from the low or the high bits of the hash) beside what an ideal hash
// gives at the same load, and real tables timed against a reference hasher.
//
// The simulated figures are exact: the same words give the same figures, bit
// for bit, on any number of threads. Only timeRealTables() reads a clock.

#include "hash/hash_functions.h"
#include "quality/quality.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::quality {

// The loads a linear-probing table is sized for: the smallest 2^k slots with
// m / 2^k at most the target. Binary fractions, so that the comparison with
// m / 2^k is exact.
inline constexpr std::array<double, 3> kLoadTargets = {0.5, 0.75, 0.875};

// Fewer distinct words give no linear-probing row: a handful of keys in 32
// slots says nothing about clusters.
inline constexpr std::size_t kMinProbingWords = 16;

// The slot of hash h in a table of 2^bits slots, bits 0 to 32: h mod 2^bits
// for the low side, the top `bits` bits of h for the high side.
std::uint32_t homeSlot(std::uint32_t h, Side side, int bits);

// Linear probing of keys inserted in list order into 2^bits slots (bits 0 to
// 32, fewer keys than slots): a key whose home slot is taken goes to the next
// free slot, wrapping from the last slot to slot 0.
struct ProbeCounts {
    std::uint64_t probes = 0;  // sum over the keys of 1 + (landing slot - home slot) mod 2^bits
    std::uint64_t longest = 0; // the largest of those terms; 0 for no key
    // Sum over every slot s of 1 + (occupied slots in a row from s on,
    // wrapping): the probes of a lookup that misses, starting at s.
    std::uint64_t unsuccessfulProbes = 0;

    friend bool operator==(const ProbeCounts&, const ProbeCounts&) = default;
};

// The keys' home slots are homeSlot(hashes[i], side, bits); throws
// std::invalid_argument for bits outside 0 to 32 or a table without a free
// slot. Near linear in the keys and slots whatever the hashes: the next free
// slot is found through a union-find with path halving, which places every
// key where a plain probe loop would without walking a long cluster slot by
// slot, a step or two per key even when every key has the same home.
ProbeCounts linearProbing(std::span<const std::uint32_t> hashes, Side side, int bits);

// One linear-probing table: a side and a load target.
struct ProbingRow {
    Side side = Side::Low;
    double target = 0;        // the load target, one of kLoadTargets
    int bits = 0;             // k: the smallest with m / 2^k <= target
    double load = 0;          // a = m / 2^k
    double successful = 0;    // mean probes of a lookup that hits: probes / m
    double unsuccessful = 0;  // mean probes of a lookup that misses, over the 2^k start slots
    std::int64_t longest = 0; // the most probes of any hit
    // Knuth's figures for an ideal hash: (1 + 1/(1 - a)) / 2 and
    // (1 + 1/(1 - a)^2) / 2.
    double expectedSuccessful = 0;
    double expectedUnsuccessful = 0;
    double ratioSuccessful = 0; // observed / expected
    double ratioUnsuccessful = 0;

    friend bool operator==(const ProbingRow&, const ProbingRow&) = default;
};

// One separate-chaining table of 2^k buckets, k the smallest with m / 2^k <= 1.
struct ChainingRow {
    Side side = Side::Low;
    int bits = 0;
    double load = 0; // m / 2^k
    // Mean position of a word in its chain, 1 for the head:
    // 1 + sum over buckets of B(B - 1)/2, divided by m.
    double successful = 0;
    double expectedSuccessful = 0; // 1 + (m - 1) / 2^(k+1)
    std::int64_t longest = 0;      // the longest chain
    double empty = 0;              // share of empty buckets
    double expectedEmpty = 0;      // (1 - 2^-k)^m

    friend bool operator==(const ChainingRow&, const ChainingRow&) = default;
};

struct TableCost {
    std::size_t distinctWords = 0; // m
    // Low side rows then high side rows, each in the order of kLoadTargets;
    // none for fewer than kMinProbingWords words, and none where k would
    // exceed 32 (more than 2^31 words).
    std::vector<ProbingRow> probing;
    // The low side row, then the high side row; none for no word.
    std::vector<ChainingRow> chaining;
    // On the probing rows of target 0.75: fail when ratioSuccessful on
    // either side is >= 2, warn when >= 1.25, else pass. A cost, not a
    // significance: no p-value behind it.
    Verdict verdict = Verdict::Pass;

    friend bool operator==(const TableCost&, const TableCost&) = default;
};

// TableCost::verdict of these probing rows.
Verdict tableCostVerdict(std::span<const ProbingRow> rows);

// The simulated tables of one function over the distinct words of a list
// (as distinctWords() gives them), hashed on all threads, the tables
// simulated side by side, each on one thread. Targets that give a side the
// same k share one simulation. Each table holds 4 bytes a slot, at most
// about 70 bytes a word for all of them at once.
TableCost analyseTableCost(std::span<const std::string_view> distinct, HashFn fn);

// The same from the words' hashes (as unsigned), in list order.
TableCost tableCostOfHashes(std::span<const std::uint32_t> hashes);

// How often the inserts of a real table read the clock against their budget.
inline constexpr std::size_t kRealTableCheckEvery = 256;

// One real table type, filled with the distinct words twice over: once with
// the function as its hasher (the 32-bit value widened to size_t as
// unsigned), once with absl::Hash<std::string_view>. Each figure is the
// fastest of the rounds, in nanoseconds per operation.
struct RealTableRow {
    std::string table; // "absl::flat_hash_set", "std::unordered_set"
    // The words inserted and looked up: m, or the first words that the
    // function's table took within its insert budget (see timeRealTables).
    std::size_t words = 0;
    double insertNs = 0; // after reserve(m), the words in list order
    double hitNs = 0;    // every word inserted looked up, in list order
    double missNs = 0;   // as many absent keys: each word with the byte 0x01 appended
    double referenceInsertNs = 0;
    double referenceHitNs = 0;
    double referenceMissNs = 0;
    double ratioInsert = 0; // function / reference
    double ratioHit = 0;
    double ratioMiss = 0;
    // What the function's table found: every word inserted, and absent keys
    // only where the list itself holds a word with 0x01 appended.
    std::size_t hitsFound = 0;
    std::size_t missesFound = 0;
};

// absl::flat_hash_set, then std::unordered_set; none for no word. Runs on
// the caller's thread, `rounds` rounds (at least 1), the function's table
// and the reference taking turns at going first. The only figures here that
// depend on the machine and the moment.
//
// A hash that sends most words to a few slots makes every insert walk all
// the words before it: a million words would take hours. So the first
// round's inserts with the function stop at the first check (every
// kRealTableCheckEvery words) past insertBudget; such a table is timed once,
// on the words it took, and the reference on the same words.
std::vector<RealTableRow>
timeRealTables(std::span<const std::string_view> distinct, HashFn fn, int rounds = 3,
               std::chrono::nanoseconds insertBudget = std::chrono::seconds(1));

} // namespace hashdemo::quality
