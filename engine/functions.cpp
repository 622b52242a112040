/*
 * Turns a comma-separated argument into the functions a run covers. Each item goes through one
 * lookup that tries the group words, then the registry's names, then the plugins' names and last a
 * number. What the items yield is joined in the order typed, the plugins go behind it, and a final
 * pass drops repeats. The first item that names nothing ends the work with an empty function list.
 */
#include "engine/functions.h"

#include <QStringList>

namespace hashdemo::engine {

namespace {

// The library rows, and only they, name their library.
bool isLibraryRow(const HashFunctionInfo& row) {
    return row.library != nullptr;
}

// A code as the items spell it: an optional '-', then decimal digits only
// (no sign '+', no space), leading zeros allowed, within signed 32 bits.
std::optional<std::int32_t> codeOf(const QString& item) {
    qsizetype at = item.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Catches both an empty item and a lone "-", which would otherwise pass the digit loop without
    // a single digit checked.
    if (at == item.size()) {
        return std::nullopt;
    }
    // Checked by hand because toLongLong() also takes a leading '+' and surrounding spaces.
    for (qsizetype i = at; i < item.size(); ++i) {
        if (item[i] < QLatin1Char('0') || item[i] > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong value = item.toLongLong(&ok, 10);
    // Twenty digits or more overflow qlonglong: ok is false then.
    if (!ok || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

void appendRows(std::vector<FunctionChoice>& chosen, std::span<const HashFunctionInfo> rows) {
    for (const HashFunctionInfo& row : rows) {
        chosen.push_back(choiceOf(row));
    }
}

// The choices one item names, or nothing.
std::optional<std::vector<FunctionChoice>> itemChoices(const QString& item,
                                                       std::span<const FunctionChoice> plugins) {
    std::vector<FunctionChoice> chosen;
    const auto is = [&item](const char* word) {
        return item.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    // The group words are compared before any name, so a function called "all", "modern" or
    // "every" could not be picked by that name.
    if (is("all")) {
        appendRows(chosen, hashFunctions());
        return chosen;
    }
    if (is("modern")) {
        appendRows(chosen, libraryHashFunctions());
        return chosen;
    }
    if (is("every")) {
        appendRows(chosen, everyHashFunction());
        return chosen;
    }
    for (const HashFunctionInfo& row : everyHashFunction()) {
        if (is(row.name)) {
            chosen.push_back(choiceOf(row));
            return chosen;
        }
    }
    // Registry rows were tried first, so on a shared name the row wins; the plugin still joins the
    // list in chooseFunctionList().
    for (const FunctionChoice& plugin : plugins) {
        if (item.compare(plugin.name, Qt::CaseInsensitive) == 0) {
            chosen.push_back(plugin);
            return chosen;
        }
    }
    // A type code as the generator takes it: any signed 32-bit value.
    const std::optional<std::int32_t> code = codeOf(item);
    if (!code) {
        return std::nullopt;
    }
    const HashFunctionInfo& row = hashFunctionInfoFor(*code);
    FunctionChoice choice = choiceOf(row);
    // The row carries its own code, which may differ from the one typed where several codes select
    // the same function; the typed one is kept.
    choice.code = *code;
    chosen.push_back(choice);
    return chosen;
}

// The same function given twice, by any name, code or group: codes that
// select the built-in name one function.
bool sameChoice(const FunctionChoice& a, const FunctionChoice& b) {
    return a.fn == b.fn;
}

} // namespace

const char* groupName(FunctionGroup group) {
    switch (group) {
    case FunctionGroup::Window:
        return "all";
    case FunctionGroup::Library:
        return "modern";
    case FunctionGroup::Plugin:
        return "plugin";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

std::string originText(const FunctionChoice& function) {
    if (function.hasCode()) {
        return "code " + std::to_string(function.code);
    }
    if (function.group == FunctionGroup::Library && function.info != nullptr) {
        return std::string(function.info->library) + " " + function.info->libraryVersion;
    }
    return "plugin";
}

FunctionChoice choiceOf(const HashFunctionInfo& row) {
    const bool library = isLibraryRow(row);
    FunctionChoice choice;
    choice.code = row.code;
    choice.name = QString::fromLatin1(row.name);
    choice.fn = row.fn;
    choice.group = library ? FunctionGroup::Library : FunctionGroup::Window;
    // Keeps a pointer, so the row must outlive the choice; pass a registry row, not a local copy.
    choice.info = &row;
    choice.seededFn = row.seededFn;
    choice.seedBits = row.seedBits;
    return choice;
}

FunctionList chooseFunctionList(const QString& argument, std::span<const FunctionChoice> plugins) {
    FunctionList list;
    std::vector<FunctionChoice> all;
    // An empty argument splits into one empty item and "a,,b" has one in the middle; both end as
    // the unknown item.
    for (const QString& item : argument.split(QLatin1Char(','))) {
        std::optional<std::vector<FunctionChoice>> chosen;
        if (!item.isEmpty()) {
            chosen = itemChoices(item, plugins);
        }
        if (!chosen) {
            list.unknownItem = item;
            // list.functions is filled only after this loop, so the items accepted so far are not
            // returned.
            return list;
        }
        all.insert(all.end(), chosen->begin(), chosen->end());
    }
    // Behind the typed items, so a plugin that was also named keeps the earlier place when the
    // repeats are dropped.
    all.insert(all.end(), plugins.begin(), plugins.end());
    for (const FunctionChoice& choice : all) {
        bool seen = false;
        for (const FunctionChoice& kept : list.functions) {
            seen = seen || sameChoice(kept, choice);
        }
        if (!seen) {
            list.functions.push_back(choice);
        }
    }
    return list;
}

std::optional<std::vector<FunctionChoice>> chooseFunctions(const QString& argument) {
    FunctionList list = chooseFunctionList(argument);
    if (list.unknownItem) {
        return std::nullopt;
    }
    // The move is needed: a member of a local is not moved from implicitly, and the vector would
    // be copied.
    return std::move(list.functions);
}

} // namespace hashdemo::engine
