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
    std::uint64_t longestRun = 0; // the most taken slots in a row, wrapping; 0 for no key

    friend bool operator==(const ProbeCounts&, const ProbeCounts&) = default;
};

// The keys' home slots are homeSlot(hashes[i], side, bits); throws
// std::invalid_argument for bits outside 0 to 32 or a table without a free
// slot. Near linear in the keys and slots whatever the hashes: the next free
// slot is found through a union-find with path halving, which places every
// key where a plain probe loop would without walking a long cluster slot by
// slot, a step or two per key even when every key has the same home.
ProbeCounts linearProbing(std::span<const std::uint32_t> hashes, Side side, int bits);

// The same in one pass of inserts, taken after each of the first counts[j]
// keys: counts ascending, each at most hashes.size(). A miss's cost is kept
// as each insert joins the runs beside its slot, so no count reads the
// table again. Throws as linearProbing() does, and for counts out of order.
std::vector<ProbeCounts> linearProbingAt(std::span<const std::uint32_t> hashes, Side side, int bits,
                                         std::span<const std::size_t> counts);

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

// One real table type, filled with the words of realTableWords() twice over:
// once with the function as its hasher (the 32-bit value widened to size_t as
// unsigned), once with absl::Hash<std::string_view>. Each figure is the
// median of the rounds, in nanoseconds per operation, with its spread: the
// slowest round less the fastest, in per cent of the median, as the
// throughput gives it.
struct RealTableRow {
    std::string table; // "absl::flat_hash_set", "std::unordered_set"
    // The words inserted and looked up: those of realTableWords(), or the
    // first of them that the function's table took within its insert budget
    // (see timeRealTables).
    std::size_t words = 0;
    bool cutShort = false; // the budget ended the function's inserts
    bool sampled = false;  // taken from more distinct words (RealTableWords::sampled)
    double insertNs = 0;   // after reserve() for all the words, in list order
    double hitNs = 0;      // every word inserted looked up, in list order
    double missNs = 0;     // as many absent keys (RealTableWords::absent)
    double referenceInsertNs = 0;
    double referenceHitNs = 0;
    double referenceMissNs = 0;
    double ratioInsert = 0; // function / reference
    double ratioHit = 0;
    double ratioMiss = 0;
    int rounds = 0; // the function's table's; 1 for a table cut short
    int referenceRounds = 0;
    double insertSpread = 0; // per cent of the median
    double hitSpread = 0;
    double missSpread = 0;
    double referenceInsertSpread = 0;
    double referenceHitSpread = 0;
    double referenceMissSpread = 0;
    // What the function's table found: every word inserted, and absent keys
    // only where the list itself holds one.
    std::size_t hitsFound = 0;
    std::size_t missesFound = 0;
};

// The most words a real table takes: its kRealTableRounds rounds then cost
// less than one function's base run on a long list, whatever the list's
// length. A round of a table of 2^14 words takes a few milliseconds, long
// beside the clock's resolution and short beside a moment's interruption,
// which the median of the rounds then leaves out.
inline constexpr std::size_t kRealTableWords = std::size_t{1} << 14;

// The most bytes the real tables' absent keys take together: 512 bytes a
// word of kRealTableWords, a bound that keeps a few very long words from
// taking a copy as long as themselves beside the loaded list.
inline constexpr std::size_t kRealTableAbsentBytes = std::size_t{8} << 20;

// The words the real tables take and the keys their misses look up: all
// distinct words up to kRealTableWords, else that many evenly spaced (word
// i * m / n of n), in list order, views into the list; each absent key a word
// with the byte 0x01 appended, their bytes together in one buffer as the
// loaded words' are. Where those keys would take more than absentBytes
// (kRealTableAbsentBytes), each is the word's first min(size, L) bytes with
// 0x01 appended, L the longest cut that keeps them within absentBytes (0 where
// none does). The same for every function: built once per file.
struct RealTableWords {
    std::vector<std::string_view> words;
    std::vector<char> bytes; // a vector keeps its buffer when moved: `absent` stays valid
    std::vector<std::string_view> absent;
    bool sampled = false; // fewer words than the distinct words
};
RealTableWords realTableWords(const DistinctList& distinct,
                              std::size_t absentBytes = kRealTableAbsentBytes);

// The rounds of every real table: the median of seven holds steady where
// one round, or the fastest of a few, moves with whatever else the machine
// runs (kRealTableWords words each, after warm-up rounds that fill
// kRealTableWarmUp: the first rounds on a core run slow, by as much as the
// moment's other work decides).
inline constexpr int kRealTableRounds = 7;
inline constexpr std::chrono::milliseconds kRealTableWarmUp{10};
int realTableRounds(std::size_t words);

// absl::flat_hash_set, then std::unordered_set; none for no word. In each
// round the function's table and then the reference's run on the calling
// thread, never side by side: two tables filled at once on two cores slow
// each other's inserts severalfold, by as much as the moment decides. Each
// figure is the median of `rounds` rounds (at least 1) after the warm-up,
// with their spread. The only figures here that depend on the machine and
// the moment.
//
// A hash that sends most words to a few slots makes every insert walk all
// the words before it: tens of thousands of words would take minutes. So the first
// round's inserts with the function stop at the first check (every
// kRealTableCheckEvery words) past insertBudget; such a table is timed once,
// on the words it took, and the reference `rounds` times on the same words. The
// default, a tenth of a second, is far more than the inserts of a hash that
// spreads its words take, and a weak hash's cost per insert already shows
// in the few thousand words it reaches.
std::vector<RealTableRow>
timeRealTables(const RealTableWords& words, HashFn fn, int rounds,
               std::chrono::nanoseconds insertBudget = std::chrono::milliseconds(100));

// The same on realTableWords(distinct).
std::vector<RealTableRow>
timeRealTables(std::span<const std::string_view> distinct, HashFn fn, int rounds = kRealTableRounds,
               std::chrono::nanoseconds insertBudget = std::chrono::milliseconds(100));

} // namespace hashdemo::quality
