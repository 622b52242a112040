// The main window's layout, navigation, hash selection and status timer.

#include "hash/hash_functions.h"
#include "tests/support/window_probe.h"
#include "ui/elided_label.h"
#include "ui/layout_font.h"
#include "ui/mbar_demo.h"

#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <new>
#include <stdexcept>

using namespace hashdemo;

// Exercises the main window through a probe that reaches its controls by name and index, and a
// recorder whose seams stand in for the window's surroundings. Qt Test calls init before, and
// cleanup after, each test function and each of its data rows, so a change made by one row cannot
// leak into the next. A slot ending in _data declares columns and rows; the slot of the same name
// without the suffix fetches them and runs once per row. Tests that need another start, such as a
// failing generator, replace the window themselves.
class TestWindow : public QObject {
    Q_OBJECT

private:
    // Declared ahead of w, so it is destroyed after the window whose seams come from it.
    Recorder rec;
    std::unique_ptr<WindowProbe> w;

private slots:
    void init() {
        // A blank recorder first, then the window: the window takes its seams from this recorder
        // while it is being built, and messages of an earlier test must not be counted again.
        rec = Recorder();
        w = std::make_unique<WindowProbe>(rec.seams());
    }
    // Destroys the window while its recorder is still untouched, before the next init assigns a
    // new one.
    void cleanup() { w.reset(); }

    void initialState() {
        QVERIFY(!w->isVisible());
        QCOMPARE(w->pages()->currentIndex(), 0);
        QCOMPARE(w->pages()->count(), 5);
        for (const char* name : {"fld_stat", "fld_coll", "fld_casc", "fld_time"}) {
            // An array that returned no texts would pass this loop unnoticed; controlArrays covers
            // that by checking the number of members.
            for (const QString& text : w->fieldTexts(name)) {
                QCOMPARE(text, QStringLiteral("0"));
            }
        }
        QCOMPARE(w->fileInfo()->text(), QStringLiteral("no file selected"));
        QCOMPARE(w->status()->text(), QString());
        // No words are loaded yet, so there is nothing to run. The status timer decides this
        // later, see timerDecision.
        QVERIFY(!w->runButton()->isEnabled());
        QVERIFY(w->fileButton()->isEnabled());
        QVERIFY(w->popup()->isEnabled());
        QVERIFY(w->bar()->isHidden());
        QCOMPARE(w->bar()->latest(), 0);
        QCOMPARE(w->bar()->maximum(), 100);

        QStringList rows;
        for (int i = 0; i < w->list()->count(); ++i) {
            rows << w->list()->item(i)->text();
        }
        QCOMPARE(rows, (QStringList{"Setup", "Statistics", "Collisions", "Timing"}));
        QVERIFY(w->list()->selectedItems().isEmpty());

        QCOMPARE(w->popup()->currentText(), QStringLiteral("Additive"));
        QVERIFY(w->hash_gene() != nullptr);
        // Asked twice on purpose: the getter must hand back the same generator, not build a new
        // one on each call.
        QCOMPARE(w->hash_gene(), w->hash_gene());
        QCOMPARE(w->code(), 1);
        QVERIFY(w->pBuf.empty());
        QVERIFY(w->pHsh.empty());
        QVERIFY(w->pSec.empty());

        // Armed when built: it fires once, half a second later.
        QVERIFY(w->timer()->isActive());
        QVERIFY(w->timer()->isSingleShot());
        QCOMPARE(w->timer()->interval(), 500);

        // A start that works reports nothing and asks for no quit; startupFailure checks the
        // opposite case.
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(rec.quits.isEmpty());
    }

    void frame() {
        QCOMPARE(w->windowTitle(), QStringLiteral("Demonstrating Hash"));
        QCOMPARE(w->menuBar(), mbar_demo::shared());
        // CustomizeWindowHint turns off Qt's default title bar hints, so the title has to be
        // requested by its own flag and the three buttons stay away only while their flags are
        // unset.
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags.testFlag(Qt::Window));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        w->show();
        // Sizes and positions are read once the window is on screen, when the menu bar has its
        // real height.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The content area is exactly 500 x 375 and sits right below the bar.
        QCOMPARE(w->content()->size(), QSize(500, 375));
        // The bar's height differs between platforms, so it is measured rather than written down:
        // with a bar of 22 pixels the content starts at y = 22 and the window is 397 high.
        QCOMPARE(w->content()->mapTo(w.get(), QPoint(0, 0)).y(), w->menuBar()->height());
        QCOMPARE(w->height(), 375 + w->menuBar()->height());
        QCOMPARE(w->width(), 500);
        // Fixed size: the window cannot be resized.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        // With equal minimum and maximum sizes Qt clamps this request. Pending events are
        // processed before measuring, so a late layout pass would show up too.
        w->resize(700, 600);
        QCoreApplication::processEvents();
        QCOMPARE(w->content()->size(), QSize(500, 375));
    }

    void geometry_data() {
        QTest::addColumn<QString>("name");
        // -1 stands for a control that is not a member of an array; lookups of array members need
        // an index from 0 up.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("page");   // -1: on the window itself
        QTest::addColumn<QRect>("rect"); // window content coordinates

        QTest::newRow("list_demo") << "list_demo" << -1 << -1 << QRect(20, 20, 150, 100);
        QTest::newRow("page_demo") << "page_demo" << -1 << -1 << QRect(180, 20, 300, 330);
        // Controls on a page are also given in content coordinates, not relative to their page.
        // This one is expected at (310, 60), which is (130, 40) from the corner of page_demo at
        // (180, 20).
        QTest::newRow("pop_hash") << "pop_hash" << -1 << 0 << QRect(310, 60, 150, 20);
        QTest::newRow("btn_file") << "btn_file" << -1 << 0 << QRect(310, 90, 150, 22);
        QTest::newRow("btn_demo") << "btn_demo" << -1 << 0 << QRect(350, 300, 100, 20);
        QTest::newRow("prg_demo") << "prg_demo" << -1 << 0 << QRect(200, 240, 260, 20);
        QTest::newRow("file info label") << "lbl_demo" << 3 << 0 << QRect(200, 125, 260, 75);
        QTest::newRow("status label") << "lbl_demo" << 30 << 0 << QRect(200, 210, 260, 20);
        QTest::newRow("coefficient label") << "lbl_demo" << 10 << 1 << QRect(200, 220, 100, 35);
        QTest::newRow("fld_stat 5") << "fld_stat" << 5 << 1 << QRect(310, 220, 150, 20);
        QTest::newRow("chi-squared label") << "lbl_demo" << 31 << 2 << QRect(200, 215, 150, 20);
        QTest::newRow("fld_coll 5") << "fld_coll" << 5 << 2 << QRect(360, 215, 100, 20);
        QTest::newRow("fld_time 2") << "fld_time" << 2 << 3 << QRect(250, 210, 200, 20);
        QTest::newRow("fld_casc 5") << "fld_casc" << 5 << 4 << QRect(310, 305, 100, 20);
    }
    void geometry() {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(int, page);
        QFETCH(QRect, rect);
        auto* widget = w->find<QWidget>(name.toStdString(), index);
        QVERIFY(widget);
        // The parent is checked apart from the rectangle, since a control on the wrong page could
        // still have the right position.
        QWidget* expectedParent = page < 0 ? w->content() : w->pages()->widget(page);
        QCOMPARE(widget->parentWidget(), expectedParent);
        // mapTo adds up the offsets of all parents between the control and the content area, so
        // the same comparison serves controls on a page and those directly on the window. The
        // window is not shown in this test: the geometry has to be in place once it is built.
        const QPoint topLeft = widget->mapTo(w->content(), QPoint(0, 0));
        QCOMPARE(QRect(topLeft, widget->size()), rect);
    }

    void labels_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underlined");
        QTest::addColumn<bool>("multiLine");

        QTest::newRow("setup heading") << 0 << "SETUP PANEL" << false << true << false << false;
        QTest::newRow("hash function") << 1 << "Hash function" << true << false << false << false;
        // The multi-line column is compared with the label's word wrap, which also decides whether
        // ElidedLabel lays out several lines or just one.
        QTest::newRow("file info") << 3 << "no file selected" << false << false << false << true;
        QTest::newRow("deviation")
            << 9 << "Mean standard Deviation" << true << false << true << true;
        QTest::newRow("cascade input")
            << 18 << "Average change in input (bits per word)" << false << false << true << false;
        QTest::newRow("per byte") << 29 << "Average time per byte (microseconds)" << false << false
                                  << true << false;
        QTest::newRow("status") << 30 << "" << false << false << false << false;
        QTest::newRow("chi-squared")
            << 31 << "Pearson Chi-squared" << true << false << true << false;
    }
    void labels() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(bool, right);
        QFETCH(bool, bold);
        QFETCH(bool, underlined);
        QFETCH(bool, multiLine);
        QLabel* label = w->label(index);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        // The mask leaves a flags value, not a bool; the conversion gives QCOMPARE two operands of
        // the same type. A label without AlignRight, whatever its vertical alignment, yields
        // false.
        QCOMPARE(bool(label->alignment() & Qt::AlignRight), right);
        QCOMPARE(label->font().bold(), bold);
        QCOMPARE(label->font().underline(), underlined);
        QCOMPARE(label->wordWrap(), multiLine);
    }

    void controlArrays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::newRow("lbl_demo") << "lbl_demo" << 32;
        QTest::newRow("fld_stat") << "fld_stat" << 6;
        QTest::newRow("fld_coll") << "fld_coll" << 6;
        QTest::newRow("fld_casc") << "fld_casc" << 6;
        QTest::newRow("fld_time") << "fld_time" << 3;
    }
    void controlArrays() {
        QFETCH(QString, name);
        QFETCH(int, count);
        const std::string n = name.toStdString();
        // The count alone would not show a gap in the numbering, so each index from 0 to count - 1
        // is looked up as well.
        QCOMPARE(w->controlCount(n), count);
        for (int i = 0; i < count; ++i) {
            QVERIFY2(w->find<QLabel>(n, i), qPrintable(QStringLiteral("%1 %2").arg(name).arg(i)));
        }
        // One past the end and -1 must both give null. For fld_time with 3 members, 0 to 2 exist
        // and 3 does not.
        QCOMPARE(w->control(n, count), nullptr);
        QCOMPARE(w->control(n, -1), nullptr);
        QCOMPARE(w->control(n), nullptr); // an array member needs its index
    }

    void singleControls_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("list_demo") << "list_demo";
        QTest::newRow("page_demo") << "page_demo";
        QTest::newRow("pop_hash") << "pop_hash";
        QTest::newRow("btn_file") << "btn_file";
        QTest::newRow("btn_demo") << "btn_demo";
        QTest::newRow("tmr_updt") << "tmr_updt";
        QTest::newRow("prg_demo") << "prg_demo";
    }
    void singleControls() {
        QFETCH(QString, name);
        const std::string n = name.toStdString();
        QCOMPARE(w->controlCount(n), 1);
        QVERIFY(w->control(n));
        QCOMPARE(w->control(n)->objectName(), name);
        // The reverse of the rule for arrays: a single control is found without an index, and
        // index 0 does not find it.
        QCOMPARE(w->control(n, 0), nullptr);
    }

    void buttons() {
        QCOMPARE(w->fileButton()->text(), QStringLiteral("Choose a file"));
        // Without focus the button drops out of the Tab chain, which is why tabOrder does not
        // expect btn_file.
        QCOMPARE(w->fileButton()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w->runButton()->text(), QStringLiteral("Run Test"));
        QVERIFY(!w->runButton()->isDefault());
        QVERIFY(!w->runButton()->autoDefault());
    }

    void tabOrder() {
        QStringList chain;
        QWidget* start = w->list();
        QWidget* next = start;
        // Qt's focus chain is a ring, so the walk ends when it is back at the list. The test comes
        // after the body because the list itself is the first entry and would otherwise end the
        // loop at once.
        do {
            // The ring also holds widgets that Tab skips, unnamed inner parts of Qt's controls,
            // and the window itself. Only named descendants that accept Tab focus are collected.
            if ((next->focusPolicy() & Qt::TabFocus) && !next->objectName().isEmpty() &&
                w->isAncestorOf(next)) {
                chain << next->objectName();
            }
            next = next->nextInFocusChain();
        } while (next != start);
        QCOMPARE(chain, (QStringList{"list_demo", "pop_hash", "btn_demo"}));
    }

    // Every label and field shows plain text, so a file name that looks like
    // markup shows as the characters it is.
    void plainText() {
        for (const char* name : {"lbl_demo", "fld_stat", "fld_coll", "fld_casc", "fld_time"}) {
            // The loop takes its bound from the window, so a label added to an array later is
            // covered without a change here.
            for (int i = 0; i < w->controlCount(name); ++i) {
                QCOMPARE(w->field(name, i)->textFormat(), Qt::PlainText);
            }
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeFixture(dir, QStringLiteral("<img src=x>.txt"), "alpha\n");
        // The recorder answers the window's request for a file with this path, so the action runs
        // through without a dialog.
        rec.nextFile = path;
        w->btn_file_Action();
        // The name must appear character for character, brackets included, with the line break of
        // the report right behind it.
        QVERIFY(w->fileInfo()->text().contains(QStringLiteral("File name:  <img src=x>.txt\n")));
    }

    void paging_data() {
        QTest::addColumn<QList<int>>("rows"); // rows selected in turn; -1 clears the selection
        QTest::addColumn<int>("page");
        // List rows and pages share their numbers: row 1 shows page 1, and so on up to row 3.
        QTest::newRow("Statistics") << QList<int>{1} << 1;
        QTest::newRow("Collisions") << QList<int>{2} << 2;
        QTest::newRow("Timing") << QList<int>{3} << 3;
        QTest::newRow("Timing, then Setup") << QList<int>{3, 0} << 0;
        QTest::newRow("cleared selection keeps the page") << QList<int>{1, -1} << 1;
        QTest::newRow("cleared, then Collisions") << QList<int>{1, -1, 2} << 2;
        QTest::newRow("nothing selected at start") << QList<int>{-1} << 0;
    }
    void paging() {
        QFETCH(QList<int>, rows);
        QFETCH(int, page);
        for (int row : rows) {
            if (row < 0) {
                // Clearing removes the selection without choosing another row, so the window sees
                // an empty selection and has to leave the page alone: after {1, -1} page 1 still
                // shows.
                w->list()->clearSelection();
            } else {
                w->list()->setCurrentRow(row);
            }
        }
        QCOMPARE(w->pages()->currentIndex(), page);
    }

    // The Cascade page has no row: no selection ever shows it.
    void cascadeUnreachable() {
        QCOMPARE(w->list()->count(), 4);
        // The stack has five pages and the list four rows; page 4 is the one left over. Each row
        // is selected in turn to prove that none leads there.
        for (int row = 0; row < w->list()->count(); ++row) {
            w->list()->setCurrentRow(row);
            QVERIFY(w->pages()->currentIndex() != 4);
        }
        QCOMPARE(w->fieldTexts("fld_casc"), QStringList(6, QStringLiteral("0")));
    }

    void popupEntries() {
        struct Entry {
            const char* text;
            int code; // 0: a separator, no code
        };
        // The position in this table is the popup's row. Each code is its row plus one, so Murmur
        // in row 7 has code 8 and Orvane in row 9 has code 10; the separator in row 8 leaves code
        // 9 unused. Tests below use rows 7 and 8 as plain numbers, so a change of order here
        // affects them too.
        const Entry expected[] = {{"Additive", 1},       {"Rotating", 2}, {"One-at-a-Time", 3},
                                  {"Bernstein", 4},      {"SDBM", 5},     {"Shift-add-XOR", 6},
                                  {"Fowler-Noll-Vo", 7}, {"Murmur", 8},   {"", 0},
                                  {"Orvane", 10}};
        QComboBox* popup = w->popup();
        QCOMPARE(popup->count(), 10);
        for (int row = 0; row < popup->count(); ++row) {
            const Entry& e = expected[row];
            QCOMPARE(popup->itemText(row), QString::fromLatin1(e.text));
            const QVariant tag = popup->itemData(row);
            if (e.code == 0) {
                // An invalid tag is more than a tag of 0: it tells the window that the row stands
                // for no function at all.
                QVERIFY2(!tag.isValid(), "a separator carries no code");
                continue;
            }
            QCOMPARE(tag.toInt(), e.code);
            // The registry names the same function for the same code.
            bool named = false;
            // The search does not stop at the first hit, so a second registry entry with the same
            // code but another name fails the comparison as well.
            for (const HashFunctionInfo& fn : hashFunctions()) {
                if (fn.code == e.code) {
                    QCOMPARE(QString::fromLatin1(fn.name), QString::fromLatin1(e.text));
                    named = true;
                }
            }
            QVERIFY(named);
        }
    }

    void hashSelection_data() {
        QTest::addColumn<QStringList>("choices"); // entry texts in turn; "-" the separator's row
        QTest::addColumn<int>("code");
        QTest::newRow("Orvane") << QStringList{"Orvane"} << 10;
        QTest::newRow("Murmur") << QStringList{"Murmur"} << 8;
        QTest::newRow("SDBM") << QStringList{"SDBM"} << 5;
        QTest::newRow("Murmur, then Additive") << QStringList{"Murmur", "Additive"} << 1;
        QTest::newRow("separator keeps Murmur") << QStringList{"Murmur", "-"} << 8;
        QTest::newRow("separator, then Orvane") << QStringList{"Murmur", "-", "Orvane"} << 10;
        QTest::newRow("separator first keeps Additive") << QStringList{"-"} << 1;
    }
    void hashSelection() {
        QFETCH(QStringList, choices);
        QFETCH(int, code);
        QComboBox* popup = w->popup();
        for (const QString& choice : choices) {
            // A separator has no text to search for, so its row is given directly. For a text that
            // is missing findText returns -1, which the next line catches.
            const int row = choice == QLatin1String("-") ? 8 : popup->findText(choice);
            QVERIFY(row >= 0);
            // The timer is already armed when the window is built. Stopping it before each choice
            // makes sure that an active timer afterwards comes from this change and not from an
            // earlier one.
            w->timer()->stop();
            popup->setCurrentIndex(row);
            QCOMPARE(popup->currentIndex(), row);
            QVERIFY2(w->timer()->isActive(), "a change of the popup arms the status timer");
        }
        // Checked after the last choice. For Murmur followed by the separator the popup stands on
        // row 8, yet the code remains 8 from Murmur, because the separator carries none.
        QCOMPARE(w->code(), code);
    }

    void timerDecision_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<bool>("enabledAfter");
        QTest::newRow("no words stays disabled") << QByteArray() << false << false;
        QTest::newRow("no words disables") << QByteArray() << true << false;
        // The number of words counts, not the number of bytes: three line breaks hold no word and
        // disable the button, while a single blank is one word and enables it.
        QTest::newRow("only empty lines") << QByteArray("\n\n\n") << true << false;
        QTest::newRow("one word enables") << QByteArray("alpha\n") << false << true;
        QTest::newRow("a blank is a word") << QByteArray(" ") << false << true;
        QTest::newRow("words keep it enabled") << QByteArray("alpha\nbeta") << true << true;
    }
    void timerDecision() {
        QFETCH(QByteArray, file);
        QFETCH(bool, enabledBefore);
        QFETCH(bool, enabledAfter);
        // The buffer is filled directly, without the file button, so that the timer alone decides
        // about the run button.
        w->pBuf.assign(file.toStdString());
        w->runButton()->setEnabled(enabledBefore);
        // Through the popup, which arms the timer; then let the timer fire.
        w->popup()->setCurrentIndex(1);
        QVERIFY(w->timer()->isActive());
        // Arming the timer must not touch the button yet. No events have been processed since, so
        // the value set above still has to stand.
        QCOMPARE(w->runButton()->isEnabled(), enabledBefore);
        // Runs the event loop and polls until the single-shot timer has fired, well within the
        // macro's default limit of five seconds. Only then is the decision of the timer visible on
        // the button.
        QTRY_VERIFY(!w->timer()->isActive());
        QCOMPARE(w->runButton()->isEnabled(), enabledAfter);
    }

    void startupFailure_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("factory returns null") << 0;
        QTest::newRow("factory throws bad_alloc") << 1;
        QTest::newRow("factory throws something else") << 2;
    }
    void startupFailure() {
        QFETCH(int, kind);
        Recorder failing;
        // The return type is spelled out because the only return statement yields nullptr, which
        // would otherwise be deduced as the lambda's type. Throwing an int covers handlers that
        // catch only standard exceptions.
        auto factory = [kind]() -> std::unique_ptr<mxc_hashGene> {
            if (kind == 1) {
                throw std::bad_alloc();
            }
            if (kind == 2) {
                throw 42;
            }
            return nullptr;
        };
        // Destroys the window from init before the second one is built; the assignment alone would
        // construct the new window while the old one still existed.
        w.reset();
        w = std::make_unique<WindowProbe>(failing.seams(factory));
        // The whole list is compared, so a second message would fail as much as a missing one. All
        // three kinds of failure must give the same text and one quit request with code 0.
        QCOMPARE(failing.messages, QStringList{QStringLiteral(
                                       "[wind_demo:Open]\nUnable to create the hash object.")});
        QCOMPARE(failing.quits, QList<int>{0});
        QCOMPARE(w->hash_gene(), nullptr);
        // The popup stays quiet without a generator.
        w->popup()->setCurrentIndex(7);
        QCOMPARE(w->hash_gene(), nullptr);
    }

    // One font size for the whole window, at most the layout's 11 pixels,
    // in which every fixed text of the layout fits its box uncut.
    void oneFontSize() {
        // A font sized in points reports -1 here and fails the range check, so this also requires
        // the size to be set in pixels.
        const int pixels = w->font().pixelSize();
        QVERIFY(pixels >= 8 && pixels <= 11);
        QVERIFY(fixedTextsFit(w->font()));
        // Qt polishes widgets when they are first shown, and a style may still change fonts at
        // that point; the comparison therefore comes after the window is exposed.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        for (const QWidget* widget : w->findChildren<QWidget*>()) {
            QVERIFY2(widget->font().pixelSize() == pixels, qPrintable(widget->objectName()));
        }
        for (int i = 0; i < w->controlCount("lbl_demo"); ++i) {
            auto* label = qobject_cast<ElidedLabel*>(w->label(i));
            QVERIFY(label);
            QVERIFY2(!label->isElided(), qPrintable(label->text()));
            // Measures the text independently of the label's own layout, so a mistake in isElided
            // cannot hide a text that does not fit.
            const QFontMetricsF metrics(label->font());
            const int flags = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
            const QRectF box = label->contentsRect();
            const QRectF needed =
                metrics.boundingRect(QRectF(0, 0, box.width(), 1e6), flags, label->text());
            QVERIFY2(needed.width() <= box.width() + 0.01 && needed.height() <= box.height() + 0.01,
                     qPrintable(label->text()));
        }
    }

    // A result text too long for its box is cut with "…" and shows in full as
    // the tooltip, in the window's font; one that fits shows as it is.
    void longTextElided_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("elided");
        const QString longName =
            QStringLiteral("File name:  %1.txt\nNumber of words read:  3 words\n\n")
                .arg(QString(200, QLatin1Char('n')));
        QTest::newRow("short collision") << "fld_coll" << 2 << "5 @ 3" << false;
        QTest::newRow("collision text far too long")
            << "fld_coll" << 2 << "-2147483648 @ 2147483647 -2147483648 @ 2147483647" << true;
        QTest::newRow("deviation that fits") << "fld_stat" << 4 << "+/- 3.53553" << false;
        // The Collisions page on 155,914 file paths: the rate outgrows its
        // field, and its tooltip keeps the whole figure.
        QTest::newRow("collision rate of 155,914 words")
            << "fld_coll" << 4 << "1 per 77956 words" << true;
        // The two line breaks at the end make four lines, the last two empty. They count towards
        // the height and must come back when the shown lines are joined.
        QTest::newRow("short file report")
            << "lbl_demo" << int(layout::kFileInfoLabel)
            << "File name:  a.txt\nNumber of words read:  3 words\n\n"
            << false;
        QTest::newRow("file name of 200 letters")
            << "lbl_demo" << int(layout::kFileInfoLabel) << longName << true;
    }
    void longTextElided() {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(bool, elided);
        auto* label = qobject_cast<ElidedLabel*>(w->field(name.toLatin1().constData(), index));
        QVERIFY(label);
        const int pixels = label->font().pixelSize();
        label->setText(text);
        // Right after setText, with no painting in between: the label works out its lines afresh
        // on each question.
        QCOMPARE(label->isElided(), elided);
        QCOMPARE(label->font().pixelSize(), pixels); // never drawn smaller

        const QStringList lines = label->shownLines();
        const QFontMetricsF metrics(label->font());
        for (const QString& line : lines) {
            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width() + 0.01,
                     qPrintable(line));
        }
        // A label keeps one line even in a box lower than the line itself, hence the exception for
        // a single line.
        QVERIFY(lines.size() * metrics.lineSpacing() <= label->contentsRect().height() + 0.01 ||
                lines.size() == 1);
        // The tooltip is brought up to date when Qt asks for it or when the label paints. The
        // window is not shown here, so the request is sent by hand.
        QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), label->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(label, &help);
        if (elided) {
            QVERIFY(lines.back().endsWith(QChar(0x2026)));
            QCOMPARE(label->toolTip(), text);
        } else {
            // Joining with line breaks gives the original back only if no paragraph was wrapped,
            // so an uncut text is also shown with its own lines.
            QCOMPARE(lines.join(QLatin1Char('\n')), text);
            QCOMPARE(label->toolTip(), QString());
        }
    }
};

// Supplies main, with an application object that widgets need. The moc output is included below
// because a Q_OBJECT class declared in a .cpp file has no header to generate it from.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
