#pragma once
// Which hash functions a run covers: the registry's rows, chosen by name or
// type code as the tool's -f takes them.

#include "hash/hash_functions.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace hashdemo::engine {

struct FunctionChoice {
    std::int32_t code = 1; // as given: every code but the own ones selects the built-in hash
    QString name;          // the popup entry of the function the code selects
    HashFn fn = nullptr;
};

// "all" (the registry's functions, in popup order), a popup entry name in any
// letter case, or a signed 32-bit decimal code. Nothing for anything else.
std::optional<std::vector<FunctionChoice>> chooseFunctions(const QString& argument);

} // namespace hashdemo::engine
