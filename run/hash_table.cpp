#include "run/hash_table.h"

#include "analysis/large_buffer.h"

namespace hashdemo {

void generateHashes(const WordList& words, mxc_hashGene& gen, std::vector<std::int32_t>& hashes,
                    std::vector<float>& times, const Progress& progress) {
    const std::int64_t last = words.upperBound();
    // No words: the previous run's lists and the bar stay as they were, so
    // the result pages keep matching the lists they were computed from.
    if (last == -1) {
        return;
    }
    const std::size_t count = words.size();
    hashes.clear();
    times.clear();
    reserveLarge(hashes, count);
    reserveLarge(times, count);

    // Divided by the last index, not the count, so the bar reaches 100
    // exactly at the last word: word i shows progressPercent(i, last).
    ProgressSteps steps(progress, last);
    steps.report();
    for (const std::string_view word : words) {
        hashes.push_back(gen.hash(word));
        // Read right after its own call, so the duration belongs to this word.
        times.push_back(gen.time());
        steps.report();
        steps.advance();
    }
}

} // namespace hashdemo
