/*
 * Carries one command line from its parsed request to an exit status. The outer function turns
 * exceptions into messages; inside it the request goes to the speed measurement, the key battery,
 * generated keys or a word file. The last two fill a word list and then end in a report, a hash
 * listing or the tests. One progress line is shared by all of them and is cleared before results
 * or messages are written, so that the two do not mix.
 */
#include "cli/batch_command.h"

#include "analysis/seeds.h"
#include "cli/hash_listing.h"
#include "cli/plugins.h"
#include "cli/progress_line.h"
#include "cli/report_job.h"
#include "cli/request.h"
#include "cli/speed_output.h"
#include "cli/terminal_text.h"
#include "engine/battery.h"
#include "engine/engine.h"

#include <exception>
#include <new>
#include <span>
#include <string>

namespace hashdemo::cli {

namespace {

// The file's report shows the name after the last slash, as the window does,
// in the escaped form of shownText(): every output writes this one text.
QString displayName(const std::string& path) {
    // "data/words.txt" gives "words.txt"; a path without a slash, such as "-", is kept whole.
    const std::size_t slash = path.rfind('/');
    return QString::fromStdString(
        shownText(slash == std::string::npos ? path : path.substr(slash + 1)));
}

// Needs request.speed to be set, since it is dereferenced without a test.
int runSpeed(const Request& request, const BatchIo& io, ProgressLine& progress) {
    const KeySpeedResult result = measureKeySpeed(speedFunctions(request.functions), *request.speed,
                                                  progress.percent("speed by key length"));
    progress.clear();
    request.writer->speed(io.out, result);
    return kExitOk;
}

int listHashes(const Request& request, const WordList& words, const BatchIo& io,
               ProgressLine& progress) {
    // The last argument is true only when several functions are listed.
    HashListing listing(request.writer->listing, io.out, request.functions.size() > 1);
    listing.begin();
    for (const FunctionChoice& f : request.functions) {
        progress.setFunction(f.name);
        // The lists live for one turn of the loop, so this function holds the hashes of one
        // function at a time, however many were asked for.
        const HashLists lists = hashWords(words, f, progress.phase("hashing"));
        progress.clear();
        listing.add(f, lists);
    }
    listing.end();
    return kExitOk;
}

// The tests of every function, each written as soon as the format writes it.
int runTests(const Request& request, const QString& name, std::int64_t fields, WordList& words,
             const BatchIo& io, ProgressLine& progress) {
    // A writer may leave begin, file, function or end empty, so each of them is tested before its
    // call.
    const Writer& writer = *request.writer;
    if (writer.begin) {
        writer.begin(io.out, request.quality, request.seeds > 0);
    }
    engine::RunOptions options;
    options.quality = request.quality;
    options.seeds = request.seeds;
    options.seedBase = request.seed.value_or(kDefaultSeedBase);
    // Both callers return right after this function and do not read `words` again, so the run may
    // give them up.
    options.releaseWords = true;
    engine::RunEvents events;
    engine::FileSummary file;
    events.fileReady = [&](const FileSummary& summary) {
        // Kept as a copy because functionDone below needs the summary for each function it writes.
        file = summary;
        if (writer.file) {
            progress.clear();
            writer.file(io.out, file);
        }
    };
    events.functionDone = [&](const FunctionResults& r) {
        // Cleared even when the format writes nothing per function.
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

// The name every output gives a generated key set: "keys KEYSET", escaped
// as a file's name is.
QString keysName(const KeySet& set) {
    return QString::fromStdString(shownText("keys " + set.text));
}

// Runs the request on keys generated in place of the word file.
// The report of `words` (null for the battery's, which makes its own) as
// the request asks for it.
ReportJob reportJob(const Request& request, const QString& name, std::int64_t fields,
                    WordList* words, ProgressLine& progress) {
    // The job borrows: it holds the caller's pointer to the words and a reference to the progress
    // line, so both must outlive the call to io.report. The callers keep them as locals or
    // parameters until that call returns.
    ReportJob job;
    job.output = request.reportPath;
    job.fileName = name;
    job.fields = fields;
    job.words = words;
    job.functions = request.functions;
    job.progress = runProgress(progress);
    job.clearStatus = [&progress] { progress.clear(); };
    job.speed = request.speed;
    job.seeds = request.seeds;
    job.seedBase = request.seed.value_or(kDefaultSeedBase);
    return job;
}

// Expects request.keys to be set. The word list belongs to this function and lasts until the
// chosen output is done.
int runOnKeys(const Request& request, const BatchIo& io, ProgressLine& progress) {
    WordList words;
    progress.begin("generating keys");
    const std::int64_t fields = generateKeys(*request.keys, words);
    const QString name = keysName(*request.keys);
    switch (request.mode) {
    case Request::Mode::Report:
        if (!io.report) {
            progress.clear();
            io.err(concat({kProgramName, ": this program draws no report\n"}));
            return kExitUnreadable;
        }
        return io.report(reportJob(request, name, fields, &words, progress), io);
    case Request::Mode::Hashes:
        return listHashes(request, words, io, progress);
    // The tests take each remaining mode; Speed does not arrive here, because run() handles it
    // before any words are made.
    default:
        return runTests(request, name, fields, words, io, progress);
    }
}

// --keys standard: every set of the battery, then its summary in the format.
int runKeyBattery(const Request& request, const BatchIo& io, ProgressLine& progress) {
    if (request.mode == Request::Mode::Report) {
        if (!io.report) {
            progress.clear();
            io.err(concat({kProgramName, ": this program draws no report\n"}));
            return kExitUnreadable;
        }
        // There is no single word list here, hence 0 fields and null words; the battery flag set
        // next marks the job as such.
        ReportJob job = reportJob(request, QStringLiteral("keys standard"), 0, nullptr, progress);
        job.battery = true;
        return io.report(job, io);
    }
    engine::RunOptions options;
    // Quality is on whatever request.quality says, unlike in runTests().
    options.quality = true;
    options.releaseWords = true;
    options.seeds = request.seeds;
    options.seedBase = request.seed.value_or(kDefaultSeedBase);
    // The callback after a set only clears the progress line; the output is written once, from the
    // complete result.
    const engine::BatteryResult battery =
        engine::runBattery(standardKeySets(), request.functions, options, runProgress(progress),
                           [&](const engine::BatterySet&) { progress.clear(); });
    progress.clear();
    request.writer->battery(io.out, battery);
    return kExitOk;
}

// The battery is tested first, then a single key set, and only then is a file name looked at. Both
// refusals to overwrite the word file come before loading, so a refused request reads and writes
// nothing.
int runOnFile(const Request& request, const BatchIo& io, ProgressLine& progress,
              std::span<const std::string> rawArguments) {
    if (request.battery) {
        return runKeyBattery(request, io, progress);
    }
    if (request.keys) {
        return runOnKeys(request, io, progress);
    }
    const std::string path = fileArgument(request.file, rawArguments);
    if (request.mode == Request::Mode::Report) {
        const std::string page = fileArgument(request.reportPath, rawArguments);
        // Only a report has a page path to compare with the input.
        if (reportReplacesWords(page, path)) {
            io.err(
                concat({kProgramName, ": the report \"", shownText(page), "\" is the word file \"",
                        shownText(path), "\": it would be replaced (see --help)\n"}));
            return kExitUsage;
        }
    }
    // False only for a report written to a named file. With "-" as its path the page goes to
    // standard output, so the check below applies to it as to listings and tests.
    const bool toOutput =
        request.mode != Request::Mode::Report || request.reportPath == QLatin1String("-");
    if (toOutput && outputReplacesWords(toolOutputDescriptor(), path)) {
        io.err(concat({kProgramName, ": standard output is the word file \"", shownText(path),
                       "\": it would be replaced (see --help)\n"}));
        return kExitUsage;
    }
    WordList words;
    progress.begin("loading");
    // Pipes too, so that `generate | hashdemo-cli -` works; "-" is standard
    // input.
    LoadOptions options;
    options.read.pipes = true;
    const auto tick = [&] { progress.tick(); };
    // Descriptor 0 is standard input. Both loaders get the same options and tick, so the code
    // below need not know which one ran.
    const LoadResult loaded = path == "-" ? loadWordStream(0, words, options, tick)
                                          : loadWordPath(path, words, options, tick);
    if (!loaded.ok) {
        progress.clear();
        // A failure without a text of its own still gets a reason after the colon.
        const QString reason =
            loaded.error.isEmpty() ? QStringLiteral("unknown error") : loaded.error;
        // simplified() turns line breaks and runs of blanks into single spaces, which keeps the
        // message on one line; shownText() then escapes the result.
        io.err(concat({kProgramName, ": cannot read \"", shownText(path),
                       "\": ", shownText(reason.simplified().toStdString()), "\n"}));
        return kExitUnreadable;
    }
    switch (request.mode) {
    case Request::Mode::Report:
        if (!io.report) {
            progress.clear();
            io.err(concat({kProgramName, ": this program draws no report\n"}));
            return kExitUnreadable;
        }
        return io.report(reportJob(request, displayName(path), loaded.fields, &words, progress),
                         io);
    case Request::Mode::Hashes:
        return listHashes(request, words, io, progress);
    default:
        return runTests(request, displayName(path), loaded.fields, words, io, progress);
    }
}

// Without a request the parser has already settled the outcome: its texts go to the two outputs,
// empty ones are skipped, and its exit status is returned. The progress line is made only after
// that.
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

// No std::exception or other C++ exception from run() leaves this function; each becomes one
// message and the status kExitUnreadable.
int runBatch(const QStringList& arguments, const BatchIo& io,
             std::span<const std::string> rawArguments) {
    // Declared outside the try block, so it lasts until after a handler has written its message.
    const RunUnderWay underWay;
    try {
        return run(arguments, io, rawArguments);
    } catch (const std::bad_alloc&) {
        // Must stay ahead of the std::exception handler: std::bad_alloc derives from it, and the
        // first handler that matches is taken. By now unwinding has destroyed the progress line
        // and the word list of run().
        io.err(concat({kProgramName, ": out of memory\n"}));
    } catch (const std::exception& e) {
        io.err(concat({kProgramName, ": ", e.what(), "\n"}));
    } catch (...) {
        io.err(concat({kProgramName, ": unexpected error\n"}));
    }
    return kExitUnreadable;
}

} // namespace hashdemo::cli
