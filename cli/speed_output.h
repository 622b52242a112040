#pragma once
// The batch tool's speed by key length (--speed): which functions it
// measures and its three output formats.

#include "cli/batch_run.h"
#include "run/key_speed.h"

#include <QByteArray>

#include <span>
#include <string>
#include <vector>

namespace hashdemo::cli {

// The registry's row for each chosen function, with the code as it was given.
std::vector<HashFunctionInfo> speedFunctions(std::span<const FunctionChoice> chosen);

// Four tables, rows the key lengths and columns the functions: throughput in
// ns per hash and in GB/s, then latency in both.
std::string speedText(const KeySpeedResult& result);

// One object: the lengths, and per function one entry per length with the
// four figures and the loop overhead subtracted from each kind.
QByteArray speedJson(const KeySpeedResult& result);

// A header, then one row per function and length, overheads included.
std::string speedCsv(const KeySpeedResult& result);

} // namespace hashdemo::cli
