// Reading word files: which kinds of file are read and which refused (on the
// descriptor, never waiting), the memory check before the buffer grows, the
// word limit, and names whose bytes are not UTF-8.

#include "run/word_file.h"
#include "run/word_list.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace hashdemo;
using namespace std::chrono_literals;

namespace {

std::string bytesOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool ok = writeAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

// A pipe whose writing end a thread fills with `bytes`, then closes.
struct FedPipe {
    int readEnd = -1;
    std::thread writer;
    explicit FedPipe(std::string bytes) {
        int ends[2];
        if (::pipe(ends) != 0) {
            qFatal("pipe: %s", std::strerror(errno));
        }
        readEnd = ends[0];
        writer = std::thread([fd = ends[1], bytes = std::move(bytes)] {
            writeAll(fd, bytes);
            ::close(fd);
        });
    }
    ~FedPipe() {
        ::close(readEnd); // a writer still blocked gets EPIPE and ends
        writer.join();
    }
};

// The same text, as QTest::addColumn cannot take ReadStatus directly.
const char* statusName(ReadStatus s) {
    switch (s) {
    case ReadStatus::Ok:
        return "ok";
    case ReadStatus::SystemError:
        return "system error";
    case ReadStatus::WrongKind:
        return "wrong kind";
    case ReadStatus::TooLarge:
        return "too large";
    }
    return "?";
}

ReadOptions noLimit(bool pipes) {
    ReadOptions o;
    o.pipes = pipes;
    o.memoryAvailable = {};
    return o;
}

} // namespace

class TestWordFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::string path(const char* name) const { return bytesOf(dir_.filePath(name)); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // A writer thread whose reader gave up gets EPIPE, not the signal.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // Every kind but a regular file (and a pipe, when asked for) is refused,
    // and none of them makes the reader wait: a named pipe with no writer
    // would block a plain open() for good, /dev/zero would never end.
    void kinds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("pipes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reasonHas");

        for (const bool pipes : {false, true}) {
            const char* reader = pipes ? ", tool" : ", window";
            const auto row = [&](const char* kind) {
                return &(QTest::newRow(qPrintable(QString::fromLatin1(kind) + reader))
                         << QString::fromLatin1(kind) << pipes);
            };
            *row("regular") << "ok"
                            << "";
            *row("empty regular") << "ok"
                                  << "";
            *row("link to a regular file") << "ok"
                                           << "";
            *row("/dev/zero") << "wrong kind"
                              << "character device";
            *row("/dev/null") << "wrong kind"
                              << "character device";
            *row("link to /dev/zero") << "wrong kind"
                                      << "character device";
            *row("directory") << "system error" << QString::fromLocal8Bit(std::strerror(EISDIR));
            *row("socket") << "wrong kind"
                           << "socket";
            *row("missing") << "system error" << QString::fromLocal8Bit(std::strerror(ENOENT));
        }
        QTest::newRow("named pipe without writer, window") << "named pipe" << false << "wrong kind"
                                                           << "pipe";
    }
    void kinds() {
        QFETCH(QString, kind);
        QFETCH(bool, pipes);
        QFETCH(QString, status);
        QFETCH(QString, reasonHas);

        std::string target;
        std::string expected;
        QTemporaryDir here;
        const auto at = [&](const char* name) { return bytesOf(here.filePath(name)); };
        if (kind == "regular" || kind == "link to a regular file") {
            expected = std::string("one\ntwo\0three\n", 14);
            QVERIFY(writeFile(at("words.txt"), expected));
            target = at("words.txt");
            if (kind.startsWith("link")) {
                QVERIFY(::symlink(target.c_str(), at("link").c_str()) == 0);
                target = at("link");
            }
        } else if (kind == "empty regular") {
            QVERIFY(writeFile(at("empty.txt"), ""));
            target = at("empty.txt");
        } else if (kind.startsWith("/dev/")) {
            target = kind.toStdString();
        } else if (kind == "link to /dev/zero") {
            target = at("zero");
            QVERIFY(::symlink("/dev/zero", target.c_str()) == 0);
        } else if (kind == "directory") {
            target = here.path().toStdString();
        } else if (kind == "socket") {
            target = at("sock");
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(target.size() < sizeof address.sun_path);
            std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
            QVERIFY(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
            ::close(s);
        } else if (kind == "missing") {
            target = at("missing.txt");
        } else if (kind == "named pipe") {
            target = at("fifo");
            QVERIFY(::mkfifo(target.c_str(), 0600) == 0);
        }

        std::string bytes = "left over";
        const ReadResult r = readFileBytes(target, bytes, noLimit(pipes));
        QCOMPARE(QString::fromLatin1(statusName(r.status)), status);
        QCOMPARE(bytes, expected);
        if (!reasonHas.isEmpty()) {
            QVERIFY2(r.reason.contains(reasonHas), qPrintable(r.reason));
        } else {
            QCOMPARE(r.reason, QString());
        }
    }

    // A named pipe read by the tool: the writer may come after the reader
    // has opened it, and all it writes is read. A reader that keeps its
    // non-blocking descriptor and reads it without waiting sees an empty
    // file when the writer is late.
    void namedPipeWriterComesLate_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("size");
        QTest::newRow("writer first") << 0 << 100000;
        // Written and closed at once, while the reader has barely opened: a
        // reader that opened the pipe again to wait then waited forever.
        QTest::newRow("writer first, done at once") << 0 << 10;
        QTest::newRow("writer 300 ms late") << 300 << 100000;
    }
    void namedPipeWriterComesLate() {
        QFETCH(int, delayMs);
        QFETCH(int, size);
        QTemporaryDir here;
        const std::string fifo = bytesOf(here.filePath("fifo"));
        QVERIFY(::mkfifo(fifo.c_str(), 0600) == 0);
        const std::string words(static_cast<std::size_t>(size),
                                'w'); // 100000: more than a pipe holds
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                writeAll(fd, words);
                ::close(fd);
            }
        });
        if (delayMs == 0) {
            std::this_thread::sleep_for(50ms); // let the writer wait in open()
        }
        std::string bytes;
        const ReadResult r = readFileBytes(fifo, bytes, noLimit(true));
        writer.join();
        QVERIFY2(r.ok(), qPrintable(r.reason));
        QCOMPARE(bytes.size(), words.size());
        QVERIFY(bytes == words);
    }

    // An open descriptor: a pipe is read when pipes are, refused otherwise.
    void descriptor_data() {
        QTest::addColumn<bool>("pipes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("pipes read") << true << true;
        QTest::newRow("pipes refused") << false << false;
    }
    void descriptor() {
        QFETCH(bool, pipes);
        QFETCH(bool, ok);
        FedPipe pipe("alpha\nbeta\n");
        std::string bytes;
        const ReadResult r = readDescriptorBytes(pipe.readEnd, bytes, noLimit(pipes));
        QCOMPARE(r.ok(), ok);
        QCOMPARE(bytes, ok ? std::string("alpha\nbeta\n") : std::string());
        // Borrowed, not closed: the descriptor still answers.
        QVERIFY(::fcntl(pipe.readEnd, F_GETFD) != -1);
    }

    // The buffer may never be larger than the memory available: a regular
    // file is checked by its size, a stream before each growth. The
    // boundaries sit at exactly the limit, where an off-by-one shows; the
    // 150000-byte stream grows by doubling to 131072, then only up to the
    // limit.
    void memoryLimit_data() {
        QTest::addColumn<bool>("stream");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("available");
        QTest::addColumn<bool>("fits");
        QTest::newRow("file at the limit") << false << 100 << 100 << true;
        QTest::newRow("file a byte above") << false << 101 << 100 << false;
        QTest::newRow("stream at the limit") << true << 200 << 200 << true;
        QTest::newRow("stream a byte above") << true << 200 << 199 << false;
        QTest::newRow("long stream at the limit") << true << 150000 << 150000 << true;
        QTest::newRow("long stream a byte above") << true << 150000 << 149999 << false;
        QTest::newRow("long stream, room to spare") << true << 150000 << 1000000 << true;
    }
    void memoryLimit() {
        QFETCH(bool, stream);
        QFETCH(int, size);
        QFETCH(int, available);
        QFETCH(bool, fits);
        std::string content(static_cast<std::size_t>(size), 'x');
        for (std::size_t i = 0; i < content.size(); i += 7) {
            content[i] = '\n';
        }
        ReadOptions options;
        options.pipes = true;
        options.memoryAvailable = [&]() -> std::optional<std::uint64_t> {
            return static_cast<std::uint64_t>(available);
        };
        std::string bytes;
        ReadResult r;
        if (stream) {
            FedPipe pipe(content);
            r = readDescriptorBytes(pipe.readEnd, bytes, options);
        } else {
            QVERIFY(writeFile(path("limit.txt"), content));
            r = readFileBytes(path("limit.txt"), bytes, options);
        }
        if (fits) {
            QVERIFY2(r.ok(), qPrintable(r.reason));
            QVERIFY(bytes == content);
            QVERIFY(bytes.capacity() <= static_cast<std::size_t>(available) + 15);
        } else {
            QCOMPARE(QString::fromLatin1(statusName(r.status)), QStringLiteral("too large"));
            QCOMPARE(r.reason, QStringLiteral("input too large for memory"));
            QVERIFY(bytes.empty());
        }
    }

    void parseMemAvailable_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("bytes"); // -1: none
        QTest::newRow("as the kernel writes it")
            << QByteArray("MemTotal:       16303412 kB\nMemFree:         1034284 kB\n"
                          "MemAvailable:   12345678 kB\nBuffers:          120000 kB\n")
            << qint64(12345678) * 1024;
        QTest::newRow("first line") << QByteArray("MemAvailable: 1 kB\n") << qint64(1024);
        QTest::newRow("an old kernel without it")
            << QByteArray("MemTotal: 1000 kB\nMemFree: 500 kB\n") << qint64(-1);
        QTest::newRow("inside another name only")
            << QByteArray("XMemAvailable: 7 kB\n") << qint64(-1);
    }
    void parseMemAvailable() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, bytes);
        const auto got = hashdemo::parseMemAvailable(text.toStdString());
        if (bytes < 0) {
            QVERIFY(!got.has_value());
        } else {
            QVERIFY(got.has_value());
            QCOMPARE(static_cast<qint64>(*got), bytes);
        }
    }

    // The limit counts kept words, not fields: empty lines add fields only.
    void wordLimit_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("fields");
        QTest::newRow("three words, the limit") << QByteArray("a\nb\nc\n") << true << qint64(4);
        QTest::newRow("four words, one too many") << QByteArray("a\nb\nc\nd") << false << qint64(0);
        QTest::newRow("three words among seven fields")
            << QByteArray("a\n\n\nb\n\nc\n") << true << qint64(7);
    }
    void wordLimit() {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(qint64, fields);
        QVERIFY(writeFile(path("limited.txt"), content.toStdString()));
        LoadOptions options;
        options.maxWords = 3;
        WordList words;
        const LoadResult r = loadWordPath(path("limited.txt"), words, options);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.fields, fields);
        QCOMPARE(words.size(), ok ? std::size_t{3} : std::size_t{0});
        if (!ok) {
            QVERIFY2(r.error.contains("more than 3 words"), qPrintable(r.error));
        }
    }

    // The window's loader reads regular files only, whatever the name says.
    void windowLoaderRefusesPipes() {
        QTemporaryDir here;
        const QString fifo = here.filePath("fifo");
        QVERIFY(::mkfifo(bytesOf(fifo).c_str(), 0600) == 0);
        WordList words;
        const LoadResult r = loadWordFile(fifo, words);
        QVERIFY(!r.ok);
        QCOMPARE(r.fields, 0);
        QVERIFY(words.empty());
    }

    // A file of more than 8 MiB goes into a buffer whose pages are mapped
    // ahead before the read: it comes out whole, every byte in its place.
    void largeFileWhole() {
        std::string written((std::size_t{9} << 20) + 7, '\0');
        for (std::size_t i = 0; i < written.size(); ++i) {
            written[i] = static_cast<char>((i * 2654435761u) >> 24);
        }
        const std::string name = path("large.txt");
        QVERIFY(writeFile(name, written));
        std::string read;
        QVERIFY(readFileBytes(name, read).ok());
        QVERIFY(read == written);
    }

    // A name that is not UTF-8 reaches open() byte for byte.
    void nameBytesUnchanged() {
        const std::string name = path("caf\xe9.txt");
        QVERIFY(writeFile(name, "x\ny\n"));
        WordList words;
        LoadOptions options;
        const LoadResult r = loadWordPath(name, words, options);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(words.size(), std::size_t{2});
    }
};

QTEST_GUILESS_MAIN(TestWordFile)
#include "tst_word_file.moc"
