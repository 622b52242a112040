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

void ProgressPump::check() {
    untilCheck_ = kStepsPerClockCheck;
    if (std::chrono::steady_clock::now() >= due_) {
        flush();
    }
}

} // namespace hashdemo
