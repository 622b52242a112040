// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/parallel_for.h>

#include "quality/analyses.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

namespace hashdemo::quality::detail {

namespace {

// A run of equal values in the sorted hashes: a shared value when size > 1.
struct Run {
    std::uint32_t value = 0;
    std::int64_t size = 0;
};

// Calls `visit` with every run of two or more equal values.
template <typename Visit> void forSharedRuns(std::span<const std::uint32_t> sorted, Visit visit) {
    for (std::size_t start = 0; start < sorted.size();) {
        std::size_t end = start + 1;
        while (end < sorted.size() && sorted[end] == sorted[start]) {
            ++end;
        }
        if (end - start > 1) {
            visit(Run{sorted[start], static_cast<std::int64_t>(end - start)});
        }
        start = end;
    }
}

// The list cut into chunks by its length alone, so that what the chunks find
// is the same on any number of threads; `scan(begin, end, c)` runs once per
// chunk, the chunks on all threads.
template <typename Scan> std::size_t scanChunks(std::size_t n, Scan scan) {
    const std::size_t chunks = std::clamp<std::size_t>(n / (4 * kGrain), 1, 64);
    tbb::parallel_for(std::size_t{0}, chunks,
                      [&](std::size_t c) { scan(n * c / chunks, n * (c + 1) / chunks, c); });
    return chunks;
}

// The first `need` values of `ties` in the order of their first word.
std::vector<std::uint32_t> firstTies(std::span<const std::uint32_t> hashes,
                                     const absl::flat_hash_set<std::uint32_t>& ties,
                                     std::size_t need) {
    // Each chunk keeps its own first `need` values: a value among the first
    // `need` of the list is among the first `need` of the chunk of its first
    // word, as every value seen before it there is seen before it in the list.
    std::vector<std::vector<std::uint32_t>> found(64);
    const std::size_t chunks =
        scanChunks(hashes.size(), [&](std::size_t begin, std::size_t end, std::size_t c) {
            std::vector<std::uint32_t>& mine = found[c];
            for (std::size_t w = begin; w != end && mine.size() < need; ++w) {
                if (ties.contains(hashes[w]) &&
                    std::find(mine.begin(), mine.end(), hashes[w]) == mine.end()) {
                    mine.push_back(hashes[w]);
                }
            }
        });
    std::vector<std::uint32_t> first;
    for (std::size_t c = 0; c < chunks && first.size() < need; ++c) {
        for (const std::uint32_t v : found[c]) {
            if (first.size() < need && std::find(first.begin(), first.end(), v) == first.end()) {
                first.push_back(v);
            }
        }
    }
    return first;
}

// The values of the largest groups, and each group's size, in no order.
std::vector<Run> largestRuns(std::span<const std::uint32_t> hashes,
                             std::span<const std::uint32_t> sorted, std::int64_t& total) {
    // The sizes of the largest groups, smallest on top.
    std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>> largest;
    total = 0;
    forSharedRuns(sorted, [&](const Run& run) {
        ++total;
        if (largest.size() < kMaxCollisionGroups) {
            largest.push(run.size);
        } else if (run.size > largest.top()) {
            largest.pop();
            largest.push(run.size);
        }
    });
    std::vector<Run> kept;
    if (largest.empty()) {
        return kept;
    }
    // Every group larger than the smallest of those is kept; the groups of
    // that size fill the places left.
    const std::int64_t last = largest.top();
    absl::flat_hash_set<std::uint32_t> ties;
    forSharedRuns(sorted, [&](const Run& run) {
        if (run.size > last) {
            kept.push_back(run);
        } else if (run.size == last) {
            ties.insert(run.value);
        }
    });
    const std::size_t need = kMaxCollisionGroups - kept.size();
    if (ties.size() <= need) {
        for (const std::uint32_t v : ties) {
            kept.push_back({v, last});
        }
    } else {
        for (const std::uint32_t v : firstTies(hashes, ties, need)) {
            kept.push_back({v, last});
        }
    }
    return kept;
}

// The first kMaxGroupWords words of each group per chunk, as indices.
using Found = std::vector<std::vector<std::size_t>>; // [group][k]

// Appends to mine[g] the words in [begin, end) whose hash is run g's value,
// at most kMaxGroupWords of them per group, so that one chunk holds few.
void findGroupWords(std::span<const std::uint32_t> hashes, const std::vector<Run>& runs,
                    std::size_t begin, std::size_t end, Found& mine) {
    for (std::size_t w = begin; w != end; ++w) {
        for (std::size_t g = 0; g < runs.size(); ++g) {
            if (hashes[w] == runs[g].value) {
                if (mine[g].size() < kMaxGroupWords) {
                    mine[g].push_back(w);
                }
                break;
            }
        }
    }
}

// The first kMaxGroupWords words of each run's group, as indices in word
// order: the chunks are scanned in parallel and merged in chunk order.
std::vector<std::vector<std::size_t>> groupWords(std::span<const std::uint32_t> hashes,
                                                 const std::vector<Run>& runs) {
    std::vector<Found> found(64, Found(runs.size()));
    const std::size_t chunks =
        scanChunks(hashes.size(), [&](std::size_t begin, std::size_t end, std::size_t c) {
            findGroupWords(hashes, runs, begin, end, found[c]);
        });
    std::vector<std::vector<std::size_t>> words(runs.size());
    for (std::size_t c = 0; c < chunks; ++c) {
        for (std::size_t g = 0; g < runs.size(); ++g) {
            for (const std::size_t w : found[c][g]) {
                if (words[g].size() < kMaxGroupWords) {
                    words[g].push_back(w);
                }
            }
        }
    }
    return words;
}

} // namespace

CollisionQuality collisionQuality(std::size_t m, const PrefixBreaks& highBreaks,
                                  SharedGroups groups) {
    CollisionQuality c = collisionFigures(m, prefixCollisions(highBreaks, m, 32));
    c.groups = std::move(groups.kept);
    c.groupsTotal = groups.total;
    return c;
}

SharedGroups sharedGroups(const DistinctList& distinct, std::span<const std::uint32_t> hashes,
                          std::span<const std::uint32_t> sorted) {
    SharedGroups result;
    const std::vector<Run> runs = largestRuns(hashes, sorted, result.total);
    if (runs.empty()) {
        return result;
    }
    const std::vector<std::vector<std::size_t>> words = groupWords(hashes, runs);
    // Largest first; of one size, the group whose first word comes first.
    std::vector<std::size_t> order(runs.size());
    for (std::size_t g = 0; g < order.size(); ++g) {
        order[g] = g;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return runs[a].size != runs[b].size ? runs[a].size > runs[b].size
                                            : words[a].front() < words[b].front();
    });
    for (const std::size_t g : order) {
        CollisionGroup group;
        group.size = runs[g].size;
        for (const std::size_t w : words[g]) {
            group.words.emplace_back(distinct[w]);
        }
        result.kept.push_back(std::move(group));
    }
    return result;
}

} // namespace hashdemo::quality::detail

namespace hashdemo::quality {

CollisionQuality collisionFigures(std::size_t m, std::int64_t observed) {
    CollisionQuality c;
    c.observed = observed;
    c.expected = expectedCollisions(m, 32);
    const Tail full = poissonUpperTail(c.observed, c.expected);
    c.p = full.p;
    c.log2p = full.log2p;
    c.verdict = verdictFor(log2Scaled(c.log2p, 1));
    return c;
}

} // namespace hashdemo::quality
