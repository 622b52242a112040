// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "cli/batch_command.h"

#include "cli/batch_help.h"
#include "cli/hash_listing.h"
#include "cli/quality_output.h"
#include "cli/report_command.h"
#include "cli/speed_output.h"
#include "cli/terminal_text.h"
#include "quality/quality.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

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

enum class OutputFormat { Text, Json, Csv };

// The word file's name as bytes for open(): the raw argument that reads as
// `file`, or `file` encoded back when there are no raw arguments. Any raw
// argument that reads the same is the file: an option value that did would
// have been refused before this.
std::string fileArgument(const QString& file, std::span<const std::string> rawArguments) {
    for (std::size_t i = rawArguments.size(); i-- > 1;) {
        if (QString::fromLocal8Bit(rawArguments[i].data(),
                                   static_cast<qsizetype>(rawArguments[i].size())) == file) {
            return rawArguments[i];
        }
    }
    return QFile::encodeName(file).toStdString();
}

// The file's report shows the name after the last slash, as the window does;
// bytes that are not UTF-8 escaped.
QString displayName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return QString::fromStdString(
        escapeInvalidUtf8(slash == std::string::npos ? path : path.substr(slash + 1)));
}

// An option's value quoted in a message: its line feeds escaped too, before
// usageError() joins the lines of Qt's own messages.
QString shownValue(const QString& value) {
    return QString::fromStdString(escapeControls(value.toStdString()));
}

// Up to two worker threads for the work beside the timed loop; with none to
// be had, this thread does that work when it waits for it.
tbb::task_arena asideArena() {
    const std::size_t threads =
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    const int workers = static_cast<int>(std::min<std::size_t>(
        2, std::min<std::size_t>(threads, tbb::this_task_arena::max_concurrency()) - 1));
    return workers > 0 ? tbb::task_arena(workers, 0) : tbb::task_arena(1, 1);
}

int usageError(const BatchIo& io, QString message) {
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The message may quote what the user typed.
    io.err(concat({kProgramName, ": ", escapeControls(message.toStdString()), " (see --help)\n"}));
    return kExitUsage;
}

QString functionNames() {
    QStringList names;
    for (const HashFunctionInfo& row : hashFunctions()) {
        names << QString::fromLatin1(row.name);
    }
    return names.join(QStringLiteral(", "));
}

int run(const QStringList& arguments, const BatchIo& io,
        std::span<const std::string> rawArguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Hashes every word of a word file (its line-feed-separated lines, bytes unchanged, "
        "empty lines skipped) and prints the Statistics, Collisions and Timing figures exactly "
        "as the window shows them, with the hash values shared by distinct words against an "
        "ideal 32-bit hash and the hashing throughput."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption functionOption(
        {QStringLiteral("f"), QStringLiteral("function")},
        QStringLiteral("The hash function: a name in any letter case (%1), a type code (any "
                       "other than %2-%3 selects the built-in hash), or all. Default: Additive.")
            .arg(functionNames(), QString::number(kFirstOwnCode), QString::number(kLastOwnCode)),
        QStringLiteral("F"), QStringLiteral("Additive"));
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("The output: text, json or csv (see Output formats below)."),
        QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption hashesOption(
        QStringLiteral("hashes"),
        QStringLiteral("Instead of the tests, each word's signed hash and the microseconds of "
                       "that call, in the --format. text: a line per word of index, hash and "
                       "microseconds, separated by tabs; with all, a line \"# NAME (code N)\" "
                       "before each function's lines. json: one array of objects with "
                       "function, code, index, hash and microseconds. csv: the header "
                       "function,code,index,hash,microseconds, then a row per word."));
    const QCommandLineOption qualityOption(QStringLiteral("quality"), qualityOptionHelp());
    const QCommandLineOption reportOption(
        QStringLiteral("report"),
        QStringLiteral("Instead of the output, an HTML page written to OUT: a summary table, "
                       "charts and the quality tests of each function (with it the default "
                       "function is all)."),
        QStringLiteral("OUT"));
    const QCommandLineOption speedOption(
        QStringLiteral("speed"),
        QStringLiteral(
            "Instead of a word file, each function's speed by key length (1 to 64, "
            "256, 1024, 4096 and 65536 bytes of keys generated in memory): throughput "
            "(independent keys back to back) and latency (where each key starts "
            "depends on the previous hash), in nanoseconds per hash and GB/s of wall-clock "
            "time, not processor cycles. About 20 ms per function and length; -f "
            "defaults to all. With --report, a section of the report of FILE."));
    const QCommandLineOption quickOption(
        QStringLiteral("quick"),
        QStringLiteral("With --speed: a tenth of the time per function and length."));
    parser.addOptions({functionOption, formatOption, hashesOption, qualityOption, reportOption,
                       speedOption, quickOption});
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The word file, read as the window reads it, or - for standard input. "
                       "Named pipes are read too; devices, sockets and directories are refused."));

    if (!parser.parse(arguments)) {
        return usageError(io, parser.errorText());
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        io.out((parser.helpText() + helpEpilog()).toStdString());
        return kExitOk;
    }
    if (parser.isSet(versionOption)) {
        io.out(concat({kProgramName, " ", HASHDEMO_VERSION, "\n"}));
        return kExitOk;
    }

    const bool speed = parser.isSet(speedOption);
    // A report is of a word file; with --speed it has the speed section too.
    const bool speedAlone = speed && !parser.isSet(reportOption);
    const QStringList files = parser.positionalArguments();
    if (speedAlone && !files.isEmpty()) {
        return usageError(io, QStringLiteral("--speed takes no word file"));
    }
    if (speedAlone && (parser.isSet(hashesOption) || parser.isSet(qualityOption))) {
        return usageError(io, QStringLiteral("--speed excludes --hashes and --quality"));
    }
    if (!speed && parser.isSet(quickOption)) {
        return usageError(io, QStringLiteral("--quick goes with --speed"));
    }
    if (files.isEmpty() && !speedAlone) {
        return usageError(io, QStringLiteral("no word file given"));
    }
    if (files.size() > 1) {
        return usageError(io, QStringLiteral("one word file expected, %1 given").arg(files.size()));
    }
    if (!speedAlone && files.front().isEmpty()) {
        return usageError(io, QStringLiteral("the word file's name is empty"));
    }
    const QString formatName = parser.value(formatOption).toLower();
    OutputFormat format = OutputFormat::Text;
    if (formatName == QLatin1String("json")) {
        format = OutputFormat::Json;
    } else if (formatName == QLatin1String("csv")) {
        format = OutputFormat::Csv;
    } else if (formatName != QLatin1String("text")) {
        return usageError(io, QStringLiteral("unknown format \"%1\": text, json or csv")
                                  .arg(shownValue(parser.value(formatOption))));
    }
    const bool report = parser.isSet(reportOption);
    if (report && parser.isSet(hashesOption)) {
        return usageError(io, QStringLiteral("--report and --hashes exclude each other"));
    }
    const QString functionName = (report || speed) && !parser.isSet(functionOption)
                                     ? QStringLiteral("all")
                                     : parser.value(functionOption);
    const auto functions = chooseFunctions(functionName);
    if (!functions) {
        return usageError(io, QStringLiteral("unknown function \"%1\": a name (%2), a type "
                                             "code or all")
                                  .arg(shownValue(functionName), functionNames()));
    }

    const KeySpeedOptions speedOptions =
        parser.isSet(quickOption) ? quickKeySpeedOptions() : KeySpeedOptions{};
    ProgressLine progress(io);
    if (speedAlone) {
        const KeySpeedResult result = measureKeySpeed(speedFunctions(*functions), speedOptions,
                                                      progress.percent("speed by key length"));
        progress.clear();
        if (format == OutputFormat::Json) {
            const QByteArray json = speedJson(result);
            io.out(std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
        } else {
            io.out(format == OutputFormat::Csv ? speedCsv(result) : speedText(result));
        }
        return kExitOk;
    }
    const std::string path = fileArgument(files.front(), rawArguments);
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
    const PhaseProgress phases = [&](const char* phase) { return progress.phase(phase); };
    if (report) {
        return runReport({parser.value(reportOption), displayName(path), loaded.fields, &words,
                          *functions, [&](const QString& name) { progress.setFunction(name); },
                          phases, [&](const char* phase) { return progress.percent(phase); },
                          [&] { progress.clear(); },
                          speed ? std::optional<KeySpeedOptions>(speedOptions) : std::nullopt},
                         io);
    }

    if (parser.isSet(hashesOption)) {
        HashListing listing(format == OutputFormat::Json  ? HashListing::Format::Json
                            : format == OutputFormat::Csv ? HashListing::Format::Csv
                                                          : HashListing::Format::Text,
                            io.out, functions->size() > 1);
        listing.begin();
        for (const FunctionChoice& f : *functions) {
            progress.setFunction(f.name);
            const HashLists lists = hashWords(words, f.code, progress.phase("hashing"));
            progress.clear();
            listing.add(f, lists);
        }
        listing.end();
        return kExitOk;
    }

    const bool withQuality = parser.isSet(qualityOption);
    if (format == OutputFormat::Csv) {
        io.out(csvHeader(withQuality));
    }
    FileSummary file;
    const auto writeFileText = [&] {
        if (format == OutputFormat::Text) {
            progress.clear();
            io.out(fileText(file));
        }
    };

    // The window runs no test on an empty word list; neither does the tool.
    std::vector<FunctionResults> results;
    if (words.empty()) {
        file = summarise(displayName(path), loaded.fields, words, std::size_t{0});
        writeFileText();
        if (format == OutputFormat::Text) {
            io.out(noWordText());
        }
    } else {
        const QString name = displayName(path);
        const auto fileBytes = static_cast<std::int64_t>(words.byteSize());
        DistinctWords distinct;
        std::vector<std::string_view> distinctViews;
        if (withQuality) {
            progress.begin("finding distinct words");
            distinctViews = quality::distinctWords(words);
        }
        for (std::size_t k = 0; k < functions->size(); ++k) {
            const FunctionChoice& f = (*functions)[k];
            const bool lastFunction = k + 1 == functions->size();
            progress.setFunction(f.name);
            FunctionResults r;
            r.function = f;
            HashLists lists;
            std::int64_t shared = 0;
            {
                // The timed loop runs alone on this thread; beside it, on two
                // other cores, what reads no clock per call: the throughput
                // rounds and the distinct words. More busy cores slow the
                // loop's calls on a shared machine and show in their times.
                tbb::task_arena twoCores = asideArena();
                tbb::task_group aside;
                twoCores.execute([&] {
                    aside.run([&] { r.throughputMBs = measureThroughput(words, f.fn); });
                    aside.run([&] {
                        if (k == 0) {
                            distinct = findDistinctWords(words);
                            file = summarise(name, loaded.fields, words, distinct.count);
                        }
                        shared = sharedByDistinctWords(words, distinct, f.fn);
                    });
                });
                try {
                    lists = hashWords(words, f.code, progress.phase("hashing"));
                } catch (...) {
                    twoCores.execute([&] {
                        aside.cancel();
                        aside.wait();
                    });
                    throw;
                }
                progress.begin("distinct words and throughput");
                twoCores.execute([&] { aside.wait(); });
            }
            runTimingTest(r, words, lists.times, progress.phase("timing"));
            if (k == 0) {
                writeFileText();
            }
            std::vector<float>().swap(lists.times);
            // The quality tests read the distinct words in the list itself.
            const bool wordsDone = lastFunction && !withQuality;
            if (wordsDone) {
                // Nothing needs the words any more: their memory goes back
                // before the two sorts of the hash tests take theirs.
                words.clear();
                distinct = DistinctWords{};
            }
            // The two tests run at once, except for the last function on a
            // file of fewer than 9 bytes a word: there one after the other,
            // each with a progress line of its own. That split once kept the
            // memory within what the freed words had held; now the statistics
            // test counts in under 1 MB and the collision test takes up to 16
            // bytes a word either way.
            const auto n = static_cast<std::int64_t>(lists.hashes.size());
            const bool together = !wordsDone || fileBytes >= 9 * n;
            runHashTests(r, lists.hashes, together, phases);
            compareWithIdealHash(r, file.distinctWords, shared);
            if (withQuality) {
                r.quality =
                    quality::analyseQuality(distinctViews, f.fn, progress.percent("quality"));
            }
            progress.clear();
            if (format == OutputFormat::Text) {
                io.out(functionText(r));
            } else if (format == OutputFormat::Csv) {
                io.out(csvRow(file, r));
            }
            results.push_back(std::move(r));
        }
    }

    if (format == OutputFormat::Text && functions->size() > 1 && !results.empty()) {
        io.out(comparisonTable(results));
    } else if (format == OutputFormat::Json) {
        const QByteArray json = jsonDocument(file, results);
        io.out(std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
    }
    return kExitOk;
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
