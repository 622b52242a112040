/*
 * Holds the table of output formats and looks rows up in it by name. Each row fills the points of
 * a run with small lambdas that pass finished text or bytes to the caller's sink, and leaves null
 * where its format has nothing to write. The table is constant and lasts as long as the program,
 * so a pointer to a row stays valid.
 */
#include "cli/writers.h"

#include "cli/battery_output.h"
#include "cli/speed_output.h"

#include <QStringList>

#include <array>
#include <string_view>

namespace hashdemo::cli {

namespace {

// Passes the length along, so the bytes need no terminator. The view is good only during the call,
// as the array behind it is often a temporary.
void writeBytes(const Sink& out, const QByteArray& bytes) {
    out(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The entries are positional and must follow the order of Writer's members; a null fits any of the
// function pointers, so take care where it stands. The array's size is deduced from the rows.
const std::array kWriters = {
    Writer{
        "text",
        [](const Sink& out, bool withQuality, bool) {
            if (withQuality) {
                out(verdictNoteText());
            }
        },
        [](const Sink& out, const engine::FileSummary& file) {
            out(fileText(file));
            if (file.words == 0) {
                out(noWordText());
            }
        },
        nullptr,
        // The answer first: the comparison of all functions, then each one.
        [](const Sink& out, const engine::FileSummary&,
           std::span<const engine::FunctionResults> results) {
            // With a single function there is nothing to compare or rank, so its own text comes
            // alone.
            if (results.size() > 1) {
                out(comparisonTable(results));
                out(rankingText(results));
            }
            for (const engine::FunctionResults& r : results) {
                out(functionText(r));
            }
        },
        [](const Sink& out, const KeySpeedResult& result) { out(speedText(result)); },
        HashListing::Format::Text,
        [](const Sink& out, const engine::BatteryResult& battery) { out(batteryText(battery)); },
    },
    Writer{
        "json",
        nullptr,
        nullptr,
        nullptr,
        [](const Sink& out, const engine::FileSummary& file,
           std::span<const engine::FunctionResults> results) {
            // The results form one document, so JSON writes nothing before this point.
            writeBytes(out, jsonDocument(file, results));
        },
        [](const Sink& out, const KeySpeedResult& result) { writeBytes(out, speedJson(result)); },
        HashListing::Format::Json,
        [](const Sink& out, const engine::BatteryResult& battery) {
            writeBytes(out, batteryJson(battery));
        },
    },
    Writer{
        "csv",
        [](const Sink& out, bool withQuality, bool withSeeds) {
            out(csvHeader(withQuality, withSeeds));
        },
        nullptr,
        // The rank column needs every function: the rows wait for the last.
        nullptr,
        [](const Sink& out, const engine::FileSummary& file,
           std::span<const engine::FunctionResults> results) { out(csvRows(file, results)); },
        [](const Sink& out, const KeySpeedResult& result) { out(speedCsv(result)); },
        HashListing::Format::Csv,
        [](const Sink& out, const engine::BatteryResult& battery) { out(batteryCsv(battery)); },
    },
};

} // namespace

// Only the given name is lowered, so a row's name has to be in lower case to be found. "JSON"
// finds "json"; "js" or an empty name gives null.
const Writer* writerNamed(const QString& name) {
    const QString lower = name.toLower();
    for (const Writer& w : kWriters) {
        if (lower == QLatin1String(w.name)) {
            return &w;
        }
    }
    return nullptr;
}

QString writerNames() {
    QStringList names;
    for (const Writer& w : kWriters) {
        names << QString::fromLatin1(w.name);
    }
    // takeLast() needs a list that is not empty, and the wording needs two rows or more: "csv" is
    // taken off, "text, json" is joined, and the result is "text, json or csv".
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

} // namespace hashdemo::cli
