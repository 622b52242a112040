#include "engine/functions.h"

namespace hashdemo::engine {

std::optional<std::vector<FunctionChoice>> chooseFunctions(const QString& argument) {
    const auto table = hashFunctions();
    std::vector<FunctionChoice> chosen;
    if (argument.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        for (const HashFunctionInfo& row : table) {
            chosen.push_back({row.code, QString::fromLatin1(row.name), row.fn});
        }
        return chosen;
    }
    for (const HashFunctionInfo& row : table) {
        if (argument.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0) {
            chosen.push_back({row.code, QString::fromLatin1(row.name), row.fn});
            return chosen;
        }
    }
    // A type code as the generator takes it: any signed 32-bit value.
    bool isNumber = false;
    const int code = argument.toInt(&isNumber, 10);
    if (!isNumber) {
        return std::nullopt;
    }
    const HashFunctionInfo& row = hashFunctionInfoFor(code);
    chosen.push_back({code, QString::fromLatin1(row.name), row.fn});
    return chosen;
}

} // namespace hashdemo::engine
