#include "analysis/progress.h"

namespace hashdemo {

// Out of line: GCC 12 warns wrongly about std::function::target() once it is
// inlined into a caller that holds another kind of function.
std::atomic<std::int32_t>* ProgressSteps::latestOf(const Progress& progress) {
    const LatestProgress* latest = progress.target<LatestProgress>();
    return latest ? latest->latest : nullptr;
}

} // namespace hashdemo
