#pragma once
// The battery of --keys standard in each format: what engine::runBattery
// hands over, written and never recomputed. Text: the sets with their key
// counts and bytes, one summary table of every function ranked over the
// battery, and each test that did not pass. JSON: "battery", one object per
// set with its run as a word file's JSON has it, and "battery_summary". CSV:
// a file run's rows for every set, the set named in the file column.

#include "cli/batch_output.h"
#include "engine/battery.h"

#include <QByteArray>

#include <string>

namespace hashdemo::cli {

std::string batteryText(const engine::BatteryResult& battery);
QByteArray batteryJson(const engine::BatteryResult& battery);
std::string batteryCsv(const engine::BatteryResult& battery);

} // namespace hashdemo::cli
