// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/parallel_invoke.h>

#include "cli/batch_run.h"

#include "analysis/large_buffer.h"
#include "hash/mxc_hashGene.h"
#include "run/hash_table.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace hashdemo::cli {

namespace {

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
    summary.bytes = words.bytesOfFirst(words.size());
    summary.distinctWords = distinctWords;
    return summary;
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
    reserveLarge(lists.hashes, words.size());
    reserveLarge(lists.times, words.size());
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
