#pragma once
// How the batch tool shows bytes that came from outside (file names, option
// values, words) in its text, its messages and its file formats: never a
// byte that is not UTF-8, never a control character that a terminal would
// act on, and a backslash doubled, so that every escape reads one way back.
// JSON and CSV then quote the escaped text by their own rules.

#include <string>
#include <string_view>

namespace hashdemo::cli {

// Any bytes in the one escaped form of text::escapedBytes(): valid UTF-8 kept
// as it is but for controls, direction overrides, non-characters and the
// backslash; a backslash written \\, every other byte not kept \xhh
// (lowercase hex).
std::string shownText(std::string_view bytes);

} // namespace hashdemo::cli
