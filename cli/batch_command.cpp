#include "cli/batch_command.h"

#include "cli/hash_listing.h"
#include "cli/report_command.h"
#include "cli/request.h"
#include "cli/speed_output.h"
#include "cli/terminal_text.h"
#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <span>
#include <string>

namespace hashdemo::cli {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The status line on a terminal: silent for the first second, so that short
// runs print nothing, then rewritten at most ten times a second. The loops
// call it once per step, so it reads the clock only every 1024 steps.
class ProgressLine {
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

// The file's report shows the name after the last slash, as the window does;
// bytes that are not UTF-8 escaped.
QString displayName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return QString::fromStdString(
        escapeInvalidUtf8(slash == std::string::npos ? path : path.substr(slash + 1)));
}

// The engine's progress as the status line shows it.
engine::RunProgress runProgress(ProgressLine& progress) {
    engine::RunProgress p;
    p.setFunction = [&](const QString& name) { progress.setFunction(name); };
    p.begin = [&](const char* phase) { progress.begin(phase); };
    p.steps = [&](const char* phase) { return progress.phase(phase); };
    p.percent = [&](const char* phase) { return progress.percent(phase); };
    return p;
}

int runSpeed(const Request& request, const BatchIo& io, ProgressLine& progress) {
    const KeySpeedResult result = measureKeySpeed(speedFunctions(request.functions), *request.speed,
                                                  progress.percent("speed by key length"));
    progress.clear();
    request.writer->speed(io.out, result);
    return kExitOk;
}

int listHashes(const Request& request, const WordList& words, const BatchIo& io,
               ProgressLine& progress) {
    HashListing listing(request.writer->listing, io.out, request.functions.size() > 1);
    listing.begin();
    for (const FunctionChoice& f : request.functions) {
        progress.setFunction(f.name);
        const HashLists lists = hashWords(words, f.code, progress.phase("hashing"));
        progress.clear();
        listing.add(f, lists);
    }
    listing.end();
    return kExitOk;
}

// The tests of every function, each written as soon as the format writes it.
int runTests(const Request& request, const QString& name, std::int64_t fields, WordList& words,
             const BatchIo& io, ProgressLine& progress) {
    const Writer& writer = *request.writer;
    if (writer.begin) {
        writer.begin(io.out, request.quality);
    }
    engine::RunOptions options;
    options.quality = request.quality;
    options.releaseWords = true;
    engine::RunEvents events;
    engine::FileSummary file;
    events.fileReady = [&](const FileSummary& summary) {
        file = summary;
        if (writer.file) {
            progress.clear();
            writer.file(io.out, file);
        }
    };
    events.functionDone = [&](const FunctionResults& r) {
        progress.clear();
        if (writer.function) {
            writer.function(io.out, file, r);
        }
    };
    const engine::RunResult run = engine::runFunctions(name, fields, words, request.functions,
                                                       options, runProgress(progress), events);
    if (writer.end) {
        writer.end(io.out, run.file, run.functions);
    }
    return kExitOk;
}

int runOnFile(const Request& request, const BatchIo& io, ProgressLine& progress,
              std::span<const std::string> rawArguments) {
    const std::string path = fileArgument(request.file, rawArguments);
    WordList words;
    progress.begin("loading");
    // Pipes too, so that `generate | hashdemo-cli -` works; "-" is standard
    // input.
    LoadOptions options;
    options.read.pipes = true;
    const auto tick = [&] { progress.tick(); };
    const LoadResult loaded = path == "-" ? loadWordStream(0, words, options, tick)
                                          : loadWordPath(path, words, options, tick);
    if (!loaded.ok) {
        progress.clear();
        const QString reason =
            loaded.error.isEmpty() ? QStringLiteral("unknown error") : loaded.error;
        io.err(concat({kProgramName, ": cannot read \"", shownText(path),
                       "\": ", escapeControls(reason.simplified().toStdString()), "\n"}));
        return kExitUnreadable;
    }
    switch (request.mode) {
    case Request::Mode::Report:
        return runReport({request.reportPath, displayName(path), loaded.fields, &words,
                          request.functions, runProgress(progress), [&] { progress.clear(); },
                          request.speed},
                         io);
    case Request::Mode::Hashes:
        return listHashes(request, words, io, progress);
    default:
        return runTests(request, displayName(path), loaded.fields, words, io, progress);
    }
}

int run(const QStringList& arguments, const BatchIo& io,
        std::span<const std::string> rawArguments) {
    const ParseOutcome parsed = parseRequest(arguments);
    if (!parsed.request) {
        if (!parsed.out.empty()) {
            io.out(parsed.out);
        }
        if (!parsed.err.empty()) {
            io.err(parsed.err);
        }
        return parsed.exitStatus;
    }
    ProgressLine progress(io);
    if (parsed.request->mode == Request::Mode::Speed) {
        return runSpeed(*parsed.request, io, progress);
    }
    return runOnFile(*parsed.request, io, progress, rawArguments);
}

} // namespace

int runBatch(const QStringList& arguments, const BatchIo& io,
             std::span<const std::string> rawArguments) {
    try {
        return run(arguments, io, rawArguments);
    } catch (const std::bad_alloc&) {
        io.err(concat({kProgramName, ": out of memory\n"}));
    } catch (const std::exception& e) {
        io.err(concat({kProgramName, ": ", e.what(), "\n"}));
    } catch (...) {
        io.err(concat({kProgramName, ": unexpected error\n"}));
    }
    return kExitUnreadable;
}

} // namespace hashdemo::cli
