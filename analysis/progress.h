#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

namespace hashdemo {

// Receives every progress value a loop computes, one call per step, in order.
// Values may exceed 100 at the end of short lists. An empty function is fine:
// the loops then report nothing.
using Progress = std::function<void(std::int32_t value)>;

// A progress function that keeps only the latest value, for a reader on
// another thread (the window's bar, read once a frame). ProgressSteps knows
// it and stores each value itself: the call through std::function at every
// step was most of what the progress reporting cost a run.
struct LatestProgress {
    std::atomic<std::int32_t>* latest;
    void operator()(std::int32_t value) const { latest->store(value, std::memory_order_relaxed); }
};

// (100 * step) / divisor, truncated, or 0 for a zero divisor. Computed in 64
// bits so that lists long enough to overflow 100 * step in 32 bits still get
// the value the formula means.
inline std::int32_t progressPercent(std::int64_t step, std::int64_t divisor) {
    return divisor == 0 ? 0 : static_cast<std::int32_t>((100 * step) / divisor);
}

// Counts the steps of one or more loops that share a counter and reports
// progressPercent(steps, divisor) after each step. The value is kept as a
// quotient and a remainder, so a step divides only when the value grows (a
// hundred times or so on a long list): a division per step would cost the
// window's loops several milliseconds on a million words.
class ProgressSteps {
public:
    ProgressSteps(const Progress& progress, std::int64_t divisor)
        : progress_(progress), active_(static_cast<bool>(progress)), latest_(latestOf(progress)),
          divisor_(divisor) {}

    // One more step, then its value.
    void step() {
        advance();
        report();
    }

    // One more step, reporting nothing.
    void advance() {
        if (!active_)
            return;
        ++steps_;
        if (divisor_ <= 0)
            return; // reported through progressPercent
        remainder_ += 100;
        if (remainder_ >= divisor_) {
            percent_ += remainder_ / divisor_;
            remainder_ %= divisor_;
        }
    }

    // The value of the steps so far.
    void report() const {
        if (!active_)
            return;
        const std::int32_t value =
            divisor_ > 0 ? static_cast<std::int32_t>(percent_) : progressPercent(steps_, divisor_);
        if (latest_)
            latest_->store(value, std::memory_order_relaxed);
        else
            progress_(value);
    }

private:
    static std::atomic<std::int32_t>* latestOf(const Progress& progress) {
        const auto* latest = progress.target<LatestProgress>();
        return latest ? latest->latest : nullptr;
    }

    const Progress& progress_;
    bool active_;                       // no function, no counting either
    std::atomic<std::int32_t>* latest_; // set when progress_ is a LatestProgress
    std::int64_t divisor_;
    std::int64_t steps_ = 0;
    // 100 * steps_ == percent_ * divisor_ + remainder_, for a positive divisor.
    std::int64_t percent_ = 0;
    std::int64_t remainder_ = 0;
};

} // namespace hashdemo
