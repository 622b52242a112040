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
// it: instead of a call through std::function at every step it stores a value
// only when it changes, about a hundred times a loop, so that a step costs an
// increment and a comparison. After every step the atomic holds that step's
// value all the same.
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
        : progress_(progress), latest_(latestOf(progress)), mode_(!progress ? Mode::Off
                                                                  : latest_ ? Mode::Latest
                                                                            : Mode::Every),
          divisor_(divisor), stored_(latest_ ? latest_->load(std::memory_order_relaxed) : 0) {}

    // One more step, then its value.
    void step() {
        advance();
        report();
    }

    // `count` more steps, for work done away from the thread that reports. A
    // function that receives every value gets each in turn; the latest value
    // is stored once, for no reader could tell the difference.
    void steps(std::int64_t count) {
        switch (mode_) {
        case Mode::Off:
            return;
        case Mode::Every:
            for (std::int64_t i = 0; i < count; ++i)
                step();
            return;
        case Mode::Latest:
            steps_ += count;
            report();
            return;
        }
    }

    // One more step, reporting nothing.
    void advance() {
        if (mode_ == Mode::Off)
            return;
        ++steps_;
        if (mode_ == Mode::Latest || divisor_ <= 0)
            return; // the value is worked out when reported
        remainder_ += 100;
        if (remainder_ >= divisor_) {
            percent_ += remainder_ / divisor_;
            remainder_ %= divisor_;
        }
    }

    // The value of the steps so far.
    void report() const {
        switch (mode_) {
        case Mode::Off:
            return;
        case Mode::Every:
            progress_(divisor_ > 0 ? static_cast<std::int32_t>(percent_)
                                   : progressPercent(steps_, divisor_));
            return;
        case Mode::Latest:
            if (steps_ >= nextChange_)
                store();
            return;
        }
    }

private:
    enum class Mode { Off, Every, Latest };

    // The atomic of a LatestProgress, or null for any other function.
    static std::atomic<std::int32_t>* latestOf(const Progress& progress);

    // The value now into the atomic, unless it holds it already, and the
    // step at which the value next changes.
    void store() const {
        const std::int32_t value = progressPercent(steps_, divisor_);
        if (value != stored_) {
            latest_->store(value, std::memory_order_relaxed);
            stored_ = value;
        }
        // For a positive divisor d the value passes v at the least k with
        // 100 * k >= (v + 1) * d; other divisors are worked out every step.
        nextChange_ = divisor_ > 0 ? ((std::int64_t{value} + 1) * divisor_ + 99) / 100 : steps_ + 1;
    }

    const Progress& progress_;
    std::atomic<std::int32_t>* latest_; // set when progress_ is a LatestProgress
    Mode mode_;
    std::int64_t divisor_;
    std::int64_t steps_ = 0;
    // Every: 100 * steps_ == percent_ * divisor_ + remainder_, for a positive
    // divisor.
    std::int64_t percent_ = 0;
    std::int64_t remainder_ = 0;
    // Latest: what *latest_ holds (only this loop writes it while it runs),
    // and the first step count that may give another value.
    mutable std::int32_t stored_;
    mutable std::int64_t nextChange_ = 0;
};

} // namespace hashdemo
