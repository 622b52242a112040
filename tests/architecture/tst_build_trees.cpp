// CMakePresets.json against the Makefile: each preset configures the tree
// that the Makefile's target of the same name configures, in the same
// folder, with the same generator and the same cache variables, so that an
// editor's preset and `make` never build one tree two ways. A flag added to
// one of them alone fails here.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

namespace {

// An unreadable file comes back as an empty string, with no error of its own. The readers notice
// it later: an empty Makefile has no target line, and empty preset text does not parse to a JSON
// object.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One configure command cut down to what both sides can be compared by. When error is set the
// other fields may be empty or half filled, so check it before reading them.
struct Configure {
    QString binaryDir;                // relative to the source folder
    QString generator;                // "Ninja"
    QMap<QString, QString> variables; // -D's, HASHDEMO_WERROR apart
    QString error;
};

// The Makefile's variables (NAME := value, NAME ?= value), for $(NAME).
QMap<QString, QString> makeVariables(const QString& makefile) {
    QMap<QString, QString> variables;
    // MultilineOption lets ^ and $ match at each line; without it only an assignment at the very
    // start of the text could match. Names are capitals and underscores only.
    static const QRegularExpression assignment(QStringLiteral(R"(^([A-Z_]+)\s*[:?]?=\s*(.*)$)"),
                                               QRegularExpression::MultilineOption);
    for (auto it = assignment.globalMatch(makefile); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A name assigned more than once keeps the last value in the file.
        variables.insert(m.captured(1), m.captured(2).trimmed());
    }
    return variables;
}

// Replaces $(NAME) by its value, level by level: "-B $(ASAN)" with ASAN set to build/asan gives
// "-B build/asan".
QString expanded(QString text, const QMap<QString, QString>& variables) {
    // This form has to be rewritten before the plain variables. Once the inner $(NAME) were
    // replaced by its value, the pattern would no longer match and the abspath call would stay in
    // the text.
    static const QRegularExpression abspath(QStringLiteral(R"(\$\(abspath \$\(([A-Z_]+)\)\))"));
    static const QRegularExpression variable(QStringLiteral(R"(\$\(([A-Z_]+)\))"));
    // An absolute path from the source folder reads as the preset writes it.
    text.replace(abspath, QStringLiteral("${sourceDir}/$(\\1)"));
    // A value may itself name variables, and each round resolves one level. The limit of four ends
    // the loop when a name is unknown or refers to itself, since "$(" would then never disappear.
    for (int round = 0; round < 4 && text.contains(QStringLiteral("$(")); ++round) {
        QString next;
        qsizetype last = 0;
        for (auto it = variable.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            next += text.mid(last, m.capturedStart() - last);
            // An unknown name falls back to the reference as written, so it stays visible in the
            // result instead of vanishing.
            next += variables.value(m.captured(1), m.captured(0));
            last = m.capturedEnd();
        }
        next += text.mid(last);
        text = next;
    }
    return text;
}

// The `cmake -S . -B ...` command of the Makefile's target `name`.
Configure makeConfigure(const QString& makefile, const QString& name) {
    Configure c;
    const QMap<QString, QString> variables = makeVariables(makefile);
    const QStringList lines = makefile.split(QLatin1Char('\n'));
    // indexOf() with a pattern matches whole lines.
    const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("%1:.*").arg(name)));
    if (at < 0) {
        c.error = QStringLiteral("no target %1 in the Makefile").arg(name);
        return c;
    }
    QString command;
    // A recipe is the run of tab-indented lines after the target. Stopping at the first other line
    // keeps a later target's cmake command from being taken for this one's.
    for (qsizetype i = at + 1; i < lines.size() && lines[i].startsWith(QLatin1Char('\t')); ++i) {
        // The first matching line starts the command; once it is non-empty, the lines that follow
        // are taken as its continuations, whatever they hold.
        if (!command.isEmpty() || lines[i].contains(QStringLiteral("cmake -S . -B"))) {
            command += lines[i].trimmed();
            if (!command.endsWith(QLatin1Char('\\'))) {
                break;
            }
            // The backslash gives way to a space, so that the last word of this line and the first
            // of the next stay apart.
            command.chop(1);
            command += QLatin1Char(' ');
        }
    }
    if (command.isEmpty()) {
        c.error = QStringLiteral("no cmake -S . -B line under %1:").arg(name);
        return c;
    }
    // Expansion comes before the split because one variable can hold several words, as $(CONFIG)
    // does with "-G Ninja -D...". Empty parts are skipped since joined lines can leave two spaces
    // in a row.
    const QStringList words =
        expanded(command, variables).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == QStringLiteral("-B") && i + 1 < words.size()) {
            c.binaryDir = words[i + 1];
        } else if (words[i] == QStringLiteral("-G") && i + 1 < words.size()) {
            c.generator = words[i + 1];
        } else if (words[i].startsWith(QStringLiteral("-D"))) {
            const QString definition = words[i].mid(2);
            // Only the first equals sign separates name from value, so "-DFLAGS=a=b" gives FLAGS
            // the value "a=b".
            const qsizetype equals = definition.indexOf(QLatin1Char('='));
            c.variables.insert(definition.left(equals), definition.mid(equals + 1));
        }
    }
    // presetConfigure() drops the same variable. Both must, or a difference in it alone would fail
    // the comparison.
    c.variables.remove(QStringLiteral("HASHDEMO_WERROR"));
    return c;
}

// The preset named `name`; empty when there is none.
QJsonObject presetNamed(const QJsonArray& presets, const QString& name) {
    for (const auto& p : presets) {
        if (p.toObject().value(QStringLiteral("name")).toString() == name) {
            return p.toObject();
        }
    }
    return {};
}

// The configure preset `name` with what it inherits, as the Makefile's.
Configure presetConfigure(const QJsonArray& presets, const QString& name) {
    Configure c;
    const QJsonObject preset = presetNamed(presets, name);
    if (preset.isEmpty()) {
        c.error = QStringLiteral("no configure preset %1").arg(name);
        return c;
    }
    // The chain runs from the preset itself to its furthest ancestor. Only an "inherits" written
    // as a single string is followed, and the depth limit ends a chain that loops back on itself.
    QList<QJsonObject> chain{preset};
    for (int depth = 0; depth < 8 && chain.back().contains(QStringLiteral("inherits")); ++depth) {
        const QString parent = chain.back().value(QStringLiteral("inherits")).toString();
        const QJsonObject found = presetNamed(presets, parent);
        if (found.isEmpty()) {
            c.error = QStringLiteral("preset %1 inherits the unknown %2").arg(name, parent);
            return c;
        }
        chain.append(found);
    }
    // The nearest preset's value wins, as CMake reads them.
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        // A preset without the key leaves the inherited value standing; assigning unconditionally
        // would blank it.
        if (it->contains(QStringLiteral("binaryDir"))) {
            c.binaryDir = it->value(QStringLiteral("binaryDir")).toString();
        }
        if (it->contains(QStringLiteral("generator"))) {
            c.generator = it->value(QStringLiteral("generator")).toString();
        }
        const QJsonObject cache = it->value(QStringLiteral("cacheVariables")).toObject();
        // Cache variables merge key by key: a nearer preset replaces the values it names and keeps
        // the others it inherits.
        for (auto v = cache.begin(); v != cache.end(); ++v) {
            c.variables.insert(v.key(), v.value().toString());
        }
    }
    // Filled in after the merge and with the requested name, so a folder inherited from "base" as
    // "${sourceDir}/build/${presetName}" becomes "build/asan" for the preset "asan". The source
    // folder is then cut only at the start, which makes the path relative like the Makefile's.
    c.binaryDir.replace(QStringLiteral("${presetName}"), name);
    c.binaryDir.remove(QRegularExpression(QStringLiteral(R"(^\$\{sourceDir\}/)")));
    c.variables.remove(QStringLiteral("HASHDEMO_WERROR"));
    return c;
}

} // namespace

class TestBuildTrees : public QObject {
    Q_OBJECT

private slots:
    void presetsMatchTheMakefile_data();
    void presetsMatchTheMakefile();
    void aFlagInOneOnlyShows();
};

void TestBuildTrees::presetsMatchTheMakefile_data() {
    QTest::addColumn<QString>("tree");
    // Each name must be both a Makefile target and a configure preset. A tree missing from this
    // list is not compared.
    for (const char* tree : {"release", "asan", "clang", "tsan"}) {
        QTest::newRow(tree) << QString::fromLatin1(tree);
    }
}

void TestBuildTrees::presetsMatchTheMakefile() {
    QFETCH(QString, tree);
    const QString makefile = readText(QStringLiteral(HASHDEMO_SOURCE_DIR "/Makefile"));
    const QJsonDocument presets = QJsonDocument::fromJson(
        readText(QStringLiteral(HASHDEMO_SOURCE_DIR "/CMakePresets.json")).toUtf8());
    QVERIFY(presets.isObject());
    const Configure make = makeConfigure(makefile, tree);
    // Both errors are checked before the comparison, because two failed reads could leave equal,
    // empty fields and pass.
    QVERIFY2(make.error.isEmpty(), qPrintable(make.error));
    const Configure preset =
        presetConfigure(presets.object().value(QStringLiteral("configurePresets")).toArray(), tree);
    QVERIFY2(preset.error.isEmpty(), qPrintable(preset.error));
    QCOMPARE(preset.binaryDir, make.binaryDir);
    QCOMPARE(preset.generator, make.generator);
    // The maps must agree in every key and value, in whatever order the flags were written.
    QCOMPARE(preset.variables, make.variables);
}

// The reading of both sides: a -D in the Makefile that the preset lacks
// must make the two differ, or the test above would pass on any input.
void TestBuildTrees::aFlagInOneOnlyShows() {
    // The sample takes in a variable holding several words, a continued line and a second cmake
    // line that must be ignored. WERROR is undefined here, so its reference survives expansion and
    // goes when HASHDEMO_WERROR is removed.
    const QString makefile = QStringLiteral("ASAN := build/asan\n"
                                            "CONFIG := -G Ninja -DHASHDEMO_WERROR=$(WERROR)\n"
                                            "asan: deps\n"
                                            "\tcmake -S . -B $(ASAN) $(CONFIG) -DA=1 \\\n"
                                            "\t  -DB=2\n"
                                            "\tcmake --build $(ASAN)\n");
    const Configure make = makeConfigure(makefile, QStringLiteral("asan"));
    QVERIFY2(make.error.isEmpty(), qPrintable(make.error));
    QCOMPARE(make.binaryDir, QStringLiteral("build/asan"));
    QCOMPARE(make.generator, QStringLiteral("Ninja"));
    const QMap<QString, QString> both{{QStringLiteral("A"), QStringLiteral("1")},
                                      {QStringLiteral("B"), QStringLiteral("2")}};
    QCOMPARE(make.variables, both);
    // "asan" takes its generator and folder from "base" and has no B, the one variable in which
    // the two sides differ.
    const QJsonArray presets = QJsonDocument::fromJson(R"([
        {"name": "base", "generator": "Ninja", "binaryDir": "${sourceDir}/build/${presetName}",
         "cacheVariables": {"A": "1", "HASHDEMO_WERROR": "OFF"}},
        {"name": "asan", "inherits": "base", "cacheVariables": {"A": "1"}}])")
                                   .array();
    const Configure preset = presetConfigure(presets, QStringLiteral("asan"));
    QCOMPARE(preset.binaryDir, QStringLiteral("build/asan"));
    QCOMPARE(preset.variables,
             (QMap<QString, QString>{{QStringLiteral("A"), QStringLiteral("1")}}));
    QVERIFY(preset.variables != make.variables);
}

QTEST_GUILESS_MAIN(TestBuildTrees)
#include "tst_build_trees.moc"
