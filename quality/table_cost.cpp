// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "quality/table_cost.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

namespace hashdemo::quality {

namespace {

constexpr std::size_t kGrain = 4096;

// How many keys ahead of the one being placed its home slot is fetched: a
// table of millions of slots outgrows the caches, nearly every home slot is
// then a miss, and the prefetch overlaps it with the keys in between.
constexpr std::size_t kPrefetchAhead = 32;

template <Side S> std::uint32_t slotOf(std::uint32_t h, int bits) {
    if constexpr (S == Side::Low) {
        return static_cast<std::uint32_t>(h & ((std::uint64_t{1} << bits) - 1));
    } else {
        return bits == 0 ? 0 : h >> (32 - bits);
    }
}

// The taken slots of a table of 2^bits slots, a bit each, with a summary
// above them: a bit per word of 64 slots, set when all 64 are taken, a bit
// per word of that level, and so on up to a level of a few words. The first
// free slot from any place is then found in a step per level, so a cluster
// of a million keys costs each key a few words read, not its length, and
// the table takes 1/8 byte a slot (the memory of a run on 100 M words is
// what limits its largest tables).
class TakenSlots {
public:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    explicit TakenSlots(int bits) {
        std::uint64_t size = std::uint64_t{1} << bits;
        do {
            const std::uint64_t words = (size + 63) / 64;
            std::vector<std::uint64_t> level(words, 0);
            // The last word's bits past the end count as taken, so that a
            // word of the level is full when its real bits are.
            if (size % 64 != 0) {
                level.back() = ~std::uint64_t{0} << (size % 64);
            }
            levels_.push_back(std::move(level));
            size = words;
        } while (size > 64);
    }

    bool taken(std::uint64_t slot) const { return (levels_[0][slot / 64] >> (slot % 64)) & 1U; }

    void take(std::uint64_t slot) {
        for (std::vector<std::uint64_t>& level : levels_) {
            std::uint64_t& word = level[slot / 64];
            word |= std::uint64_t{1} << (slot % 64);
            if (word != ~std::uint64_t{0}) {
                return;
            }
            slot /= 64; // the word is full: its bit one level up
        }
    }

    // The first free slot at or after `slot`, with no wrapping; kNone when
    // none is left before the end.
    std::uint64_t nextFree(std::uint64_t slot) const { return nextClear(0, slot); }

    // The last free slot at or before `slot`, with no wrapping; kNone when
    // none is left before it.
    std::uint64_t prevFree(std::uint64_t slot) const { return prevClear(0, slot); }

    // Where the prefetch of a home slot reads.
    const std::uint64_t* wordOf(std::uint64_t slot) const { return &levels_[0][slot / 64]; }

private:
    std::uint64_t nextClear(std::size_t l, std::uint64_t at) const {
        const std::vector<std::uint64_t>& level = levels_[l];
        std::uint64_t w = at / 64;
        if (w >= level.size()) {
            return kNone;
        }
        const std::uint64_t free = ~level[w] & (~std::uint64_t{0} << (at % 64));
        if (free != 0) {
            return w * 64 + static_cast<std::uint64_t>(__builtin_ctzll(free));
        }
        if (l + 1 == levels_.size()) {
            // The top level: at most 64 words, read in turn.
            for (++w; w < level.size(); ++w) {
                if (level[w] != ~std::uint64_t{0}) {
                    return w * 64 + static_cast<std::uint64_t>(__builtin_ctzll(~level[w]));
                }
            }
            return kNone;
        }
        w = nextClear(l + 1, w + 1); // the next word here with a free slot
        return w == kNone ? kNone : w * 64 + static_cast<std::uint64_t>(__builtin_ctzll(~level[w]));
    }

    static std::uint64_t highestBit(std::uint64_t bits) {
        return 63 - static_cast<std::uint64_t>(__builtin_clzll(bits));
    }

    // nextClear() mirrored: the padding past a level's end counts as taken,
    // so a search down from a real place never stops in it.
    std::uint64_t prevClear(std::size_t l, std::uint64_t at) const {
        const std::vector<std::uint64_t>& level = levels_[l];
        std::uint64_t w = at / 64;
        const std::uint64_t upTo =
            at % 64 == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (at % 64 + 1)) - 1;
        const std::uint64_t free = ~level[w] & upTo;
        if (free != 0) {
            return w * 64 + highestBit(free);
        }
        if (w == 0) {
            return kNone;
        }
        if (l + 1 == levels_.size()) {
            while (w-- > 0) {
                if (level[w] != ~std::uint64_t{0}) {
                    return w * 64 + highestBit(~level[w]);
                }
            }
            return kNone;
        }
        w = prevClear(l + 1, w - 1); // the last word before here with a free slot
        return w == kNone ? kNone : w * 64 + highestBit(~level[w]);
    }

    std::vector<std::vector<std::uint64_t>> levels_; // the slots first, then each summary
};

// One pass of inserts in list order, the counts taken after the first
// counts[j] keys. A miss that starts in a run of L taken slots passes L,
// L - 1, ..., 1 of them: over the run's slots 1 + 2 + ... + L = L(L + 1)/2.
// A key that lands between a run of A slots before it and one of B after it
// joins them into one of A + B + 1, which adds (A + 1)(B + 1) to that sum:
// kept so at each insert, the cost of a miss needs no sweep of the table.
template <Side S>
std::vector<ProbeCounts> probe(std::span<const std::uint32_t> hashes, int bits,
                               std::span<const std::size_t> counts) {
    const std::uint64_t slotCount = std::uint64_t{1} << bits;
    const std::uint64_t mask = slotCount - 1;
    TakenSlots table(bits);
    ProbeCounts c;
    c.unsuccessfulProbes = slotCount;
    std::vector<ProbeCounts> taken;
    taken.reserve(counts.size());
    std::size_t next = 0;
    const auto keep = [&](std::size_t inserted) {
        while (next < counts.size() && counts[next] == inserted) {
            taken.push_back(c);
            ++next;
        }
    };
    keep(0);
    const std::size_t m = counts.empty() ? 0 : counts.back();
    for (std::size_t i = 0; i < m; ++i) {
        if (i + kPrefetchAhead < m) {
            __builtin_prefetch(table.wordOf(slotOf<S>(hashes[i + kPrefetchAhead], bits)));
        }
        const std::uint64_t home = slotOf<S>(hashes[i], bits);
        std::uint64_t s = table.nextFree(home);
        if (s == TakenSlots::kNone) {
            s = table.nextFree(0); // round past the last slot
        }
        table.take(s);
        // A key that went past the last slot lands at a smaller index than
        // its home: the difference taken round the table.
        const std::uint64_t probes = 1 + ((s - home) & mask);
        c.probes += probes;
        c.longest = std::max(c.longest, probes);
        // The free slots on either side, round the table: there is one, as
        // the keys are fewer than the slots.
        std::uint64_t after = table.nextFree((s + 1) & mask);
        if (after == TakenSlots::kNone) {
            after = table.nextFree(0);
        }
        std::uint64_t before = table.prevFree((s - 1) & mask);
        if (before == TakenSlots::kNone) {
            before = table.prevFree(mask);
        }
        const std::uint64_t runAfter = (after - (s + 1)) & mask;
        const std::uint64_t runBefore = ((s - 1) - before) & mask;
        c.unsuccessfulProbes += (runBefore + 1) * (runAfter + 1);
        c.longestRun = std::max(c.longestRun, runBefore + runAfter + 1);
        keep(i + 1);
    }
    return taken;
}

struct ChainCounts {
    std::uint64_t pairs = 0; // sum over buckets of B(B - 1)/2
    std::uint64_t longest = 0;
    std::uint64_t empty = 0;
};

// A bucket's count in a byte, as far as 255; the words beyond that, for the
// few buckets that get so many (a weak function's), in a map beside it. A
// byte a bucket is what lets the tables of 100 M words fit beside the run.
template <Side S> ChainCounts chain(std::span<const std::uint32_t> hashes, int bits) {
    constexpr std::uint8_t kFull = 255;
    std::vector<std::uint8_t> counts(std::size_t{1} << bits, 0);
    absl::flat_hash_map<std::uint32_t, std::uint64_t> beyond;
    const std::size_t m = hashes.size();
    for (std::size_t i = 0; i < m; ++i) {
        if (i + kPrefetchAhead < m) {
            __builtin_prefetch(&counts[slotOf<S>(hashes[i + kPrefetchAhead], bits)]);
        }
        const std::uint32_t bucket = slotOf<S>(hashes[i], bits);
        if (counts[bucket] == kFull) {
            ++beyond[bucket];
        } else {
            ++counts[bucket];
        }
    }
    ChainCounts c;
    for (std::size_t bucket = 0; bucket < counts.size(); ++bucket) {
        std::uint64_t b = counts[bucket];
        if (b == kFull) {
            const auto more = beyond.find(static_cast<std::uint32_t>(bucket));
            b += more == beyond.end() ? 0 : more->second;
        }
        c.pairs += b > 1 ? b * (b - 1) / 2 : 0;
        c.longest = std::max(c.longest, b);
        c.empty += b == 0 ? 1 : 0;
    }
    return c;
}

// The smallest k with m / 2^k <= target, target a binary fraction: the
// comparison m <= target * 2^k is exact in doubles for m below 2^53.
int bitsFor(std::size_t m, double target) {
    int k = 0;
    while (static_cast<double>(m) > std::ldexp(target, k)) {
        ++k;
    }
    return k;
}

// The largest k with target * 2^k <= m, target a binary fraction of at
// least 1/2: exact in doubles for m below 2^53.
int largestBitsFilled(std::size_t m, double target) {
    int k = 0;
    while (std::ldexp(target, k + 1) <= static_cast<double>(m)) {
        ++k;
    }
    return k;
}

// ceil(target * 2^bits), exact for a binary fraction.
std::size_t wordsAt(double target, int bits) {
    return static_cast<std::size_t>(std::ceil(std::ldexp(target, bits)));
}

// The curve's k: the largest with (kCurveLast / kCurveSteps) * 2^k <= m, in
// integers, as the curve's loads are not binary fractions.
int curveBitsFor(std::size_t m) {
    int k = 0;
    while (std::uint64_t{kCurveLast} << (k + 1) <= std::uint64_t{kCurveSteps} * m) {
        ++k;
    }
    return k;
}

// ceil(j * 2^bits / kCurveSteps).
std::size_t curveWords(int j, int bits) {
    return static_cast<std::size_t>(((static_cast<std::uint64_t>(j) << bits) + kCurveSteps - 1) /
                                    kCurveSteps);
}

// One simulation to run: one table of a side, read after each of `counts`
// inserts (the rows' and the curve's that use it), or one chaining table.
struct Simulation {
    Side side = Side::Low;
    int bits = 0;
    bool chaining = false;
    std::vector<std::size_t> counts;  // ascending, distinct
    std::vector<ProbeCounts> probing; // at each of counts
    ChainCounts chained;

    const ProbeCounts& at(std::size_t n) const {
        return probing[static_cast<std::size_t>(std::lower_bound(counts.begin(), counts.end(), n) -
                                                counts.begin())];
    }
};

void simulate(std::span<const std::uint32_t> hashes, Simulation& s) {
    if (s.chaining) {
        s.chained = s.side == Side::Low ? chain<Side::Low>(hashes, s.bits)
                                        : chain<Side::High>(hashes, s.bits);
    } else {
        // The table holds the first keys only: the rest would overfill it.
        s.probing = linearProbingAt(hashes.first(s.counts.back()), s.side, s.bits, s.counts);
    }
}

double idealHit(double load) {
    return (1 + 1 / (1 - load)) / 2;
}

double idealMiss(double load) {
    const double spare = 1 - load;
    return (1 + 1 / (spare * spare)) / 2;
}

ProbingRow probingRow(std::size_t n, Side side, double target, int bits, const ProbeCounts& c) {
    ProbingRow row;
    row.side = side;
    row.target = target;
    row.bits = bits;
    row.words = n;
    row.load = std::ldexp(static_cast<double>(n), -bits);
    row.successful = static_cast<double>(c.probes) / static_cast<double>(n);
    row.unsuccessful = std::ldexp(static_cast<double>(c.unsuccessfulProbes), -bits);
    row.longest = static_cast<std::int64_t>(c.longest);
    row.longestRun = static_cast<std::int64_t>(c.longestRun);
    row.expectedSuccessful = idealHit(row.load);
    row.expectedUnsuccessful = idealMiss(row.load);
    row.ratioSuccessful = row.successful / row.expectedSuccessful;
    row.ratioUnsuccessful = row.unsuccessful / row.expectedUnsuccessful;
    return row;
}

ChainingRow chainingRow(std::size_t m, Side side, int bits, const ChainCounts& c) {
    ChainingRow row;
    row.side = side;
    row.bits = bits;
    const auto words = static_cast<double>(m);
    row.load = std::ldexp(words, -bits);
    row.successful = 1 + static_cast<double>(c.pairs) / words;
    row.expectedSuccessful = 1 + std::ldexp(words - 1, -(bits + 1));
    row.longest = static_cast<std::int64_t>(c.longest);
    row.empty = std::ldexp(static_cast<double>(c.empty), -bits);
    // (1 - 2^-k)^m through log1p: the plain power loses the digits of
    // 1 - 2^-k for a large k. One bucket is never empty.
    row.expectedEmpty = bits == 0 ? 0 : std::exp(words * std::log1p(-std::ldexp(1.0, -bits)));
    return row;
}

} // namespace

Verdict tableCostVerdict(std::span<const ProbingRow> rows) {
    double worst = 0;
    for (const ProbingRow& row : rows) {
        if (row.target == kCostLoad) {
            worst = std::max(worst, row.ratioSuccessful);
        }
    }
    return costVerdict(worst);
}

const ProbingRow* TableCost::lowRow(double target) const {
    for (const ProbingRow& row : probing) {
        if (row.side == Side::Low && row.target == target) {
            return &row;
        }
    }
    return nullptr;
}

namespace {

// The function's value as the tables' size_t, widened as unsigned.
// noexcept, as the reference is too: libstdc++'s unordered_set stores each
// key's hash only for a hasher that may throw, and both tables must keep
// their nodes alike for the times to compare.
struct FunctionHasher {
    HashFn fn = nullptr;
    std::size_t operator()(std::string_view s) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(fn(s)));
    }
};

struct ReferenceHasher {
    std::size_t operator()(std::string_view s) const noexcept {
        return absl::Hash<std::string_view>{}(s);
    }
};

struct Times {
    std::size_t words = 0; // inserted, then looked up
    double insertNs = 0;
    double hitNs = 0;
    double missNs = 0;
    std::size_t hits = 0;
    std::size_t misses = 0;
};

using Clock = std::chrono::steady_clock;

// One round of one table: the timed inserts, hits and misses. The inserts
// stop after the first multiple of kRealTableCheckEvery words that takes
// longer than the budget; the lookups then take the words inserted and as
// many absent keys. Every table reads the clock alike, budget or none.
template <typename Set, typename Hasher>
Times timeRound(std::span<const std::string_view> words, std::span<const std::string_view> absent,
                const Hasher& hasher, Clock::duration budget) {
    Set set(0, hasher);
    set.reserve(words.size());
    Times t;
    const auto start = Clock::now();
    auto inserted = start;
    for (std::size_t i = 0; i < words.size();) {
        const std::size_t end = std::min(words.size(), i + kRealTableCheckEvery);
        for (; i < end; ++i) {
            set.insert(words[i]);
        }
        inserted = Clock::now();
        t.words = i;
        if (inserted - start > budget) {
            break;
        }
    }
    for (const std::string_view w : words.first(t.words)) {
        t.hits += set.contains(w) ? 1 : 0;
    }
    const auto hit = Clock::now();
    for (const std::string_view w : absent.first(t.words)) {
        t.misses += set.contains(w) ? 1 : 0;
    }
    const auto missed = Clock::now();
    const auto perOp = [&](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::nano>(to - from).count() /
               static_cast<double>(t.words);
    };
    t.insertNs = perOp(start, inserted);
    t.hitNs = perOp(inserted, hit);
    t.missNs = perOp(hit, missed);
    return t;
}

// The median of the rounds' figures (the mean of the middle two of an even
// count) and their spread, the slowest less the fastest in per cent of it.
struct RoundFigure {
    double median = 0;
    double spread = 0;
};

RoundFigure roundFigure(const std::vector<Times>& rounds, double Times::*figure) {
    std::vector<double> v;
    v.reserve(rounds.size());
    for (const Times& t : rounds) {
        v.push_back(t.*figure);
    }
    std::sort(v.begin(), v.end());
    const std::size_t half = v.size() / 2;
    const double median = v.size() % 2 == 1 ? v[half] : (v[half - 1] + v[half]) / 2;
    return {median, median > 0 ? 100 * (v.back() - v.front()) / median : 0};
}

// The first round runs the function's table under the budget, then the
// reference's, one after the other on the calling thread; a table it cuts
// short is then timed in that round only, and the reference `rounds` times
// on the same words. Otherwise that round and as many more as fill
// kRealTableWarmUp warm the tables up, untimed, and `rounds` rounds follow,
// each the function's table then the reference's.
template <template <typename...> typename Set>
RealTableRow timeTable(const char* name, std::span<const std::string_view> words,
                       std::span<const std::string_view> absent, HashFn fn, int rounds,
                       Clock::duration budget) {
    using Function = Set<std::string_view, FunctionHasher, std::equal_to<std::string_view>>;
    using Reference = Set<std::string_view, ReferenceHasher, std::equal_to<std::string_view>>;
    constexpr Clock::duration unlimited = Clock::duration::max();
    constexpr auto warmUp = std::chrono::duration_cast<Clock::duration>(kRealTableWarmUp);
    // The two tables in turns on this thread: filled at once on two cores,
    // each slows the other's inserts severalfold, and the first rounds on a
    // core run slow too, each by as much as the moment's other work decides.
    const auto inTurns = [&](Times& function, Times& reference, Clock::duration limit) {
        function = timeRound<Function>(words, absent, FunctionHasher{fn}, limit);
        reference = timeRound<Reference>(words, absent, ReferenceHasher{}, unlimited);
    };
    const auto start = Clock::now();
    std::vector<Times> function(1);
    std::vector<Times> reference(1);
    inTurns(function[0], reference[0], budget);
    const std::size_t n = function[0].words;
    const std::size_t found = function[0].hits;
    const std::size_t missed = function[0].misses;
    if (n < words.size()) {
        reference.clear();
        while (Clock::now() - start < warmUp) {
            timeRound<Reference>(words.first(n), absent.first(n), ReferenceHasher{}, unlimited);
        }
        for (int r = 0; r < rounds; ++r) {
            reference.push_back(timeRound<Reference>(words.first(n), absent.first(n),
                                                     ReferenceHasher{}, unlimited));
        }
    } else {
        while (Clock::now() - start < warmUp) {
            inTurns(function[0], reference[0], unlimited);
        }
        function.clear();
        reference.clear();
        for (int r = 0; r < rounds; ++r) {
            inTurns(function.emplace_back(), reference.emplace_back(), unlimited);
        }
    }
    RealTableRow row;
    row.table = name;
    row.words = n;
    row.cutShort = n < words.size();
    row.rounds = static_cast<int>(function.size());
    row.referenceRounds = static_cast<int>(reference.size());
    const auto fill = [](const std::vector<Times>& times, double Times::*figure, double& median,
                         double& spread) {
        const RoundFigure f = roundFigure(times, figure);
        median = f.median;
        spread = f.spread;
    };
    fill(function, &Times::insertNs, row.insertNs, row.insertSpread);
    fill(function, &Times::hitNs, row.hitNs, row.hitSpread);
    fill(function, &Times::missNs, row.missNs, row.missSpread);
    fill(reference, &Times::insertNs, row.referenceInsertNs, row.referenceInsertSpread);
    fill(reference, &Times::hitNs, row.referenceHitNs, row.referenceHitSpread);
    fill(reference, &Times::missNs, row.referenceMissNs, row.referenceMissSpread);
    row.ratioInsert = row.insertNs / row.referenceInsertNs;
    row.ratioHit = row.hitNs / row.referenceHitNs;
    row.ratioMiss = row.missNs / row.referenceMissNs;
    row.hitsFound = found;
    row.missesFound = missed;
    return row;
}

template <typename K, typename H, typename E> using FlatSet = absl::flat_hash_set<K, H, E>;
template <typename K, typename H, typename E> using UnorderedSet = std::unordered_set<K, H, E>;

// Every table to simulate for m keys: per side, each target's table and
// the curve's (the three targets and the curve give at most two sizes, k and
// k + 1), each read after every count a row or a point of the curve needs,
// then the chaining tables, so that each table is simulated once. Each runs
// on one thread, the tables side by side.
std::vector<Simulation> simulationsFor(std::size_t m) {
    constexpr int kMaxBits = 32;
    std::vector<Simulation> sims;
    const auto add = [&sims](Side side, int bits, std::size_t n) {
        if (bits > kMaxBits || n == 0 || n >= (std::uint64_t{1} << bits)) {
            return;
        }
        auto s = std::find_if(sims.begin(), sims.end(), [&](const Simulation& t) {
            return !t.chaining && t.side == side && t.bits == bits;
        });
        if (s == sims.end()) {
            s = sims.insert(sims.end(), Simulation{side, bits, false, {}, {}, {}});
        }
        const auto at = std::lower_bound(s->counts.begin(), s->counts.end(), n);
        if (at == s->counts.end() || *at != n) {
            s->counts.insert(at, n);
        }
    };
    if (m >= kMinProbingWords) {
        const int curveBits = curveBitsFor(m);
        for (const Side side : {Side::Low, Side::High}) {
            for (const double target : kLoadTargets) {
                const int bits = largestBitsFilled(m, target);
                add(side, bits, wordsAt(target, bits));
            }
            for (int j = 1; j <= kCurveLast; ++j) {
                add(side, curveBits, curveWords(j, curveBits));
            }
        }
    }
    const int chainBits = bitsFor(m, 1.0);
    if (chainBits <= kMaxBits) {
        sims.push_back({Side::Low, chainBits, true, {}, {}, {}});
        sims.push_back({Side::High, chainBits, true, {}, {}, {}});
    }
    return sims;
}

const Simulation* probingSimulation(const std::vector<Simulation>& sims, Side side, int bits,
                                    std::size_t n) {
    const auto s = std::find_if(sims.begin(), sims.end(), [&](const Simulation& t) {
        return !t.chaining && t.side == side && t.bits == bits &&
               std::binary_search(t.counts.begin(), t.counts.end(), n);
    });
    return s == sims.end() ? nullptr : &*s;
}

// The probing rows of the simulated tables, side by side and target by
// target in the order of kLoadTargets; a row whose table was not simulated
// is left out, and so is one that would repeat an earlier row's table and
// words.
std::vector<ProbingRow> probingRows(std::size_t m, const std::vector<Simulation>& sims) {
    std::vector<ProbingRow> probing;
    if (m < kMinProbingWords) {
        return probing;
    }
    for (const Side side : {Side::Low, Side::High}) {
        for (const double target : kLoadTargets) {
            const int bits = largestBitsFilled(m, target);
            const std::size_t n = wordsAt(target, bits);
            const Simulation* s = probingSimulation(sims, side, bits, n);
            const bool repeated =
                std::any_of(probing.begin(), probing.end(), [&](const ProbingRow& r) {
                    return r.side == side && r.bits == bits && r.words == n;
                });
            if (s != nullptr && !repeated) {
                probing.push_back(probingRow(n, side, target, bits, s->at(n)));
            }
        }
    }
    return probing;
}

// The curve's points, each load once: both sides' tables have the curve's k.
std::vector<CurvePoint> curvePoints(std::size_t m, int bits, const std::vector<Simulation>& sims) {
    std::vector<CurvePoint> curve;
    if (m < kMinProbingWords) {
        return curve;
    }
    for (int j = 1; j <= kCurveLast; ++j) {
        const std::size_t n = curveWords(j, bits);
        const Simulation* low = probingSimulation(sims, Side::Low, bits, n);
        const Simulation* high = probingSimulation(sims, Side::High, bits, n);
        if (low == nullptr || high == nullptr || (!curve.empty() && curve.back().words == n)) {
            continue;
        }
        CurvePoint p;
        p.words = n;
        p.load = std::ldexp(static_cast<double>(n), -bits);
        const auto hit = [n](const ProbeCounts& c) {
            return static_cast<double>(c.probes) / static_cast<double>(n);
        };
        const auto miss = [bits](const ProbeCounts& c) {
            return std::ldexp(static_cast<double>(c.unsuccessfulProbes), -bits);
        };
        p.hitLow = hit(low->at(n));
        p.hitHigh = hit(high->at(n));
        p.missLow = miss(low->at(n));
        p.missHigh = miss(high->at(n));
        p.expectedHit = idealHit(p.load);
        p.expectedMiss = idealMiss(p.load);
        curve.push_back(p);
    }
    return curve;
}

} // namespace

std::uint32_t homeSlot(std::uint32_t h, Side side, int bits) {
    return side == Side::Low ? slotOf<Side::Low>(h, bits) : slotOf<Side::High>(h, bits);
}

ProbeCounts linearProbing(std::span<const std::uint32_t> hashes, Side side, int bits) {
    const std::size_t all = hashes.size();
    return linearProbingAt(hashes, side, bits, std::span<const std::size_t>(&all, 1)).front();
}

std::vector<ProbeCounts> linearProbingAt(std::span<const std::uint32_t> hashes, Side side, int bits,
                                         std::span<const std::size_t> counts) {
    if (bits < 0 || bits > 32 || hashes.size() >= (std::uint64_t{1} << bits)) {
        throw std::invalid_argument("linearProbing: needs fewer keys than slots, 2^0 to 2^32");
    }
    if (!std::is_sorted(counts.begin(), counts.end()) ||
        (!counts.empty() && counts.back() > hashes.size())) {
        throw std::invalid_argument("linearProbingAt: counts out of order or past the keys");
    }
    return side == Side::Low ? probe<Side::Low>(hashes, bits, counts)
                             : probe<Side::High>(hashes, bits, counts);
}

TableCost tableCostOfHashes(std::span<const std::uint32_t> hashes) {
    TableCost r;
    const std::size_t m = hashes.size();
    r.distinctWords = m;
    if (m == 0) {
        return r;
    }

    std::vector<Simulation> sims = simulationsFor(m);
    tbb::parallel_for(std::size_t{0}, sims.size(),
                      [&](std::size_t i) { simulate(hashes, sims[i]); });

    for (const Simulation& s : sims) {
        if (s.chaining) {
            r.chaining.push_back(chainingRow(m, s.side, s.bits, s.chained));
        }
    }
    r.probing = probingRows(m, sims);
    if (m >= kMinProbingWords) {
        r.curveBits = curveBitsFor(m);
        r.curve = curvePoints(m, r.curveBits, sims);
    }
    r.verdict = tableCostVerdict(r.probing);
    return r;
}

TableCost analyseTableCost(std::span<const std::string_view> distinct, HashFn fn) {
    std::vector<std::uint32_t> hashes(distinct.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, distinct.size(), kGrain),
                      [&](const auto& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              hashes[i] = static_cast<std::uint32_t>(fn(distinct[i]));
                          }
                      });
    return tableCostOfHashes(hashes);
}

namespace {

// The bytes of the absent keys of `words` with each word cut to `cut` bytes.
std::size_t absentKeyBytes(std::span<const std::string_view> words, std::size_t cut) {
    std::size_t bytes = 0;
    for (const std::string_view w : words) {
        bytes += std::min(w.size(), cut) + 1;
    }
    return bytes;
}

// The longest cut whose absent keys take at most `budget` bytes, 0 where none
// does; the longest word's size where no cut is needed.
std::size_t absentKeyCut(std::span<const std::string_view> words, std::size_t budget) {
    std::size_t longest = 0;
    for (const std::string_view w : words) {
        longest = std::max(longest, w.size());
    }
    // absentKeyBytes() grows with the cut: the largest cut within the budget
    // by bisection, lo within it (or 0), hi past it or past the longest word.
    std::size_t lo = 0;
    std::size_t hi = longest + 1;
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (absentKeyBytes(words, mid) <= budget) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

} // namespace

RealTableWords realTableWords(const DistinctList& distinct, std::size_t absentBytes) {
    RealTableWords r;
    const std::size_t m = distinct.size();
    const std::size_t n = std::min(m, kRealTableWords);
    r.sampled = n < m;
    r.words.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Exact in 64 bits: i below kRealTableWords and m below 2^48.
        r.words.push_back(distinct[r.sampled ? i * m / n : i]);
    }
    const std::size_t cut = absentKeyCut(r.words, absentBytes);
    r.bytes.resize(absentKeyBytes(r.words, cut));
    r.absent.reserve(n);
    char* at = r.bytes.data();
    for (const std::string_view w : r.words) {
        const std::size_t size = std::min(w.size(), cut);
        std::copy_n(w.begin(), size, at);
        at[size] = '\x01';
        r.absent.emplace_back(at, size + 1);
        at += size + 1;
    }
    return r;
}

int realTableRounds(std::size_t /*words*/) {
    return kRealTableRounds;
}

std::vector<RealTableRow> timeRealTables(const RealTableWords& words, HashFn fn, int rounds,
                                         std::chrono::nanoseconds insertBudget) {
    std::vector<RealTableRow> rows;
    if (words.words.empty()) {
        return rows;
    }
    rounds = std::max(rounds, 1);
    const auto budget = std::chrono::duration_cast<Clock::duration>(insertBudget);
    rows.push_back(
        timeTable<FlatSet>("absl::flat_hash_set", words.words, words.absent, fn, rounds, budget));
    rows.push_back(timeTable<UnorderedSet>("std::unordered_set", words.words, words.absent, fn,
                                           rounds, budget));
    for (RealTableRow& row : rows) {
        row.sampled = words.sampled;
    }
    return rows;
}

std::vector<RealTableRow> timeRealTables(std::span<const std::string_view> distinct, HashFn fn,
                                         int rounds, std::chrono::nanoseconds insertBudget) {
    return timeRealTables(realTableWords(distinct), fn, rounds, insertBudget);
}

} // namespace hashdemo::quality
