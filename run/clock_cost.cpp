#include "run/clock_cost.h"

#include "hash/mxc_hashGene.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace hashdemo {

namespace {

// The generator's own timing, reached through its protected interface, around
// a call that returns at once.
class EmptyCallTimer : public mxc_hashGene {
public:
    static float time() {
        float micros = 0.0f;
        timedHash([] { return empty(); }, clockMicroseconds, micros);
        return micros;
    }

private:
    // An opaque result, so that the call is not folded into the readings.
    static std::int32_t empty() {
        std::int32_t result = 0;
#if defined(__GNUC__) || defined(__clang__)
        asm volatile("" : "+r"(result));
#endif
        return result;
    }
};

} // namespace

double middleHalfMean(std::span<float> times) {
    const std::size_t n = times.size();
    if (n == 0) {
        return 0.0;
    }
    std::sort(times.begin(), times.end());
    const std::size_t first = n / 4;
    const std::size_t last = n - n / 4;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        sum += static_cast<double>(times[i]);
    }
    return sum / static_cast<double>(last - first);
}

double clockPairNs(std::size_t calls) {
    std::vector<float> times(std::max<std::size_t>(calls, 1));
    // One call first, so that the clock's first reading (which may map its
    // page) is not among them.
    EmptyCallTimer::time();
    for (float& t : times) {
        t = EmptyCallTimer::time();
    }
    return 1000.0 * middleHalfMean(times);
}

} // namespace hashdemo
