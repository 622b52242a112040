#pragma once
// The report of the battery of generated key sets (--keys standard): one
// self-contained XHTML page, as the report of a word file, with the sets,
// one summary table of every function ranked over the battery and the
// tests not passed. No chart: a chart per set would bury the summary; the
// charts are for one set, asked with --keys KEYSET.

#include "engine/battery.h"

#include <QByteArray>
#include <QString>

namespace hashdemo::report {

struct BatteryFacts {
    QString date;    // when the report was made
    QString version; // the program's version
    int cores = 0;
};

QByteArray batteryPage(const engine::BatteryResult& battery, const BatteryFacts& facts);

} // namespace hashdemo::report
