#pragma once
// --list-functions: every function a run can choose (the registry's rows,
// then this run's plugins) with where it comes from, its library, the width
// of its result and whether it takes a seed, in the --format.

#include "cli/hash_listing.h"
#include "engine/functions.h"

#include <span>
#include <string>

namespace hashdemo::cli {

// Text: an aligned table under a heading line. JSON: an array of objects
// with name, code (null without one), group, library, library_version (null
// for the nine and the plugins), bits and seeded. CSV: the header
// name,code,group,library,library_version,bits,seeded and a row per function.
std::string functionListing(HashListing::Format format,
                            std::span<const engine::FunctionChoice> plugins);

} // namespace hashdemo::cli
