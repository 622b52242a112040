#include "analysis/every_core.h"
#include "app/display_check.h"
#include "app/zelk_core.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

int main(int argc, char** argv) {
#if defined(__linux__)
    if (const auto message = hashdemo::noDisplayMessage(
            std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"),
            argc > 0 ? argv[0] : "hashdemo")) {
        std::fprintf(stderr, "%s\n", message->c_str());
        return 1;
    }
#endif
    try {
        // Before the window exists: the threads of every test run are made
        // while memory is free, and none is made later, when a failure to
        // make one could only abort the program.
        hashdemo::startWorkerThreads();
        zelk_core app(argc, argv);
        return app.run();
    } catch (const std::bad_alloc&) {
        std::fputs("hashdemo: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hashdemo: %s\n", e.what());
    }
    return 1;
}
