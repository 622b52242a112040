#include "app/display_check.h"
#include "app/zelk_core.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
#if defined(__linux__)
    if (const auto message = hashdemo::noDisplayMessage(
            std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"),
            argc > 0 ? argv[0] : "hashdemo")) {
        std::fprintf(stderr, "%s\n", message->c_str());
        return 1;
    }
#endif
    zelk_core app(argc, argv);
    return app.run();
}
