// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_group.h>

#include "quality/quality.h"

#include "quality/analyses.h"
#include "quality/test_table.h"
#include "run/distinct_words.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hashdemo::quality {

namespace {

std::uint32_t reverseBits(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// The rows of kQualityTests that name their own analysis, side by side, a
// row a task. Each fills only its own member of `r` from what `in` holds, so
// neither the order they run in nor the thread count shows in a figure.
void runTableAnalyses(const TestInput& in, QualityResult& r) {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, kQualityTests.size(), 1),
        [&](const auto& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                if (kQualityTests[i].analyse != nullptr) {
                    kQualityTests[i].analyse(in, r);
                }
            }
        },
        tbb::simple_partitioner());
}

} // namespace

const char* sideName(Side s) {
    return s == Side::Low ? "low" : "high";
}

std::vector<std::string_view> distinctWords(const WordList& words) {
    // The same distinct words as the batch tool counts, from the one place
    // that finds them; here as views, in list order.
    const DistinctWords distinct = findDistinctWords(words);
    std::vector<std::string_view> views;
    views.reserve(distinct.count);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (distinct.isFirst(i)) {
            views.push_back(words[i]);
        }
    }
    return views;
}

QualityResult analyseQuality(const DistinctList& distinct, HashFn fn, const Progress& progress) {
    const auto report = [&](double percent) {
        if (progress) {
            progress(static_cast<std::int32_t>(percent));
        }
    };
    QualityResult r;
    const std::size_t m = distinct.size();
    r.distinctWords = m;

    // The hashes, sorted once as they are and once with their bits reversed:
    // equal high prefixes sit together in the one, equal low bits in the
    // other, and the low k bits of h are the top k bits of the reversed h, so
    // both ends are read the same way.
    std::vector<std::uint32_t> hashes(m);
    std::vector<std::uint32_t> highSorted(m);
    std::vector<std::uint32_t> lowSorted(m);
    const WordsHasher hasher(fn);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, m, detail::kGrain), [&](const auto& range) {
            hasher.hashRange(distinct, range.begin(), range.end(), hashes.data() + range.begin());
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                const std::uint32_t h = hashes[i];
                highSorted[i] = h;
                lowSorted[i] = reverseBits(h);
            }
        });
    report(5);

    // The avalanche test, the longest part, runs on this thread (which
    // reports its progress) while the tests of the sorted hashes and then
    // those that name their own analysis in kQualityTests take the threads
    // it leaves idle. The latter start once both sorts are done and their
    // scratch is freed, so that the tables they build never sit beside it:
    // that keeps the run's peak within its 28 bytes a word.
    const TestInput input{distinct, hashes, fn};
    const int bits = detail::bucketBits(m);
    detail::SharedGroups groups;
    detail::SideFigures low;
    detail::SideFigures high;
    tbb::task_group others;
    others.run([&] {
        tbb::parallel_invoke(
            [&] {
                high = detail::sideFigures(highSorted, Side::High, bits);
                groups = detail::sharedGroups(distinct, hashes, highSorted);
            },
            [&] { low = detail::sideFigures(lowSorted, Side::Low, bits); });
        // 5., 6. and every other test that needs no part of the others.
        runTableAnalyses(input, r);
    });
    // 4.
    r.avalanche =
        detail::avalancheQuality(distinct, fn, [&](double done) { report(5 + 90 * done); });
    others.wait();

    // 1., 2. and 3.
    r.collisions = detail::collisionQuality(m, high.breaks, std::move(groups));
    r.widths = detail::widthQuality(m, low.breaks, high.breaks);
    r.buckets = detail::bucketQuality(std::move(low.buckets), high.buckets);
    report(100);
    return r;
}

} // namespace hashdemo::quality
