#pragma once
// Hash functions loaded for one run from shared objects (--plugin PATH),
// each through the C interface of hashdemo/plugin.h. The engine's HashFn is
// a plain function pointer; a plugin's function reaches it through one of a
// fixed set of trampolines, one per loaded plugin, so that no signature of
// the engine changes. Loaded objects stay loaded until the process ends.

#include "engine/functions.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::cli {

// The number of trampolines: at most this many --plugin options in one run.
inline constexpr std::size_t kMaxPlugins = 8;

struct PluginLoad {
    std::vector<engine::FunctionChoice> functions; // group Plugin, no code, in the order given
    // The refusal, one line without its program name and line feed: a bad
    // object (exit 1) or a name that clashes (usage, exit 2).
    std::optional<std::string> error;
    bool usage = false;
};

// Loads every path (dlopen with RTLD_NOW | RTLD_LOCAL), in order. Each
// function's name is hashdemo_name()'s, or the file's base name without its
// extension, shown through shownText(): control bytes and invalid UTF-8
// escaped. A name equal to a registry row's or another plugin's in any
// letter case, or one of the groups' words, is a usage error. Call once per
// process.
PluginLoad loadPlugins(const QStringList& paths);

// A plugin's name checked as loadPlugins() checks it: `raw` (hashdemo_name()'s
// bytes, or the file's base name) shown through shownText(), or why it is
// refused, a phrase that follows "plugin PATH: ". `before` holds the plugins
// loaded ahead of it.
struct PluginName {
    QString name;
    std::string shown;
    std::optional<std::string> refusal;
};
PluginName checkPluginName(std::string_view raw, const std::vector<engine::FunctionChoice>& before);

// The shown name of the loaded plugin whose trampoline is `fn`; nullptr for
// any other function.
const char* pluginName(HashFn fn);

} // namespace hashdemo::cli
