// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

#include "cli/batch_run.h"

#include "hash/mxc_hashGene.h"
#include "run/hash_table.h"

#include "analysis/radix_sort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace hashdemo::cli {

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
    auto keys = std::make_unique_for_overwrite<std::uint32_t[]>(n);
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
        auto records = std::make_unique_for_overwrite<Record[]>(m);
        auto scratch = std::make_unique_for_overwrite<Record[]>(m);
        tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
            std::size_t at = offsets[b];
            for (std::size_t i = b * kBlock, last = std::min(n, i + kBlock); i < last; ++i) {
                if (partOf(keys[i]) == p) {
                    records[at++] = Record{keys[i]} << 32 | i;
                }
            }
        });
        // Stable, and the records start in index order.
        const Record* sorted = radixSortBy(records.get(), scratch.get(), m, recordKey);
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

// How many values occur two or more times among values[0, n). The values are
// reordered: split in place into four parts by their top two bits, then each
// part sorted with a scratch list of its own size, so that the whole needs a
// quarter more than the values themselves.
std::int64_t valuesSharedTwiceOrMore(std::uint32_t* values, std::size_t n) {
    constexpr std::size_t kQuarters = 4;
    const auto quarter = [](std::uint32_t v) { return static_cast<std::size_t>(v >> 30); };
    std::array<std::size_t, kQuarters + 1> bounds{};
    for (std::size_t i = 0; i < n; ++i) {
        ++bounds[quarter(values[i]) + 1];
    }
    for (std::size_t q = 0; q < kQuarters; ++q) {
        bounds[q + 1] += bounds[q];
    }
    // Each value swapped straight into the next free place of its quarter.
    std::array<std::size_t, kQuarters> next{};
    std::copy(bounds.begin(), bounds.end() - 1, next.begin());
    for (std::size_t q = 0; q < kQuarters; ++q) {
        while (next[q] < bounds[q + 1]) {
            const std::size_t to = quarter(values[next[q]]);
            if (to == q) {
                ++next[q];
            } else {
                std::swap(values[next[q]], values[next[to]++]);
            }
        }
    }
    const std::size_t counted = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, kQuarters, 1), std::size_t{0},
        [&](const tbb::blocked_range<std::size_t>& range, std::size_t shared) {
            for (std::size_t q = range.begin(); q != range.end(); ++q) {
                const std::size_t m = bounds[q + 1] - bounds[q];
                if (m == 0) {
                    continue;
                }
                auto scratch = std::make_unique_for_overwrite<std::uint32_t[]>(m);
                const std::uint32_t* sorted = radixSortBy(values + bounds[q], scratch.get(), m,
                                                          [](std::uint32_t v) { return v; });
                for (std::size_t start = 0; start < m;) {
                    std::size_t end = start + 1;
                    while (end < m && sorted[end] == sorted[start]) {
                        ++end;
                    }
                    shared += end - start > 1 ? 1 : 0;
                    start = end;
                }
            }
            return shared;
        },
        std::plus<>());
    return static_cast<std::int64_t>(counted);
}

// Keeps the throughput rounds' results alive, so that no call can be dropped.
volatile std::uint32_t throughputSink = 0;

} // namespace

std::optional<std::vector<FunctionChoice>> chooseFunctions(const QString& argument) {
    const auto table = hashFunctions();
    std::vector<FunctionChoice> chosen;
    if (argument.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        for (const HashFunctionInfo& row : table) {
            chosen.push_back({row.code, QString::fromLatin1(row.name), row.fn});
        }
        return chosen;
    }
    for (const HashFunctionInfo& row : table) {
        if (argument.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0) {
            chosen.push_back({row.code, QString::fromLatin1(row.name), row.fn});
            return chosen;
        }
    }
    // A type code as the generator takes it: any signed 32-bit value.
    bool isNumber = false;
    const int code = argument.toInt(&isNumber, 10);
    if (!isNumber) {
        return std::nullopt;
    }
    const HashFunctionInfo& row = hashFunctionInfoFor(code);
    chosen.push_back({code, QString::fromLatin1(row.name), row.fn});
    return chosen;
}

FileSummary summarise(const QString& displayName, std::int64_t fields, const WordList& words,
                      std::span<const std::int32_t> hashes) {
    if (hashes.size() < words.size()) {
        return summarise(displayName, fields, words, std::size_t{0});
    }
    const DistinctWords distinct = findDistinctWords(words, hashes, true);
    FileSummary summary = summarise(displayName, fields, words, distinct.count);
    if (!distinct.firstBits.empty()) {
        summary.firstOccurrences.reserve(distinct.count);
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (distinct.isFirst(i)) {
                summary.firstOccurrences.push_back(i);
            }
        }
    }
    return summary;
}

FileSummary summarise(const QString& displayName, std::int64_t fields, const WordList& words,
                      std::size_t distinctWords) {
    FileSummary summary;
    summary.name = displayName;
    summary.fields = fields;
    summary.words = words.size();
    for (const std::string_view w : words) {
        summary.bytes += static_cast<std::int64_t>(w.size());
    }
    summary.distinctWords = distinctWords;
    return summary;
}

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
    // Where each block's first occurrences go in the list of their hashes.
    const std::size_t n = words.size();
    const std::size_t blocks = blockCount(n);
    std::vector<std::size_t> offsets(blocks + 1, 0);
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
        std::size_t firsts = 0;
        for (std::size_t i = b * kBlock, last = std::min(n, i + kBlock); i < last; ++i) {
            firsts += distinct.isFirst(i) ? 1 : 0;
        }
        offsets[b + 1] = firsts;
    });
    for (std::size_t b = 0; b < blocks; ++b) {
        offsets[b + 1] += offsets[b];
    }
    const std::size_t d = offsets[blocks];
    auto values = std::make_unique_for_overwrite<std::uint32_t[]>(d);
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
        std::size_t at = offsets[b];
        for (std::size_t i = b * kBlock, last = std::min(n, i + kBlock); i < last; ++i) {
            if (distinct.isFirst(i)) {
                values[at++] = static_cast<std::uint32_t>(fn(words[i]));
            }
        }
    });
    return valuesSharedTwiceOrMore(values.get(), d);
}

double expectedSharedValues(std::size_t m) {
    if (m < 2) {
        return 0.0;
    }
    constexpr double kValues = 4294967296.0; // N = 2^32
    constexpr double p = 1.0 / kValues;
    const double k = static_cast<double>(m - 1);
    const double x = k * p;
    // The formula is N * (1 - q^(m-1) * (1 + (m-1)p)) with q = 1 - p; the
    // logarithm of the product is k*log1p(-p) + log1p(x), and expm1 of it
    // keeps the small difference from 1. The two logarithms are nearly
    // opposite when x is small, so there their series is summed instead: its
    // first-order terms cancel exactly, term j >= 2 is
    // ((-1)^(j+1) x^j - k p^j) / j.
    double logProduct = 0.0;
    if (x < 1e-3) {
        double xj = x;
        double pj = p;
        for (int j = 2; j <= 40; ++j) {
            xj *= x;
            pj *= p;
            const double term = ((j % 2 == 1 ? xj : -xj) - k * pj) / j;
            logProduct += term;
            if (std::fabs(term) <= 1e-18 * std::fabs(logProduct)) {
                break;
            }
        }
    } else {
        logProduct = k * std::log1p(-p) + std::log1p(x);
    }
    return -kValues * std::expm1(logProduct);
}

HashLists hashWords(const WordList& words, std::int32_t code, const Progress& progress) {
    mxc_hashGene generator;
    generator.setType(code);
    HashLists lists;
    // Both lists are touched once before the loop, so that the loop itself
    // takes no page fault: beside work on other cores that maps memory, a
    // fault can wait for the process's memory map.
    lists.hashes.resize(words.size());
    lists.times.resize(words.size());
    generateHashes(words, generator, lists.hashes, lists.times, progress);
    return lists;
}

void runTimingTest(FunctionResults& r, const WordList& words, std::span<const float> times,
                   const Progress& progress) {
    r.time = timeTest(words, times, progress);
    r.timeTexts = timeTexts(r.time);
    // In double: a single-precision running sum, as the Timing page keeps
    // it, drifts on long lists.
    double sum = 0.0;
    for (const float t : times) {
        sum += t;
    }
    r.meanNsPerWord = times.empty() ? 0.0 : 1000.0 * sum / static_cast<double>(times.size());
}

void runHashTests(FunctionResults& r, std::span<const std::int32_t> hashes, bool together,
                  const PhaseProgress& progress) {
    const auto stat = [&](const Progress& p) {
        r.stat = statTest(hashes, p);
        r.statTexts = statTexts(r.stat);
    };
    const auto coll = [&](const Progress& p) {
        r.coll = collTest(hashes, p);
        r.collTexts = collTexts(r.coll);
    };
    const auto phase = [&](const char* name) { return progress ? progress(name) : Progress{}; };
    if (together) {
        // The progress line belongs to this thread: the longer test reports.
        const Progress collProgress = phase("statistics and collisions");
        tbb::parallel_invoke([&] { stat({}); }, [&] { coll(collProgress); });
    } else {
        stat(phase("statistics"));
        coll(phase("collisions"));
    }
}

void compareWithIdealHash(FunctionResults& r, std::size_t distinctWords,
                          std::int64_t sharedByDistinct) {
    r.sharedByDistinct = sharedByDistinct;
    r.expectedShared = expectedSharedValues(distinctWords);
    r.sharedRatio = r.expectedShared > 0
                        ? static_cast<double>(r.sharedByDistinct) / r.expectedShared
                        : std::numeric_limits<double>::quiet_NaN();
}

FunctionResults analyse(const FunctionChoice& function, const WordList& words,
                        const FileSummary& file, const HashLists& lists,
                        const PhaseProgress& progress) {
    FunctionResults r;
    r.function = function;
    runHashTests(r, lists.hashes, false, progress);
    runTimingTest(r, words, lists.times, progress ? progress("timing") : Progress{});

    // Duplicate words always share their hash; only values that distinct
    // words share say something about the function. When no word repeats,
    // the collision test has counted exactly those already.
    const std::int64_t shared = file.firstOccurrences.empty()
                                    ? r.coll.colliding
                                    : findDistinctWords(words, lists.hashes).sharedKeys;
    compareWithIdealHash(r, file.distinctWords, shared);
    return r;
}

std::vector<std::string_view> wordViews(const WordList& words) {
    std::vector<std::string_view> views;
    views.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        views.push_back(words[i]);
    }
    return views;
}

namespace {

// Seconds of hashing every word once, in one batch.
double timedRound(std::span<const std::string_view> words, HashFn fn) {
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t acc = 0;
    for (const std::string_view w : words) {
        acc += static_cast<std::uint32_t>(fn(w));
    }
    const auto stop = std::chrono::steady_clock::now();
    throughputSink = acc;
    return std::chrono::duration<double>(stop - start).count();
}

// Best of five rounds after a warm-up round (caches, branch predictors, page
// faults), each round the sum of what `round()` returns; MB/s of `bytes`.
template <class Round> double bestOfFive(std::int64_t bytes, Round round) {
    round();
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 5; ++i) {
        best = std::min(best, round());
    }
    if (best <= 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(bytes) / best / 1e6;
}

} // namespace

double measureThroughput(std::span<const std::string_view> words, HashFn fn) {
    std::int64_t bytes = 0;
    for (const std::string_view w : words) {
        bytes += static_cast<std::int64_t>(w.size());
    }
    if (bytes == 0 || fn == nullptr) {
        return 0.0;
    }
    return bestOfFive(bytes, [&] { return timedRound(words, fn); });
}

double measureThroughput(const WordList& words, HashFn fn) {
    if (fn == nullptr) {
        return 0.0;
    }
    // A block's views are taken once and hashed in every round, its warm-up
    // first; round r's time is the sum of round r over all blocks, so the
    // best round is still the best time to hash those words once. Blocks are
    // taken until they hold 4 MiB of words: enough for a steady figure,
    // and the cost stops growing with the list.
    constexpr std::size_t kViews = std::size_t{1} << 14; // 256 KiB of views
    constexpr std::int64_t kEnoughBytes = std::int64_t{1} << 22;
    constexpr int kRounds = 5;
    std::vector<std::string_view> block;
    block.reserve(std::min(kViews, words.size()));
    std::array<double, kRounds> seconds{};
    std::int64_t bytes = 0;
    for (std::size_t first = 0; first < words.size() && bytes < kEnoughBytes; first += kViews) {
        block.clear();
        for (std::size_t i = first, last = std::min(words.size(), first + kViews); i < last; ++i) {
            block.push_back(words[i]);
            bytes += static_cast<std::int64_t>(block.back().size());
        }
        timedRound(block, fn);
        for (double& s : seconds) {
            s += timedRound(block, fn);
        }
    }
    if (bytes == 0) {
        return 0.0;
    }
    const double best = *std::min_element(seconds.begin(), seconds.end());
    if (best <= 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(bytes) / best / 1e6;
}

} // namespace hashdemo::cli
