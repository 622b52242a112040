// The word index built on several cores: the same words as a plain split at
// byte 10 wherever the pieces it reads the bytes in begin and end (64 KiB
// each), on one thread as on many, and room for exactly the words found.

// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/global_control.h>

#include "run/word_list.h"

#include <QtTest>

using hashdemo::WordList;

namespace {

constexpr qsizetype kPiece = 1 << 16;

QList<QByteArray> plainSplit(const QByteArray& bytes) {
    QList<QByteArray> words;
    for (const QByteArray& w : bytes.split('\n')) {
        if (!w.isEmpty()) {
            words << w;
        }
    }
    return words;
}

QList<QByteArray> indexed(const WordList& list) {
    QList<QByteArray> words;
    for (const std::string_view w : list) {
        words << QByteArray(w.data(), static_cast<qsizetype>(w.size()));
    }
    return words;
}

QByteArray numberedWords(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += "w" + QByteArray::number(i) + "\n";
    }
    return bytes;
}

} // namespace

class TestWordIndex : public QObject {
    Q_OBJECT

private slots:
    void sameAsAPlainSplit_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("threads");

        const QByteArray x(kPiece - 1, 'x');
        QTest::newRow("line feed as a piece's last byte") << x + "\nyyy" << 8;
        QTest::newRow("line feed as a piece's first byte") << QByteArray(kPiece, 'x') + "\nz" << 8;
        QTest::newRow("word ending where a piece ends, no line feed after it")
            << QByteArray("a\n") + QByteArray(kPiece - 2, 'q') << 8;
        QTest::newRow("empty lines across two pieces") << "a" + QByteArray(70000, '\n') + "b" << 8;
        QTest::newRow("one word over four pieces") << QByteArray(3 * kPiece + 5, 'w') << 8;
        QTest::newRow("line feeds only, across pieces") << QByteArray(3 * kPiece, '\n') << 8;
        QTest::newRow("300000 words, one thread") << numberedWords(300000) << 1;
        QTest::newRow("300000 words, eight threads") << numberedWords(300000) << 8;
        QTest::newRow("CR LF lines over pieces") << QByteArray("ab\r\n").repeated(50000) << 8;
        // An index of more than 8 MiB, its pages mapped ahead before it is written.
        QTest::newRow("2500000 words, eight threads") << numberedWords(2500000) << 8;
    }
    void sameAsAPlainSplit() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, threads);
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                        static_cast<std::size_t>(threads));
        WordList list;
        const std::int64_t fields = list.assign(bytes.toStdString());
        QCOMPARE(fields, bytes.count('\n') + 1);
        const QList<QByteArray> expected = plainSplit(bytes);
        QCOMPARE(qsizetype(list.size()), expected.size());
        QCOMPARE(indexed(list), expected);
    }

    // The byte count the timing test and the file summary take from the
    // index: for every prefix, the plain split's words added up. Empty
    // fields are where an end minus a word count goes wrong.
    void bytesOfFirst_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no empty field") << QByteArray("ab\ncde\nf\n");
        QTest::newRow("no final line feed") << QByteArray("ab\ncde\nf");
        QTest::newRow("one word, no line feed") << QByteArray("abc");
        QTest::newRow("empty lines between words") << QByteArray("a\n\n\nbb\nccc\n");
        QTest::newRow("line feeds first") << QByteArray("\n\nab\ncd");
        QTest::newRow("line feed as the only empty field, first") << QByteArray("\nab\ncd\n");
        QTest::newRow("line feeds last") << QByteArray("ab\ncd\n\n\n");
        QTest::newRow("line feeds only") << QByteArray("\n\n\n");
        QTest::newRow("CR LF lines") << QByteArray("ab\r\n").repeated(1000);
        QTest::newRow("300000 words over pieces") << numberedWords(300000);
        QTest::newRow("empty lines across pieces") << "a" + QByteArray(70000, '\n') + "bc\nd";
    }
    void bytesOfFirst() {
        QFETCH(QByteArray, bytes);
        WordList list;
        list.assign(bytes.toStdString());
        const QList<QByteArray> words = plainSplit(bytes);
        QCOMPARE(qsizetype(list.size()), words.size());
        std::int64_t expected = 0;
        for (qsizetype count = 0; count <= words.size(); ++count) {
            if (count > 0)
                expected += words[count - 1].size();
            if (list.bytesOfFirst(static_cast<std::size_t>(count)) != expected)
                QFAIL(qPrintable(QStringLiteral("first %1 words: %2 bytes, expected %3")
                                     .arg(count)
                                     .arg(list.bytesOfFirst(static_cast<std::size_t>(count)))
                                     .arg(expected)));
        }
    }

    // One slot per line feed would hold a slot for every empty line.
    void roomForTheWordsOnly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("words");
        QTest::newRow("100000 line feeds") << QByteArray(100000, '\n') << 0;
        QTest::newRow("two words among empty lines") << QByteArray("a\n\n\n\nb\n\n") << 2;
        QTest::newRow("every other line empty") << QByteArray("w\n\n").repeated(1000) << 1000;
        QTest::newRow("no final line feed") << QByteArray("a\nb") << 2;
    }
    void roomForTheWordsOnly() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, words);
        WordList list;
        list.assign(bytes.toStdString());
        QCOMPARE(qsizetype(list.size()), qsizetype(words));
        QCOMPARE(qsizetype(list.indexCapacity()), qsizetype(words));
    }
};

QTEST_GUILESS_MAIN(TestWordIndex)
#include "tst_word_index.moc"
