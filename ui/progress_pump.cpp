#include "ui/progress_pump.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>

namespace hashdemo {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {}

void ProgressBar::setLatest(std::int32_t value) {
    latest_ = value;
    setValue(std::clamp(value, minimum(), maximum()));
}

ProgressPump::ProgressPump(QWidget* window, ProgressBar* bar, QEventLoop::ProcessEventsFlags flags)
    : window_(window), bar_(bar), flags_(flags), due_(std::chrono::steady_clock::now() + kFrame) {
    if (bar_) {
        latest_ = bar_->latest();
    }
}

void ProgressPump::flush() {
    if (bar_ && pending_) {
        bar_->setLatest(latest_);
    }
    pending_ = false;
    if (window_) {
        window_->repaint();
    }
    QCoreApplication::processEvents(flags_);
    due_ = std::chrono::steady_clock::now() + kFrame;
}

} // namespace hashdemo
