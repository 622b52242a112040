// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "run/distinct_words.h"

#include "analysis/large_buffer.h"
#include "analysis/parallel_sort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace hashdemo {

namespace {

// The grouping behind the distinct-word counts: (key, index) records sorted
// by key, so that equal words, which always have equal keys, end up side by
// side with their indices in list order. The keys are computed once and kept.
// The records are made and sorted a part at a time, each part a range of a
// mix of the keys holding at most an eighth of the words or so, for the
// records of one part take that share of the memory of all: equal keys fall
// in the same part.
//
// A key that more words share than a part may hold (a word repeated all
// through the list) gets no records: its words are grouped again by a key of
// their bytes, the same way, and the words that share both keys, which are
// one word repeated but for a chance collision of both, are compared with the
// first of them on every core. Each word is so looked at a few times at most,
// whatever the list repeats, and every step gives the same result on any
// number of cores.
using Record = std::uint64_t; // key in the high half, word index in the low

constexpr std::size_t kBlock = std::size_t{1} << 14; // words per parallel task
constexpr std::size_t kShortRun = 16;
// The fewest records sorted at once by default: a short list is one part.
constexpr std::size_t kMostAtOnceMin = std::size_t{1} << 16;

inline std::uint32_t recordKey(Record r) {
    return static_cast<std::uint32_t>(r >> 32);
}
inline std::size_t recordIndex(Record r) {
    return static_cast<std::size_t>(r & 0xffffffffu);
}
inline Record makeRecord(std::uint32_t key, std::size_t index) {
    return Record{key} << 32 | index;
}

// A multiplication by an odd number, so equal mixes are equal keys; keys that
// differ only in their low bits (a sum of bytes) spread over the top bits,
// which pick the part.
inline std::uint32_t mixed(std::uint32_t key) {
    return key * 0x9E3779B1u;
}

struct RunCounts {
    std::size_t distinct = 0;     // distinct words
    std::size_t sharedKeys = 0;   // keys of two or more distinct words
    std::int64_t comparisons = 0; // keys and words compared
    RunCounts operator+(const RunCounts& o) const {
        return {distinct + o.distinct, sharedKeys + o.sharedKeys, comparisons + o.comparisons};
    }
};

// Whether records a and b have the same key, counted as one comparison.
inline bool sameKey(const Record* records, std::size_t a, std::size_t b, RunCounts& work) {
    ++work.comparisons;
    return recordKey(records[a]) == recordKey(records[b]);
}

// Blocks of a phase begun beside the timed loop that run as one slice, each
// slice asking where it runs: a long phase takes every core for what is left
// of it once the loop is over.
constexpr std::size_t kBlocksPerSlice = 16;

// body(b) for every block b of [0, blocks), in parallel, slice by slice.
template <class Body>
void forEachBlock(const Widening* widening, std::size_t blocks, const Body& body) {
    runPhaseInSlices(widening, blocks, kBlocksPerSlice,
                     [&](std::size_t from, std::size_t to) { tbb::parallel_for(from, to, body); });
}

std::size_t blockCount(std::size_t n) {
    return (n + kBlock - 1) / kBlock;
}

// The longest list a phase sorts on one core: the default beside the timed
// loop, where the few cores it has are better spent on other phases; none
// once the phase has every core.
std::size_t serialSortUpTo(const Widening* widening) {
    return widening != nullptr && widening->wide() ? 0 : kSerialSortUpTo;
}

// A range of mixed keys, [low, low + 256 * 2^shift), and its 256 digits.
struct Slice {
    static constexpr int kDigitBits = 8;
    static constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
    std::uint64_t low = 0;
    int shift = 32 - kDigitBits;
    bool holds(std::uint32_t mix) const { return mix >= low && ((mix - low) >> shift) < kDigits; }
    std::size_t digit(std::uint32_t mix) const {
        return static_cast<std::size_t>((mix - low) >> shift);
    }
    Slice sub(std::size_t d) const {
        return {low + (std::uint64_t{d} << shift), shift - kDigitBits};
    }
};

// The words the search looks at in one grouping, `select(i)` true for them,
// and how many there are.
template <class Select> struct Scope {
    Select select;
    std::size_t size = 0;
};

class Search {
public:
    Search(const WordList& words, std::size_t mostAtOnce, std::uint64_t* firstBits,
           const Widening* widening)
        : words_(words), n_(words.size()), mostAtOnce_(mostAtOnce), firstBits_(firstBits),
          widening_(widening) {}

    // The distinct words of the scope, grouped by keyOf(i) (the list's keys
    // when `byBytes` is false, the bytes' otherwise). Key values shared by
    // two or more distinct words are counted in the list's keys only.
    template <bool byBytes, class Select, class KeyOf>
    RunCounts distinct(const Scope<Select>& scope, KeyOf keyOf) {
        RunCounts total;
        forEachPart(
            scope, keyOf, Slice{},
            [&](Record* sorted, Record* spare, std::size_t m) {
                total = total + countSorted<byBytes>(sorted, spare, m);
            },
            [&](std::uint32_t mix, bool whole) {
                // One key shared by more words than a part holds.
                const auto select = [&, mix, whole](std::size_t i) {
                    return scope.select(i) && (whole || mixed(keyOf(i)) == mix);
                };
                RunCounts c;
                if constexpr (byBytes) {
                    c = oneWordRepeated(select);
                } else {
                    c = distinct<true>(Scope<decltype(select)>{select, 0},
                                       [this](std::size_t i) { return bytesKey(words_[i]); });
                    c.sharedKeys = c.distinct > 1 ? 1 : 0;
                }
                total = total + c;
            });
        return total;
    }

private:
    void markFirst(std::size_t i) const {
        // Set from several threads at once, a bit each: atomically.
        if (firstBits_ != nullptr) {
            std::atomic_ref<std::uint64_t>(firstBits_[i / 64])
                .fetch_or(std::uint64_t{1} << (i % 64), std::memory_order_relaxed);
        }
    }

    // The words at indexAt(0), ..., indexAt(count - 1), in list order, that
    // none of `heads` nor any before them equals: marked, added to `heads`
    // and counted. Each word is compared with the distinct words before it,
    // which for words that share their keys is one or two.
    template <class IndexAt>
    std::size_t newWords(std::size_t count, IndexAt indexAt, std::vector<std::size_t>& heads,
                         std::int64_t& comparisons) const {
        const std::size_t before = heads.size();
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = indexAt(k);
            const std::string_view w = words_[i];
            bool isNew = true;
            for (std::size_t h = 0; h < heads.size() && isNew; ++h) {
                ++comparisons;
                isNew = words_[heads[h]] != w;
            }
            if (isNew) {
                heads.push_back(i);
                markFirst(i);
            }
        }
        return heads.size() - before;
    }

    // The scope's words in `slice` of one block of kBlock words, by digit, and
    // their keys' bits ANDed and ORed, which tell a single key apart.
    struct BlockCounts {
        std::array<std::uint32_t, Slice::kDigits> perDigit;
        std::uint32_t all = ~std::uint32_t{0}; // the keys' bits, ANDed and ORed
        std::uint32_t any = 0;
    };

    // The counts of every block of the list, the blocks counted in parallel,
    // so that a part's records can be placed without a second count.
    template <class Select, class KeyOf>
    std::vector<BlockCounts> countBlocks(const Scope<Select>& scope, KeyOf keyOf,
                                         Slice slice) const {
        const std::size_t blocks = blockCount(n_);
        std::vector<BlockCounts> counts(blocks);
        forEachBlock(widening_, blocks, [&](std::size_t b) {
            BlockCounts& c = counts[b];
            c.perDigit.fill(0);
            for (std::size_t i = b * kBlock, last = std::min(n_, i + kBlock); i < last; ++i) {
                if (!scope.select(i)) {
                    continue;
                }
                const std::uint32_t key = keyOf(i);
                const std::uint32_t mix = mixed(key);
                if (slice.holds(mix)) {
                    ++c.perDigit[slice.digit(mix)];
                    c.all &= key;
                    c.any |= key;
                }
            }
        });
        return counts;
    }

    // Calls onSorted(sorted, spare, m) for each part of the scope's words in
    // `slice` with its m records sorted by key, then by index (spare[0, m)
    // being free memory of the same size), and onHeavy(mix, whole) for each
    // key of more words than a part may hold, `whole` when they are all the
    // scope's words.
    template <class Select, class KeyOf, class OnSorted, class OnHeavy>
    void forEachPart(const Scope<Select>& scope, KeyOf keyOf, Slice slice, OnSorted onSorted,
                     OnHeavy onHeavy) {
        constexpr std::size_t kDigits = Slice::kDigits;
        const std::vector<BlockCounts> counts = countBlocks(scope, keyOf, slice);
        std::array<std::size_t, kDigits> total{};
        std::uint32_t all = ~std::uint32_t{0};
        std::uint32_t any = 0;
        for (const BlockCounts& c : counts) {
            for (std::size_t d = 0; d < kDigits; ++d) {
                total[d] += c.perDigit[d];
            }
            all &= c.all;
            any |= c.any;
        }
        std::size_t words = 0;
        for (const std::size_t t : total) {
            words += t;
        }
        const std::size_t scopeSize = scope.size != 0 ? scope.size : words;
        if (words > mostAtOnce_ && all == any) {
            onHeavy(mixed(all), words == scopeSize);
            return;
        }

        // Neighbouring digits joined into parts of at most mostAtOnce_ words;
        // a digit of more is split by the next bits, down to one key.
        std::size_t from = 0;
        std::size_t pending = 0;
        const auto flush = [&](std::size_t to) {
            if (pending > 0) {
                sortPart(scope, keyOf, slice, from, to, pending, counts, onSorted);
            }
            from = to;
            pending = 0;
        };
        for (std::size_t d = 0; d < kDigits; ++d) {
            const std::size_t c = total[d];
            if (c > mostAtOnce_) {
                flush(d);
                from = d + 1;
                if (slice.shift == 0) {
                    onHeavy(static_cast<std::uint32_t>(slice.low + d), c == scopeSize);
                } else {
                    forEachPart(Scope<Select>{scope.select, scopeSize}, keyOf, slice.sub(d),
                                onSorted, onHeavy);
                }
            } else {
                if (pending + c > mostAtOnce_) {
                    flush(d);
                }
                pending += c;
            }
        }
        flush(kDigits);
    }

    // The records of digits [from, to) of the slice, m of them, sorted.
    template <class Select, class KeyOf, class Counts, class OnSorted>
    void sortPart(const Scope<Select>& scope, KeyOf keyOf, Slice slice, std::size_t from,
                  std::size_t to, std::size_t m, const std::vector<Counts>& counts,
                  OnSorted& onSorted) {
        const std::size_t blocks = counts.size();
        std::vector<std::size_t> offsets(blocks);
        std::size_t sum = 0;
        for (std::size_t b = 0; b < blocks; ++b) {
            offsets[b] = sum;
            for (std::size_t d = from; d < to; ++d) {
                sum += counts[b].perDigit[d];
            }
        }
        // The part's mixed keys as one range, tested with one comparison: a
        // key below its start wraps to a large difference.
        const std::uint64_t low = slice.low + (std::uint64_t{from} << slice.shift);
        const std::uint64_t width = std::uint64_t{to - from} << slice.shift;
        auto records = makeLargeArray<Record>(m);
        auto scratch = makeLargeArray<Record>(m);
        // Each block's records go where its count says, in index order.
        forEachBlock(widening_, blocks, [&](std::size_t b) {
            std::size_t at = offsets[b];
            for (std::size_t i = b * kBlock, last = std::min(n_, i + kBlock); i < last; ++i) {
                if (scope.select(i)) {
                    const std::uint32_t key = keyOf(i);
                    if (std::uint64_t{mixed(key)} - low < width) {
                        records[at++] = makeRecord(key, i);
                    }
                }
            }
        });
        // Sorted and counted in one phase. Beside the timed loop, on few
        // cores, a part that fits the cache is sorted on one; on every core,
        // on all of them.
        runPhase(widening_, [&] {
            // Stable, and the records start in index order.
            Record* sorted = parallelSortBy(records.get(), scratch.get(), m, recordKey,
                                            serialSortUpTo(widening_));
            onSorted(sorted, sorted == records.get() ? scratch.get() : records.get(), m);
        });
    }

    // Splits [0, m) of sorted records into pieces of about kBlock records,
    // each the runs of equal keys that start in its block, and counts them.
    // Where each piece starts is found first, each looking no further than
    // its block: a run is then read by the piece it starts in alone, so each
    // record is read about twice however long the runs, and a piece may use
    // its own records as scratch while the others read theirs.
    template <bool byBytes> RunCounts countSorted(Record* sorted, Record* spare, std::size_t m) {
        const std::size_t pieces = blockCount(m);
        std::vector<std::size_t> starts(pieces + 1, m);
        RunCounts total = tbb::parallel_reduce(
            tbb::blocked_range<std::size_t>(0, pieces), RunCounts{},
            [&](const tbb::blocked_range<std::size_t>& range, RunCounts sum) {
                for (std::size_t piece = range.begin(); piece != range.end(); ++piece) {
                    const std::size_t end = std::min(m, (piece + 1) * kBlock);
                    std::size_t first = piece * kBlock;
                    while (first > 0 && first < end && sameKey(sorted, first - 1, first, sum)) {
                        ++first;
                    }
                    starts[piece] = first == end ? m : first; // m: no run starts in the block
                }
                return sum;
            },
            [](const RunCounts& a, const RunCounts& b) { return a + b; });
        // A block in which no run starts lies inside the run of a block
        // before it: its piece is empty.
        for (std::size_t piece = pieces; piece-- > 0;) {
            starts[piece] = std::min(starts[piece], starts[piece + 1]);
        }
        return total +
               tbb::parallel_reduce(
                   tbb::blocked_range<std::size_t>(0, pieces), RunCounts{},
                   [&](const tbb::blocked_range<std::size_t>& range, RunCounts sum) {
                       std::vector<std::size_t> heads;
                       for (std::size_t piece = range.begin(); piece != range.end(); ++piece) {
                           sum = sum + countRuns<byBytes>(sorted, spare, starts[piece],
                                                          starts[piece + 1], heads);
                       }
                       return sum;
                   },
                   [](const RunCounts& a, const RunCounts& b) { return a + b; });
    }

    // The runs of equal keys in [from, to), which start and end there.
    template <bool byBytes>
    RunCounts countRuns(Record* sorted, Record* spare, std::size_t from, std::size_t to,
                        std::vector<std::size_t>& heads) {
        RunCounts sum;
        for (std::size_t start = from; start < to;) {
            std::size_t stop = start + 1;
            while (stop < to && sameKey(sorted, start, stop, sum)) {
                ++stop;
            }
            sum = sum + countRun<byBytes>(sorted + start, spare + start, stop - start, heads);
            start = stop;
        }
        return sum;
    }

    // The distinct words of one run of `length` records of equal keys, in
    // index order; spare[0, length) is free.
    template <bool byBytes>
    RunCounts countRun(Record* run, Record* spare, std::size_t length,
                       std::vector<std::size_t>& heads) {
        RunCounts c;
        heads.clear();
        if (length == 1) {
            // A key of its own: the word is new, its bytes need no look.
            markFirst(recordIndex(run[0]));
            c.distinct = 1;
        } else if (byBytes || length <= kShortRun) {
            // A good key gives runs of one or two words, and a key of the
            // bytes runs of one word repeated.
            c.distinct = newWords(
                length, [run](std::size_t k) { return recordIndex(run[k]); }, heads, c.comparisons);
        } else {
            // A sum of bytes gives runs of thousands: ordered by a key of
            // their bytes, then by index, in the spare records (the run's
            // own serving as the sort's scratch), equal words stand together
            // with their first occurrence first.
            for (std::size_t k = 0; k < length; ++k) {
                const std::size_t i = recordIndex(run[k]);
                spare[k] = makeRecord(bytesKey(words_[i]), i);
            }
            const Record* byContent = parallelSortBy(spare, run, length, recordKey);
            for (std::size_t a = 0; a < length;) {
                std::size_t b = a + 1;
                while (b < length && sameKey(byContent, a, b, c)) {
                    ++b;
                }
                heads.clear();
                c.distinct += newWords(
                    b - a, [&](std::size_t k) { return recordIndex(byContent[a + k]); }, heads,
                    c.comparisons);
                a = b;
            }
        }
        c.sharedKeys = !byBytes && c.distinct > 1 ? 1 : 0;
        return c;
    }

    // The words that share both keys, more than a part holds: the first is
    // new, every one equal to it a repeat, compared on every core; the rest,
    // words of a chance collision of both keys, are sorted out one by one.
    template <class Select> RunCounts oneWordRepeated(Select select) {
        const std::size_t blocks = blockCount(n_);
        const std::size_t first = tbb::parallel_reduce(
            tbb::blocked_range<std::size_t>(0, blocks), n_,
            [&](const tbb::blocked_range<std::size_t>& range, std::size_t found) {
                for (std::size_t b = range.begin(); b != range.end(); ++b) {
                    for (std::size_t i = b * kBlock, last = std::min(found, i + kBlock); i < last;
                         ++i) {
                        if (select(i)) {
                            return i;
                        }
                    }
                }
                return found;
            },
            [](std::size_t a, std::size_t b) { return std::min(a, b); });
        RunCounts c;
        if (first == n_) {
            return c;
        }
        std::vector<std::vector<std::size_t>> others(blocks);
        std::vector<std::int64_t> compared(blocks, 0);
        const std::string_view word = words_[first];
        tbb::parallel_for(std::size_t{first / kBlock}, blocks, [&](std::size_t b) {
            for (std::size_t i = std::max(first + 1, b * kBlock),
                             last = std::min(n_, (b + 1) * kBlock);
                 i < last; ++i) {
                if (select(i)) {
                    ++compared[b];
                    if (words_[i] != word) {
                        others[b].push_back(i);
                    }
                }
            }
        });
        std::vector<std::size_t> rest;
        for (std::size_t b = 0; b < blocks; ++b) {
            rest.insert(rest.end(), others[b].begin(), others[b].end());
            c.comparisons += compared[b];
        }
        markFirst(first);
        std::vector<std::size_t> heads{first};
        c.distinct =
            1 + newWords(
                    rest.size(), [&rest](std::size_t k) { return rest[k]; }, heads, c.comparisons);
        return c;
    }

    const WordList& words_;
    std::size_t n_ = 0;
    std::size_t mostAtOnce_ = 0;
    std::uint64_t* firstBits_ = nullptr;
    const Widening* widening_ = nullptr;
};

template <class KeyOf>
DistinctWords distinctBy(const WordList& words, KeyOf keyOf, bool markFirsts,
                         std::size_t mostAtOnce, const Widening* widening = nullptr) {
    DistinctWords result;
    const std::size_t n = words.size();
    if (n == 0) {
        return result;
    }
    if (n > std::size_t{0xffffffffu}) {
        // Word indices travel in the low half of a 64-bit record.
        throw std::length_error("more than 2^32 words");
    }
    auto keys = makeLargeArray<std::uint32_t>(n);
    runPhaseInSlices(widening, n, kBlock * kBlocksPerSlice, [&](std::size_t from, std::size_t to) {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(from, to, kBlock),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                  keys[i] = keyOf(i);
                              }
                          });
    });
    std::vector<std::uint64_t> bits(markFirsts ? (n + 63) / 64 : 0, 0);
    // An eighth of the words and a little more, so that a good key's
    // eighths fit; a short list is one part.
    const std::size_t limit =
        mostAtOnce != 0 ? mostAtOnce : std::max(n / 8 + n / 64, kMostAtOnceMin);
    Search search(words, limit, markFirsts ? bits.data() : nullptr, widening);
    const auto all = [](std::size_t) { return true; };
    const RunCounts total = search.distinct<false>(Scope<decltype(all)>{all, n},
                                                   [&keys](std::size_t i) { return keys[i]; });
    result.count = total.distinct;
    result.sharedKeys = static_cast<std::int64_t>(total.sharedKeys);
    result.comparisons = total.comparisons;
    if (markFirsts && result.count != n) {
        result.firstBits = std::move(bits);
    }
    return result;
}

// How many values occur two or more times among sorted[0, m): the places
// where a run of two or more equal values starts.
std::size_t runsOfTwoOrMore(const std::uint32_t* sorted, std::size_t m) {
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(1, std::max<std::size_t>(m, 1), kBlock), std::size_t{0},
        [&](const tbb::blocked_range<std::size_t>& range, std::size_t shared) {
            for (std::size_t i = range.begin(); i != range.end(); ++i)
                shared += sorted[i] == sorted[i - 1] && (i == 1 || sorted[i - 2] != sorted[i - 1])
                              ? 1
                              : 0;
            return shared;
        },
        std::plus<>());
}

// How many of sorted[0, m) equal the value before them: m less the distinct
// values.
std::size_t repeatedValues(const std::uint32_t* sorted, std::size_t m) {
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(1, std::max<std::size_t>(m, 1), kBlock), std::size_t{0},
        [&](const tbb::blocked_range<std::size_t>& range, std::size_t repeats) {
            for (std::size_t i = range.begin(); i != range.end(); ++i)
                repeats += sorted[i] == sorted[i - 1] ? 1 : 0;
            return repeats;
        },
        std::plus<>());
}

} // namespace

std::uint32_t bytesKey(std::string_view word) {
    // The half of a 64-bit hash that the one-argument search's key leaves
    // out: words that share both keys there share that whole hash.
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(word) >> 32);
}

DistinctWords findDistinctWords(const WordList& words, std::span<const std::int32_t> hashes,
                                bool markFirsts) {
    if (hashes.size() < words.size()) {
        throw std::invalid_argument("fewer hashes than words");
    }
    return findDistinctWords(words, hashes, markFirsts, 0);
}

DistinctWords findDistinctWords(const WordList& words, std::span<const std::int32_t> hashes,
                                bool markFirsts, std::size_t mostAtOnce) {
    if (hashes.size() < words.size()) {
        throw std::invalid_argument("fewer hashes than words");
    }
    return distinctBy(
        words, [hashes](std::size_t i) { return static_cast<std::uint32_t>(hashes[i]); },
        markFirsts, mostAtOnce);
}

DistinctWords findDistinctWords(const WordList& words, const Widening* widening) {
    // Keyed by a hash that spreads any words well, so that no run of equal
    // keys is long; only the speed depends on which.
    const std::hash<std::string_view> spread;
    DistinctWords distinct = distinctBy(
        words,
        [&](std::size_t i) {
            const std::uint64_t h = spread(words[i]);
            return static_cast<std::uint32_t>(h ^ (h >> 32));
        },
        true, 0, widening);
    distinct.sharedKeys = 0; // values of a hash no caller chose
    return distinct;
}

std::int64_t sharedByDistinctWords(const WordList& words, const DistinctWords& distinct, HashFn fn,
                                   const Widening* widening, std::int64_t* collided) {
    // The hashes of the first occurrences, split by their top two bits into
    // four quarters, each sorted on its own. Each block's share of each
    // quarter is counted first (a hash computed twice costs less than moving
    // the list), then written in block order.
    constexpr std::size_t kQuarters = 4;
    const auto quarter = [](std::uint32_t v) { return static_cast<std::size_t>(v >> 30); };
    const std::size_t n = words.size();
    const std::size_t blocks = blockCount(n);
    std::vector<std::array<std::size_t, kQuarters>> at(blocks);
    forEachBlock(widening, blocks, [&](std::size_t b) {
        std::array<std::size_t, kQuarters> count{};
        for (std::size_t i = b * kBlock, last = std::min(n, i + kBlock); i < last; ++i) {
            if (distinct.isFirst(i)) {
                ++count[quarter(static_cast<std::uint32_t>(fn(words[i])))];
            }
        }
        at[b] = count;
    });
    std::array<std::size_t, kQuarters + 1> bounds{};
    for (std::size_t q = 0; q < kQuarters; ++q) {
        bounds[q + 1] = bounds[q];
        for (std::size_t b = 0; b < blocks; ++b) {
            bounds[q + 1] += std::exchange(at[b][q], bounds[q + 1]);
        }
    }
    auto values = makeLargeArray<std::uint32_t>(bounds[kQuarters]);
    forEachBlock(widening, blocks, [&](std::size_t b) {
        std::array<std::size_t, kQuarters>& next = at[b];
        for (std::size_t i = b * kBlock, last = std::min(n, i + kBlock); i < last; ++i) {
            if (distinct.isFirst(i)) {
                const auto v = static_cast<std::uint32_t>(fn(words[i]));
                values[next[quarter(v)]++] = v;
            }
        }
    });

    // The quarters one after the other, each sorted on every core with
    // scratch of its own size: the scratch of one quarter at a time, however
    // many cores there are.
    std::size_t shared = 0;
    std::size_t repeats = 0; // values equal to the one before them in sorted order
    for (std::size_t q = 0; q < kQuarters; ++q) {
        const std::size_t m = bounds[q + 1] - bounds[q];
        auto scratch = makeLargeArray<std::uint32_t>(m);
        runPhase(widening, [&] {
            const std::uint32_t* sorted = parallelSortBy(
                values.get() + bounds[q], scratch.get(), m, [](std::uint32_t v) { return v; },
                serialSortUpTo(widening));
            shared += runsOfTwoOrMore(sorted, m);
            if (collided != nullptr) {
                repeats += repeatedValues(sorted, m);
            }
        });
    }
    if (collided != nullptr) {
        *collided = static_cast<std::int64_t>(repeats);
    }
    return static_cast<std::int64_t>(shared);
}

} // namespace hashdemo
