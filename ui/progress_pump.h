#pragma once
// Progress for the window's long loops. The core reports every value it
// computes; redrawing and yielding for each one would cost about a
// millisecond a word (over 20 minutes for a million words). So the pump keeps
// the latest value, and shows it and yields to the event loop at most about
// every 16 ms, plus whenever flush() is called. A loop's last value is left
// on the bar for the window's next update: the window goes straight on to
// its next phase, which is drawn while that phase's loop runs.

#include "analysis/progress.h"

#include <QEventLoop>
#include <QProgressBar>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <utility>

namespace hashdemo {

// A progress bar that takes every value the loops compute. QProgressBar
// ignores values outside its range; the tests give values above 100 at the
// end of short lists, so this bar keeps the real value and shows it clamped.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    void setLatest(std::int32_t value);
    // The same, with the bar painted at the window's next update: a bar
    // whose value changes repaints itself at once, and that repaint would
    // sit between one loop and the next.
    void keepLatest(std::int32_t value);
    std::int32_t latest() const { return latest_; }

private:
    std::int32_t latest_ = 0;
};

class ProgressPump {
public:
    // `bar` may be null (loading shows no progress). `flags` choose what a
    // yield may handle: loading keeps user input out, since a click there
    // could start a second load into the list being filled.
    explicit ProgressPump(ProgressBar* bar,
                          QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    // One loop step. Reading a clock per word would itself cost time, so the
    // clock is looked at only every kStepsPerClockCheck calls.
    void step(std::int32_t value) {
        latest_ = value;
        if (--untilCheck_ == 0) {
            check();
        }
    }
    void yield() { step(latest_); }

    // Shows the latest value now and yields.
    void flush();

    // Runs `loop(progress)` to its end and returns what it returns. When
    // another core is free, the loop runs there, handing its values to this
    // thread through an atomic (a LatestProgress: stored only when the value
    // changes), while this thread shows the latest value and yields every
    // frame: the loop pays neither for the clock checks nor for the repaints.
    // Else it runs here, through step(). Either way the bar ends on the
    // loop's last value (kept, to be painted with the window's next update),
    // and an exception the loop throws comes out here.
    //
    // `started` is called on this thread as the loop starts: while it runs
    // on the other core, or just before it runs here. Whatever the window
    // draws to show the new phase is then drawn meanwhile, not between two
    // loops.
    template <class Loop, class Started>
    auto run(Loop loop, Started started) -> decltype(loop(Progress{}));
    template <class Loop> auto run(Loop loop) -> decltype(loop(Progress{})) {
        return run(std::move(loop), [] {});
    }

    static constexpr int kStepsPerClockCheck = 256;
    static constexpr std::chrono::milliseconds kFrame{16};
    // How long the window thread sleeps at a time while a loop runs aside.
    static constexpr std::chrono::microseconds kAsidePoll{100};

private:
    ProgressBar* bar_;
    QEventLoop::ProcessEventsFlags flags_;
    void check();
    // The end of a loop: the bar keeps its last value.
    void finish();

    // Another core for run(), when there is one: starts `task` there and
    // returns true, or returns false and leaves `task` alone.
    static bool startAside(std::packaged_task<void()>& task);
    // Waits for the task startAside() started, yielding every frame meanwhile
    // and showing `shared`.
    void waitAside(std::future<void>& done, const std::atomic<std::int32_t>& shared);

    std::int32_t latest_ = 0;
    int untilCheck_ = kStepsPerClockCheck;
    std::chrono::steady_clock::time_point due_;
};

template <class Loop, class Started>
auto ProgressPump::run(Loop loop, Started started) -> decltype(loop(Progress{})) {
    using Result = decltype(loop(Progress{}));
    std::atomic<std::int32_t> shared{latest_};
    const Progress handOver = LatestProgress{&shared};
    Result result{};
    std::packaged_task<void()> task([&] { result = loop(handOver); });
    std::future<void> done = task.get_future();
    if (!startAside(task)) {
        started();
        result = loop([this](std::int32_t value) { step(value); });
        finish();
        return result;
    }
    try {
        started();
    } catch (...) {
        // The task refers to this frame: it must end before the exception
        // leaves it.
        done.wait();
        throw;
    }
    waitAside(done, shared);
    done.get(); // the loop's exception, if it threw one
    return result;
}

} // namespace hashdemo
