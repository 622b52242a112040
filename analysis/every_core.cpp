#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "analysis/every_core.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#if defined(__unix__)
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hashdemo {

namespace {

tbb::task_arena& everyCore() {
    static tbb::task_arena arena;
    return arena;
}

// The limit startWorkerThreads sets, for the rest of the program. Never
// destroyed: lifted at exit, it would have oneTBB make the workers it kept
// out, when nothing can report a failure to make one.
tbb::global_control*& workerLimit() {
    static tbb::global_control* limit = nullptr;
    return limit;
}

// Trial threads wait here until every one has been tried.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

#if defined(__unix__)
void* waitAtGate(void* argument) {
    Gate& gate = *static_cast<Gate*>(argument);
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.opened.wait(lock, [&] { return gate.open; });
    return nullptr;
}
#endif

void shareOneHeapUnderAddressLimit() {
#if defined(__unix__) && defined(__GLIBC__) && defined(M_ARENA_MAX)
    if (underAddressSpaceLimit()) {
        (void)::mallopt(M_ARENA_MAX, 1);
    }
#endif
}

// Has oneTBB make its `workers` workers at once: each of `workers` + 1 tasks
// holds its thread until all have started, so that every worker must join.
// The wait is bounded, so that a pool that never fills delays the start only.
void fillThePool(std::size_t workers) {
    const std::size_t threads = workers + 1;
    std::mutex mutex;
    std::condition_variable allStarted;
    std::size_t started = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    onEveryCore([&] {
        tbb::parallel_for(
            std::size_t{0}, threads, std::size_t{1},
            [&](std::size_t) {
                std::unique_lock<std::mutex> lock(mutex);
                if (++started == threads) {
                    allStarted.notify_all();
                    return;
                }
                allStarted.wait_until(lock, until, [&] { return started == threads; });
            },
            tbb::simple_partitioner());
    });
}

} // namespace

bool underAddressSpaceLimit() {
#if defined(__unix__)
    rlimit limit{};
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
#else
    return false;
#endif
}

std::size_t everyCoreThreads() {
    return std::min(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
                    static_cast<std::size_t>(everyCore().max_concurrency()));
}

void onEveryCore(const std::function<void()>& work) {
    everyCore().execute(work);
}

std::size_t workerStackSize() {
    return tbb::global_control::active_value(tbb::global_control::thread_stack_size);
}

std::size_t trialThreads(std::size_t wanted) {
#if defined(__unix__)
    // Held beside the threads: room for what oneTBB allocates for itself
    // (its scheduler, the arena of every core) when it makes its pool.
    constexpr std::size_t kReserve = std::size_t{16} << 20;
    void* const reserve =
        ::mmap(nullptr, kReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserve == MAP_FAILED) {
        return 0;
    }
    struct Unmap {
        void* at;
        ~Unmap() { ::munmap(at, kReserve); }
    } unmapAtEnd{reserve};
    Gate gate;
    std::vector<pthread_t> made;
    made.reserve(wanted);
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return 0;
    }
    // The stack oneTBB gives its workers, so that each trial costs what a
    // worker will.
    (void)::pthread_attr_setstacksize(&attributes, workerStackSize());
    while (made.size() < wanted) {
        pthread_t thread;
        if (::pthread_create(&thread, &attributes, waitAtGate, &gate) != 0) {
            break;
        }
        made.push_back(thread);
    }
    ::pthread_attr_destroy(&attributes);
    {
        const std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.opened.notify_all();
    for (const pthread_t thread : made) {
        ::pthread_join(thread, nullptr);
    }
    return made.size();
#else
    return wanted;
#endif
}

std::size_t workersFor(std::size_t cores, std::size_t tried, std::size_t made) {
    const std::size_t all = cores > 0 ? cores - 1 : 0;
    if (made >= tried) {
        return std::min(all, made);
    }
    return std::min(all, made > 0 ? made - 1 : 0);
}

std::size_t startWorkerThreads(const std::function<std::size_t(std::size_t)>& trial) {
    delete workerLimit();
    workerLimit() = nullptr;
    shareOneHeapUnderAddressLimit();
    const std::size_t cores = everyCoreThreads();
    // One trial more than the workers wanted, so that a system that can make
    // exactly that many still leaves the room of one thread.
    const std::size_t tried = cores;
    std::size_t made = 0;
    try {
        made = trial(tried);
    } catch (...) {
        made = 0; // not even the list of trial threads could be held
    }
    const std::size_t workers = workersFor(cores, tried, made);
    workerLimit() =
        new tbb::global_control(tbb::global_control::max_allowed_parallelism, workers + 1);
    if (workers > 0) {
        fillThePool(workers);
    }
    return workers + 1;
}

} // namespace hashdemo
