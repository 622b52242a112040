// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "run/distinct_words.h"

#include "analysis/large_buffer.h"
#include "run/parallel_sort.h"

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
// side with their indices in list order. The keys are computed once and kept;
// the records are made and sorted a part at a time, split by a mix of the key
// into eight: equal keys fall in the same part, and the records of one part
// take an eighth of the memory of all. Every step runs on any number of cores
// and gives the same records.
using Record = std::uint64_t; // key in the high half, word index in the low

constexpr std::size_t kBlock = std::size_t{1} << 14; // words per parallel task
constexpr std::size_t kParts = 8;

inline std::uint32_t recordKey(Record r) {
    return static_cast<std::uint32_t>(r >> 32);
}
inline std::size_t recordIndex(Record r) {
    return static_cast<std::size_t>(r & 0xffffffffu);
}
inline std::size_t partOf(std::uint32_t key) {
    // The top three bits of a multiplicative mix: even keys that differ only
    // in their low bits (a sum of bytes) spread over the parts.
    return (key * 0x9E3779B1u) >> 29;
}

std::size_t blockCount(std::size_t n) {
    return (n + kBlock - 1) / kBlock;
}

// Calls onPart(records, m) once per part with that part's m records sorted
// by key, then by index; `keyOf(i)` is word i's key.
template <class KeyOf, class OnPart>
void forEachSortedPart(std::size_t n, KeyOf keyOf, OnPart onPart) {
    if (n > std::size_t{0xffffffffu}) {
        // Word indices travel in the low half of a 64-bit record.
        throw std::length_error("more than 2^32 words");
    }
    const std::size_t blocks = blockCount(n);
    auto keys = makeLargeArray<std::uint32_t>(n);
    std::vector<std::array<std::size_t, kParts>> counts(blocks);
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
        std::array<std::size_t, kParts> c{};
        for (std::size_t i = b * kBlock, last = std::min(n, i + kBlock); i < last; ++i) {
            keys[i] = keyOf(i);
            ++c[partOf(keys[i])];
        }
        counts[b] = c;
    });

    std::vector<std::size_t> offsets(blocks);
    for (std::size_t p = 0; p < kParts; ++p) {
        std::size_t m = 0;
        for (std::size_t b = 0; b < blocks; ++b) {
            offsets[b] = m;
            m += counts[b][p];
        }
        if (m == 0) {
            continue;
        }
        auto records = makeLargeArray<Record>(m);
        auto scratch = makeLargeArray<Record>(m);
        tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
            std::size_t at = offsets[b];
            for (std::size_t i = b * kBlock, last = std::min(n, i + kBlock); i < last; ++i) {
                if (partOf(keys[i]) == p) {
                    records[at++] = Record{keys[i]} << 32 | i;
                }
            }
        });
        // Stable, and the records start in index order.
        const Record* sorted = parallelSortBy(records.get(), scratch.get(), m, recordKey);
        onPart(sorted, m);
    }
}

// Splits [0, m) of sorted records into pieces that start at a run of equal
// keys, and adds up what `count(first, last)` gives for each piece.
template <class T, class Count>
T sumOverRuns(const Record* sorted, std::size_t m, T zero, Count count) {
    const std::size_t pieces = blockCount(m);
    const auto startOf = [&](std::size_t piece) {
        std::size_t s = std::min(m, piece * kBlock);
        while (s > 0 && s < m && recordKey(sorted[s]) == recordKey(sorted[s - 1])) {
            ++s;
        }
        return s;
    };
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, pieces), zero,
        [&](const tbb::blocked_range<std::size_t>& range, T sum) {
            for (std::size_t piece = range.begin(); piece != range.end(); ++piece) {
                const std::size_t first = startOf(piece);
                const std::size_t last = startOf(piece + 1);
                if (first < last) {
                    sum = sum + count(first, last);
                }
            }
            return sum;
        },
        [](const T& a, const T& b) { return a + b; });
}

struct RunCounts {
    std::size_t distinct = 0;   // distinct words
    std::size_t sharedKeys = 0; // runs of two or more distinct words
    RunCounts operator+(const RunCounts& o) const {
        return {distinct + o.distinct, sharedKeys + o.sharedKeys};
    }
};

// The distinct words of runs of equal keys, each run's words in list order;
// `markFirst(i)` is called for every first occurrence.
template <class MarkFirst>
RunCounts countRuns(const WordList& words, const Record* sorted, std::size_t from, std::size_t to,
                    MarkFirst markFirst) {
    RunCounts c;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byContent; // (hash of bytes, index)
    const std::hash<std::string_view> contentHash;
    for (std::size_t start = from; start < to;) {
        std::size_t end = start + 1;
        while (end < to && recordKey(sorted[end]) == recordKey(sorted[start])) {
            ++end;
        }
        std::size_t inRun = 0;
        if (end - start == 1) {
            // A key of its own: the word is new, its bytes need no look.
            markFirst(recordIndex(sorted[start]));
            inRun = 1;
        } else if (end - start <= 16) {
            // A good key gives runs of one or two words: compared pairwise.
            for (std::size_t k = start; k < end; ++k) {
                const std::string_view w = words[recordIndex(sorted[k])];
                bool isNew = true;
                for (std::size_t j = start; j < k && isNew; ++j) {
                    isNew = words[recordIndex(sorted[j])] != w;
                }
                if (isNew) {
                    markFirst(recordIndex(sorted[k]));
                    ++inRun;
                }
            }
        } else {
            // A sum of bytes gives runs of thousands: ordered by a hash of
            // their bytes, then by index, equal words stand together with
            // their first occurrence first.
            byContent.clear();
            for (std::size_t k = start; k < end; ++k) {
                const std::size_t i = recordIndex(sorted[k]);
                byContent.emplace_back(static_cast<std::uint32_t>(contentHash(words[i])),
                                       static_cast<std::uint32_t>(i));
            }
            std::sort(byContent.begin(), byContent.end());
            for (std::size_t a = 0; a < byContent.size();) {
                std::size_t b = a + 1;
                while (b < byContent.size() && byContent[b].first == byContent[a].first) {
                    ++b;
                }
                for (std::size_t k = a; k < b; ++k) {
                    const std::string_view w = words[byContent[k].second];
                    bool isNew = true;
                    for (std::size_t j = a; j < k && isNew; ++j) {
                        isNew = words[byContent[j].second] != w;
                    }
                    if (isNew) {
                        markFirst(byContent[k].second);
                        ++inRun;
                    }
                }
                a = b;
            }
        }
        c.distinct += inRun;
        c.sharedKeys += inRun > 1 ? 1 : 0;
        start = end;
    }
    return c;
}

template <class KeyOf>
DistinctWords distinctBy(const WordList& words, KeyOf keyOf, bool markFirsts) {
    DistinctWords result;
    const std::size_t n = words.size();
    if (n == 0) {
        return result;
    }
    // Set from several threads at once, a bit each: atomically.
    std::vector<std::uint64_t> bits(markFirsts ? (n + 63) / 64 : 0, 0);
    const auto markFirst = [&bits, markFirsts](std::size_t i) {
        if (markFirsts) {
            std::atomic_ref<std::uint64_t>(bits[i / 64])
                .fetch_or(std::uint64_t{1} << (i % 64), std::memory_order_relaxed);
        }
    };
    RunCounts total;
    forEachSortedPart(n, keyOf, [&](const Record* sorted, std::size_t m) {
        total = total + sumOverRuns(sorted, m, RunCounts{}, [&](std::size_t from, std::size_t to) {
                    return countRuns(words, sorted, from, to, markFirst);
                });
    });
    result.count = total.distinct;
    result.sharedKeys = static_cast<std::int64_t>(total.sharedKeys);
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

} // namespace

DistinctWords findDistinctWords(const WordList& words, std::span<const std::int32_t> hashes,
                                bool markFirsts) {
    if (hashes.size() < words.size()) {
        throw std::invalid_argument("fewer hashes than words");
    }
    return distinctBy(
        words, [hashes](std::size_t i) { return static_cast<std::uint32_t>(hashes[i]); },
        markFirsts);
}

DistinctWords findDistinctWords(const WordList& words) {
    // Keyed by a hash that spreads any words well, so that no run of equal
    // keys is long; only the speed depends on which.
    const std::hash<std::string_view> spread;
    DistinctWords distinct = distinctBy(
        words,
        [&](std::size_t i) {
            const std::uint64_t h = spread(words[i]);
            return static_cast<std::uint32_t>(h ^ (h >> 32));
        },
        true);
    distinct.sharedKeys = 0; // values of a hash no caller chose
    return distinct;
}

std::int64_t sharedByDistinctWords(const WordList& words, const DistinctWords& distinct,
                                   HashFn fn) {
    // The hashes of the first occurrences, split by their top two bits into
    // four quarters, each sorted on its own. Each block's share of each
    // quarter is counted first (a hash computed twice costs less than moving
    // the list), then written in block order.
    constexpr std::size_t kQuarters = 4;
    const auto quarter = [](std::uint32_t v) { return static_cast<std::size_t>(v >> 30); };
    const std::size_t n = words.size();
    const std::size_t blocks = blockCount(n);
    std::vector<std::array<std::size_t, kQuarters>> at(blocks);
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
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
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
        std::array<std::size_t, kQuarters>& next = at[b];
        for (std::size_t i = b * kBlock, last = std::min(n, i + kBlock); i < last; ++i) {
            if (distinct.isFirst(i)) {
                const auto v = static_cast<std::uint32_t>(fn(words[i]));
                values[next[quarter(v)]++] = v;
            }
        }
    });

    // The quarters side by side, each with scratch of its own size, each
    // sort on every core where its quarter is long.
    const std::size_t shared = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, kQuarters, 1), std::size_t{0},
        [&](const tbb::blocked_range<std::size_t>& range, std::size_t sum) {
            for (std::size_t q = range.begin(); q != range.end(); ++q) {
                const std::size_t m = bounds[q + 1] - bounds[q];
                auto scratch = makeLargeArray<std::uint32_t>(m);
                const std::uint32_t* sorted = parallelSortBy(
                    values.get() + bounds[q], scratch.get(), m, [](std::uint32_t v) { return v; });
                sum += runsOfTwoOrMore(sorted, m);
            }
            return sum;
        },
        std::plus<>());
    return static_cast<std::int64_t>(shared);
}

} // namespace hashdemo
