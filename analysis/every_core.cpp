#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include "analysis/every_core.h"

#include <algorithm>

namespace hashdemo {

namespace {

tbb::task_arena& everyCore() {
    static tbb::task_arena arena;
    return arena;
}

} // namespace

std::size_t everyCoreThreads() {
    return std::min(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
                    static_cast<std::size_t>(everyCore().max_concurrency()));
}

void onEveryCore(const std::function<void()>& work) {
    everyCore().execute(work);
}

} // namespace hashdemo
