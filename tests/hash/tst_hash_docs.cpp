// The texts that list the hash functions for readers, against the registry:
// README.md, the AppStream description (data/) and the Debian package's
// description (cmake/HashdemoPackaging.cmake). Each names every function of
// the registry, states the number of functions as the registry's size, and
// gives the own codes' range as hash_functions.h does: a row added to the
// registry without its mention in these texts fails here.

#include "hash/hash_functions.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

using namespace hashdemo;

namespace {

const QStringList kNumberWords = {
    "zero",     "one",     "two",     "three",     "four",     "five",     "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};

// A count as written: digits or a number word; -1 if it is neither.
int countOf(const QString& written) {
    bool ok = false;
    const int n = written.toInt(&ok);
    return ok ? n : static_cast<int>(kNumberWords.indexOf(written.toLower()));
}

// The text with every run of white space one blank, so that a phrase split
// across lines reads as one.
QString flattened(const QString& text) {
    return text.simplified();
}

// The counts of functions a text states: a count before "functions" with at
// most four words between that are not "of" ("nine non-cryptographic 32-bit
// string hash functions", not the "one" of "one of nine hash functions"),
// and "all nine".
QList<int> functionCounts(const QString& text) {
    const QString number = QStringLiteral("(\\d+|%1)").arg(kNumberWords.join(QLatin1Char('|')));
    const QRegularExpression before(
        QStringLiteral("\\b%1(?: (?!of\\b)[\\w-]+){0,4} functions\\b").arg(number),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression all(QStringLiteral("\\ball %1\\b").arg(number),
                                 QRegularExpression::CaseInsensitiveOption);
    QList<int> counts;
    const QString flat = flattened(text);
    for (const QRegularExpression& re : {before, all})
        for (auto it = re.globalMatch(flat); it.hasNext();)
            counts << countOf(it.next().captured(1));
    return counts;
}

// The code ranges a text gives for the own codes: "outside 1-8", "other
// than 1 to 8".
QList<QPair<int, int>> codeRanges(const QString& text) {
    const QRegularExpression re(
        QStringLiteral("\\b(?:outside|other than) (\\d+)(?:-| to )(\\d+)\\b"));
    QList<QPair<int, int>> ranges;
    for (auto it = re.globalMatch(flattened(text)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ranges.append({m.captured(1).toInt(), m.captured(2).toInt()});
    }
    return ranges;
}

// Whether the name stands in the text as a word of its own: "SDBM" not as
// part of "SDBM2", "Murmur" not as part of "Murmur3".
bool names(const QString& text, const char* name) {
    const QRegularExpression re(QStringLiteral("(?<![\\w-])%1(?![\\w-])")
                                    .arg(QRegularExpression::escape(QString::fromLatin1(name))));
    return re.match(flattened(text)).hasMatch();
}

QString readText(const char* path) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestHashDocs : public QObject {
    Q_OBJECT

private slots:
    // The reading of counts on its own, on phrases from the texts and on
    // their near misses.
    void functionCounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("adjectives between") << "runs nine non-cryptographic 32-bit string hash\n"
                                               "      functions (Additive, ..."
                                            << QList<int>{9};
        QTest::newRow("'one of' is no count")
            << "Pick one of nine hash functions, load" << QList<int>{9};
        QTest::newRow("'all nine'") << "the functions (all nine unless" << QList<int>{9};
        QTest::newRow("the table of the ten") << "the table of the ten functions" << QList<int>{10};
        QTest::newRow("digits") << "compares 12 hash functions" << QList<int>{12};
        QTest::newRow("other things counted")
            << "three tests, five charts each, one word a line" << QList<int>{};
        QTest::newRow("too far from 'functions'") << "nine a b c d e functions" << QList<int>{};
    }
    void functionCounts() {
        QFETCH(QString, text);
        QFETCH(QList<int>, counts);
        QCOMPARE(::functionCounts(text), counts);
    }

    void codeRanges_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("outside, hyphen") << "a type code (any code outside 1-8\nselects" << 1 << 8;
        QTest::newRow("other than, 'to'") << "any other than 1 to 9 selects" << 1 << 9;
    }
    void codeRanges() {
        QFETCH(QString, text);
        QFETCH(int, first);
        QFETCH(int, last);
        const QList<QPair<int, int>> expected = {{first, last}};
        QCOMPARE(::codeRanges(text), expected);
    }

    void names_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("named");
        QTest::newRow("across a line break") << "Fowler-Noll-Vo,\n Murmur" << true;
        QTest::newRow("inside a longer name") << "Fowler-Noll-Vo, Murmur3" << false;
        QTest::newRow("another letter case") << "Fowler-Noll-Vo, murmur" << false;
    }
    void names() {
        QFETCH(QString, text);
        QFETCH(bool, named);
        QVERIFY(::names(text, "Fowler-Noll-Vo"));
        QCOMPARE(::names(text, "Murmur"), named);
    }

    void document_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("README.md") << QString::fromUtf8(HASHDEMO_README);
        QTest::newRow("AppStream metainfo") << QString::fromUtf8(HASHDEMO_METAINFO);
        QTest::newRow("Debian description") << QString::fromUtf8(HASHDEMO_PACKAGING);
    }

    // Every registry name, and every count of functions the registry's size.
    // Each of these texts states the count, so one that no longer reads as
    // one (a rewording the pattern misses) shows too.
    void document() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString text = QString::fromUtf8(file.readAll());

        for (const HashFunctionInfo& row : hashFunctions())
            QVERIFY2(::names(text, row.name), row.name);

        const QList<int> counts = ::functionCounts(text);
        QVERIFY2(!counts.isEmpty(), "no count of the functions found");
        for (const int n : counts)
            QCOMPARE(n, static_cast<int>(hashFunctions().size()));

        const QList<QPair<int, int>> own = {{kFirstOwnCode, kLastOwnCode}};
        for (const auto& range : ::codeRanges(text))
            QCOMPARE(range, own.front());
    }

    // The README gives the range of the own codes where it explains -f.
    void readmeGivesTheCodeRange() {
        const QList<QPair<int, int>> ranges = ::codeRanges(readText(HASHDEMO_README));
        QVERIFY(!ranges.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHashDocs)
#include "tst_hash_docs.moc"
