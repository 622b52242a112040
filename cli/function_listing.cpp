/*
 * Flattens the registry's functions and the run's plugins into rows of plain text, a width and a
 * flag, then hands those rows to one of three writers. The writers see nothing but the rows, so
 * the formats agree on order and content. A missing code, library or version travels as an empty
 * string, which the table shows as a dash, JSON as null and CSV as an empty cell.
 */
#include "cli/function_listing.h"

#include "cli/batch_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <vector>

namespace hashdemo::cli {

namespace {

struct Listed {
    std::string name;
    // Text rather than a number, so that a missing code cannot be confused with code 0.
    std::string code; // empty without one
    std::string group;
    std::string library; // empty for the nine and the plugins
    std::string version;
    // Stands for a choice without registry info; a plugin's hash function returns 32 bits.
    int bits = 32;
    bool seeded = false;
};

std::vector<Listed> listed(std::span<const engine::FunctionChoice> plugins) {
    std::vector<Listed> rows;
    std::vector<engine::FunctionChoice> every;
    for (const HashFunctionInfo& row : everyHashFunction()) {
        every.push_back(engine::choiceOf(row));
    }
    every.insert(every.end(), plugins.begin(), plugins.end());
    for (const engine::FunctionChoice& f : every) {
        Listed l;
        l.name = f.name.toStdString();
        l.code = f.hasCode() ? std::to_string(f.code) : std::string();
        l.group = engine::groupName(f.group);
        if (f.info != nullptr) {
            // A null pointer must not reach std::string, so it becomes the empty string the
            // writers test for.
            l.library = f.info->library != nullptr ? f.info->library : "";
            l.version = f.info->libraryVersion != nullptr ? f.info->libraryVersion : "";
            l.bits = f.info->bits;
        }
        // Asked of the choice, not of its registry info, so a plugin can be seeded too.
        l.seeded = f.takesSeed();
        rows.push_back(std::move(l));
    }
    return rows;
}

const char* yesNo(bool b) {
    return b ? "yes" : "no";
}

std::string textListing(const std::vector<Listed>& rows) {
    std::vector<std::vector<std::string>> cells = {
        {"Name", "Code", "Group", "Library", "Version", "Bits", "Seeded"}};
    for (const Listed& l : rows) {
        cells.push_back({l.name, l.code.empty() ? "-" : l.code, l.group,
                         l.library.empty() ? "-" : l.library, l.version.empty() ? "-" : l.version,
                         std::to_string(l.bits), yesNo(l.seeded)});
    }
    // The heading row is measured with the rest, so a column is at least as wide as its title.
    std::vector<qsizetype> widths(cells.front().size(), 0);
    for (const auto& line : cells) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            // Measured in UTF-16 units, not bytes: a two-byte "é" counts as one.
            widths[c] = std::max(widths[c], QString::fromStdString(line[c]).size());
        }
    }
    std::string s;
    for (const auto& line : cells) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            text += line[c];
            if (c + 1 < line.size()) {
                // At least 2, since the width is the column's maximum by the same measure: "32"
                // under "Bits" gets 4 - 2 + 2 = 4 spaces. The last column gets none, so no line
                // ends in padding.
                const qsizetype pad = widths[c] - QString::fromStdString(line[c]).size() + 2;
                text.append(static_cast<std::size_t>(pad), ' ');
            }
        }
        s += text + "\n";
    }
    s += "A 64-bit function's hash is the low 32 bits of its result.\n";
    return s;
}

QJsonValue stringOrNull(const std::string& s) {
    return s.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(s));
}

std::string jsonListing(const std::vector<Listed>& rows) {
    QJsonArray array;
    for (const Listed& l : rows) {
        QJsonObject o;
        o.insert("name", QString::fromStdString(l.name));
        // The empty case is tested first because std::stoi throws on an empty string.
        o.insert("code",
                 l.code.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(std::stoi(l.code)));
        o.insert("group", QString::fromStdString(l.group));
        o.insert("library", stringOrNull(l.library));
        o.insert("library_version", stringOrNull(l.version));
        o.insert("bits", l.bits);
        o.insert("seeded", l.seeded);
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

std::string csvListing(const std::vector<Listed>& rows) {
    std::string s =
        csvRecord({"name", "code", "group", "library", "library_version", "bits", "seeded"});
    for (const Listed& l : rows) {
        s += csvRecord({l.name, l.code, l.group, l.library, l.version, std::to_string(l.bits),
                        yesNo(l.seeded)});
    }
    return s;
}

} // namespace

std::string functionListing(HashListing::Format format,
                            std::span<const engine::FunctionChoice> plugins) {
    const std::vector<Listed> rows = listed(plugins);
    switch (format) {
    case HashListing::Format::Json:
        return jsonListing(rows);
    case HashListing::Format::Csv:
        return csvListing(rows);
    // Leaves the switch for the return below, which also serves a value outside the enumerators.
    case HashListing::Format::Text:
        break;
    }
    return textListing(rows);
}

} // namespace hashdemo::cli
