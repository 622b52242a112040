#pragma once
// Test access to the window: its protected lists and methods, and seams that
// record what the window asks of the outside world instead of showing a
// dialog, beeping or quitting.

#include "ui/progress_pump.h"
#include "ui/wind_demo.h"

#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// A generator whose type code the tests can read.
class GeneratorProbe : public mxc_hashGene {
public:
    using mxc_hashGene::hash_type;
};

struct Recorder {
    QStringList messages;
    QList<int> quits;
    int beeps = 0;
    int chooserCalls = 0;
    QString nextFile; // what the chooser answers; empty means cancelled

    wind_demo::Seams seams(std::function<std::unique_ptr<mxc_hashGene>()> factory = {}) {
        wind_demo::Seams s;
        s.makeGenerator =
            factory ? std::move(factory) : [] { return std::make_unique<GeneratorProbe>(); };
        s.showMessage = [this](QWidget*, const QString& text) { messages << text; };
        s.chooseFile = [this](QWidget*) {
            ++chooserCalls;
            return nextFile;
        };
        s.beep = [this] { ++beeps; };
        s.requestQuit = [this](int code) { quits << code; };
        return s;
    }
};

class WindowProbe : public wind_demo {
public:
    using wind_demo::demo_coll;
    using wind_demo::demo_hash;
    using wind_demo::demo_stat;
    using wind_demo::demo_time;
    using wind_demo::hash_gene;
    using wind_demo::pBuf;
    using wind_demo::pHsh;
    using wind_demo::pSec;
    using wind_demo::wind_demo;

    std::int32_t code() const { return static_cast<GeneratorProbe*>(hash_gene())->hash_type(); }

    QLabel* label(int index) const { return find<QLabel>("lbl_demo", index); }
    QLabel* field(const char* name, int index) const { return find<QLabel>(name, index); }
    QLabel* status() const { return label(hashdemo::layout::kStatusLabel); }
    QLabel* fileInfo() const { return label(hashdemo::layout::kFileInfoLabel); }
    QListWidget* list() const { return find<QListWidget>("list_demo"); }
    QStackedWidget* pages() const { return find<QStackedWidget>("page_demo"); }
    QComboBox* popup() const { return find<QComboBox>("pop_hash"); }
    QPushButton* fileButton() const { return find<QPushButton>("btn_file"); }
    QPushButton* runButton() const { return find<QPushButton>("btn_demo"); }
    QTimer* timer() const { return find<QTimer>("tmr_updt"); }
    hashdemo::ProgressBar* bar() const { return find<hashdemo::ProgressBar>("prg_demo"); }

    QStringList fieldTexts(const char* name) const {
        QStringList texts;
        for (int i = 0; i < controlCount(name); ++i) {
            texts << field(name, i)->text();
        }
        return texts;
    }
};

// The file report as the label shows it: the template's carriage returns
// become line breaks.
inline QString fileReport(const QString& name, const QString& count) {
    return QStringLiteral("File name:  %1\nNumber of words read:  %2 words\n\n").arg(name, count);
}

// A word file in `dir`; a fixture that cannot be written ends the program.
inline QString writeFixture(const QTemporaryDir& dir, const QString& name,
                            const QByteArray& bytes) {
    QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write fixture %s", qPrintable(path));
    }
    return path;
}

// Loads `path` through "Choose a file", then waits for the status timer.
inline void loadThroughChooser(WindowProbe& w, Recorder& rec, const QString& path) {
    rec.nextFile = path;
    w.fileButton()->click();
    QVERIFY(w.timer()->isActive());
    QTRY_VERIFY(!w.timer()->isActive());
}
