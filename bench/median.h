#pragma once
// The median of a benchmark's rounds. Taken properly for an even count (the
// mean of the middle two): the 10 M-word cases run only a few rounds, and
// with two of them the upper middle is simply the slower round.

#include <algorithm>
#include <vector>

namespace hashdemo::bench {

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace hashdemo::bench
