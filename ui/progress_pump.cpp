// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include "ui/progress_pump.h"

#include <QCoreApplication>

#include <algorithm>

namespace hashdemo {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {}

void ProgressBar::setLatest(std::int32_t value) {
    latest_ = value;
    setValue(std::clamp(value, minimum(), maximum()));
}

ProgressPump::ProgressPump(ProgressBar* bar, QEventLoop::ProcessEventsFlags flags)
    : bar_(bar), flags_(flags), due_(std::chrono::steady_clock::now() + kFrame) {
    if (bar_) {
        latest_ = bar_->latest();
    }
}

void ProgressBar::keepLatest(std::int32_t value) {
    // With updates off, the repaint the new value asks for is skipped, and
    // turning them on again schedules one.
    setUpdatesEnabled(false);
    setLatest(value);
    setUpdatesEnabled(true);
}

void ProgressPump::finish() {
    if (bar_) {
        bar_->keepLatest(latest_);
    }
}

void ProgressPump::flush() {
    // The bar repaints itself at once when the value it shows changes, and
    // the yield paints whatever else has changed (a page the user switched
    // to, say); the rest of the window is as it was, so it is not redrawn.
    if (bar_) {
        bar_->setLatest(latest_);
    }
    QCoreApplication::processEvents(flags_);
    due_ = std::chrono::steady_clock::now() + kFrame;
}

namespace {

// One worker thread, reused from run to run.
tbb::task_arena& asideArena() {
    static tbb::task_arena arena(1, 0);
    return arena;
}

} // namespace

bool ProgressPump::startAside(std::packaged_task<void()>& task) {
    // With no worker thread to be had, a task would only run once this
    // thread waited for it, and waiting here is yielding until it is done.
    const std::size_t threads =
        std::min(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
                 static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()));
    if (threads < 2) {
        return false;
    }
    asideArena().enqueue([&task] { task(); });
    return true;
}

void ProgressPump::waitAside(std::future<void>& done, const std::atomic<std::int32_t>& shared) {
    // The task keeps to itself; everything shown is read here. The wait is
    // cut into short slices rather than a frame: a thread that sleeps a whole
    // frame lets its core fall idle, and waking an idle core (slow in a
    // virtual machine) would be waited for at every loop's end.
    while (done.wait_for(kAsidePoll) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() < due_) {
            continue;
        }
        latest_ = shared.load(std::memory_order_relaxed);
        flush();
    }
    latest_ = shared.load(std::memory_order_relaxed);
    finish();
}

void ProgressPump::check() {
    untilCheck_ = kStepsPerClockCheck;
    if (std::chrono::steady_clock::now() >= due_) {
        flush();
    }
}

} // namespace hashdemo
