#include "run/timing_test.h"

#include "analysis/format.h"

#include <algorithm>

namespace hashdemo {

TimeResult timeTest(const WordList& words, std::span<const float> times, const Progress& progress) {
    // The last index both lists have; -1 when either is empty.
    const std::int64_t last =
        std::min(words.upperBound(), static_cast<std::int64_t>(times.size()) - 1);

    // The divisor is the last index, not the word count, so the value reaches
    // 100 one word early and ends above it.
    ProgressSteps steps(progress, last);
    TimeResult r;
    float total = 0.0f;
    for (std::int64_t i = 0; i <= last; ++i) {
        // Rounded to single precision at every step, as the durations are
        // kept: a long run loses the small times against a large total.
        total += times[static_cast<std::size_t>(i)];
        steps.step();
    }

    r.words = last + 1;
    r.bytes = words.bytesOfFirst(static_cast<std::size_t>(last + 1));
    r.total = total;
    // With no word, or no byte, there is nothing to average: 0, not 0 / 0.
    if (r.words > 0)
        r.perWord = static_cast<float>(static_cast<double>(total) / static_cast<double>(r.words));
    if (r.bytes > 0)
        r.perByte = static_cast<float>(static_cast<double>(total) / static_cast<double>(r.bytes));
    return r;
}

std::array<std::string, 3> timeTexts(const TimeResult& r) {
    return {
        Format(r.total, "############"),
        Format(r.perWord, "##########.00"),
        Format(r.perByte, "##########.00"),
    };
}

} // namespace hashdemo
