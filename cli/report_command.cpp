#include "cli/report_command.h"

#include "cli/arguments.h"
#include "cli/plugins.h"
#include "cli/speed_output.h"
#include "cli/terminal_text.h"

#include "analysis/every_core.h"
#include "engine/battery.h"
#include "quality/quality.h"
#include "report/battery_page.h"
#include "report/figures.h"
#include "report/page.h"
#include "run/key_sets.h"

#include <QApplication>
#include <QDateTime>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hashdemo::cli {

namespace {

// The window's figures in the summary table: which page field, and the raw
// value it sorts by.
struct WindowFigure {
    const char* heading;
    const std::string& (*text)(const FunctionResults& r);
    double (*value)(const FunctionResults& r);
};

const std::array kWindowFigures = {
    WindowFigure{kCollLabels[0],
                 [](const FunctionResults& r) -> const std::string& { return r.collTexts[0]; },
                 [](const FunctionResults& r) { return double(r.coll.unique); }},
    WindowFigure{kCollLabels[1],
                 [](const FunctionResults& r) -> const std::string& { return r.collTexts[1]; },
                 [](const FunctionResults& r) { return double(r.coll.colliding); }},
    WindowFigure{kCollLabels[2],
                 [](const FunctionResults& r) -> const std::string& { return r.collTexts[2]; },
                 [](const FunctionResults& r) {
                     return r.coll.colliding > 0 ? double(r.coll.mostCount) : 0.0;
                 }},
    WindowFigure{kCollLabels[4],
                 [](const FunctionResults& r) -> const std::string& { return r.collTexts[4]; },
                 // One per N words: the larger N, the rarer collisions.
                 [](const FunctionResults& r) {
                     return r.coll.colliding > 0 ? double(r.coll.rate)
                                                 : std::numeric_limits<double>::infinity();
                 }},
    WindowFigure{kCollLabels[5],
                 [](const FunctionResults& r) -> const std::string& { return r.collTexts[5]; },
                 [](const FunctionResults& r) { return double(r.coll.chiSquared); }},
    WindowFigure{kTimeLabels[1],
                 [](const FunctionResults& r) -> const std::string& { return r.timeTexts[1]; },
                 [](const FunctionResults& r) { return double(r.time.perWord); }},
};

int cannotWrite(const BatchIo& io, const std::string& path, const std::string& reason) {
    io.err(concat({kProgramName, ": cannot write the report \"", shownText(path),
                   "\": ", shownText(reason), "\n"}));
    return kExitUnreadable;
}

// The page's destination, by the bytes of its path. A regular file (or a
// new one) is written beside itself and renamed in place at the end, so that
// a failure leaves nothing half-written; a device such as /dev/stdout is
// written directly. Every failure says the system's reason (errno), a full
// disk's "No space left on device" wherever the write fails.
class Destination {
public:
    explicit Destination(std::string path) : path_(std::move(path)) {}
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;
    ~Destination() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!temporary_.empty()) {
            ::unlink(temporary_.c_str());
        }
    }

    bool open() {
        struct stat info {};
        if (::stat(path_.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                error_ = "it is a directory";
                return false;
            }
            if (!S_ISREG(info.st_mode)) {
                fd_ = standardOutputPath() ? ::fcntl(toolOutputDescriptor(), F_DUPFD_CLOEXEC, 0)
                                           : ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                return fd_ >= 0 || failed();
            }
            // A link is followed: the file it names is replaced.
            if (char* real = ::realpath(path_.c_str(), nullptr)) {
                target_ = real;
                std::free(real);
            }
        } else if (errno != ENOENT) {
            return failed();
        }
        if (target_.empty()) {
            target_ = path_;
        }
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            temporary_ = target_ + "." + std::to_string(::getpid()) + "-" +
                         std::to_string(attempt) + ".part";
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) {
                temporary_.clear();
                return failed();
            }
        }
        if (fd_ < 0) {
            temporary_.clear();
            return failed();
        }
        // The replaced file's permissions stay; a new one has the umask's.
        if (info.st_mode != 0 && ::fchmod(fd_, info.st_mode & 07777) != 0) {
            return failed();
        }
        return true;
    }

    bool write(const QByteArray& bytes) {
        const char* at = bytes.constData();
        std::size_t left = static_cast<std::size_t>(bytes.size());
        while (left > 0) {
            const ssize_t n = ::write(fd_, at, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (n == 0) {
                    errno = ENOSPC;
                }
                return failed();
            }
            at += n;
            left -= static_cast<std::size_t>(n);
        }
        if (temporary_.empty()) {
            const int fd = std::exchange(fd_, -1);
            return ::close(fd) == 0 || failed();
        }
        if (::fsync(fd_) != 0) {
            return failed();
        }
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            return failed();
        }
        temporary_.clear();
        return true;
    }

    const std::string& error() const { return error_; }

private:
    // Descriptor 1 is standard error while plugins are loaded: the names of
    // standard output mean the tool's own.
    bool standardOutputPath() const {
        return toolOutputDescriptor() != STDOUT_FILENO &&
               (path_ == "/dev/stdout" || path_ == "/proc/self/fd/1" || path_ == "/dev/fd/1");
    }

    bool failed() {
        if (error_.empty()) {
            error_ = std::strerror(errno);
        }
        return false;
    }

    std::string path_;
    std::string target_;
    std::string temporary_; // removed unless renamed into place
    int fd_ = -1;
    std::string error_;
};

// The speed test at the file's word lengths, for the time charts: each
// function measured and its cells, and the largest figure of all, their
// charts' one scale.
struct LengthSpeed {
    std::vector<HashFn> functions;
    std::vector<std::vector<KeySpeedCell>> cells;
    double topNs = 0;
};

// At most this many lengths, evenly spread over those the file has, each
// within a short budget: the charts need the shape, and the report's time
// stays near its analysis'.
constexpr std::size_t kMostChartLengths = 32;
constexpr std::chrono::microseconds kChartLengthBudget{400};

// The longest length the charts time: --speed's longest key. A longer word
// is timed at this length, so that the keys the speed test builds (one as
// long as the length timed) stay small however long the file's words are.
constexpr std::size_t kLongestChartLength = kLongModelLast;

std::vector<std::size_t> chartLengths(const WordList& words) {
    std::vector<bool> present;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t n = std::min(words[i].size(), kLongestChartLength);
        if (n >= present.size()) {
            present.resize(n + 1, false);
        }
        present[n] = true;
    }
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n < present.size(); ++n) {
        if (present[n]) {
            lengths.push_back(n);
        }
    }
    if (lengths.size() <= kMostChartLengths) {
        return lengths;
    }
    std::vector<std::size_t> spread;
    for (std::size_t i = 0; i < kMostChartLengths; ++i) {
        spread.push_back(lengths[i * (lengths.size() - 1) / (kMostChartLengths - 1)]);
    }
    return spread;
}

// Measured before the engine's run, alone on the machine's cores as the
// speed test is, so that the charts drawn as each function finishes have
// their figures and their scale.
LengthSpeed measureLengthSpeed(const ReportJob& job) {
    LengthSpeed r;
    KeySpeedOptions options;
    options.budget = kChartLengthBudget;
    options.lengths = chartLengths(*job.words);
    if (options.lengths.empty()) {
        return r;
    }
    const std::vector<HashFunctionInfo> rows = speedFunctions(job.functions);
    const KeySpeedResult speed = measureKeySpeed(
        rows, options,
        job.progress.percent ? job.progress.percent("speed by word length") : Progress{});
    for (std::size_t i = 0; i < speed.functions.size() && i < rows.size(); ++i) {
        r.functions.push_back(rows[i].fn);
        r.cells.push_back(speed.functions[i].cells);
        for (const KeySpeedCell& c : speed.functions[i].cells) {
            if (std::isfinite(c.throughput.nsPerHash)) {
                r.topNs = std::max(r.topNs, c.throughput.nsPerHash);
            }
        }
    }
    return r;
}

// `r` with its quality figures and the charts' own, as the engine kept them.
report::FunctionReport functionReport(FunctionResults r, const LengthSpeed& speed) {
    report::FunctionReport f;
    f.name = r.function.name;
    f.code = r.function.code;
    if (!r.function.hasCode()) {
        f.origin = QString::fromStdString(engine::originText(r.function));
    }
    f.bits = r.function.info != nullptr ? r.function.info->bits : 32;
    for (const WindowFigure& w : kWindowFigures) {
        f.figures.push_back({w.text(r), w.value(r)});
    }
    f.throughputMBs = r.throughputMBs;
    f.throughputMedianMBs = r.throughputMedianMBs;
    f.throughputSpread = r.throughputSpread;
    f.meanNsPerWord = r.meanNsPerWord;
    f.wordSpeed = r.wordSpeed;
    engine::ReportFigures& figures = *r.figures;
    f.bins = figures.bins;
    f.hashed = figures.hashed;
    f.lengths = std::move(figures.lengths);
    f.tableBucketBits = figures.tableBucketBits;
    f.lowTableLoads = std::move(figures.lowTableLoads);
    f.highTableLoads = std::move(figures.highTableLoads);
    f.clockPairNs = figures.clockPairNs;
    f.groupValues = std::move(figures.groupValues);
    for (std::size_t i = 0; i < speed.functions.size(); ++i) {
        if (speed.functions[i] == r.function.fn) {
            f.speedByLength = speed.cells[i];
            f.speedTopNs = speed.topNs;
            break;
        }
    }
    f.quality = std::move(*r.quality);
    f.realTables = std::move(r.realTables);
    return f;
}

// Each function's results as the engine finishes it, from the engine's
// thread to this one.
class FinishedFunctions {
public:
    void push(const FunctionResults& r) {
        {
            const std::lock_guard lock(mutex_);
            waiting_.push_back(r);
        }
        changed_.notify_one();
    }
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_one();
    }
    // The next function's results; nothing once the run is over.
    std::optional<FunctionResults> pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
        if (waiting_.empty()) {
            return std::nullopt;
        }
        FunctionResults r = std::move(waiting_.front());
        waiting_.pop_front();
        return r;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FunctionResults> waiting_;
    bool closed_ = false;
};

// The engine's run on a thread of its own, while this thread (the GUI
// thread, the only one that may paint the charts) draws each function's
// charts as soon as its results are in, and other cores put them into the
// page's form. The drawing takes one core beside the engine's timed loop, as
// the engine's own work beside it does, and the page's form the cores left
// (report::ChartsAhead). The progress callbacks run on the engine's thread
// only.
engine::RunResult runDrawing(const ReportJob& job, report::ChartsAhead& drawn,
                             const LengthSpeed& speed) {
    engine::RunOptions options;
    options.quality = true;
    options.reportFigures = true;
    options.seeds = job.seeds;
    options.seedBase = job.seedBase;
    FinishedFunctions finished;
    engine::RunEvents events;
    events.functionDone = [&finished](const FunctionResults& r) { finished.push(r); };
    std::future<engine::RunResult> run;
    try {
        run = std::async(std::launch::async, [&] {
            struct Closer {
                FinishedFunctions& f;
                ~Closer() { f.close(); }
            } closer{finished};
            return engine::runFunctions(job.fileName, job.fields, *job.words, job.functions,
                                        options, job.progress, events);
        });
    } catch (const std::system_error& e) {
        throw std::runtime_error(std::string("cannot start the thread of the run: ") + e.what());
    }
    while (std::optional<FunctionResults> r = finished.pop()) {
        drawn.add(functionReport(std::move(*r), speed));
    }
    return run.get();
}

// The report's figures of every function, then the speed section.
void computeFigures(const ReportJob& job, report::ReportData& data, report::ChartsAhead& drawn) {
    for (const WindowFigure& w : kWindowFigures) {
        data.figureHeadings.emplace_back(w.heading);
    }
    const LengthSpeed speed = measureLengthSpeed(job);
    engine::RunResult run = runDrawing(job, drawn, speed);
    for (FunctionResults& r : run.functions) {
        data.functions.push_back(functionReport(std::move(r), speed));
    }
    const auto status = [&](const QString& function) {
        if (job.progress.setFunction) {
            job.progress.setFunction(function);
        }
    };
    if (job.speed) {
        status(QString());
        data.speed = measureKeySpeed(
            speedFunctions(job.functions), *job.speed,
            job.progress.percent ? job.progress.percent("speed by key length") : Progress{});
    }
    const FileSummary& file = run.file;
    data.file = {file.name,
                 file.fields,
                 file.words,
                 file.distinctWords,
                 file.bytes,
                 QDateTime::currentDateTime().toString(Qt::ISODate),
                 QStringLiteral(HASHDEMO_VERSION),
                 QThread::idealThreadCount()};
    status(QString());
}

// The battery's page: its sets run through the engine, no chart drawn.
QByteArray batteryReport(const ReportJob& job) {
    engine::RunOptions options;
    options.quality = true;
    options.releaseWords = true;
    options.seeds = job.seeds;
    options.seedBase = job.seedBase;
    const engine::BatteryResult battery =
        engine::runBattery(standardKeySets(), job.functions, options, job.progress);
    return report::batteryPage(battery,
                               {QDateTime::currentDateTime().toString(Qt::ISODate),
                                QStringLiteral(HASHDEMO_VERSION), QThread::idealThreadCount()});
}

} // namespace

int runReport(const ReportJob& job, const BatchIo& io) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        io.err(concat({kProgramName, ": a report needs the graphical application\n"}));
        return kExitUnreadable;
    }
    // Opened first, so that a path that cannot be written fails before the
    // long part. "-" is standard output.
    const std::string output = argumentBytes(job.output);
    const bool toOutput = output == "-";
    Destination destination(output);
    if (!toOutput && !destination.open()) {
        return cannotWrite(io, output, destination.error());
    }
    if (job.battery) {
        const QByteArray page = batteryReport(job);
        if (job.clearStatus) {
            job.clearStatus();
        }
        if (toOutput) {
            io.out(std::string_view(page.constData(), static_cast<std::size_t>(page.size())));
            return kExitOk;
        }
        return destination.write(page) ? kExitOk : cannotWrite(io, output, destination.error());
    }
    report::ReportData data;
    // Under a limit on address space, the charts' compaction waits for the
    // page: beside the run, its memory would be taken where oneTBB may still
    // make a thread, and a thread it cannot make ends the program.
    report::ChartsAhead drawn(underAddressSpaceLimit()
                                  ? report::ChartsAhead::Compaction::WithThePage
                                  : report::ChartsAhead::Compaction::AsDrawn);
    computeFigures(job, data, drawn);
    if (job.progress.steps) {
        job.progress.steps("drawing the charts");
    }
    const QByteArray page = report::reportPage(data, &drawn);
    if (job.clearStatus) {
        job.clearStatus();
    }
    if (toOutput) {
        io.out(std::string_view(page.constData(), static_cast<std::size_t>(page.size())));
        return kExitOk;
    }
    if (!destination.write(page)) {
        return cannotWrite(io, output, destination.error());
    }
    return kExitOk;
}

std::unique_ptr<QCoreApplication> makeApplication(bool report, int& argc, char** argv) {
    if (!report) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    // Whatever the environment names: a platform without a display (xcb
    // with no DISPLAY) or an unknown one would abort the program.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace hashdemo::cli
