// The batch tool against its surroundings: the kinds of input it reads and
// refuses, memory that runs out, file names that are not UTF-8 or hold
// control bytes, outputs that fail, standard streams that are closed, the
// --hashes listing in each format, and the progress line.
//
// Under "Additive" a word hashes to its length plus its byte sum: the
// one-byte words 4, 6, 4, 8, 4, 6 and the two-byte word 4 5 hash to 5, 7, 5,
// 9, 5, 7, 11.

#include "cli/batch_command.h"
#include "cli/terminal_text.h"
#include "hash/hash_functions.h"
#include "tests/support/batch_in_process.h"
#include "tests/support/socket_file.h"
#include "tests/support/tool_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace hashdemo::cli;

namespace {

const QByteArray& kCollisionBytes = hashdemo::test::kAdditiveCollisions;

using hashdemo::test::ToolRun;

// How the tool is started: through bash when the test needs what QProcess
// cannot do (raw argument bytes, closed streams, an ignored SIGPIPE).
struct Start {
    QStringList arguments; // the tool's own, unless `script` is set
    QString script;        // bash -c SCRIPT TOOL ARGUMENTS...: "$0" is the tool
    QByteArray input;      // written to standard input, then closed
    QString inputFile;     // or standard input read from this file
    QString outputFile;    // standard output written to this file
    QString workingDir;
};

ToolRun runTool(const Start& start) {
    QProcess process;
    if (!start.workingDir.isEmpty()) {
        process.setWorkingDirectory(start.workingDir);
    }
    if (!start.inputFile.isEmpty()) {
        process.setStandardInputFile(start.inputFile);
    }
    if (!start.outputFile.isEmpty()) {
        process.setStandardOutputFile(start.outputFile);
    }
    const QString tool = QStringLiteral(HASHDEMO_CLI_PATH);
    if (start.script.isEmpty()) {
        process.start(tool, start.arguments);
    } else {
        process.start(QStringLiteral("bash"),
                      QStringList{"-c", start.script, tool} + start.arguments);
    }
    if (!process.waitForStarted(30000)) {
        return {};
    }
    if (start.inputFile.isEmpty()) {
        process.write(start.input);
        process.closeWriteChannel();
    }
    return hashdemo::test::finishTool(process);
}

ToolRun runTool(const QStringList& arguments) {
    Start s;
    s.arguments = arguments;
    return runTool(s);
}

QString fieldOf(const QByteArray& out, const QByteArray& label) {
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith(label + ":  ")) {
            return QString::fromUtf8(line.mid(label.size() + 3));
        }
    }
    return QStringLiteral("(missing)");
}

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// One word's line of --hashes in JSON or CSV; none for output that is not
// that format.
struct HashRow {
    QString function;
    int code, index, hash;
    double micros;
    QString hex; // JSON only
};

QList<HashRow> jsonHashRows(const QByteArray& out) {
    QList<HashRow> list;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return list;
    }
    for (const QJsonValue v : doc.array()) {
        const QJsonObject o = v.toObject();
        list.push_back({o["function"].toString(), o["code"].toInt(), o["index"].toInt(-1),
                        o["hash"].toInt(), o["microseconds"].toDouble(-1),
                        o["hash_hex"].toString()});
    }
    return list;
}

QList<HashRow> csvHashRows(const QByteArray& out) {
    QList<HashRow> list;
    QList<QByteArray> lines = out.split('\n');
    if (lines.isEmpty() || lines.takeFirst() != "function,code,index,hash,microseconds") {
        return list;
    }
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) {
            continue;
        }
        const QList<QByteArray> c = line.split(',');
        if (c.size() != 5) {
            return {};
        }
        list.push_back({QString::fromUtf8(c[0]),
                        c[1].toInt(),
                        c[2].toInt(),
                        c[3].toInt(),
                        c[4].toDouble(),
                        {}});
    }
    return list;
}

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

} // namespace

class TestCliIo : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // many.txt: 200,000 numbered words, whose hashes outlast a pipe's buffer.
    void writeManyWords() const {
        QByteArray many;
        for (int i = 0; i < 200000; ++i) {
            many += QByteArray::number(i) + '\n';
        }
        write(path("many.txt"), many);
    }
    void write(const QString& file, const QByteArray& bytes) const {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        write(path("collisions.txt"), kCollisionBytes);
    }

    // What is read gives the same figures as the regular file; what is
    // refused gives one line naming the reason and exit status 1, at once.
    void inputKinds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorHas");
        QTest::newRow("regular file") << "regular" << 0 << "";
        QTest::newRow("named pipe") << "fifo" << 0 << "";
        QTest::newRow("standard input, a pipe") << "stdin" << 0 << "";
        QTest::newRow("/dev/zero") << "/dev/zero" << 1 << "a character device";
        QTest::newRow("/dev/urandom") << "/dev/urandom" << 1 << "a character device";
        QTest::newRow("standard input from /dev/zero") << "stdin zero" << 1 << "a character device";
        QTest::newRow("a socket") << "socket" << 1 << "a socket";
        QTest::newRow("a directory") << "directory" << 1 << reason(EISDIR);
        QTest::newRow("a block device") << "block" << 1 << "a block device";
    }
    void inputKinds() {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, errorHas);

        Start start;
        std::thread writer;
        QTemporaryDir here;
        QString shownName;
        if (kind == "regular") {
            start.arguments = {path("collisions.txt")};
            shownName = "collisions.txt";
        } else if (kind == "fifo") {
            const QString fifo = here.filePath("words.fifo");
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
            writer = std::thread([fifo] {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
                if (fd >= 0) {
                    (void)!::write(fd, kCollisionBytes.constData(),
                                   static_cast<std::size_t>(kCollisionBytes.size()));
                    ::close(fd);
                }
            });
            start.arguments = {fifo};
            shownName = "words.fifo";
        } else if (kind == "stdin") {
            start.arguments = {"-"};
            start.input = kCollisionBytes;
            shownName = "-";
        } else if (kind == "stdin zero") {
            start.arguments = {"-"};
            start.inputFile = "/dev/zero";
        } else if (kind == "socket") {
            const QByteArray name = QFile::encodeName(here.filePath("sock"));
            QVERIFY(hashdemo::test::makeSocketFile(name));
            start.arguments = {QString::fromLocal8Bit(name)};
        } else if (kind == "directory") {
            start.arguments = {here.path()};
        } else if (kind == "block") {
            // One this user may open: the tool refuses a device by its
            // kind, which it learns only from a device it could open.
            QString device;
            for (const QString& entry : QDir("/dev").entryList(QDir::System)) {
                struct stat info {};
                const QByteArray name = QFile::encodeName("/dev/" + entry);
                if (::stat(name.constData(), &info) == 0 && S_ISBLK(info.st_mode) &&
                    ::access(name.constData(), R_OK) == 0) {
                    device = "/dev/" + entry;
                    break;
                }
            }
            if (device.isEmpty()) {
                QSKIP("no block device this user may read on this machine");
            }
            start.arguments = {device};
        } else {
            start.arguments = {kind};
        }

        const ToolRun run = runTool(start);
        if (writer.joinable()) {
            writer.join();
        }
        QCOMPARE(run.exitCode, status);
        if (status == 0) {
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(fieldOf(run.out, "File name"), shownName);
            QCOMPARE(fieldOf(run.out, "Words"), QStringLiteral("7"));
            QCOMPARE(fieldOf(run.out, "Number of unique hashes"), QStringLiteral("2"));
            QCOMPARE(fieldOf(run.out, "Most frequent collisions"), QStringLiteral("5 @ 3"));
            return;
        }
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("hashdemo-cli: cannot read \""), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(errorHas), run.err.constData());
    }

    // An endless input under a memory limit stops with the reason instead of
    // being killed. (AddressSanitizer reserves more address space than any
    // such limit allows, so this runs in the Release tree only.)
    void endlessInputTooLarge() {
        if (underAddressSanitizer()) {
            QSKIP("a virtual memory limit cannot be set under AddressSanitizer");
        }
        Start start;
        start.script = QStringLiteral("ulimit -v 600000; yes word | exec \"$0\" -");
        const ToolRun run = runTool(start);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err,
                 QByteArray("hashdemo-cli: cannot read \"-\": input too large for memory\n"));
    }

    // Under a limit on address space the tool runs on the threads that fit,
    // never aborting: oneTBB makes its workers from other workers, where a
    // failure to make one ends the program (SIGABRT). The limits leave room
    // for the work on one thread but not for a worker per core with a heap
    // each; the abort came in most runs, not all, so each row runs five
    // times. (Not under AddressSanitizer, as above.)
    void threadsUnderMemoryLimit_data() {
        QTest::addColumn<int>("limitKb");
        QTest::addColumn<qint64>("lineBytes"); // one line this long; 0 for the small file
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("words");
        QTest::newRow("every function, a small file, 250 MB")
            << 250000 << qint64{0} << QStringList{"-f", "all"} << "7";
        QTest::newRow("one line of 100 MB, 350 MB")
            << 350000 << qint64{100000000} << QStringList{} << "1";
    }
    void threadsUnderMemoryLimit() {
        QFETCH(int, limitKb);
        QFETCH(qint64, lineBytes);
        QFETCH(QStringList, arguments);
        QFETCH(QString, words);
        if (underAddressSanitizer()) {
            QSKIP("a virtual memory limit cannot be set under AddressSanitizer");
        }
        QString file = path("collisions.txt");
        if (lineBytes > 0) {
            file = path("one-line.txt");
            write(file, QByteArray(lineBytes, 'a'));
        }
        Start start;
        start.script = QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(limitKb);
        start.arguments = arguments + QStringList{file};
        for (int round = 0; round < 5; ++round) {
            const ToolRun run = runTool(start);
            QCOMPARE(run.exitCode, 0); // -1: killed by a signal
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(fieldOf(run.out, "Words"), words);
        }
        if (lineBytes > 0) {
            QFile::remove(file);
        }
    }

    // At any limit on address space, from one too small for more than the
    // libraries to one that holds everything: the figures (status 0, nothing
    // on standard error) or one line and status 1, never an abort, a crash or
    // a wait for good. The report draws with Qt's own thread pool, whose
    // thread that cannot be made leaves a drawing waiting; oneTBB's workers
    // abort; an allocation that fails where nothing catches it ends the
    // program. (Not under AddressSanitizer, as above.)
    // A report starts higher: below about 200 MB Qt cannot map its own
    // platform plugin nor fontconfig parse its files, and both say so on
    // standard error themselves, before the program has a line to write.
    void anyMemoryLimit_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("lowestKb");
        QTest::newRow("every function") << QStringList{"-f", "all", "FILE"} << 100000;
        QTest::newRow("quality tests") << QStringList{"-f", "all", "--quality", "FILE"} << 100000;
        QTest::newRow("a report") << QStringList{"--report", "REPORT", "FILE"} << 200000;
    }
    void anyMemoryLimit() {
        QFETCH(QStringList, arguments);
        QFETCH(int, lowestKb);
        if (underAddressSanitizer()) {
            QSKIP("a virtual memory limit cannot be set under AddressSanitizer");
        }
        QTemporaryDir here;
        arguments.replaceInStrings("FILE", path("collisions.txt"));
        arguments.replaceInStrings("REPORT", here.filePath("report.html"));
        for (int limitKb = lowestKb; limitKb <= 400000; limitKb += 25000) {
            Start start;
            start.script = QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(limitKb);
            start.arguments = arguments;
            const ToolRun run = runTool(start);
            const QByteArray shown = QByteArray::number(limitKb) + " KB: " + run.err;
            if (run.exitCode == 0) {
                QVERIFY2(run.err.isEmpty(), shown.constData());
            } else {
                QVERIFY2(run.exitCode == 1, shown.constData()); // -1: a signal or a hang
                QVERIFY2(run.err.startsWith("hashdemo-cli: ") && run.err.count('\n') == 1,
                         shown.constData());
            }
        }
    }

    // A reader that leaves early: with SIGPIPE as it comes (the default),
    // the tool ends by that signal and writes nothing, as cat and grep do;
    // with SIGPIPE ignored, the failed write is reported and the status is 1.
    // The mistakes: a message or status 1 in place of the signal, or silence
    // when the signal is ignored.
    void closedPipe_data() {
        QTest::addColumn<QString>("trap");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("SIGPIPE as it comes: ended by the signal")
            << "trap - PIPE" << 128 + SIGPIPE << QByteArray();
        QTest::newRow("SIGPIPE ignored: status 1 and the reason")
            << "trap '' PIPE" << 1
            << QByteArray("hashdemo-cli: cannot write the output: ") + std::strerror(EPIPE) + "\n";
    }
    void closedPipe() {
        QFETCH(QString, trap);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        writeManyWords();
        Start start;
        start.arguments = {"--hashes", path("many.txt")};
        start.script =
            trap + QStringLiteral("; \"$0\" \"$@\" | head -1 >/dev/null; exit ${PIPESTATUS[0]}");
        const ToolRun run = runTool(start);
        QCOMPARE(run.exitCode, status);
        QCOMPARE(run.err, error);
    }

    // The tool hands a report to the program installed beside it; a tool
    // copied away from that program says so in one line and writes no page.
    // The likely mistakes: a failed hand-over that goes on as the tool
    // itself (a crash without the charts, or a page never written but
    // status 0), or a message that names nothing.
    void reportProgramMissing() {
        QTemporaryDir alone;
        const QString page = alone.filePath(QStringLiteral("page.html"));
        Start start;
        start.script =
            QStringLiteral("cp \"$0\" \"%1/hashdemo-cli\" && exec \"%1/hashdemo-cli\" \"$@\"")
                .arg(alone.path());
        start.arguments = {"--report", page, path("collisions.txt")};
        const ToolRun run = runTool(start);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
                 QByteArray("hashdemo-cli: cannot run the program that draws the report: it is "
                            "not installed\n"));
        QVERIFY(!QFile::exists(page));
    }

    // Without XDG_RUNTIME_DIR (root, cron, containers) Qt's start-up for the
    // report's charts notes the directory it takes instead; nothing but the
    // tool's own line may reach standard error, and a run that succeeds
    // writes none. A real error still gets its one line.
    void reportWithoutRuntimeDir_data() {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("a report written") << true;
        QTest::newRow("a missing word file") << false;
    }
    void reportWithoutRuntimeDir() {
        QFETCH(bool, fileExists);
        QTemporaryDir here;
        const QString report = here.filePath("report.html");
        const QString words = fileExists ? path("collisions.txt") : here.filePath("missing.txt");
        Start start;
        start.script =
            QStringLiteral("unset XDG_RUNTIME_DIR QT_QPA_PLATFORM; exec \"$0\" \"$@\" >/dev/null");
        start.arguments = {"--report", report, words};
        const ToolRun run = runTool(start);
        if (fileExists) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.err, QByteArray());
            QVERIFY(QFileInfo(report).size() > 0);
        } else {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err.count('\n'), 1);
            QVERIFY2(run.err.startsWith("hashdemo-cli: cannot read \""), run.err.constData());
        }
    }

    // The name's bytes reach open() unchanged; shown, the byte that is not
    // UTF-8 is escaped (JSON and the text alike), and a missing one is
    // named the same way.
    void nameNotUtf8_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("exists");
        QTest::newRow("text") << "text" << true;
        QTest::newRow("json") << "json" << true;
        QTest::newRow("missing") << "text" << false;
    }
    void nameNotUtf8() {
        QFETCH(QString, format);
        QFETCH(bool, exists);
        QTemporaryDir here;
        const QByteArray name = QFile::encodeName(here.path()) + "/caf\xe9.txt";
        // QTemporaryDir cannot remove a name it cannot decode.
        struct Unlink {
            const QByteArray& name;
            ~Unlink() { ::unlink(name.constData()); }
        } unlinkAtEnd{name};
        if (exists) {
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "x\ny\n", 4), ssize_t{4});
            ::close(fd);
        }
        Start start;
        start.workingDir = here.path();
        start.script =
            QStringLiteral("exec \"$0\" --format %1 \"$(printf 'caf\\351.txt')\"").arg(format);
        const ToolRun run = runTool(start);
        if (!exists) {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err, QByteArray("hashdemo-cli: cannot read \"caf\\xe9.txt\": ") +
                                  std::strerror(ENOENT) + "\n");
            return;
        }
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        if (format == "json") {
            const QJsonObject o = QJsonDocument::fromJson(run.out).object();
            QCOMPARE(o["file"].toString(), QStringLiteral("caf\\xe9.txt"));
            QCOMPARE(o["words"].toInt(), 2);
        } else {
            QCOMPARE(fieldOf(run.out, "File name"), QStringLiteral("caf\\xe9.txt"));
            QCOMPARE(fieldOf(run.out, "Words"), QStringLiteral("2"));
        }
    }

    // Control bytes from outside never reach the output raw: a line feed in
    // a name would split the "File name:" line, an escape sequence would
    // act on the terminal. JSON keeps the name exact in its own escapes.
    void controlBytesEscaped_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("toOutput");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("file name, text")
            << QStringList{"NAME"} << true << QByteArray("File name:  a\\x1b[1mb\\x0ac\\x7f.txt\n");
        QTest::newRow("missing file name")
            << QStringList{"NAME-missing"} << false
            << QByteArray("cannot read \"DIR/a\\x1b[1mb\\x0ac\\x7f.txt-missing\"");
        QTest::newRow("function value") << QStringList{"-f", "\x1b]0;owned\x07", "NAME"} << false
                                        << QByteArray("unknown function \"\\x1b]0;owned\\x07\"");
        QTest::newRow("format value") << QStringList{"--format", "x\r\ny", "NAME"} << false
                                      << QByteArray("unknown format \"x\\x0d\\x0ay\"");
        QTest::newRow("C1 control in a value")
            << QStringList{"-f",
                           QString::fromUtf8("\xc2\x9b"
                                             "2J"),
                           "NAME"}
            << false << QByteArray("unknown function \"\\xc2\\x9b2J\"");
    }
    void controlBytesEscaped() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, toOutput);
        QFETCH(QByteArray, shown);
        const QString name = dir_.filePath(QString::fromUtf8("a\x1b[1mb\nc\x7f.txt"));
        write(name, "w\n");
        for (QString& a : arguments) {
            a.replace("NAME", name);
        }
        shown.replace("DIR", QFile::encodeName(dir_.path()));
        const ToolRun run = runTool(arguments);
        const QByteArray& text = toOutput ? run.out : run.err;
        QVERIFY2(text.contains(shown), text.constData());
        for (const QByteArray& stream : {run.out, run.err}) {
            for (const char c : stream) {
                const auto u = static_cast<unsigned char>(c);
                QVERIFY2(u == '\n' || (u >= 0x20 && u != 0x7f), stream.constData());
            }
            QVERIFY(!stream.contains("\xc2\x9b"));
        }
        if (toOutput) {
            QCOMPARE(run.out.count("File name:"), 1);
            const ToolRun json = runTool(QStringList{"--format", "json"} + arguments);
            // The name in the one escaped form, as the text shows it.
            QCOMPARE(QJsonDocument::fromJson(json.out).object()["file"].toString(),
                     QStringLiteral("a\\x1b[1mb\\x0ac\\x7f.txt"));
        }
    }

    // The escaping rules themselves, on the cases that tell a careless
    // decoder: overlong forms, surrogates, values past U+10FFFF and
    // sequences cut short are invalid; a backslash is doubled.
    void escaping_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("plain ASCII") << QByteArray("words.txt") << QByteArray("words.txt");
        QTest::newRow("valid two, three and four bytes")
            << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")
            << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << QByteArray("caf\\xe9");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xc0\\xaf");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QByteArray("\\xf4\\x90\\x80\\x80");
        QTest::newRow("cut short at the end")
            << QByteArray("a\xe2\x82") << QByteArray("a\\xe2\\x82");
        QTest::newRow("lone continuation") << QByteArray("\x80z") << QByteArray("\\x80z");
        QTest::newRow("raw 8-bit CSI") << QByteArray("\x9b"
                                                     "2J")
                                       << QByteArray("\\x9b2J");
        QTest::newRow("C0, DEL, C1")
            << QByteArray("\t\x1b\x7f\xc2\x85") << QByteArray("\\x09\\x1b\\x7f\\xc2\\x85");
        QTest::newRow("U+00A0 is no control") << QByteArray("\xc2\xa0") << QByteArray("\xc2\xa0");
        QTest::newRow("backslash doubled") << QByteArray("a\\b") << QByteArray("a\\\\b");
    }
    void escaping() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, shown);
        const std::string got =
            shownText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        QCOMPARE(QByteArray::fromStdString(got), shown);
    }

    // One escaped form in every output, of the file name and of the words:
    // a word "\x1bab" (six bytes, a backslash first) and ESC "ab" must not
    // print alike, nor a byte of the name be escaped twice. The file
    // "n ESC FF \ .txt" holds two anagram pairs under Additive: "\x1bab" and
    // "ab\x1b" as text, ESC "ab" and "ab" ESC as bytes.
    void oneEscapeEverywhere_data() {
        QTest::addColumn<QString>("options");
        QTest::newRow("text") << QStringLiteral("--quality");
        QTest::newRow("json") << QStringLiteral("--quality --format json");
        QTest::newRow("csv") << QStringLiteral("--format csv");
        QTest::newRow("report") << QStringLiteral("--report page.html");
    }
    void oneEscapeEverywhere() {
        QFETCH(QString, options);
        QTemporaryDir here;
        QVERIFY(here.isValid());
        const QByteArray name = QFile::encodeName(here.path()) + "/n\x1b\xff\\.txt";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        const QByteArray words("\\x1bab\nab\\x1b\n\x1b"
                               "ab\nab\x1b\n");
        QCOMPARE(::write(fd, words.constData(), std::size_t(words.size())), ssize_t(words.size()));
        ::close(fd);
        Start start;
        start.workingDir = here.path();
        start.script =
            QStringLiteral("exec \"$0\" -f additive %1 \"$(printf 'n\\033\\377\\\\.txt')\"")
                .arg(options);
        const ToolRun run = runTool(start);
        QCOMPARE(run.exitCode, 0);
        const QString shownName = QStringLiteral("n\\x1b\\xff\\\\.txt");
        const QStringList literal{QStringLiteral("\\\\x1bab"), QStringLiteral("ab\\\\x1b")};
        const QStringList escape{QStringLiteral("\\x1bab"), QStringLiteral("ab\\x1b")};
        for (const char c : run.out) {
            QVERIFY2(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f),
                     run.out.constData());
        }
        if (options == "--quality") {
            QCOMPARE(fieldOf(run.out, "File name"), shownName);
            const QString text = QString::fromUtf8(run.out);
            QVERIFY2(text.contains("\"" + literal.join("\"  \"") + "\"  (2 words)"), run.out);
            QVERIFY2(text.contains("\"" + escape.join("\"  \"") + "\"  (2 words)"), run.out);
        } else if (options.contains("json")) {
            const QJsonObject o = QJsonDocument::fromJson(run.out).object();
            QCOMPARE(o["file"].toString(), shownName);
            QStringList groups;
            for (const QJsonValue g :
                 o["results"][0]["quality"]["collisions"]["groups"].toArray()) {
                groups << g.toVariant().toStringList().join('|');
            }
            QCOMPARE(groups, (QStringList{literal.join('|'), escape.join('|')}));
        } else if (options.contains("csv")) {
            const QList<QByteArray> lines = run.out.split('\n');
            QVERIFY(lines.size() >= 2);
            QCOMPARE(QString::fromUtf8(lines[1].left(lines[1].indexOf(','))), shownName);
        } else {
            QFile page(here.filePath(QStringLiteral("page.html")));
            QVERIFY(page.open(QIODevice::ReadOnly));
            const QByteArray html = page.readAll();
            // The name's bytes escaped once, as a word's, in the heading and the title.
            QVERIFY2(html.contains("n<span class=\"byte\">\\x1b\\xff\\\\</span>.txt"), html);
            QVERIFY(html.contains("<title>Hash report: n\\x1b\\xff\\\\.txt</title>"));
            QVERIFY(!html.contains("\\\\xff"));
            for (const QString& w : literal + escape) {
                const QByteArray marked =
                    w.toUtf8()
                        .replace("\\\\", "<span class=\"byte\">\\\\</span>")
                        .replace("\\x1b", "<span class=\"byte\">\\x1b</span>");
                QVERIFY2(html.contains("<code>" + marked + "</code>"), qPrintable(w));
            }
        }
    }

    void usage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorHas");
        QTest::newRow("empty name") << QStringList{""} << 2 << "empty";
        QTest::newRow("empty name with options")
            << QStringList{"-f", "all", "--format", "csv", ""} << 2 << "empty";
    }
    void usage() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, errorHas);
        const ToolRun run = runTool(arguments);
        QCOMPARE(run.exitCode, status);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(errorHas), run.err.constData());
        QVERIFY(run.err.endsWith("(see --help)\n"));
    }

    // --hashes in each format, on the collision example under Additive and,
    // with all, the first word under every function (its hashes come from
    // the text listing, an independent path through the tool).
    void hashesFormats_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("json") << "json";
        QTest::newRow("csv") << "csv";
    }
    void hashesFormats() {
        QFETCH(QString, format);
        const QString file = path("collisions.txt");
        const ToolRun one = runTool({"-f", "Additive", "--hashes", "--format", format, file});
        QCOMPARE(one.exitCode, 0);
        QCOMPARE(one.err, QByteArray());
        const QList<int> expected{5, 7, 5, 9, 5, 7, 11};

        const auto rows = [&](const QByteArray& out) {
            return format == "json" ? jsonHashRows(out) : csvHashRows(out);
        };

        const QList<HashRow> single = rows(one.out);
        QCOMPARE(single.size(), expected.size());
        for (int i = 0; i < single.size(); ++i) {
            QCOMPARE(single[i].function, QStringLiteral("Additive"));
            QCOMPARE(single[i].code, 1);
            QCOMPARE(single[i].index, i);
            QCOMPARE(single[i].hash, expected[i]);
            QVERIFY(single[i].micros >= 0);
        }

        const ToolRun all = runTool({"--hashes", "-f", "all", "--format", format, file});
        const ToolRun text = runTool({"--hashes", "-f", "all", file});
        QCOMPARE(all.exitCode, 0);
        const QList<HashRow> every = rows(all.out);
        const auto functions = static_cast<int>(hashdemo::hashFunctions().size());
        QCOMPARE(every.size(), functions * 7);
        // The text listing: "# NAME (code N)" then "index<TAB>hash<TAB>time".
        QList<QPair<QString, int>> firstHashes;
        const QList<QByteArray> lines = text.out.split('\n');
        for (int i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].startsWith("# ")) {
                firstHashes.push_back(
                    {QString::fromUtf8(lines[i].mid(2, lines[i].indexOf(" (") - 2)),
                     lines[i + 1].split('\t').value(1).toInt()});
            }
        }
        QCOMPARE(firstHashes.size(), functions);
        for (qsizetype f = 0; f < functions; ++f) {
            QCOMPARE(every[f * 7].function, firstHashes[f].first);
            QCOMPARE(every[f * 7].index, 0);
            QCOMPARE(every[f * 7].hash, firstHashes[f].second);
        }
        QCOMPARE(every.back().code, hashdemo::kBuiltinCode);
    }

    // JSON gives each hash also as its 32 bits in hex, for the nine and the
    // library functions alike. Over every function the collision example has
    // negative hashes (a hex of the value widened to 64 bits would read
    // ffffffff...) and Additive's small ones (whose leading zeros a plain
    // number-to-hex drops); both are checked to be there.
    void hashesJsonHexIsTheHashsBits() {
        const ToolRun run =
            runTool({"-f", "every", "--hashes", "--format", "json", path("collisions.txt")});
        QCOMPARE(run.exitCode, 0);
        const QList<HashRow> rows = jsonHashRows(run.out);
        QCOMPARE(rows.size(), static_cast<qsizetype>(hashdemo::everyHashFunction().size()) * 7);
        bool negative = false;
        bool leadingZero = false;
        for (const HashRow& row : rows) {
            const QString want =
                QStringLiteral("%1").arg(static_cast<quint32>(row.hash), 8, 16, QLatin1Char('0'));
            QVERIFY2(row.hex == want, qPrintable(row.function + ": " + row.hex + " for " + want));
            negative = negative || row.hash < 0;
            leadingZero = leadingZero || row.hex.startsWith('0');
        }
        QVERIFY(negative);
        QVERIFY(leadingZero);
    }

    // A failed write stops the run with the system's reason, exit status 1
    // and nothing more on standard error.
    void writeFailures_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("errorHas");
        QTest::newRow("/dev/full") << "full" << reason(ENOSPC);
        QTest::newRow("closed pipe, SIGPIPE ignored") << "pipe" << reason(EPIPE);
    }
    void writeFailures() {
        QFETCH(QString, how);
        QFETCH(QString, errorHas);
        writeManyWords();
        Start start;
        start.arguments = {"--hashes", "-f", "all", path("many.txt")};
        if (how == "full") {
            start.outputFile = "/dev/full";
        } else {
            start.script = QStringLiteral(
                "trap '' PIPE; \"$0\" \"$@\" | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}");
        }
        const ToolRun run = runTool(start);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.startsWith("hashdemo-cli: cannot write the output: "),
                 run.err.constData());
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(errorHas), run.err.constData());
    }

    // In process: once a write has failed, nothing more is computed. The
    // status line would name the next function had the run gone on.
    void nothingAfterAFailedWrite() {
        BatchIo io;
        int writes = 0;
        io.out = [&](std::string_view) {
            ++writes;
            throw WriteFailure("cannot write the output: test");
        };
        QStringList errors;
        io.err = [&](std::string_view t) { errors << QString::fromStdString(std::string(t)); };
        QStringList status;
        io.status = [&](std::string_view t) { status << QString::fromStdString(std::string(t)); };
        io.statusDelay = std::chrono::milliseconds(0);
        io.statusInterval = std::chrono::milliseconds(0);
        const int code =
            runBatch({"hashdemo-cli", "--hashes", "-f", "all", path("collisions.txt")}, io);
        QCOMPARE(code, 1);
        QCOMPARE(writes, 1);
        QCOMPARE(errors, QStringList{"hashdemo-cli: cannot write the output: test\n"});
        for (const QString& line : status) {
            QVERIFY2(!line.contains("Rotating"), qPrintable(line));
        }
    }

    // Started with a standard stream closed, the tool runs as if it were
    // /dev/null: the report goes nowhere rather than into some file that
    // took descriptor 1.
    void closedStandardStreams_data() {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorHas");
        QTest::newRow("output closed") << ">&-"
                                       << "collisions.txt" << 0 << "";
        QTest::newRow("all three closed") << "<&- >&- 2>&-"
                                          << "collisions.txt" << 0 << "";
        QTest::newRow("input closed, reading it") << "<&-"
                                                  << "-" << 1 << "a character device";
        QTest::newRow("error closed, a missing file") << "2>&-"
                                                      << "missing.txt" << 1 << "";
    }
    void closedStandardStreams() {
        QFETCH(QString, redirect);
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QString, errorHas);
        Start start;
        start.arguments = {file == "-" ? file : path(qPrintable(file))};
        start.script = QStringLiteral("exec \"$0\" \"$@\" %1").arg(redirect);
        const ToolRun run = runTool(start);
        QCOMPARE(run.exitCode, status);
        QCOMPARE(run.out, QByteArray());
        if (errorHas.isEmpty()) {
            QCOMPARE(run.err, QByteArray());
        } else {
            QVERIFY2(QString::fromLocal8Bit(run.err).contains(errorHas), run.err.constData());
        }
    }

    // In process, with the status line's delay and interval at zero: the
    // last line of every phase with a percentage shows 100%, even where the
    // sampled steps end short of it (every 1024th step is shown; the
    // collision test's steps end near 50% on repeated values).
    void progressReachesTheEnd() {
        QByteArray words;
        for (int i = 0; i < 5000; ++i) {
            words += QByteArray::number(i % 3000) + '\n';
        }
        write(path("progress.txt"), words);
        const hashdemo::test::StatusRun run =
            hashdemo::test::runForStatusLines({"-f", "murmur", path("progress.txt")});
        QCOMPARE(run.exitCode, 0);
        const QStringList& lines = run.lines;

        const QRegularExpression percent(QStringLiteral("^hashdemo-cli: (.*) (\\d+)%$"));
        QStringList phases;
        QMap<QString, QString> last;
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = percent.match(line);
            if (!m.hasMatch()) {
                continue;
            }
            if (!phases.contains(m.captured(1))) {
                phases << m.captured(1);
            }
            last[m.captured(1)] = m.captured(2);
        }
        for (const char* phase :
             {"Murmur, hashing", "Murmur, timing", "Murmur, statistics and collisions"}) {
            QVERIFY2(phases.contains(phase), qPrintable(phases.join(" | ")));
            QCOMPARE(last[phase], QStringLiteral("100"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCliIo)
#include "tst_cli_io.moc"
