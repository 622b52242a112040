#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hashdemo {

// On Linux, Qt aborts with a long message when no platform can be opened.
// Given the values of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM (null or
// empty when unset), returns the one line to print instead, or nothing when
// a display (or an explicit platform) is there.
std::optional<std::string> noDisplayMessage(const char* display, const char* waylandDisplay,
                                            const char* qpaPlatform, std::string_view program);

} // namespace hashdemo
