/*
 * Compares the raw arguments one by one, stopping at the first that decides.
 */
#include "cli/report_job.h"

#include <cstring>

namespace hashdemo::cli {

bool wantsReport(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            return false;
        }
        // Nine characters include the equals sign, so --reports does not match.
        if (std::strcmp(argv[i], "--report") == 0 || std::strncmp(argv[i], "--report=", 9) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace hashdemo::cli
