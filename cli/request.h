#pragma once
// The tool's command line as one request: what to do (one mode), on which
// functions and file, in which format. Parsing decides everything that can
// be refused before a file is opened; running a request refuses nothing of
// the command line.

#include "cli/writers.h"
#include "engine/functions.h"
#include "hash/seed_binding.h"
#include "run/key_sets.h"
#include "run/key_speed.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hashdemo::cli {

struct Request {
    enum class Mode {
        Run,    // the tests of every function, in the format
        Hashes, // --hashes: each word's hash and time per function
        Speed,  // --speed alone: speed by key length, no word file
        Report, // --report OUT: the HTML page, with the speed section under --speed
    };
    Mode mode = Mode::Run;
    const Writer* writer = nullptr; // the --format's row of the writers' table
    std::vector<engine::FunctionChoice> functions;
    std::vector<engine::FunctionChoice> plugins; // --plugin's functions, also in `functions`
    QString file;                                // the word file as given; "-" is standard input
    bool quality = false;
    QString reportPath; // Mode::Report
    // Mode::Speed, and Mode::Report under --speed.
    std::optional<KeySpeedOptions> speed;
    // --keys KEYSET: keys generated in memory in place of the word file;
    // `battery` for --keys standard, which runs every set of
    // standardKeySets() in turn.
    std::optional<KeySet> keys;
    bool battery = false;
    // --seed S: every function that takes a seed has its fn bound to S's seed
    // or key (FunctionChoice::seed), through these bindings.
    std::optional<std::uint64_t> seed;
    std::shared_ptr<std::vector<SeedBinding>> seedBindings;
    // --seeds N with the quality tests; 0 without.
    std::size_t seeds = 0;
};

// A --seed value: decimal, or hexadecimal after 0x or 0X, within 64 bits;
// nothing for anything else (a sign, blanks, an empty value, too large).
std::optional<std::uint64_t> parseSeed(const QString& text);

// The bounds of --seeds.
inline constexpr std::size_t kMinSeeds = 2;
inline constexpr std::size_t kMaxSeeds = 1024;

// What parsing gives when there is nothing to run: the text of --help or
// --version for standard output, or a usage error for standard error, with
// the exit status.
struct ParseOutcome {
    std::optional<Request> request;
    int exitStatus = 0;
    std::string out;
    std::string err;
};

// `arguments` starts with the program's name.
ParseOutcome parseRequest(const QStringList& arguments);

// The word file's name as bytes for open(): the raw argument that reads as
// `file`, or `file` encoded back when there are no raw arguments. Any raw
// argument that reads the same is the file: an option value that did would
// have been refused before this.
std::string fileArgument(const QString& file, std::span<const std::string> rawArguments);

// Whether the report's path names the word file itself, through a hard or
// symbolic link too (the same device and inode): writing the page would
// replace the words it is made of. A path that does not exist yet names no
// file; "-" as the word file is standard input, compared as it is open.
bool reportReplacesWords(const std::string& reportPath, const std::string& wordFile);

// Whether the descriptor `output` (standard output) is the word file, by
// device and inode: writing to it would overwrite the words as they are
// read. Only a regular file can be both.
bool outputReplacesWords(int output, const std::string& wordFile);

} // namespace hashdemo::cli
