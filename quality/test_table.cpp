#include "quality/test_table.h"

#include <limits>

namespace hashdemo::quality {

double detail::lowRatio(const TableCost& table) {
    const ProbingRow* row = table.lowRow(kCostLoad);
    return row ? row->ratioSuccessful : std::numeric_limits<double>::quiet_NaN();
}

SidedCost detail::worseRatio(const TableCost& table) {
    SidedCost worse{std::numeric_limits<double>::quiet_NaN(), Side::Low};
    for (const ProbingRow& row : table.probing) {
        if (row.target == kCostLoad && !(row.ratioSuccessful <= worse.cost)) {
            worse = {row.ratioSuccessful, row.side};
        }
    }
    return worse;
}

std::string qualityTestsInWords() {
    std::vector<const char*> names;
    for (const QualityTest& t : kQualityTests) {
        if (t.help != nullptr) {
            names.push_back(t.help);
        }
    }
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            list += i + 1 == names.size() ? " and " : ", ";
        }
        list += names[i];
    }
    return list;
}

} // namespace hashdemo::quality
