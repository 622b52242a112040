#pragma once
// Work that may spread over every core, whichever thread asks for it: the
// window runs its tests on the one thread of an arena of one, where tasks
// started in place would all run on that thread.

#include <cstddef>
#include <functional>

namespace hashdemo {

// How many threads work run by onEveryCore can have: the cores this process
// may use, within any limit set on the whole program.
std::size_t everyCoreThreads();

// Runs `work` in an arena of its own that holds every core, so that the tasks
// it starts reach all of them; returns when it is done.
void onEveryCore(const std::function<void()>& work);

} // namespace hashdemo
