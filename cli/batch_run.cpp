#include "cli/batch_run.h"

#include "analysis/radix_sort.h"
#include "hash/mxc_hashGene.h"
#include "run/hash_table.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    FileSummary summary;
    summary.name = displayName;
    summary.fields = fields;
    summary.words = words.size();
    for (const std::string_view w : words) {
        summary.bytes += static_cast<std::int64_t>(w.size());
    }
    const std::size_t n = std::min(words.size(), hashes.size());
    if (n > std::size_t{0xffffffffu}) {
        // Word indices travel in the low half of a 64-bit key.
        throw std::length_error("more than 2^32 words");
    }

    // Each word's index behind its hash value, ordered by hash value by a
    // stable radix sort: a run of equal values holds its words in list order,
    // so the first of equal words in a run is their first occurrence.
    std::vector<std::uint64_t> keyed(n);
    for (std::size_t i = 0; i < n; ++i) {
        keyed[i] = std::uint64_t{static_cast<std::uint32_t>(hashes[i])} << 32 | i;
    }
    std::vector<std::uint64_t> scratch(n);
    const std::uint64_t* sorted = radixSortBy(keyed.data(), scratch.data(), n, [](std::uint64_t k) {
        return static_cast<std::uint32_t>(k >> 32);
    });

    std::vector<bool> isFirst(n, false);
    std::vector<std::string_view> seenInRun;
    absl::flat_hash_set<std::string_view> seenInLongRun;
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start + 1;
        while (end < n && sorted[end] >> 32 == sorted[start] >> 32) {
            ++end;
        }
        if (end - start == 1) {
            // A hash value of its own: the word is new, its bytes need no look.
            isFirst[sorted[start] & 0xffffffffu] = true;
            start = end;
            continue;
        }
        // A good function gives runs of one or two words; a sum of bytes
        // gives runs of thousands, which a set keeps linear.
        const bool longRun = end - start > 16;
        seenInRun.clear();
        seenInLongRun.clear();
        if (longRun) {
            seenInLongRun.reserve(end - start);
        }
        for (std::size_t k = start; k < end; ++k) {
            const std::size_t i = sorted[k] & 0xffffffffu;
            const std::string_view w = words[i];
            const bool isNew =
                longRun ? seenInLongRun.insert(w).second
                        : std::find(seenInRun.begin(), seenInRun.end(), w) == seenInRun.end();
            if (isNew) {
                isFirst[i] = true;
                if (!longRun) {
                    seenInRun.push_back(w);
                }
            }
        }
        start = end;
    }

    std::vector<std::size_t> first;
    first.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (isFirst[i]) {
            first.push_back(i);
        }
    }
    summary.distinctWords = first.size();
    if (first.size() != n) {
        summary.firstOccurrences = std::move(first);
    }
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
    generateHashes(words, generator, lists.hashes, lists.times, progress);
    return lists;
}

FunctionResults analyse(const FunctionChoice& function, const WordList& words,
                        const FileSummary& file, const HashLists& lists,
                        const PhaseProgress& progress) {
    const auto phase = [&](const char* name) { return progress ? progress(name) : Progress{}; };

    FunctionResults r;
    r.function = function;
    r.stat = statTest(lists.hashes, phase("statistics"));
    r.statTexts = statTexts(r.stat);
    r.coll = collTest(lists.hashes, phase("collisions"));
    r.collTexts = collTexts(r.coll);
    r.time = timeTest(words, lists.times, phase("timing"));
    r.timeTexts = timeTexts(r.time);

    // Duplicate words always share their hash; only values that distinct
    // words share say something about the function. When no word repeats,
    // the collision test has counted exactly those already.
    if (file.firstOccurrences.empty()) {
        r.sharedByDistinct = r.coll.colliding;
    } else {
        std::vector<std::int32_t> distinctHashes;
        distinctHashes.reserve(file.firstOccurrences.size());
        for (const std::size_t i : file.firstOccurrences) {
            distinctHashes.push_back(lists.hashes[i]);
        }
        r.sharedByDistinct = collTest(distinctHashes, phase("distinct words")).colliding;
    }
    r.expectedShared = expectedSharedValues(file.distinctWords);
    r.sharedRatio = r.expectedShared > 0
                        ? static_cast<double>(r.sharedByDistinct) / r.expectedShared
                        : std::numeric_limits<double>::quiet_NaN();

    // In double: a single-precision running sum, as the Timing page keeps
    // it, drifts on long lists.
    double sum = 0.0;
    for (const float t : lists.times) {
        sum += t;
    }
    r.meanNsPerWord =
        lists.times.empty() ? 0.0 : 1000.0 * sum / static_cast<double>(lists.times.size());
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

double measureThroughput(std::span<const std::string_view> words, HashFn fn) {
    std::int64_t bytes = 0;
    for (const std::string_view w : words) {
        bytes += static_cast<std::int64_t>(w.size());
    }
    if (bytes == 0 || fn == nullptr) {
        return 0.0;
    }
    const auto round = [&] {
        std::uint32_t acc = 0;
        for (const std::string_view w : words) {
            acc += static_cast<std::uint32_t>(fn(w));
        }
        throughputSink = acc;
    };
    round(); // warm-up: caches, branch predictors, page faults
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        round();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    if (best <= 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(bytes) / best / 1e6;
}

} // namespace hashdemo::cli
