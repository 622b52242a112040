// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "quality/analyses.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <utility>

namespace hashdemo::quality::detail {

namespace {

constexpr std::size_t kMaxGroups = 10;

} // namespace

CollisionQuality collisionQuality(std::size_t m, const PrefixBreaks& highBreaks,
                                  std::vector<std::vector<std::string>> groups) {
    CollisionQuality c;
    c.observed = prefixCollisions(highBreaks, m, 32);
    c.expected = expectedCollisions(m, 32);
    const Tail full = poissonUpperTail(c.observed, c.expected);
    c.p = full.p;
    c.log2p = full.log2p;
    c.verdict = verdictFor(log2Scaled(c.log2p, 1));
    c.groups = std::move(groups);
    return c;
}

std::vector<std::vector<std::string>> sharedGroups(const DistinctList& distinct,
                                                   std::span<const std::uint32_t> hashes,
                                                   std::span<const std::uint32_t> sorted) {
    absl::flat_hash_map<std::uint32_t, std::size_t> groupOf; // value -> group, or kMaxGroups
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        // Once at the second word of each run of equal values.
        if (sorted[i] == sorted[i - 1] && (i == 1 || sorted[i - 2] != sorted[i])) {
            groupOf.emplace(sorted[i], kMaxGroups);
        }
    }
    std::vector<std::vector<std::string>> groups;
    if (groupOf.empty()) {
        return groups;
    }
    std::vector<char> shared(hashes.size(), 0);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, hashes.size(), kGrain),
                      [&](const auto& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              shared[i] = groupOf.contains(hashes[i]) ? 1 : 0;
                          }
                      });
    std::array<std::uint32_t, kMaxGroups> valueOf{};
    std::size_t i = 0;
    for (; i < hashes.size() && groups.size() < kMaxGroups; ++i) {
        if (!shared[i]) {
            continue;
        }
        std::size_t& group = groupOf[hashes[i]];
        if (group == kMaxGroups) {
            group = groups.size();
            valueOf[group] = hashes[i];
            groups.emplace_back();
        }
        groups[group].emplace_back(distinct[i]);
    }
    if (i == hashes.size()) {
        return groups;
    }

    // (word, group) of the rest of the list, chunk by chunk.
    const std::size_t rest = hashes.size() - i;
    const std::size_t chunks = std::clamp<std::size_t>(rest / (4 * kGrain), 1, 64);
    const auto chunkStart = [&](std::size_t c) { return i + rest * c / chunks; };
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> found(chunks);
    tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
        for (std::size_t w = chunkStart(c); w != chunkStart(c + 1); ++w) {
            for (std::size_t g = 0; g < kMaxGroups; ++g) {
                if (hashes[w] == valueOf[g]) {
                    found[c].emplace_back(w, g);
                    break;
                }
            }
        }
    });
    for (const auto& chunk : found) {
        for (const auto& [word, group] : chunk) {
            groups[group].emplace_back(distinct[word]);
        }
    }
    return groups;
}

} // namespace hashdemo::quality::detail
