/*
 * Passes outside bytes to the engine's escaper, so tool and engine share one escaped form.
 */
#include "cli/terminal_text.h"

#include "engine/utf8_text.h"

namespace hashdemo::cli {

std::string shownText(std::string_view bytes) {
    return text::escapedBytes(bytes);
}

} // namespace hashdemo::cli
