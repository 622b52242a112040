#pragma once
// The tool's status line on standard error, and the engine's progress
// callbacks that feed it.

#include "cli/batch_command.h"
#include "engine/engine.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace hashdemo::cli {

// The status line on a terminal: silent for the first second, so that short
// runs print nothing, then rewritten at most ten times a second. The loops
// call it once per step, so it reads the clock only every 1024 steps.
class ProgressLine {
    using Clock = std::chrono::steady_clock;

public:
    explicit ProgressLine(const BatchIo& io)
        : status_(io.status), delay_(io.statusDelay), interval_(io.statusInterval),
          start_(Clock::now()) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void setFunction(const QString& name) { function_ = name.toStdString(); }

    // A phase that reports no percentage.
    void begin(const char* phase) {
        finishPhase();
        phase_ = phase;
        show(-1);
    }

    Progress phase(const char* phase) {
        if (!status_) {
            return {};
        }
        finishPhase();
        phase_ = phase;
        counted_ = true;
        return [this](std::int32_t value) {
            if ((++steps_ & 0x3ffu) == 0) {
                show(value);
            }
        };
    }

    // For a computation that reports each percentage once (the quality tests,
    // the speed by key length).
    Progress percent(const char* phase) {
        if (!status_) {
            return {};
        }
        finishPhase();
        phase_ = phase;
        counted_ = true;
        return [this](std::int32_t value) { show(value); };
    }

    // For loops that report no value (loading).
    void tick() {
        if ((++steps_ & 0xffu) == 0) {
            show(-1);
        }
    }

    // Before anything goes to standard output, which may be the same terminal.
    void clear() {
        finishPhase();
        if (shown_) {
            status_("");
            shown_ = false;
        }
    }

private:
    // A phase with a percentage has ended: a line on screen shows it done,
    // whatever its last sampled step was.
    void finishPhase() {
        if (counted_ && shown_) {
            show(100, true);
        }
        counted_ = false;
    }

    void show(std::int32_t percent, bool always = false) {
        if (!status_) {
            return;
        }
        const auto now = Clock::now();
        if (!always && (now - start_ < delay_ || now - last_ < interval_)) {
            return;
        }
        last_ = now;
        std::string line = concat({kProgramName, ": "});
        if (!function_.empty()) {
            line += concat({function_, ", "});
        }
        line += phase_;
        if (percent >= 0) {
            // Short lists end above 100; the line shows a plain percentage.
            line += concat({" ", std::to_string(std::min(percent, 100)), "%"});
        }
        status_(line);
        shown_ = true;
    }

    const Sink& status_;
    std::chrono::milliseconds delay_;
    std::chrono::milliseconds interval_;
    Clock::time_point start_;
    Clock::time_point last_{};
    std::uint32_t steps_ = 0;
    std::string function_;
    std::string phase_;
    bool shown_ = false;
    bool counted_ = false; // the phase under way reports a percentage
};

// The engine's progress as the status line shows it.
inline engine::RunProgress runProgress(ProgressLine& progress) {
    engine::RunProgress p;
    p.setFunction = [&](const QString& name) { progress.setFunction(name); };
    p.begin = [&](const char* phase) { progress.begin(phase); };
    p.steps = [&](const char* phase) { return progress.phase(phase); };
    p.percent = [&](const char* phase) { return progress.percent(phase); };
    return p;
}

} // namespace hashdemo::cli
