#include "quality/test_table.h"

namespace hashdemo::quality {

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
