/*
 * Takes one non-empty value among the three as enough to go on, without trying to open the
 * display.
 */
#include "app/display_check.h"

namespace hashdemo {

namespace {
// Null must be tested first, as getenv returns it for an unset variable.
bool set(const char* value) {
    return value != nullptr && *value != '\0';
}
} // namespace

std::optional<std::string> noDisplayMessage(const char* display, const char* waylandDisplay,
                                            const char* qpaPlatform, std::string_view program) {
    if (set(display) || set(waylandDisplay) || set(qpaPlatform)) {
        return std::nullopt;
    }
    return "hashdemo: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
           "set); run it under a virtual display: xvfb-run -a " +
           std::string(program);
}

} // namespace hashdemo
