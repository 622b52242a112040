/*
 * Turns the command line into either a complete request or a finished answer with its exit code
 * and text. parseRequest drives it in a fixed order: help and version first, then plugins, then
 * mode and files, then format and functions, then seeds, and each step fills one shared Request
 * that later steps read. A helper reports a refusal by returning a reason, and nothing means the
 * next step may run; usageError makes most reasons into the outcome. The last functions work
 * outside parsing: they recover the word file's original bytes and tell whether an output and the
 * word file are one and the same file.
 */
#include "cli/request.h"

#include "analysis/seeds.h"
#include "cli/arguments.h"
#include "cli/batch_command.h"
#include "cli/batch_help.h"
#include "cli/function_listing.h"
#include "cli/plugins.h"
#include "cli/quality_output.h"
#include "cli/terminal_text.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <charconv>

#include <sys/stat.h>
#include <unistd.h>

namespace hashdemo::cli {

namespace {

// Joins the built-in table's names in table order, so the help text and the unknown-function
// message follow the table without a second list to maintain.
QString functionNames() {
    QStringList names;
    for (const HashFunctionInfo& row : hashFunctions()) {
        names << QString::fromLatin1(row.name);
    }
    return names.join(QStringLiteral(", "));
}

// The message may quote what the user typed: escaped once, as a whole.
ParseOutcome usageError(const QString& message) {
    // An outcome holds the request, the exit code, the text of a successful answer such as help,
    // and the text of a refusal, in that order. A refusal therefore leaves the first and third
    // empty.
    return {std::nullopt,
            kExitUsage,
            {},
            concat({kProgramName, ": ", shownText(argumentBytes(message)), " (see --help)\n"})};
}

// The option definitions serve twice: describe() registers them with the parser, and the choose
// and conflict functions pass the same objects back to isSet() and value(). An option added here
// has to be added to describe() too, or the parser refuses it as unknown.
struct Options {
    // Because of the default, value() gives "all" even when -f was not typed. Code that needs
    // another default has to ask isSet() first, as chooseFunctionOption does. The multi-argument
    // arg() fills its markers in one pass, so a percent sign inside a name would not be taken for
    // a marker.
    QCommandLineOption function{
        {QStringLiteral("f"), QStringLiteral("function")},
        QStringLiteral("The hash functions: a comma-separated list, each item in any letter "
                       "case a name (%1; the library functions' names as --list-functions "
                       "shows them; a plugin's), a type code (a decimal integer of signed 32 "
                       "bits, -2147483648 to 2147483647: digits, a leading - if negative, "
                       "leading zeros allowed, no + and no spaces; any other than %2-%3 "
                       "selects the built-in hash, a code outside 32 bits is refused), or a "
                       "group: "
                       "all (the window's nine, in its order), modern (the library "
                       "functions), every (both). A function given twice runs once, at its "
                       "first place; plugins join any list. A 64-bit function's hash is the "
                       "low 32 bits of its result. Default: all.")
            .arg(functionNames(), QString::number(kFirstOwnCode), QString::number(kLastOwnCode)),
        QStringLiteral("F"),
        QStringLiteral("all")};
    QCommandLineOption listFunctions{
        QStringLiteral("list-functions"),
        QStringLiteral("Instead of a run, every function -f takes, in the --format: its name, "
                       "code (- without one), group (all, modern or plugin), library and "
                       "its version, bits of its result and whether it takes a seed.")};
    QCommandLineOption plugin{
        QStringLiteral("plugin"),
        QStringLiteral("One more function for this run from the shared object PATH, which "
                       "exports uint32_t hashdemo_hash(const void*, size_t) and optionally "
                       "const char* hashdemo_name(void) (hashdemo/plugin.h); without a name, "
                       "the file's base name. One that also exports uint32_t "
                       "hashdemo_hash_seeded(const void*, size_t, uint64_t) takes a seed. "
                       "Repeatable, up to %1 times; the plugins join "
                       "any -f list. A name is refused (exit 2) when it is empty, a type "
                       "code, a group or another function's name in any letter case, holds "
                       "a comma, begins or ends with a space, or holds a control character, "
                       "bytes that are not UTF-8 or a character beyond ASCII other than a "
                       "letter or a digit. What a plugin prints goes to standard error; one "
                       "that calls exit() or crashes ends the run with one line and "
                       "status 1.")
            .arg(kMaxPlugins),
        QStringLiteral("PATH")};
    // The default makes value() usable without asking whether --format was given; only the check
    // that refuses it beside --report needs isSet().
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("The output: %1 (see Output formats below).").arg(writerNames()),
        QStringLiteral("FORMAT"), QStringLiteral("text")};
    QCommandLineOption hashes{
        QStringLiteral("hashes"),
        QStringLiteral("Instead of the tests, each word's signed hash and the microseconds of "
                       "that call, in the --format. text: a line per word of index, hash and "
                       "microseconds, separated by tabs; with several functions, a line \"# NAME "
                       "(code N)\" before each function's lines (a function without a code: "
                       "its library and version, or plugin, for code N; code 0 in JSON and CSV). "
                       "json: one array of objects with "
                       "function, code, index, hash, hash_hex and microseconds. hash_hex "
                       "holds the hash's 32 bits as eight lower-case hex digits. csv: the header "
                       "function,code,index,hash,microseconds, then a row per word.")};
    QCommandLineOption quality{QStringLiteral("quality"), qualityOptionHelp()};
    QCommandLineOption report{
        QStringLiteral("report"),
        QStringLiteral("Instead of the output, an HTML page written to OUT (- for standard "
                       "output), of the word FILE given after it: a summary table, charts and "
                       "the quality tests of each function (with it the default function is "
                       "every; --format and --quality do not go with it)."),
        QStringLiteral("OUT")};
    QCommandLineOption speed{
        QStringLiteral("speed"),
        QStringLiteral("Instead of a word file, each function's speed by key length (1 to 64, "
                       "256, 1024, 4096 and 65536 bytes of keys generated in memory): "
                       "throughput (independent keys back to back) and latency (where each key "
                       "starts depends on the previous hash), in nanoseconds per hash and GB/s "
                       "of wall-clock time, not processor cycles. About 20 ms per function and "
                       "length; -f defaults to all. With --report, a section of the report of "
                       "FILE.")};
    QCommandLineOption keys{QStringLiteral("keys"), keysOptionHelp(), QStringLiteral("KEYSET")};
    QCommandLineOption quick{
        QStringLiteral("quick"),
        QStringLiteral("With --speed: a tenth of the time per function and length.")};
    // The value stays text here, with no default: parseSeed decides later whether it is a seed,
    // and without the option the request keeps no seed at all, which differs from seed 0.
    QCommandLineOption seed{
        QStringLiteral("seed"),
        QStringLiteral(
            "Every function that takes a seed or key runs with seed S (decimal, or "
            "hexadecimal after 0x; 64 bits), in every mode: a 32-bit seed takes S's low 32 "
            "bits, a 64-bit seed is S, and a key (HighwayHash64's 256 bits, SipHash-2-4's 128) "
            "is the outputs of SplitMix64 from state S, in order, as its 64-bit words, each "
            "least significant byte first. A plugin's hashdemo_hash_seeded takes S. Without "
            "it each runs with its fixed seed: 0, or for those two the key of their published "
            "vectors (bytes 00, 01, 02, ...). Orvane takes no seed: Qt's seeded hash mixes in "
            "a seed of its own per process. Functions that take no seed say so where the "
            "seed is shown."),
        QStringLiteral("S")};
    // The rule in this text, traced for 16 seeds: one failed seed has a binomial tail of about 16
    // * 2^-20 = 2^-16, too likely to fail the test, while two have about 120 * 2^-40, near 2^-33,
    // which is below 2^-20 and fails it.
    QCommandLineOption seeds{
        QStringLiteral("seeds"),
        QStringLiteral(
            "With --quality or --report: each function that takes a seed runs the quality "
            "tests under N seeds (%1 to %2; 16 is a good choice): --seed's value (default 0), "
            "then the outputs of SplitMix64 from it; the distinct words are found once. Each "
            "test's verdict is then the verdict across the seeds: an ideal hash fails one test "
            "at one seed with a probability of about 2^-20 and warns with about 2^-16, so the "
            "test fails when its number of failed seeds is that improbable at that rate "
            "(binomial upper tail at most 2^-20), and warns when its number of warned or "
            "failed seeds is (tail at most 2^-16 at 2^-16): one unlucky seed does not fail a "
            "good function, a failure at one seed in eight does. Each test gives its failed "
            "and warned seeds, its worst scaled log2 p and the seed that gave it (for "
            "--seed). The seed independence test joins them. The other functions keep their "
            "single verdicts and say so.")
            .arg(kMinSeeds)
            .arg(kMaxSeeds),
        QStringLiteral("N")};
};

void describe(QCommandLineParser& parser, const Options& o) {
    parser.setApplicationDescription(QStringLiteral(
        "Hashes every word of a word file (its line-feed-separated lines, bytes unchanged, "
        "empty lines skipped) and prints the Statistics, Collisions and Timing figures exactly "
        "as the window shows them, with the hash values shared by distinct words against an "
        "ideal 32-bit hash and the hashing throughput. An option given more than once "
        "takes its last value."));
    // Registers help and, beside it, help-all; parseRequest looks both up by name, since parse()
    // only records them and prints nothing.
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({o.function, o.format, o.hashes, o.quality, o.report, o.speed, o.quick,
                       o.listFunctions, o.plugin, o.keys, o.seed, o.seeds});
    // This only documents FILE in the help. The parser accepts any number of positional arguments,
    // so fileConflict has to enforce the count.
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The word file, read as the window reads it, or - for standard input. "
                       "Named pipes are read too; devices, sockets and directories are refused."));
}

// Why --speed, --quick and the word file do not go together, checked first
// so that a speed run's refusal names the speed options. Nothing when they do.
std::optional<QString> speedConflict(const QCommandLineParser& parser, const Options& o,
                                     const QStringList& files) {
    const bool speed = parser.isSet(o.speed);
    // A report is of a word file; with --speed it has the speed section too.
    const bool speedAlone = speed && !parser.isSet(o.report);
    // This is the check that stops a word file beside --speed alone: fileConflict would let a
    // single file through in that mode, and it would be silently ignored.
    if (speedAlone && !files.isEmpty()) {
        return QStringLiteral("--speed takes no word file");
    }
    if (speedAlone && (parser.isSet(o.hashes) || parser.isSet(o.quality))) {
        return QStringLiteral("--speed excludes --hashes and --quality");
    }
    // Without --speed there is no measurement to shorten, so --quick is refused instead of being
    // ignored. With --report it is accepted as long as --speed is there too.
    if (!speed && parser.isSet(o.quick)) {
        return QStringLiteral("--quick goes with --speed");
    }
    return std::nullopt;
}

// Why --report's path, word file or companions are refused, so that a page is
// written only for one named word file. Nothing without --report or when they fit.
std::optional<QString> reportConflict(const QCommandLineParser& parser, const Options& o,
                                      const QStringList& files) {
    if (!parser.isSet(o.report)) {
        return std::nullopt;
    }
    // An empty path can be typed, as in --report= FILE. Refusing it here also means that an empty
    // reportPath in a finished request says that no report was asked for.
    if (parser.value(o.report).isEmpty()) {
        return QStringLiteral("the report's path is empty");
    }
    // With --report words.txt alone, the parser takes words.txt as the page's path and no
    // positional argument is left, so the message spells out the order. --keys supplies the words
    // itself and lifts the need for a file.
    if (files.isEmpty() && !parser.isSet(o.keys)) {
        return QStringLiteral("no word file given: --report takes the page's path and then the "
                              "word file, as in --report OUT FILE");
    }
    // Tests whether the option was typed, not its value, so even --format text, which equals the
    // default, is refused.
    if (parser.isSet(o.format)) {
        return QStringLiteral("--report excludes --format: the report is a page of its own");
    }
    if (parser.isSet(o.quality)) {
        return QStringLiteral("--report excludes --quality: the report holds the quality tests");
    }
    return std::nullopt;
}

// Why the positional arguments are refused: every mode but --speed alone reads
// exactly one word file with a name. Nothing when they fit.
std::optional<QString> fileConflict(const QStringList& files, bool speedAlone) {
    // The caller passes true for speedAlone under --keys as well, so the flag really means that no
    // word file is needed.
    if (files.isEmpty() && !speedAlone) {
        return QStringLiteral("no word file given");
    }
    if (files.size() > 1) {
        return QStringLiteral("one word file expected, %1 given").arg(files.size());
    }
    // front() needs a non-empty list. The first check has already returned for an empty list when
    // a file is needed, and when none is needed the && stops before front() is reached.
    if (!speedAlone && files.front().isEmpty()) {
        return QStringLiteral("the word file's name is empty");
    }
    return std::nullopt;
}

// Why --keys does not go with the word file or the other options; nothing
// without --keys or when they fit.
std::optional<QString> keysConflict(const QCommandLineParser& parser, const Options& o,
                                    const QStringList& files) {
    if (!parser.isSet(o.keys)) {
        return std::nullopt;
    }
    // Runs ahead of fileConflict, so two files given with --keys get this message and not the one
    // about the number of files.
    if (!files.isEmpty()) {
        return QStringLiteral("--keys and a word file exclude each other: the keys take the "
                              "file's place");
    }
    // Only --speed alone is refused for every key set. Beside --report a single key set is
    // accepted, because the speed section comes in addition to the report's own tests.
    if (parser.isSet(o.speed) && !parser.isSet(o.report)) {
        return QStringLiteral("--speed excludes --keys: it generates keys of its own");
    }
    // The battery is recognised by comparing the raw value before any key set is parsed. It may go
    // with --report, but not with --hashes or --speed, even when the report is asked for too.
    const bool battery = parser.value(o.keys) == QLatin1String(kStandardKeys);
    if (battery && parser.isSet(o.hashes)) {
        return QStringLiteral("--keys standard excludes --hashes: give one key set");
    }
    if (battery && parser.isSet(o.speed)) {
        return QStringLiteral("--keys standard excludes --speed: give one key set");
    }
    return std::nullopt;
}

// --keys's set, parsed and checked against the memory available, or the
// reason why it is refused.
std::optional<QString> chooseKeys(const QCommandLineParser& parser, const Options& o, Request& r) {
    if (!parser.isSet(o.keys)) {
        return std::nullopt;
    }
    const std::string text = parser.value(o.keys).toStdString();
    // The battery's name is not a key set, so it sets a flag and returns before parseKeySet sees
    // it. r.keys then stays unset, and readers of the request must look at battery as well.
    if (text == kStandardKeys) {
        r.battery = true;
        return std::nullopt;
    }
    KeySetParse parsed = parseKeySet(text);
    if (!parsed.set) {
        return QString::fromStdString(parsed.error);
    }
    // The size is judged on the parsed description, before it is stored in the request, so a set
    // that is too large ends as a usage error at this point.
    if (std::optional<std::string> why = keySetTooLarge(*parsed.set, availableMemory())) {
        return QString::fromStdString(*why);
    }
    r.keys = std::move(parsed.set);
    return std::nullopt;
}

// The mode and the file, or the reason why the options do not go together.
std::optional<QString> chooseMode(const QCommandLineParser& parser, const Options& o, Request& r) {
    const bool speed = parser.isSet(o.speed);
    const bool report = parser.isSet(o.report);
    // A report is of a word file; with --speed it has the speed section too.
    const bool speedAlone = speed && !report;
    // The conflict checks run from the most specific to the most general, and the first reason
    // wins. For example, --report OUT without a file gets reportConflict's advice on the order of
    // arguments; were fileConflict first, it would only say that no word file was given. Nothing
    // is written to the request until all the conflicts have been ruled out.
    const QStringList files = parser.positionalArguments();
    if (std::optional<QString> why = keysConflict(parser, o, files)) {
        return why;
    }
    if (std::optional<QString> why = speedConflict(parser, o, files)) {
        return why;
    }
    if (std::optional<QString> why = reportConflict(parser, o, files)) {
        return why;
    }
    if (std::optional<QString> why = fileConflict(files, speedAlone || parser.isSet(o.keys))) {
        return why;
    }
    if (std::optional<QString> why = chooseKeys(parser, o, r)) {
        return why;
    }
    // The order of the cases matters: --report with --speed is a report, and so is --report with
    // --hashes for the moment, until chooseOutput refuses that pair. Neither --quality nor --keys
    // has a mode of its own; they are carried in separate fields.
    r.mode = speedAlone               ? Request::Mode::Speed
             : report                 ? Request::Mode::Report
             : parser.isSet(o.hashes) ? Request::Mode::Hashes
                                      : Request::Mode::Run;
    // An empty name here means that there is no positional argument, as under --speed alone or
    // --keys, because an empty word file name was refused above.
    r.file = files.isEmpty() ? QString() : files.front();
    r.quality = parser.isSet(o.quality);
    r.reportPath = parser.value(o.report);
    // Set for --speed with or without a report, so r.speed says that speeds are to be measured,
    // while r.mode says whether they are the whole run or a section of the page.
    if (speed) {
        r.speed = parser.isSet(o.quick) ? quickKeySpeedOptions() : KeySpeedOptions{};
    }
    return std::nullopt;
}

// Why an item written as a type code (digits, a leading - if negative) is
// refused: it lies outside signed 32 bits. Nothing for any other item.
std::optional<QString> codeOutOfRange(const QString& item) {
    // Skips one leading minus. The size test below then rejects a lone "-" and an empty item,
    // which hold no digits. "-99999999999" counts as a code, "12a" and "+5" do not.
    const qsizetype first = item.startsWith(QLatin1Char('-')) ? 1 : 0;
    bool digits = item.size() > first;
    for (qsizetype i = first; i < item.size(); ++i) {
        digits = digits && item[i] >= QLatin1Char('0') && item[i] <= QLatin1Char('9');
    }
    if (!digits) {
        return std::nullopt;
    }
    // No range comparison is made here: the function is called only for an item that the list
    // lookup has already refused, so an item made of digits can have failed only by its size.
    // 4294967296 is such an item. A single arg() fills both places marked %1.
    return QStringLiteral("unknown function \"%1\": type code %1 is outside signed 32 bits "
                          "(-2147483648 to 2147483647)")
        .arg(item);
}

// -f's list with the plugins, or the reason why an item is refused. The
// report's default is every function, --speed's the window's nine.
std::optional<QString> chooseFunctionOption(const QCommandLineParser& parser, const Options& o,
                                            Request& r) {
    // The report is tested before the speed, so --report with --speed and no -f runs every
    // function, not just the window's nine. An -f that was typed wins over both defaults.
    const QString functionName =
        !parser.isSet(o.function) && parser.isSet(o.report)  ? QStringLiteral("every")
        : !parser.isSet(o.function) && parser.isSet(o.speed) ? QStringLiteral("all")
                                                             : parser.value(o.function);
    engine::FunctionList list = engine::chooseFunctionList(functionName, r.plugins);
    if (list.unknownItem) {
        // An empty item gets its own message with the whole list quoted, since quoting the item
        // alone would show nothing but a pair of quotation marks.
        if (list.unknownItem->isEmpty()) {
            return QStringLiteral("an empty item in the function list \"%1\"").arg(functionName);
        }
        if (std::optional<QString> range = codeOutOfRange(*list.unknownItem)) {
            return range;
        }
        return QStringLiteral("unknown function \"%1\": a name (%2, or one of "
                              "--list-functions), a type code, all, modern or every")
            .arg(*list.unknownItem, functionNames());
    }
    r.functions = std::move(list.functions);
    return std::nullopt;
}

// --plugin's objects loaded into r.plugins, or what refuses one; and under
// --list-functions the listing. Nothing when the run goes on.
std::optional<ParseOutcome> loadPluginOptions(const QCommandLineParser& parser, const Options& o,
                                              Request& r) {
    // Plugins load before the functions are chosen because -f may name them, and before the
    // listing because it shows them.
    PluginLoad load = loadPlugins(parser.values(o.plugin));
    // A usage fault and any other load failure differ in exit code and in the pointer to --help.
    // The message is built here and not by usageError(), which would escape the text a second
    // time.
    if (load.error && load.usage) {
        // Escaped already: the paths and names in it are shownText()'s.
        return ParseOutcome{std::nullopt,
                            kExitUsage,
                            {},
                            concat({kProgramName, ": ", *load.error, " (see --help)\n"})};
    }
    if (load.error) {
        return ParseOutcome{
            std::nullopt, kExitUnreadable, {}, concat({kProgramName, ": ", *load.error, "\n"})};
    }
    r.plugins = std::move(load.functions);
    if (!parser.isSet(o.listFunctions)) {
        return std::nullopt;
    }
    // The listing ends the run before chooseOutput, so the format has to be checked here as well.
    // It also comes before chooseMode, which is why --list-functions needs no word file.
    const Writer* writer = writerNamed(parser.value(o.format));
    if (writer == nullptr) {
        return usageError(
            QStringLiteral("unknown format \"%1\": %2").arg(parser.value(o.format), writerNames()));
    }
    return ParseOutcome{std::nullopt, kExitOk, functionListing(writer->listing, r.plugins), {}};
}

// --seed and --seeds into the request, or the reason why one is refused.
std::optional<QString> chooseSeeds(const QCommandLineParser& parser, const Options& o, Request& r) {
    if (parser.isSet(o.seed)) {
        // An unreadable seed leaves r.seed empty, which would look the same as no --seed at all,
        // so it is refused at once.
        r.seed = parseSeed(parser.value(o.seed));
        if (!r.seed) {
            return QStringLiteral("--seed \"%1\" is not a 64-bit seed: decimal digits, or 0x and "
                                  "hexadecimal digits")
                .arg(parser.value(o.seed));
        }
    }
    if (!parser.isSet(o.seeds)) {
        return std::nullopt;
    }
    // Reads r.mode and r.quality, so this function must run after chooseMode has set them.
    if (r.mode != Request::Mode::Report && !r.quality) {
        return QStringLiteral("--seeds needs --quality or --report: it judges the quality tests");
    }
    bool ok = false;
    // toUInt() clears ok for text, a minus sign, a fraction or a value too large for the type, so
    // these fail before the bounds are looked at. The message quotes what was typed, not the
    // converted number.
    const uint n = parser.value(o.seeds).toUInt(&ok);
    if (!ok || n < kMinSeeds || n > kMaxSeeds) {
        return QStringLiteral("--seeds \"%1\" is not a number of seeds from %2 to %3")
            .arg(parser.value(o.seeds))
            .arg(kMinSeeds)
            .arg(kMaxSeeds);
    }
    r.seeds = n;
    return std::nullopt;
}

// Under --seed, every function that takes a seed bound to it; under --seed
// or --seeds, every function shows its seed.
void bindSeeds(Request& r) {
    // A seed count of 0 stands for no --seeds, while r.seed is tested for presence, so --seed 0
    // still binds the functions to seed 0.
    if (!r.seed && r.seeds == 0) {
        return;
    }
    // Held through a shared pointer, so when parseRequest moves the request out, the bindings
    // behind the functions' fn stay where they are in memory.
    r.seedBindings = std::make_shared<std::vector<SeedBinding>>();
    for (engine::FunctionChoice& f : r.functions) {
        // Set for functions without a seed too, so that output can say that they take none. With
        // --seeds but no --seed, the count is recorded and fn stays the function's own.
        f.seedShown = true;
        f.runSeeds = r.seeds;
        if (f.takesSeed() && r.seed) {
            // The one 64-bit seed is expanded to the width each function declares, so functions
            // with different seed sizes can share a single --seed.
            r.seedBindings->emplace_back(f.seededFn, expandSeed(*r.seed, f.seedBits));
            // The original function must be saved before the next line overwrites fn with the
            // bound one; swapped, both fields would hold the seeded function and the unseeded one
            // would be lost.
            f.unseededFn = f.fn;
            f.fn = r.seedBindings->back().fn();
            f.seed = r.seed;
        }
    }
}

// The format and the functions, or the reason why one is refused.
std::optional<QString> chooseOutput(const QCommandLineParser& parser, const Options& o,
                                    Request& r) {
    // Under --report this finds the default format's writer, as chooseMode has already refused a
    // typed --format there. Writer and functions are thus filled in for every mode.
    r.writer = writerNamed(parser.value(o.format));
    if (r.writer == nullptr) {
        return QStringLiteral("unknown format \"%1\": %2")
            .arg(parser.value(o.format), writerNames());
    }
    const bool report = parser.isSet(o.report);
    // chooseMode has already settled on a report when both are given, so without this refusal
    // --hashes would be dropped without a word.
    if (report && parser.isSet(o.hashes)) {
        return QStringLiteral("--report and --hashes exclude each other");
    }
    return chooseFunctionOption(parser, o, r);
}

} // namespace

// The parser is asked to parse(), not process(), which would print and exit by itself; here every
// ending goes back to the caller as an outcome. The steps may not be reordered freely:
// chooseOutput needs the loaded plugins, chooseSeeds needs the mode, and bindSeeds needs both the
// functions and the seeds.
ParseOutcome parseRequest(const QStringList& arguments) {
    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    // Help and version are answered before any plugin is loaded, so asking for them runs no plugin
    // code and works even beside a --plugin that would fail to load.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        return {std::nullopt, kExitOk, (parser.helpText() + helpEpilog()).toStdString(), {}};
    }
    if (parser.isSet(QStringLiteral("version"))) {
        return {std::nullopt, kExitOk, concat({kProgramName, " ", HASHDEMO_VERSION, "\n"}), {}};
    }
    Request request;
    if (auto outcome = loadPluginOptions(parser, options, request)) {
        return std::move(*outcome);
    }
    if (auto refused = chooseMode(parser, options, request)) {
        return usageError(*refused);
    }
    if (auto refused = chooseOutput(parser, options, request)) {
        return usageError(*refused);
    }
    if (auto refused = chooseSeeds(parser, options, request)) {
        return usageError(*refused);
    }
    bindSeeds(request);
    return {std::move(request), kExitOk, {}, {}};
}

// Accepts the whole text or nothing. "0x10" gives 16 and "010" gives 10, as a leading zero does
// not mean octal. 18446744073709551615 is the largest value taken, and one more is refused as out
// of range, not wrapped.
std::optional<std::uint64_t> parseSeed(const QString& text) {
    const std::string s = text.toStdString();
    // Needs at least one character after the prefix. A bare "0x" is therefore read as decimal,
    // stops at the x after the 0, and is refused by the end check below.
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const char* first = s.data() + (hex ? 2 : 0);
    const char* last = s.data() + s.size();
    // from_chars takes no sign, no blank and no prefix of its own.
    if (first == last || *first == '+' || *first == '-') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    // The end check refuses trailing characters: "12 " and "12a" both convert to 12 but stop short
    // of the last character.
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

// Finds the argument as the shell passed it, since a file name may hold bytes that do not survive
// the conversion to QString and back. When no raw argument decodes to the same text, the converted
// name is the best left.
std::string fileArgument(const QString& file, std::span<const std::string> rawArguments) {
    // The test comes before the decrement, so for three arguments the loop visits 2 and then 1.
    // Index 0, the program's name, is left out, and an empty span ends at once without wrapping
    // round.
    for (std::size_t i = rawArguments.size(); i-- > 1;) {
        if (argumentText(rawArguments[i]) == file) {
            return rawArguments[i];
        }
    }
    return argumentBytes(file);
}

// Compares files and not path strings, so different spellings, symbolic links and hard links to
// one file are all recognised. It has to be asked before the page is written, while the words are
// still there.
bool reportReplacesWords(const std::string& reportPath, const std::string& wordFile) {
    struct stat page {};
    struct stat words {};
    // A path that does not exist yet cannot be the word file. "-" is standard output and has no
    // path to look up; outputReplacesWords makes the same comparison for an open descriptor.
    if (reportPath == "-" || ::stat(reportPath.c_str(), &page) != 0) {
        return false;
    }
    // For "-" the words come from standard input, which may be redirected from a file, so the
    // descriptor itself is examined.
    const int got =
        wordFile == "-" ? ::fstat(STDIN_FILENO, &words) : ::stat(wordFile.c_str(), &words);
    // An inode number is unique only within its file system, so the device must match too. If the
    // word file cannot be examined the answer is false, and that failure is left for the reading
    // of it.
    return got == 0 && page.st_dev == words.st_dev && page.st_ino == words.st_ino;
}

} // namespace hashdemo::cli

namespace hashdemo::cli {

// Covers output redirected by the shell, where the program knows a descriptor but no path.
bool outputReplacesWords(int output, const std::string& wordFile) {
    struct stat out {};
    struct stat words {};
    // Only a regular file counts. On a terminal, standard input and output are often the same
    // device and would match below, though writing there destroys no words.
    if (::fstat(output, &out) != 0 || !S_ISREG(out.st_mode)) {
        return false;
    }
    const int got =
        wordFile == "-" ? ::fstat(STDIN_FILENO, &words) : ::stat(wordFile.c_str(), &words);
    return got == 0 && out.st_dev == words.st_dev && out.st_ino == words.st_ino;
}

} // namespace hashdemo::cli
