#pragma once
// The tool's output formats as one table: a row per --format, each naming
// what it writes at each point of a run. The tool walks the row it was given
// and never asks which format it has; adding a format is one row here.

#include "cli/batch_output.h"
#include "cli/hash_listing.h"
#include "engine/base_run.h"
#include "engine/battery.h"
#include "run/key_speed.h"

#include <QString>

#include <span>

namespace hashdemo::cli {

struct Writer {
    const char* name; // as --format takes it, in lower case
    // Each entry may be null: the format writes nothing at that point.
    // Before the first function (CSV's header).
    // withSeeds: the quality tests run under --seeds.
    void (*begin)(const Sink& out, bool withQuality, bool withSeeds);
    // The file's facts, when they are known; the text then shows them before
    // the first function's figures. Also for a file without a word.
    void (*file)(const Sink& out, const engine::FileSummary& file);
    // Each function as soon as its figures are complete.
    void (*function)(const Sink& out, const engine::FileSummary& file,
                     const engine::FunctionResults& r);
    // After the last function.
    void (*end)(const Sink& out, const engine::FileSummary& file,
                std::span<const engine::FunctionResults> results);
    // --speed alone.
    void (*speed)(const Sink& out, const KeySpeedResult& result);
    HashListing::Format listing; // --hashes
    // --keys standard, after the last set.
    void (*battery)(const Sink& out, const engine::BatteryResult& battery);
};

// The row of a --format value in any letter case; null for none.
const Writer* writerNamed(const QString& name);

// "text, json or csv": the formats for messages and help.
QString writerNames();

} // namespace hashdemo::cli
