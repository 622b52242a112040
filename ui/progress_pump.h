#pragma once
// Progress for the window's long loops. The core reports every value it
// computes; redrawing and yielding for each one would cost about a
// millisecond a word (over 20 minutes for a million words). So the pump keeps
// the latest value, and shows it and yields to the event loop at most about
// every 16 ms, plus whenever flush() is called: at the end of every loop.

#include <QEventLoop>
#include <QProgressBar>

#include <chrono>
#include <cstdint>

namespace hashdemo {

// A progress bar that takes every value the loops compute. QProgressBar
// ignores values outside its range; the tests give values above 100 at the
// end of short lists, so this bar keeps the real value and shows it clamped.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    void setLatest(std::int32_t value);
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

    static constexpr int kStepsPerClockCheck = 256;
    static constexpr std::chrono::milliseconds kFrame{16};

private:
    ProgressBar* bar_;
    QEventLoop::ProcessEventsFlags flags_;
    void check();

    std::int32_t latest_ = 0;
    int untilCheck_ = kStepsPerClockCheck;
    std::chrono::steady_clock::time_point due_;
};

} // namespace hashdemo
