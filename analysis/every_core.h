#pragma once
// Work that may spread over every core, whichever thread asks for it: the
// window runs its tests on the one thread of an arena of one, where tasks
// started in place would all run on that thread.

#include <atomic>
#include <cstddef>
#include <functional>

namespace hashdemo {

// How many threads work run by onEveryCore can have: the cores this process
// may use, within any limit set on the whole program.
std::size_t everyCoreThreads();

// Runs `work` in an arena of its own that holds every core, so that the tasks
// it starts reach all of them; returns when it is done.
void onEveryCore(const std::function<void()>& work);

// Parallel work started beside a timed loop, on the few cores the loop
// leaves it, that may take every core once the loop is over: each of its
// phases asks, as it starts, where it runs. The phases do the same work
// either way; only the threads differ.
class Widening {
public:
    // From now on, phases that start run on every core.
    void widen() { wide_.store(true, std::memory_order_release); }
    bool wide() const { return wide_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> wide_{false};
};

// Runs `phase` on every core once `widening` is widened, otherwise in the
// arena the caller is in (so too with no widening); returns when it is done.
inline void runPhase(const Widening* widening, const std::function<void()>& phase) {
    if (widening != nullptr && widening->wide()) {
        onEveryCore(phase);
    } else {
        phase();
    }
}

// Runs phase(begin, end) over [0, count) in consecutive slices of at most
// `slice` (> 0), each a phase of its own that asks where it runs as it
// starts: a long phase begun beside the timed loop takes every core for the
// slices left once `widening` is widened. `phase` must do the same work
// however its range is cut, each index's work its own.
template <class Phase>
void runPhaseInSlices(const Widening* widening, std::size_t count, std::size_t slice,
                      const Phase& phase) {
    if (widening == nullptr || widening->wide()) {
        runPhase(widening, [&] { phase(std::size_t{0}, count); });
        return;
    }
    for (std::size_t begin = 0; begin < count; begin += slice) {
        const std::size_t end = count - begin > slice ? begin + slice : count;
        runPhase(widening, [&] { phase(begin, end); });
    }
}

// Whether the process runs under a limit on its address space (ulimit -v),
// which changes how memory and threads are best taken.
bool underAddressSpaceLimit();

// The stack size of oneTBB's workers, in bytes.
std::size_t workerStackSize();

// Makes `wanted` threads of oneTBB's stack size, each held until the last
// has been tried, beside a reserve of address space for what oneTBB
// allocates for itself, then lets them end and joins them; returns how many
// could be made (fewer when the system refuses one, none without the
// reserve).
std::size_t trialThreads(std::size_t wanted);

// The worker threads to keep when `made` of `tried` trial threads could be
// made, for `cores` cores: one per core beside the calling thread when every
// trial succeeded, otherwise one fewer than were made, as the last one made
// may have taken all the room there was.
std::size_t workersFor(std::size_t cores, std::size_t tried, std::size_t made);

// Makes, at the start of the program, the worker threads that all its
// parallel work will use, and limits the program to them: one per core
// beside the calling thread, fewer when the system cannot make that many
// (a limit on address space or on processes), none when it cannot make one,
// and work then runs on the calling thread. oneTBB makes its workers from
// other workers, where a failure cannot be caught and ends the program;
// made here, while memory is still free, they are never made later. Under
// a limit on address space the threads share one heap, as each heap of its
// own would reserve 64 MiB of that space. Returns the threads work can use,
// the calling thread included. `trial` stands for trialThreads in tests;
// called again, the new limit replaces the old one.
std::size_t startWorkerThreads(const std::function<std::size_t(std::size_t)>& trial = trialThreads);

} // namespace hashdemo
