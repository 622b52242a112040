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

// Why a plugin's name (its bytes) cannot be chosen with -f or told apart from
// another in an output: empty, a space at either end, a comma, a type code
// (digits, a leading - if negative), a control character, bytes that are not
// UTF-8, or a character beyond ASCII other than a letter or a digit (a
// zero-width space would make "MURMUR" look like "MURMUR"). Nothing for a
// name that may be used; names taken by other functions are loadPlugins()'s.
std::optional<std::string> pluginNameRefusal(std::string_view name);

// Loads every path (argumentText()'s, as bytes; dlopen with RTLD_NOW |
// RTLD_LOCAL), in order. Each function's name is hashdemo_name()'s, or the
// file's base name without its extension; a name that pluginNameRefusal()
// refuses, or equal to a registry row's or another plugin's in any letter
// case, or one of the groups' words, is a usage error, as is an empty path.
// Before the first object loads, standard output moves to
// toolOutputDescriptor() (descriptor 1 then writes to standard error), and
// a crash inside a plugin's call ends the process with one line naming the
// plugin and status 1. Call once per process.
PluginLoad loadPlugins(const QStringList& paths);

// A plugin's name checked as loadPlugins() checks it: `raw` (hashdemo_name()'s
// bytes, or the file's base name) shown through shownText(), or why it is
// refused (pluginNameRefusal(), or taken by a function, a group or a plugin in
// `before`, the plugins loaded ahead of it), a phrase that follows
// "plugin PATH: ".
struct PluginName {
    QString name;
    std::string shown;
    std::optional<std::string> refusal;
};
PluginName checkPluginName(std::string_view raw, const std::vector<engine::FunctionChoice>& before);

// While one lives, the tool's run is under way: a plugin that ends the
// process meanwhile (exit()) ends it with one line and status 1, never the
// status of a finished run, and no destructor runs under another thread.
class RunUnderWay {
public:
    RunUnderWay();
    RunUnderWay(const RunUnderWay&) = delete;
    RunUnderWay& operator=(const RunUnderWay&) = delete;
    ~RunUnderWay();
};

// The descriptor that carries the tool's standard output: STDOUT_FILENO
// until a plugin is loaded, a duplicate of it afterwards.
int toolOutputDescriptor();

// The shown name of the loaded plugin whose trampoline is `fn`; nullptr for
// any other function.
const char* pluginName(HashFn fn);

} // namespace hashdemo::cli
