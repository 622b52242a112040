#include "cli/report_command.h"

#include "cli/speed_output.h"
#include "cli/terminal_text.h"

#include "analysis/every_core.h"
#include "quality/quality.h"
#include "report/figures.h"
#include "report/page.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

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

int cannotWrite(const BatchIo& io, const QString& path, const QString& reason) {
    io.err(concat({kProgramName, ": cannot write the report \"", shownText(path.toStdString()),
                   "\": ", shownText(reason.simplified().toStdString()), "\n"}));
    return kExitUnreadable;
}

// The page's destination. A regular file (or a new one) is written beside
// itself and renamed in place at the end, so that a failure leaves nothing
// half-written; a device such as /dev/stdout is written directly.
class Destination {
public:
    explicit Destination(const QString& path) : path_(path) {}

    bool open() {
        const QFileInfo info(path_);
        if (info.isDir()) {
            error_ = QStringLiteral("it is a directory");
            return false;
        }
        if (info.exists() && !info.isFile()) {
            direct_ = std::make_unique<QFile>(path_);
            return check(direct_->open(QIODevice::WriteOnly), *direct_);
        }
        safe_ = std::make_unique<QSaveFile>(path_);
        return check(safe_->open(QIODevice::WriteOnly), *safe_);
    }

    bool write(const QByteArray& bytes) {
        QFileDevice& file = direct_ ? static_cast<QFileDevice&>(*direct_) : *safe_;
        if (!check(file.write(bytes) == bytes.size(), file)) {
            return false;
        }
        if (direct_) {
            const bool flushed = direct_->flush();
            check(flushed, *direct_);
            direct_->close();
            return flushed && direct_->error() == QFileDevice::NoError;
        }
        return check(safe_->commit(), *safe_);
    }

    const QString& error() const { return error_; }

private:
    bool check(bool ok, const QFileDevice& file) {
        if (!ok && error_.isEmpty()) {
            error_ = file.errorString();
        }
        return ok;
    }

    QString path_;
    std::unique_ptr<QSaveFile> safe_; // discarded, temporary file and all, unless committed
    std::unique_ptr<QFile> direct_;
    QString error_;
};

// `r` with its quality figures and the charts' own, as the engine kept them.
report::FunctionReport functionReport(FunctionResults r) {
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
    engine::ReportFigures& figures = *r.figures;
    f.bins = figures.bins;
    f.hashed = figures.hashed;
    f.lengths = std::move(figures.lengths);
    f.drawnBucketLoads = std::move(figures.drawnBucketLoads);
    f.clockPairNs = figures.clockPairNs;
    f.groupValues = std::move(figures.groupValues);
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
engine::RunResult runDrawing(const ReportJob& job, report::ChartsAhead& drawn) {
    engine::RunOptions options;
    options.quality = true;
    options.reportFigures = true;
    options.seeds = job.seeds;
    options.seedBase = job.seedBase;
    FinishedFunctions finished;
    engine::RunEvents events;
    events.functionDone = [&finished](const FunctionResults& r) { finished.push(r); };
    std::future<engine::RunResult> run = std::async(std::launch::async, [&] {
        struct Closer {
            FinishedFunctions& f;
            ~Closer() { f.close(); }
        } closer{finished};
        return engine::runFunctions(job.fileName, job.fields, *job.words, job.functions, options,
                                    job.progress, events);
    });
    while (std::optional<FunctionResults> r = finished.pop()) {
        drawn.add(functionReport(std::move(*r)));
    }
    return run.get();
}

// The report's figures of every function, then the speed section.
void computeFigures(const ReportJob& job, report::ReportData& data, report::ChartsAhead& drawn) {
    for (const WindowFigure& w : kWindowFigures) {
        data.figureHeadings.emplace_back(w.heading);
    }
    engine::RunResult run = runDrawing(job, drawn);
    for (FunctionResults& r : run.functions) {
        data.functions.push_back(functionReport(std::move(r)));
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

} // namespace

int runReport(const ReportJob& job, const BatchIo& io) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        io.err(concat({kProgramName, ": a report needs the graphical application\n"}));
        return kExitUnreadable;
    }
    // Opened first, so that a path that cannot be written fails before the
    // long part. "-" is standard output.
    const bool toOutput = job.output == QLatin1String("-");
    Destination destination(job.output);
    if (!toOutput && !destination.open()) {
        return cannotWrite(io, job.output, destination.error());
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
        return cannotWrite(io, job.output, destination.error());
    }
    return kExitOk;
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    if (!wantsReport(argc, argv)) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace hashdemo::cli
