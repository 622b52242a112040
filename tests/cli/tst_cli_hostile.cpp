// The tool against hostile command lines and misbehaving plugins: options
// that Qt would take for its own, bytes that are not UTF-8, plugins that
// exit, crash or print, names that clash or look alike, objects that cannot
// be loaded, standard output onto the word file. Each row runs the tool as
// a process through bash, from a folder of its own, since the fault lies in
// the process (its argv, its exit handlers, its descriptor 1, its signals);
// the name rules alone are checked in-process. The plugins are built from
// the small C sources below by the system's C compiler.

#include "cli/plugins.h"
#include "tests/support/tool_process.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <unistd.h>

using namespace hashdemo;
using namespace hashdemo::test;

namespace {

QString compiler() {
    for (const char* name : {"cc", "gcc", "clang"}) {
        QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) {
            return path;
        }
    }
    return {};
}

// One plugin per behaviour: NAME, what hashdemo_hash does to a word of 3
// bytes (ACT) and a constructor's work (CTOR).
const char* const kPluginSource =
    "#include <hashdemo/plugin.h>\n"
    "#include <signal.h>\n"
    "#include <stdio.h>\n"
    "#include <stdlib.h>\n"
    "__attribute__((constructor)) static void start(void) { CTOR; }\n"
    "uint32_t hashdemo_hash(const void* d, size_t n) {\n"
    "    (void)d; if (n == 3) { ACT; } return (uint32_t)n * 2654435761u; }\n"
    "const char* hashdemo_name(void) { return NAME; }\n";

// ASan's shadow memory does not fit under a limit on address space.
bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

struct PluginKind {
    const char* file;
    const char* name;
    const char* act;
    const char* ctor;
};

const PluginKind kPlugins[] = {
    {"quiet", "\"Quiet\"", "(void)0", "(void)0"},
    {"exit", "\"Quitter\"", "exit(0)", "(void)0"},
    {"exitctor", "\"Early\"", "(void)0", "exit(0)"},
    {"segv", "\"Faulty\"", "{ volatile int* p = 0; return (uint32_t)*p; }", "(void)0"},
    {"bus", "\"Faulty\"", "raise(SIGBUS)", "(void)0"},
    {"fpe", "\"Faulty\"", "raise(SIGFPE)", "(void)0"},
    {"abort", "\"Faulty\"", "abort()", "(void)0"},
    {"chatty", "\"Chatty\"", "puts(\"called\")", "printf(\"hello from the constructor\\n\")"},
    {"eight", "\"8\"", "(void)0", "(void)0"},
};

} // namespace

class TestCliHostile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandLines_data();
    void commandLines();
    void pluginEnds_data();
    void pluginEnds();
    void pluginOutputApart_data();
    void pluginOutputApart();
    void pluginNames_data();
    void pluginNames();
    void threadFailuresSayWhat();

private:
    ToolRun run(const QString& script) const;
    QTemporaryDir dir_;
};

ToolRun TestCliHostile::run(const QString& script) const {
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral("bash"),
                  {QStringLiteral("-c"), script, QStringLiteral(HASHDEMO_CLI_PATH)});
    return finishTool(process);
}

void TestCliHostile::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY2(!compiler().isEmpty(), "no C compiler (cc, gcc or clang) on the PATH");
    QFile words(dir_.filePath(QStringLiteral("words.txt")));
    QVERIFY(words.open(QIODevice::WriteOnly));
    const QByteArray many = manyWords();
    QCOMPARE(words.write(many), many.size());
    words.close();
    QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("words.txt")),
                        dir_.filePath(QStringLiteral("-reverse"))));
    for (const PluginKind& p : kPlugins) {
        const QString c = dir_.filePath(QString::fromLatin1(p.file) + QStringLiteral(".c"));
        QFile source(c);
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(QByteArray("#define NAME ") + p.name + "\n#define ACT " + p.act +
                     "\n#define CTOR " + p.ctor + "\n" + kPluginSource);
        source.close();
        QProcess cc;
        cc.start(compiler(),
                 {QStringLiteral("-shared"), QStringLiteral("-fPIC"),
                  QStringLiteral("-I" HASHDEMO_SOURCE_DIR "/plugin"), QStringLiteral("-o"),
                  dir_.filePath(QString::fromLatin1(p.file) + QStringLiteral(".so")), c});
        QVERIFY(cc.waitForFinished(60000));
        QVERIFY2(cc.exitCode() == 0, cc.readAllStandardError().constData());
    }
}

// Files whose names are not UTF-8 are beyond QDir's removal.
void TestCliHostile::cleanupTestCase() {
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir_.path()});
}

// The command line is the tool's alone, its bytes kept; a plugin that cannot
// load says why; standard output never overwrites the word file. `made`: a
// file the run leaves (bytes of its name), `absent` one it must not.
void TestCliHostile::commandLines_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errHas");
    QTest::addColumn<QByteArray>("outHas");
    QTest::addColumn<QByteArray>("made");
    QTest::addColumn<QByteArray>("absent");

    const QString loop = QString::fromLocal8Bit(std::strerror(ELOOP));
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    QTest::newRow("--plugin PATH with --report reaches the tool")
        << R"sh("$0" --report r1.html -f 8 --plugin ./quiet.so words.txt && grep -q Quiet r1.html)sh"
        << 0 << "" << QByteArray() << QByteArray("r1.html") << QByteArray();
    QTest::newRow("--report /dev/stdout with a plugin is standard output")
        << R"sh(exec "$0" --report /dev/stdout -f 8 --plugin ./chatty.so words.txt 2>/dev/null)sh"
        << 0 << "" << QByteArray("</html>") << QByteArray() << QByteArray();
    QTest::newRow("-platform is not Qt's")
        << R"sh(exec "$0" --report r2.html -platform bogus words.txt)sh" << 2 << "Unknown option"
        << QByteArray() << QByteArray() << QByteArray("r2.html");
    QTest::newRow("-style is not Qt's")
        << R"sh(exec "$0" --report r3.html -style fusion words.txt)sh" << 2 << "Unknown option"
        << QByteArray() << QByteArray() << QByteArray("r3.html");
    QTest::newRow("-reverse after -- is the word file")
        << R"sh(exec "$0" --report r4.html -f 8 -- -reverse)sh" << 0 << "" << QByteArray()
        << QByteArray("r4.html") << QByteArray();
    QTest::newRow("QT_QPA_PLATFORM=xcb without a display")
        << R"sh(exec env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$0" --report r5.html -f 8 words.txt)sh"
        << 0 << "" << QByteArray() << QByteArray("r5.html") << QByteArray();
    QTest::newRow("a report path that is not UTF-8")
        << R"sh(exec "$0" --report "$(printf 'r\xff.html')" -f 8 words.txt)sh" << 0 << ""
        << QByteArray() << QByteArray("r\xff.html") << QByteArray("r\xef\xbf\xbd.html");
    QTest::newRow("a plugin path that is not UTF-8")
        << R"sh(cp quiet.so "$(printf 'p\xff.so')"; exec "$0" --hashes -f 8 --plugin "./$(printf 'p\xff.so')" words.txt)sh"
        << 0 << "" << QByteArray("\n# Quiet (plugin)\n") << QByteArray() << QByteArray();
    QTest::newRow("a message shows a byte as \\xff")
        << R"sh(exec "$0" -f "$(printf 'x\xff')" words.txt)sh" << 2 << "\"x\\xff\"" << QByteArray()
        << QByteArray() << QByteArray();
    QTest::newRow("an empty --plugin is a usage error")
        << R"sh(exec "$0" --plugin "" words.txt)sh" << 2 << "the plugin's path is empty"
        << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("a plugin behind a symbolic link loop")
        << R"sh(ln -sfn loop1 loop2; ln -sfn loop2 loop1; exec "$0" --plugin ./loop1 words.txt)sh"
        << 1 << loop << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("a plugin for another architecture")
        << R"sh(cp quiet.so arm.so; printf '\267\000' | dd of=arm.so bs=1 seek=18 conv=notrunc 2>/dev/null; exec "$0" --plugin ./arm.so words.txt)sh"
        << 1 << "built for another architecture" << QByteArray() << QByteArray() << QByteArray();
    // Standard output opened onto the word file itself: refused before a
    // byte is written, in every mode that writes there.
    const QString ontoWords = QStringLiteral(
        R"sh(cp words.txt w.txt; "$0" %1 1<>w.txt; s=$?; cmp -s words.txt w.txt || exit 99; exit $s)sh");
    for (const char* mode :
         {"-f 8 w.txt", "-f 8 --hashes w.txt", "-f 8 --quality --format json w.txt",
          "--report - -f 8 w.txt", "-f 8 - <w.txt"}) {
        QTest::newRow(qPrintable(QStringLiteral("standard output is the word file: ") + mode))
            << ontoWords.arg(QString::fromLatin1(mode)) << 2 << "standard output is the word file"
            << QByteArray() << QByteArray() << QByteArray();
    }
    // A write that fails on the page's file gives the system's reason (a
    // full disk's ENOSPC as well), and leaves no page.
    QTest::newRow("a report past the file-size limit")
        << R"sh(trap '' XFSZ; ulimit -f 64; exec "$0" --report big.html -f 8 words.txt)sh" << 1
        << tooLarge << QByteArray() << QByteArray() << QByteArray("big.html");
}

void TestCliHostile::commandLines() {
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, errHas);
    QFETCH(QByteArray, outHas);
    QFETCH(QByteArray, made);
    QFETCH(QByteArray, absent);
    const ToolRun r = run(script);
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains(errHas), qPrintable(err));
    if (exitCode != 0) {
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
    }
    QVERIFY2(r.out.contains(outHas), r.out.left(400).constData());
    const QByteArray folder = QFile::encodeName(dir_.path()) + '/';
    if (!made.isEmpty()) {
        QVERIFY2(::access((folder + made).constData(), F_OK) == 0, made.constData());
    }
    if (!absent.isEmpty()) {
        QVERIFY2(::access((folder + absent).constData(), F_OK) != 0, absent.constData());
    }
}

// A plugin that ends the process, or crashes in any way, ends the run with
// one line and status 1: never 0 with a cut output, never a crash of the
// tool's own, one line however many threads fault. Each row runs three
// times: the exit handlers' race of old showed in most runs, not all.
void TestCliHostile::pluginEnds_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("line");
    const QByteArray ended("hashdemo-cli: a plugin ended the program before the run was done\n");
    const QByteArray crashed("hashdemo-cli: the plugin Faulty crashed (%1) while hashing\n");
    QTest::newRow("exit() while hashing, --hashes as JSON")
        << R"sh(exec "$0" --hashes --format json -f 8 --plugin ./exit.so words.txt)sh" << ended;
    QTest::newRow("exit() while hashing, --report")
        << R"sh(exec "$0" --report exit.html -f 8 --plugin ./exit.so words.txt)sh" << ended;
    QTest::newRow("exit() in its constructor")
        << R"sh(exec "$0" -f 8 --format json --plugin ./exitctor.so words.txt)sh" << ended;
    QTest::newRow("SIGSEGV") << R"sh(exec "$0" -f 8 --plugin ./segv.so words.txt)sh"
                             << QByteArray(crashed).replace("%1", "SIGSEGV");
    QTest::newRow("SIGSEGV under a limit on address space")
        << R"sh(ulimit -v 4000000; exec "$0" -f 8 --plugin ./segv.so words.txt)sh"
        << QByteArray(crashed).replace("%1", "SIGSEGV");
    QTest::newRow("SIGSEGV in the report program")
        << R"sh(exec "$0" --report segv.html -f 8 --plugin ./segv.so words.txt)sh"
        << QByteArray(crashed).replace("%1", "SIGSEGV");
    QTest::newRow("SIGBUS") << R"sh(exec "$0" -f 8 --quality --plugin ./bus.so words.txt)sh"
                            << QByteArray(crashed).replace("%1", "SIGBUS");
    QTest::newRow("SIGFPE") << R"sh(exec "$0" -f 8 --plugin ./fpe.so words.txt)sh"
                            << QByteArray(crashed).replace("%1", "SIGFPE");
    QTest::newRow("abort()") << R"sh(exec "$0" -f 8 --plugin ./abort.so words.txt)sh"
                             << QByteArray(crashed).replace("%1", "SIGABRT");
}

void TestCliHostile::pluginEnds() {
    QFETCH(QString, script);
    QFETCH(QByteArray, line);
    if (script.contains(QLatin1String("ulimit -v")) && underAddressSanitizer()) {
        QSKIP("AddressSanitizer cannot run under a limit on address space");
    }
    for (int i = 0; i < 3; ++i) {
        const ToolRun r = run(script);
        QVERIFY2(r.exitCode == 1, r.err.constData());
        QCOMPARE(r.err, line);
    }
}

// What a plugin prints, its constructor's included, goes to standard error:
// standard output holds the tool's output alone and parses.
void TestCliHostile::pluginOutputApart_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("json");
    QTest::newRow("tests as JSON") << "-f 8 --format json" << true;
    QTest::newRow("--hashes as JSON") << "-f 8 --hashes --format json" << true;
    QTest::newRow("--list-functions as JSON") << "--list-functions --format json" << true;
    QTest::newRow("tests as CSV") << "-f 8 --format csv" << false;
}

void TestCliHostile::pluginOutputApart() {
    QFETCH(QString, arguments);
    QFETCH(bool, json);
    const ToolRun r =
        run(QStringLiteral(R"sh(exec "$0" %1 --plugin ./chatty.so words.txt)sh").arg(arguments));
    QVERIFY2(r.exitCode == 0, r.err.left(400).constData());
    QVERIFY(!r.out.contains("hello") && !r.out.contains("called"));
    QVERIFY(r.err.contains("hello from the constructor\n"));
    if (json) {
        QJsonParseError error;
        (void)QJsonDocument::fromJson(r.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    } else {
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QVERIFY(lines.size() > 1);
        for (const QByteArray& row : lines) {
            QVERIFY2(row.count(',') >= lines.front().count(','), row.constData());
        }
    }
}

// The rules a plugin's own name must pass, by its bytes; "8" below is the
// likely slip of a name that would take over -f 8.
void TestCliHostile::pluginNames_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("refusal"); // empty: the name may be used
    QTest::newRow("letters and digits") << QByteArray("MyFNV1a") << "";
    QTest::newRow("a dot and an inner space") << QByteArray("base.name x") << "";
    QTest::newRow("UTF-8 letters") << QByteArray("B\xc3\xa4"
                                                 "cker \xe6\x95\xb0")
                                   << "";
    QTest::newRow("a lone minus") << QByteArray("-") << "";
    QTest::newRow("a type code") << QByteArray("8") << "type code";
    QTest::newRow("a negative type code") << QByteArray("-3") << "type code";
    QTest::newRow("leading zeros") << QByteArray("007") << "type code";
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("spaces alone") << QByteArray("  ") << "space";
    QTest::newRow("a trailing space") << QByteArray("MURMUR ") << "space";
    QTest::newRow("a leading space") << QByteArray(" MURMUR") << "space";
    QTest::newRow("a zero-width space")
        << QByteArray("MURMUR\xe2\x80\x8b") << "not a letter or a digit";
    QTest::newRow("a no-break space") << QByteArray("a\xc2\xa0"
                                                    "b")
                                      << "not a letter or a digit";
    QTest::newRow("a direction override") << QByteArray("\xe2\x80\xae"
                                                        "ab")
                                          << "not a letter";
    QTest::newRow("a comma") << QByteArray("a,b") << "comma";
    QTest::newRow("a tab") << QByteArray("a\tb") << "control";
    QTest::newRow("DEL") << QByteArray("a\x7f") << "control";
    QTest::newRow("not UTF-8") << QByteArray("a\xff") << "not UTF-8";
}

void TestCliHostile::pluginNames() {
    QFETCH(QByteArray, name);
    QFETCH(QString, refusal);
    const std::optional<std::string> why = cli::pluginNameRefusal(name.toStdString());
    if (refusal.isEmpty()) {
        QVERIFY2(!why, why ? why->c_str() : "");
    } else {
        QVERIFY(why);
        QVERIFY2(QString::fromStdString(*why).contains(refusal), why->c_str());
    }
}

// Under a limit on address space the report's run may find no room for a
// thread's stack once the words are loaded; the line then says which thread
// could not be made, never the bare reason. The limits span the sizes where
// loading, the threads and the drawing fail in turn, so that one of them
// hits the thread on any machine that the neighbouring rows fit.
void TestCliHostile::threadFailuresSayWhat() {
    if (underAddressSanitizer()) {
        QSKIP("AddressSanitizer cannot run under a limit on address space");
    }
    const QByteArray bare = QByteArray("hashdemo-cli: ") + std::strerror(EAGAIN) + QByteArray("\n");
    (void)run(QStringLiteral("seq 1 1000000 | sed 's/^/w/' > w1m.txt"));
    for (int limitMb = 150; limitMb <= 260; limitMb += 5) {
        const ToolRun r =
            run(QStringLiteral(R"sh(ulimit -v %1; exec "$0" --report t.html -f 8 w1m.txt)sh")
                    .arg(limitMb * 1024));
        QVERIFY2(r.err != bare, qPrintable(QString::number(limitMb)));
        QVERIFY2(r.err.count('\n') <= 1, r.err.constData());
    }
}

QTEST_GUILESS_MAIN(TestCliHostile)
#include "tst_cli_hostile.moc"
