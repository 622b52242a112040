#include "cli/plugins.h"

#include "cli/arguments.h"
#include "cli/batch_command.h"
#include "cli/terminal_text.h"
#include "engine/utf8_text.h"
#include "hash/library_hashes.h"

#include <QChar>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hashdemo::cli {

namespace {

using PluginHash = std::uint32_t (*)(const void* data, std::size_t size);
using PluginNameFn = const char* (*)();
using PluginSeededHash = std::uint32_t (*)(const void* data, std::size_t size, std::uint64_t seed);

// What a thread runs of a plugin's code: its shown name and what it was
// asked to do, for the line of a crash.
struct Running {
    const char* name = nullptr;
    const char* phase = nullptr;
};

struct Loaded {
    PluginHash hash = nullptr;
    std::string name;
    Running running;                   // name.c_str(), "while hashing"
    PluginSeededHash seeded = nullptr; // hashdemo_hash_seeded, when it exports one
};

// A static inside a function is built on first use, so the table does not depend on the order in
// which files initialise their globals.
std::array<Loaded, kMaxPlugins>& loaded() {
    static std::array<Loaded, kMaxPlugins> table;
    return table;
}

// The plugin call under way on this thread, if any: a plain pointer, read in
// a signal handler. Initial-exec, as the flag below: the tool is one
// executable, and a general-dynamic access would call into the dynamic
// linker on every hash.
[[gnu::tls_model("initial-exec")]] thread_local const Running* tRunning = nullptr;

void endUnfinishedRunNow();

// exit() destroys the calling thread's thread_local objects before it runs
// any exit handler: this one, made on every thread that calls a plugin,
// sees a call under way and ends the process there, before Qt's or
// oneTBB's statics are destroyed under the threads that still use them. A
// thread that ends on its own is never inside a call.
struct ExitInsideCall {
    ExitInsideCall() = default;
    ExitInsideCall(const ExitInsideCall&) = delete;
    ExitInsideCall& operator=(const ExitInsideCall&) = delete;
    ~ExitInsideCall() {
        if (tRunning != nullptr) {
            endUnfinishedRunNow();
        }
    }
};
thread_local ExitInsideCall tExitInsideCall;
// Whether tExitInsideCall is made on this thread: a plain flag, so that a
// call after the first pays one load for it.
[[gnu::tls_model("initial-exec")]] thread_local bool tExitGuarded = false;

[[gnu::noinline]] void guardExitsOnThisThread() {
    (void)&tExitInsideCall;
    tExitGuarded = true;
}

// Marks one call into a plugin's code (its constructors, hashdemo_name,
// hashdemo_hash) on this thread for as long as it lives. Every entry point
// of a plugin is called through one, so that a crash or an exit inside is
// the plugin's: a seeded entry point's trampoline takes one too.
class PluginCall {
public:
    explicit PluginCall(const Running& running) : before_(tRunning) {
        if (!tExitGuarded) {
            guardExitsOnThisThread();
        }
        tRunning = &running;
    }
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;
    ~PluginCall() { tRunning = before_; }

private:
    const Running* before_;
};

// The I-th plugin's function as a HashFn; its unsigned result converted to
// the signed value the tool shows.
template <std::size_t I> std::int32_t trampoline(std::string_view word) noexcept {
    // PluginCall's work inline, for the cheapest call: no plugin call runs
    // inside another on one thread, so there is nothing to restore.
    const Loaded& plugin = loaded()[I];
    if (!tExitGuarded) {
        guardExitsOnThisThread();
    }
    tRunning = &plugin.running;
    const std::uint32_t hash = plugin.hash(word.data(), word.size());
    tRunning = nullptr;
    // A plugin built for AVX may leave the vector state dirty, as a library
    // may: cleared, so that no function's figures depend on a plugin's.
    clearVectorState();
    return static_cast<std::int32_t>(hash);
}

template <std::size_t... I>
constexpr std::array<HashFn, kMaxPlugins> trampolines(std::index_sequence<I...>) {
    // Expands to one instantiation per index, so entry i calls slot i.
    return {&trampoline<I>...};
}

constexpr std::array<HashFn, kMaxPlugins> kTrampolines =
    trampolines(std::make_index_sequence<kMaxPlugins>{});

// The I-th plugin's seeded function as a SeededHashFn: its seed is the key's
// first 64-bit word.
template <std::size_t I>
std::int32_t seededTrampoline(std::string_view word, const SeedKey& key) noexcept {
    const Loaded& plugin = loaded()[I];
    const PluginCall call(plugin.running);
    const std::uint32_t hash = plugin.seeded(word.data(), word.size(), key.words[0]);
    clearVectorState();
    return static_cast<std::int32_t>(hash);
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
    // Ignoring case, a plugin named "ALL" clashes with the group word "all".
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

// --- Faults and exits inside a plugin ---------------------------------------

constexpr std::array kFaults = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::array<struct sigaction, kFaults.size()> previousActions{};

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "SIGABRT";
    }
}

void writeError(std::string_view piece) {
    (void)!::write(STDERR_FILENO, piece.data(), piece.size());
}

// Only the first of the threads that fault or exit at once says so; the
// others wait for the process to end.
std::atomic_flag endingSaid = ATOMIC_FLAG_INIT;

[[noreturn]] void waitForTheEnd() {
    for (;;) {
        ::pause();
    }
}

// A fault inside a plugin's call: the one line that names the plugin, and
// status 1. Any other fault goes to the handler that was there before (the
// one of a limit on address space, a sanitizer's), or the default action.
extern "C" void endOnPluginFault(int signal, siginfo_t* info, void* context) {
    const Running* running = tRunning;
    if (running != nullptr) {
        if (endingSaid.test_and_set()) {
            waitForTheEnd();
        }
        for (const std::string_view piece :
             {std::string_view(kProgramName), std::string_view(": the plugin "),
              std::string_view(running->name), std::string_view(" crashed ("),
              std::string_view(signalName(signal)), std::string_view(") "),
              std::string_view(running->phase), std::string_view("\n")}) {
            writeError(piece);
        }
        ::_exit(kExitUnreadable);
    }
    for (std::size_t i = 0; i < kFaults.size(); ++i) {
        if (kFaults[i] != signal) {
            continue;
        }
        const struct sigaction& before = previousActions[i];
        if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
            before.sa_sigaction(signal, info, context);
            return;
        }
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
            return;
        }
        // The default action: the faulting instruction runs again under it;
        // a signal sent by a process is sent again.
        (void)::sigaction(signal, &before, nullptr);
        if (info == nullptr || info->si_code <= 0) {
            (void)::raise(signal);
        }
        return;
    }
}

// Once per process: a second time would keep this handler as its own
// "previous" one.
void guardPluginFaults() {
    static bool guarded = false;
    if (std::exchange(guarded, true)) {
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = endOnPluginFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFaults.size(); ++i) {
        (void)::sigaction(kFaults[i], &action, &previousActions[i]);
    }
}

std::atomic<int> runsUnderWay{0};

// Registered before the first plugin loads, so that it runs before every
// exit handler registered earlier (oneTBB's, Qt's, the tool's statics): a
// plugin that calls exit() from a worker thread would otherwise have them
// destroy what the other threads still use.
extern "C" void endUnfinishedRun() {
    if (runsUnderWay.load() == 0) {
        return;
    }
    endUnfinishedRunNow();
}

void endUnfinishedRunNow() {
    if (endingSaid.test_and_set()) {
        waitForTheEnd();
    }
    writeError(kProgramName);
    writeError(": a plugin ended the program before the run was done\n");
    ::_exit(kExitUnreadable);
}

std::atomic<int> toolOutput{STDOUT_FILENO};

// Standard output to a descriptor of its own, and descriptor 1 onto
// standard error, before any plugin's code runs: what a plugin prints
// then never enters the tool's output. Once per process.
std::optional<std::string> keepOutputFromPlugins() {
    if (toolOutput.load() != STDOUT_FILENO) {
        return std::nullopt;
    }
    const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (kept < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return std::string("cannot keep standard output apart from the plugins: ") +
               std::strerror(errno);
    }
    toolOutput.store(kept);
    return std::nullopt;
}

// --- Objects that cannot be loaded ----------------------------------------------

struct ElfKind {
    unsigned char elfClass = 0; // 32 or 64 bits
    unsigned machine = 0;       // e_machine, in the file's byte order
};

// The kind of an ELF object; nothing for a file that is not one.
std::optional<ElfKind> elfKind(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    unsigned char header[20] = {};
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof header) || header[0] != 0x7f || header[1] != 'E' ||
        header[2] != 'L' || header[3] != 'F') {
        return std::nullopt;
    }
    const bool big = header[5] == 2;
    return ElfKind{header[4], big ? (unsigned(header[18]) << 8) | header[19]
                                  : (unsigned(header[19]) << 8) | header[18]};
}

// Why dlopen refused `path`: glibc says "No such file or directory" of an
// object built for another machine, so the header is read first.
std::string loadFailure(const std::string& path) {
    const char* why = ::dlerror();
    const std::string said = why != nullptr ? why : "";
    const std::optional<ElfKind> object = elfKind(path.c_str());
    const std::optional<ElfKind> self = elfKind("/proc/self/exe");
    if (object && self &&
        (object->elfClass != self->elfClass || object->machine != self->machine)) {
        return "built for another architecture (ELF class " + std::to_string(object->elfClass) +
               ", machine " + std::to_string(object->machine) + "; this program's class " +
               std::to_string(self->elfClass) + ", machine " + std::to_string(self->machine) + ")";
    }
    return "not a loadable shared object (" + shownText(said) + ")";
}

// Starts from a new PluginLoad, so plugins accepted before the refusal are not returned with it.
PluginLoad refused(std::string message, bool usage) {
    PluginLoad load;
    load.error = std::move(message);
    load.usage = usage;
    return load;
}

} // namespace

std::optional<std::string> pluginNameRefusal(std::string_view name) {
    if (name.empty()) {
        return "its name is empty";
    }
    if (name.front() == ' ' || name.back() == ' ') {
        return "its name begins or ends with a space";
    }
    if (name.find(',') != std::string_view::npos) {
        return "its name holds a comma, which separates -f's items";
    }
    const std::size_t first = name.front() == '-' ? 1 : 0;
    if (name.size() > first &&
        name.find_first_not_of("0123456789", first) == std::string_view::npos) {
        return "its name is a type code";
    }
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7f) {
                return "its name holds a control character";
            }
            ++at;
            continue;
        }
        const text::Utf8Char c = text::decodeUtf8(name, at);
        if (c.length == 0) {
            return "its name is not UTF-8";
        }
        if (!QChar::isLetterOrNumber(static_cast<char32_t>(c.point))) {
            return "its name holds a character beyond ASCII that is not a letter or a digit";
        }
        at += c.length;
    }
    return std::nullopt;
}

namespace {

// The object at `path` opened (its constructors run), or nullptr and the
// reason in `why`.
void* openObject(const std::string& path, const std::string& shownPath, std::string& why) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        why = errno == ENOENT ? std::string("no such file") : std::string(std::strerror(errno));
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        why = "a directory, not a shared object";
        return nullptr;
    }
    // dlopen searches the library path for a name without a slash.
    const std::string openName =
        path.find('/') != std::string::npos ? path : std::string("./") + path;
    void* handle = nullptr;
    {
        const Running loading{shownPath.c_str(), "while loading"};
        const PluginCall call(loading);
        handle = ::dlopen(openName.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle == nullptr) {
        why = loadFailure(openName);
    }
    return handle;
}

// The plugin's name as bytes: hashdemo_name()'s, or the file's base name
// without its last extension.
std::string ownName(void* handle, const std::string& path, const std::string& shownPath) {
    auto* nameFn = reinterpret_cast<PluginNameFn>(::dlsym(handle, "hashdemo_name"));
    if (nameFn != nullptr) {
        const Running naming{shownPath.c_str(), "while naming itself"};
        const PluginCall call(naming);
        if (const char* given = nameFn()) {
            return given;
        }
    }
    std::string base = path.substr(path.rfind('/') + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) {
        base.resize(dot);
    }
    return base;
}

} // namespace

PluginName checkPluginName(std::string_view raw,
                           const std::vector<engine::FunctionChoice>& before) {
    PluginName checked;
    checked.shown = shownText(raw);
    checked.name = QString::fromStdString(checked.shown);
    if (std::optional<std::string> why = pluginNameRefusal(raw)) {
        checked.refusal = "the name \"" + checked.shown + "\" is refused: " + *why;
    } else if (nameTaken(checked.name, before)) {
        checked.refusal =
            "the name \"" + checked.shown + "\" is taken by another function or a group";
    }
    return checked;
}

PluginLoad loadPlugins(const QStringList& paths) {
    if (static_cast<std::size_t>(paths.size()) > kMaxPlugins) {
        return refused("at most " + std::to_string(kMaxPlugins) + " --plugin options, " +
                           std::to_string(paths.size()) + " given",
                       true);
    }
    for (const QString& path : paths) {
        if (path.isEmpty()) {
            return refused("the plugin's path is empty", true);
        }
    }
    if (!paths.isEmpty()) {
        if (std::optional<std::string> why = keepOutputFromPlugins()) {
            return refused(std::move(*why), false);
        }
        static const bool exitGuarded = std::atexit(endUnfinishedRun) == 0;
        (void)exitGuarded;
        guardPluginFaults();
    }
    PluginLoad load;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const std::string path = argumentBytes(paths[i]);
        const std::string shownPath = shownText(path);
        std::string why;
        void* handle = openObject(path, shownPath, why);
        if (handle == nullptr) {
            std::string message = "plugin " + shownPath;
            message += ": ";
            message += why;
            return refused(std::move(message), false);
        }
        auto* hash = reinterpret_cast<PluginHash>(::dlsym(handle, "hashdemo_hash"));
        if (hash == nullptr) {
            return refused("plugin " + shownPath + ": no hashdemo_hash symbol", false);
        }
        const std::string raw = ownName(handle, path, shownPath);
        PluginName checked = checkPluginName(raw, load.functions);
        if (checked.refusal) {
            return refused("plugin " + shownPath + ": " + *checked.refusal, true);
        }
        const std::size_t slot = static_cast<std::size_t>(i);
        auto* seeded = reinterpret_cast<PluginSeededHash>(::dlsym(handle, "hashdemo_hash_seeded"));
        Loaded& plugin = loaded()[slot];
        plugin.hash = hash;
        plugin.seeded = seeded;
        plugin.name = checked.shown;
        plugin.running = {plugin.name.c_str(), "while hashing"};
        engine::FunctionChoice choice;
        choice.code = kNoCode;
        choice.name = std::move(checked.name);
        choice.fn = kTrampolines[slot];
        choice.group = engine::FunctionGroup::Plugin;
        if (seeded != nullptr) {
            choice.seededFn = kSeededTrampolines[slot];
            choice.seedBits = 64;
        }
        load.functions.push_back(std::move(choice));
    }
    return load;
}

const char* pluginName(HashFn fn) {
    for (std::size_t i = 0; i < kMaxPlugins; ++i) {
        // All the trampolines exist whether or not a plugin was loaded, so a matching address
        // alone is not enough: the slot must hold a function too.
        if (kTrampolines[i] == fn && loaded()[i].hash != nullptr) {
            return loaded()[i].name.c_str();
        }
    }
    return nullptr;
}

} // namespace hashdemo::cli

namespace hashdemo::cli {

RunUnderWay::RunUnderWay() {
    runsUnderWay.fetch_add(1);
}

RunUnderWay::~RunUnderWay() {
    runsUnderWay.fetch_sub(1);
}

int toolOutputDescriptor() {
    return toolOutput.load();
}

} // namespace hashdemo::cli
