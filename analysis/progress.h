#pragma once
#include <cstdint>
#include <functional>

namespace hashdemo {

// Receives every progress value a loop computes, one call per step, in order.
// Values may exceed 100 at the end of short lists. An empty function is fine:
// the loops then report nothing.
using Progress = std::function<void(std::int32_t value)>;

// (100 * step) / divisor, truncated, or 0 for a zero divisor. Computed in 64
// bits so that lists long enough to overflow 100 * step in 32 bits still get
// the value the formula means.
inline std::int32_t progressPercent(std::int64_t step, std::int64_t divisor) {
    return divisor == 0 ? 0 : static_cast<std::int32_t>((100 * step) / divisor);
}

// Counts the steps of one or more loops that share a counter and reports
// progressPercent(steps, divisor) after each step.
class ProgressSteps {
public:
    ProgressSteps(const Progress& progress, std::int64_t divisor)
        : progress_(progress), divisor_(divisor) {}

    void step() {
        ++steps_;
        if (progress_)
            progress_(progressPercent(steps_, divisor_));
    }

private:
    const Progress& progress_;
    std::int64_t divisor_;
    std::int64_t steps_ = 0;
};

} // namespace hashdemo
