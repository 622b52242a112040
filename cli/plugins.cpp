#include "cli/plugins.h"

#include "cli/terminal_text.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include <dlfcn.h>

namespace hashdemo::cli {

namespace {

using PluginHash = std::uint32_t (*)(const void* data, std::size_t size);
using PluginNameFn = const char* (*)();
using PluginSeededHash = std::uint32_t (*)(const void* data, std::size_t size, std::uint64_t seed);

struct Loaded {
    PluginHash hash = nullptr;
    std::string name;
    PluginSeededHash seeded = nullptr; // hashdemo_hash_seeded, when it exports one
};

std::array<Loaded, kMaxPlugins>& loaded() {
    static std::array<Loaded, kMaxPlugins> table;
    return table;
}

// The I-th plugin's function as a HashFn; its unsigned result converted to
// the signed value the tool shows.
template <std::size_t I> std::int32_t trampoline(std::string_view word) {
    return static_cast<std::int32_t>(loaded()[I].hash(word.data(), word.size()));
}

template <std::size_t... I>
constexpr std::array<HashFn, kMaxPlugins> trampolines(std::index_sequence<I...>) {
    return {&trampoline<I>...};
}

constexpr std::array<HashFn, kMaxPlugins> kTrampolines =
    trampolines(std::make_index_sequence<kMaxPlugins>{});

// The I-th plugin's seeded function as a SeededHashFn: its seed is the key's
// first 64-bit word.
template <std::size_t I> std::int32_t seededTrampoline(std::string_view word, const SeedKey& key) {
    return static_cast<std::int32_t>(loaded()[I].seeded(word.data(), word.size(), key.words[0]));
}

template <std::size_t... I>
constexpr std::array<SeededHashFn, kMaxPlugins> seededTrampolines(std::index_sequence<I...>) {
    return {&seededTrampoline<I>...};
}

constexpr std::array<SeededHashFn, kMaxPlugins> kSeededTrampolines =
    seededTrampolines(std::make_index_sequence<kMaxPlugins>{});

// Whether `name` is taken by a registry row, a group word or a plugin
// before it, in any letter case.
bool nameTaken(const QString& name, const std::vector<engine::FunctionChoice>& before) {
    const auto same = [&name](const QString& other) {
        return name.compare(other, Qt::CaseInsensitive) == 0;
    };
    for (const HashFunctionInfo& row : everyHashFunction()) {
        if (same(QString::fromLatin1(row.name))) {
            return true;
        }
    }
    for (const char* group : {"all", "modern", "every"}) {
        if (same(QString::fromLatin1(group))) {
            return true;
        }
    }
    for (const engine::FunctionChoice& plugin : before) {
        if (same(plugin.name)) {
            return true;
        }
    }
    return false;
}

PluginLoad refused(std::string message, bool usage) {
    PluginLoad load;
    load.error = std::move(message);
    load.usage = usage;
    return load;
}

} // namespace

PluginLoad loadPlugins(const QStringList& paths) {
    if (static_cast<std::size_t>(paths.size()) > kMaxPlugins) {
        return refused("at most " + std::to_string(kMaxPlugins) + " --plugin options, " +
                           std::to_string(paths.size()) + " given",
                       true);
    }
    PluginLoad load;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const QByteArray bytes = QFile::encodeName(path);
        const std::string shownPath = shownText(bytes.toStdString());
        const QFileInfo info(path);
        if (!info.exists()) {
            return refused("plugin " + shownPath + ": no such file", false);
        }
        if (info.isDir()) {
            return refused("plugin " + shownPath + ": a directory, not a shared object", false);
        }
        // dlopen searches the library path for a name without a slash.
        const QByteArray openName = path.contains(QLatin1Char('/'))
                                        ? bytes
                                        : QFile::encodeName(QStringLiteral("./") + path);
        void* handle = ::dlopen(openName.constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            return refused("plugin " + shownPath + ": not a loadable shared object (" +
                               shownText(why != nullptr ? why : "") + ")",
                           false);
        }
        auto* hash = reinterpret_cast<PluginHash>(::dlsym(handle, "hashdemo_hash"));
        if (hash == nullptr) {
            return refused("plugin " + shownPath + ": no hashdemo_hash symbol", false);
        }
        auto* nameFn = reinterpret_cast<PluginNameFn>(::dlsym(handle, "hashdemo_name"));
        const char* given = nameFn != nullptr ? nameFn() : nullptr;
        const std::string raw = given != nullptr
                                    ? std::string(given)
                                    : QFile::encodeName(info.completeBaseName()).toStdString();
        const std::string shown = shownText(raw);
        const QString name = QString::fromStdString(shown);
        if (name.isEmpty()) {
            return refused("plugin " + shownPath + ": its name is empty", true);
        }
        if (nameTaken(name, load.functions)) {
            std::string message = "plugin " + shownPath;
            message += ": the name \"";
            message += shown;
            message += "\" is taken by another function or a group";
            return refused(std::move(message), true);
        }
        const std::size_t slot = static_cast<std::size_t>(i);
        auto* seeded = reinterpret_cast<PluginSeededHash>(::dlsym(handle, "hashdemo_hash_seeded"));
        loaded()[slot] = {hash, shown, seeded};
        engine::FunctionChoice plugin;
        plugin.code = kNoCode;
        plugin.name = name;
        plugin.fn = kTrampolines[slot];
        plugin.group = engine::FunctionGroup::Plugin;
        if (seeded != nullptr) {
            plugin.seededFn = kSeededTrampolines[slot];
            plugin.seedBits = 64;
        }
        load.functions.push_back(std::move(plugin));
    }
    return load;
}

const char* pluginName(HashFn fn) {
    for (std::size_t i = 0; i < kMaxPlugins; ++i) {
        if (kTrampolines[i] == fn && loaded()[i].hash != nullptr) {
            return loaded()[i].name.c_str();
        }
    }
    return nullptr;
}

} // namespace hashdemo::cli
