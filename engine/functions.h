#pragma once
// Which hash functions a run covers: the registry's rows and any functions
// loaded for this run (plugins), chosen by name, type code or group as the
// tool's -f takes them.

#include "hash/hash_functions.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hashdemo::engine {

// Where a function comes from: the nine of the window (each with a type
// code), the library rows (libraryHashFunctions()), or a plugin of this run.
enum class FunctionGroup { Window, Library, Plugin };

struct FunctionChoice {
    // As given for a window row: every code but the own ones selects the
    // built-in hash. kNoCode for a library row or a plugin.
    std::int32_t code = 1;
    QString name; // the popup entry, the library row's name, or the plugin's shown name
    HashFn fn = nullptr;
    FunctionGroup group = FunctionGroup::Window;
    // The registry row; nullptr for a plugin.
    const HashFunctionInfo* info = nullptr;
    // The seeded call and the bits of its seed or key: the row's, or a
    // plugin's hashdemo_hash_seeded (a 64-bit seed); null for a function that
    // takes no seed.
    SeededHashFn seededFn = nullptr;
    int seedBits = 0;
    // Under --seed: the seed S that fn is bound to (fn is then the seeded
    // call under S's seed or key), and the function's own unseeded call.
    std::optional<std::uint64_t> seed = std::nullopt;
    HashFn unseededFn = nullptr;
    // The run names seeds (--seed or --seeds): outputs show this function's
    // seed, or that it takes none.
    bool seedShown = false;
    // --seeds N of the run, for every function (0 without): the outputs'
    // columns across seeds.
    std::size_t runSeeds = 0;

    bool takesSeed() const { return seededFn != nullptr; }

    // Only a window row has a type code: its hashes go through the generator.
    bool hasCode() const { return group == FunctionGroup::Window; }
};

// The group's word as -f and --list-functions spell it: all, modern, plugin.
const char* groupName(FunctionGroup group);

// What a listing shows after the name: "code 8", or the library's name and
// version, or "plugin".
std::string originText(const FunctionChoice& function);

// A comma-separated list of items, each in any letter case: "all" (the
// registry's nine, in popup order), "modern" (the library rows), "every"
// (both), a function's name (the nine's popup entries, the library rows'
// names, the plugins' names), or a type code: an optional '-' and decimal
// digits (leading zeros allowed) within signed 32 bits. Duplicates are
// dropped, the first kept; `plugins` join every list. The unknown or empty
// item when there is one.
struct FunctionList {
    std::vector<FunctionChoice> functions;
    std::optional<QString> unknownItem;
};
FunctionList chooseFunctionList(const QString& argument,
                                std::span<const FunctionChoice> plugins = {});

// One item of the list above, or nothing when it names none; with no
// plugins.
std::optional<std::vector<FunctionChoice>> chooseFunctions(const QString& argument);

// The choice that stands for a registry row, with its own code.
FunctionChoice choiceOf(const HashFunctionInfo& row);

} // namespace hashdemo::engine
