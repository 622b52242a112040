// Loading word files: splitting at line feeds only, bytes kept as they are,
// and every way a file can fail to be read.

#include "run/word_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <unistd.h>

using hashdemo::LoadResult;
using hashdemo::WordList;

namespace {

constexpr qsizetype kKi = 1024;

// Which state load() puts the path in before reading it. Only File and Unreadable write the row's
// content; Missing and Directory leave that column unused.
enum class Fixture { File, Missing, Directory, Unreadable };

// Copies by length, not up to a terminator, so a word holding a NUL byte is compared whole.
QByteArray bytes(std::string_view word) {
    return QByteArray(word.data(), static_cast<qsizetype>(word.size()));
}

// Both ends are included: range(0x80, 0xFF) gives 128 bytes. The counter is an int because an
// 8-bit one could never exceed 255, and range(11, 255) would not end.
QByteArray range(int from, int to) {
    QByteArray out;
    for (int b = from; b <= to; ++b) {
        out.append(static_cast<char>(b));
    }
    return out;
}

// Error texts are taken from the running system, since their wording differs between platforms and
// locales.
QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// Lets a Fixture be stored in a test table column. The macro specializes a template in the global
// namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(Fixture)

class TestWordList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void load_data();
    void load();
    void yieldRunsNowAndThen_data();
    void yieldRunsNowAndThen();
    void sizeUnknownUntilRead();
    void failureWhileIndexing_data();
    void failureWhileIndexing();
    void reportText_data();
    void reportText();

private:
    QString write(const QString& name, const QByteArray& content);
    // One directory serves every test and is removed with the test object. Tests therefore share
    // its names, and writing to a name already used replaces that file's content.
    QTemporaryDir dir_;
};

void TestWordList::initTestCase() {
    QVERIFY(dir_.isValid());
}

// The file is closed, and so flushed, when the function returns, before the caller hands the path
// to the loader. A short write counts as a failure too. It ends in qFatal because QVERIFY expands
// to a plain return, which a function returning a QString cannot use.
QString TestWordList::write(const QString& name, const QByteArray& content) {
    QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write fixture %s", qPrintable(path));
    }
    return path;
}

void TestWordList::load_data() {
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("fields");
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::addColumn<QString>("error");

    // Adds a row for a file that can be read. Its error column stays empty, which load() takes to
    // mean that success is expected.
    const auto file = [](const char* name, const QByteArray& content, qint64 fields,
                         const QList<QByteArray>& words) {
        QTest::newRow(name) << Fixture::File << content << fields << words << QString();
    };
    // In a file that isn't empty, fields are line feeds plus one: two line feeds here make three
    // fields, the last of them empty and so not a word.
    file("final line feed: three fields, two words", "alpha\nbeta\n", 3, {"alpha", "beta"});
    file("no final line feed", "alpha\nbeta", 2, {"alpha", "beta"});
    file("one word, no line feed", "alpha", 1, {"alpha"});
    file("CRLF: words keep their CR, an empty line is a word", "alpha\r\nbeta\r\n\r\ngamma\r\n", 5,
         {"alpha\r", "beta\r", "\r", "gamma\r"});
    file("CR only: one field, one word", "alpha\rbeta\rgamma\r", 1, {"alpha\rbeta\rgamma\r"});
    // Two, three and two line feeds make seven, hence eight fields, of which six are empty.
    file("blank lines skipped but counted", "\n\nalpha\n\n\nbeta\n\n", 8, {"alpha", "beta"});
    // Runs of empty fields shorter and longer than the few a word's start is
    // looked for past, at the start, between words and before the last.
    file("long runs of empty lines",
         QByteArray(20, '\n') + "alpha" + QByteArray(9, '\n') + "beta" + QByteArray(8, '\n') +
             "gamma\n" + QByteArray(100, '\n') + "delta",
         139, {"alpha", "beta", "gamma", "delta"});
    file("only line feeds", "\n\n\n", 4, {});
    file("a single line feed", "\n", 2, {});
    file("blanks and tabs are kept, a line of blanks is a word", "  alpha\n   \n\tbeta \n", 4,
         {"  alpha", "   ", "\tbeta "});
    file("duplicates kept in file order", "b\na\nb\nb\n", 5, {"b", "a", "b", "b"});
    // The explicit lengths are needed: built from the literal alone, the array would stop at the
    // first NUL and hold just "al". The eight bytes are a six-byte word, the line feed and a word
    // of one NUL.
    file("NUL byte inside a word", QByteArray("al\0pha\n\0", 8), 2,
         {QByteArray("al\0pha", 6), QByteArray(1, '\0')});
    file("bytes 0x80-0xFF unchanged", range(0x80, 0xFF) + "\n" + range(0xF0, 0xFF), 2,
         {range(0x80, 0xFF), range(0xF0, 0xFF)});
    file("invalid UTF-8 unchanged", "\xC3\x28\n\xE2\x82\n\xFF\xFE\n\xC0\xAF", 4,
         {"\xC3\x28", "\xE2\x82", "\xFF\xFE", "\xC0\xAF"});
    file("every byte but the line feed in one word", range(0, 9) + range(11, 255), 1,
         {range(0, 9) + range(11, 255)});
    const QByteArray mebibyte(1 << 20, 'x');
    file("a 1 MiB line", "first\n" + mebibyte + "\nlast", 3, {"first", mebibyte, "last"});
    // The exception to line feeds plus one: no bytes give no field at all, and that is still a
    // successful load.
    file("empty file", "", 0, {});

    QTest::newRow("missing file") << Fixture::Missing << QByteArray() << qint64{0}
                                  << QList<QByteArray>{} << systemMessage(ENOENT);
    QTest::newRow("a directory") << Fixture::Directory << QByteArray() << qint64{0}
                                 << QList<QByteArray>{} << systemMessage(EISDIR);
    QTest::newRow("no permission") << Fixture::Unreadable << QByteArray("alpha\n") << qint64{0}
                                   << QList<QByteArray>{} << systemMessage(EACCES);
}

void TestWordList::load() {
    QFETCH(Fixture, fixture);
    QFETCH(QByteArray, content);
    QFETCH(qint64, fields);
    QFETCH(QList<QByteArray>, words);
    QFETCH(QString, error);

    // The row's name doubles as its file name, so it must be unique and hold no slash, which would
    // point into a directory that doesn't exist.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    QString path;
    switch (fixture) {
    case Fixture::File:
        path = write(name, content);
        break;
    case Fixture::Missing:
        path = dir_.filePath(name);
        break;
    case Fixture::Directory:
        path = dir_.filePath(name);
        QVERIFY(QDir().mkdir(path));
        break;
    case Fixture::Unreadable:
        if (::geteuid() == 0) {
            QSKIP("root reads every file whatever its permissions");
        }
        path = write(name, content);
        // Permissions are dropped only after the content is written; the other way round, write()
        // could not open the file again.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions{}));
        break;
    }

    // Every load starts from a list that still holds another file's words:
    // none of them may survive, whether the new file is read or not.
    WordList list;
    // The suffix keeps this file apart from the one under test; without it, the row for a missing
    // file would find one.
    QCOMPARE(hashdemo::loadWordFile(write(name + ".before", "earlier\nwords\n"), list).fields, 3);
    QCOMPARE(list.size(), 2u);

    const LoadResult result = hashdemo::loadWordFile(path, list);
    QCOMPARE(result.ok, error.isEmpty());
    QCOMPARE(result.fields, fields);
    QCOMPARE(result.error, error);

    // The size is compared first because a failed QCOMPARE leaves the function, so the indexing
    // below never runs past a list that is too short.
    QCOMPARE(list.size(), static_cast<std::size_t>(words.size()));
    QCOMPARE(list.empty(), words.isEmpty());
    // The highest valid index, so -1 for an empty list.
    QCOMPARE(list.upperBound(), static_cast<std::int64_t>(words.size()) - 1);
    for (qsizetype i = 0; i < words.size(); ++i) {
        QCOMPARE(bytes(list[static_cast<std::size_t>(i)]), words[i]);
    }
    // Walks the list a second time through its iterators, which must agree with access by index.
    QList<QByteArray> walked;
    for (const std::string_view word : list) {
        walked.append(bytes(word));
    }
    QCOMPARE(walked, words);
}

void TestWordList::yieldRunsNowAndThen_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("fewest");
    QTest::addColumn<int>("most");

    // About once per 64 Ki fields, empty ones included; once per field would
    // cost seconds on a big file.
    QTest::newRow("ten fields: at most one call") << QByteArray("w\n").repeated(9) << 0 << 1;
    // 204800 line feeds give 204801 fields, a little over three times 65536, so about three calls
    // are expected; the bounds leave room for where they fall.
    QTest::newRow("200 Ki words") << QByteArray("word\n").repeated(200 * kKi) << 2 << 12;
    // As many fields as the row above but no words, so a yield paced by words would never run and
    // would miss the lower bound.
    QTest::newRow("200 Ki empty fields") << QByteArray("\n").repeated(200 * kKi) << 2 << 12;
}

void TestWordList::yieldRunsNowAndThen() {
    QFETCH(QByteArray, content);
    QFETCH(int, fewest);
    QFETCH(int, most);

    WordList list;
    int calls = 0;
    // The counter is a plain int, so this relies on the yield not being called from two threads at
    // once.
    const std::int64_t fields = list.assign(content.toStdString(), [&calls] { ++calls; });
    QCOMPARE(fields, content.count('\n') + 1);
    QVERIFY2(calls >= fewest && calls <= most, qPrintable(QString::number(calls)));
}

void TestWordList::sizeUnknownUntilRead() {
    // /proc reports a size of 0 for files that do hold bytes: the read must go
    // on to the end of the file rather than trust the size.
    const QString path = QStringLiteral("/proc/version");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QSKIP("no /proc/version on this system");
    }
    const QByteArray content = file.readAll();
    QVERIFY(!content.isEmpty());

    WordList list;
    const LoadResult result = hashdemo::loadWordFile(path, list);
    QVERIFY(result.ok);
    QCOMPARE(result.fields, content.count('\n') + 1);
    QCOMPARE(bytes(list[0]), content.left(content.indexOf('\n')));
}

// The kind selects what the yield throws. A std::exception is reported by its own text, memory
// exhaustion by the system's message, and anything else by a fixed one.
void TestWordList::failureWhileIndexing_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("out of memory") << 0 << systemMessage(ENOMEM);
    QTest::newRow("a standard exception") << 1 << QStringLiteral("index lost");
    QTest::newRow("anything else thrown") << 2 << QStringLiteral("Unknown error");
}

void TestWordList::failureWhileIndexing() {
    QFETCH(int, kind);
    QFETCH(QString, error);

    // The yield is the one outside call made while the index is half built;
    // whatever escapes from it must leave an empty list and a result, since
    // an exception leaving the window's handler would end the program.
    const QString path =
        write(QStringLiteral("throwing.txt"), QByteArray("word\n").repeated(70000));
    WordList list;
    // The 70000 lines make 70001 fields, more than the 65536 or so between yields, so this gets
    // called and can throw. A much shorter file would load without ever reaching it.
    const auto yield = [kind] {
        switch (kind) {
        case 0:
            throw std::bad_alloc();
        case 1:
            throw std::runtime_error("index lost");
        default:
            // An int doesn't derive from std::exception, so only a catch-all handler stops it.
            throw 42;
        }
    };
    LoadResult result;
    try {
        result = hashdemo::loadWordFile(path, list, yield);
    } catch (...) {
        QFAIL("an exception left loadWordFile");
    }
    QVERIFY(!result.ok);
    QCOMPARE(result.fields, 0);
    QCOMPARE(result.error, error);
    QVERIFY(list.empty());
    QCOMPARE(list.upperBound(), -1);
}

void TestWordList::reportText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("fields");
    QTest::addColumn<QString>("text");

    QTest::newRow("a loaded file") << "words.txt" << qint64{235}
                                   << "File name:  words.txt\rNumber of words read:  235 words\r\r";
    // Two blanks stand before the count and one after it, so leaving the count out makes three in
    // a row.
    QTest::newRow("count 0 is blank: three blanks before words")
        << "gone.txt" << qint64{0} << "File name:  gone.txt\rNumber of words read:   words\r\r";
    QTest::newRow("more digits than the mask has")
        << "big" << qint64{1234567890}
        << "File name:  big\rNumber of words read:  1234567890 words\r\r";
    // The name must go in without being scanned again: replacing one placeholder after the other
    // over the whole text would turn the %CNT% inside the name into 3.
    QTest::newRow("name holding both placeholders")
        << "a%CNT%b%NOM%c.txt" << qint64{3}
        << "File name:  a%CNT%b%NOM%c.txt\rNumber of words read:  3 words\r\r";
    QTest::newRow("name of a placeholder alone")
        << "%NOM%" << qint64{7} << "File name:  %NOM%\rNumber of words read:  7 words\r\r";
    QTest::newRow("markup kept as characters")
        << "<img src=x>.txt" << qint64{2}
        << "File name:  <img src=x>.txt\rNumber of words read:  2 words\r\r";
    QTest::newRow("non-ASCII name") << QString::fromUtf8("mots_été.txt") << qint64{1}
                                    << QString::fromUtf8("File name:  mots_été.txt\r"
                                                         "Number of words read:  1 words\r\r");
}

void TestWordList::reportText() {
    QFETCH(QString, name);
    QFETCH(qint64, fields);
    QFETCH(QString, text);
    QCOMPARE(hashdemo::reportText(name, fields), text);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWordList)
#include "tst_wordlist.moc"
