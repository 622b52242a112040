// The menu bar: its menus and items, their shortcuts, the window's accessors
// and Quit.

#include "tests/support/window_probe.h"
#include "ui/mbar_demo.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

#include <memory>

using Accessor = QAction* (wind_demo::*)() const;
// Makes the member-function pointer known to Qt's meta-type system, which lets it be a test data
// column and be read back with QFETCH in items().
Q_DECLARE_METATYPE(Accessor)

class TestMenuBar : public QObject {
    Q_OBJECT

private:
    // Declared before the window so that it is destroyed after it: the seams handed to the window
    // capture this object's address.
    Recorder rec;
    std::unique_ptr<WindowProbe> w;

    // Keeps the order of the actions, so comparing the result checks positions as well as names.
    static QStringList names(const QList<QAction*>& actions) {
        QStringList out;
        for (QAction* a : actions) {
            out << a->objectName();
        }
        return out;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row. The recorder is
    // assigned in place, so its address stays the one the seams capture.
    void init() {
        rec = Recorder();
        w = std::make_unique<WindowProbe>(rec.seams());
    }
    // Destroys the window before the next init(), whose make_unique would otherwise build the new
    // window while the old one was still alive.
    void cleanup() { w.reset(); }

    void sharedInstance() {
        QCOMPARE(mbar_demo::shared(), mbar_demo::shared());
        QCOMPARE(w->menuBar(), mbar_demo::shared());
    }

    void structure() {
        QMenuBar* bar = w->menuBar();
        QStringList menus;
        for (QAction* a : bar->actions()) {
            // A failed check returns from the function, so the next line never dereferences a null
            // menu.
            QVERIFY(a->menu());
            menus << a->menu()->objectName();
        }
        QCOMPARE(menus, (QStringList{"menu_file", "menu_edit"}));
        QCOMPARE(w->menu_file()->title(), QStringLiteral("&File"));
        QCOMPARE(w->menu_edit()->title(), QStringLiteral("&Edit"));
        QCOMPARE(names(w->menu_file()->actions()), QStringList{"FileQuit"});
        // Separators are actions too and carry object names, so their places among the items are
        // checked as well.
        QCOMPARE(names(w->menu_edit()->actions()),
                 (QStringList{"EditUndo", "UntitledMenu1", "EditCut", "EditCopy", "EditPaste",
                              "EditClear", "UntitledMenu0", "EditSelectAll"}));
    }

    void items_data() {
        QTest::addColumn<Accessor>("accessor");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("separator");

        // An empty sequence, which is what an action without a shortcut returns.
        const QKeySequence none;
        QTest::newRow("Quit") << &wind_demo::FileQuit << "FileQuit"
                              << "&Quit" << QKeySequence(Qt::CTRL | Qt::Key_Q) << false;
        QTest::newRow("Undo") << &wind_demo::EditUndo << "EditUndo"
                              << "&Undo" << QKeySequence(Qt::CTRL | Qt::Key_Z) << false;
        QTest::newRow("first separator") << &wind_demo::UntitledMenu1 << "UntitledMenu1"
                                         << "" << none << true;
        QTest::newRow("Cut") << &wind_demo::EditCut << "EditCut"
                             << "Cu&t" << QKeySequence(Qt::CTRL | Qt::Key_X) << false;
        QTest::newRow("Copy") << &wind_demo::EditCopy << "EditCopy"
                              << "&Copy" << QKeySequence(Qt::CTRL | Qt::Key_C) << false;
        QTest::newRow("Paste") << &wind_demo::EditPaste << "EditPaste"
                               << "&Paste" << QKeySequence(Qt::CTRL | Qt::Key_V) << false;
        QTest::newRow("Delete has no shortcut") << &wind_demo::EditClear << "EditClear"
                                                << "&Delete" << none << false;
        QTest::newRow("second separator") << &wind_demo::UntitledMenu0 << "UntitledMenu0"
                                          << "" << none << true;
        QTest::newRow("Select All") << &wind_demo::EditSelectAll << "EditSelectAll"
                                    << "Select &All" << QKeySequence(Qt::CTRL | Qt::Key_A) << false;
    }
    void items() {
        QFETCH(Accessor, accessor);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, separator);
        // The raw pointer is needed because unique_ptr has no ->* operator.
        QAction* item = (w.get()->*accessor)();
        QVERIFY(item);
        QCOMPARE(item->objectName(), name);
        // The search descends from the bar through its menus, so the accessor and the object name
        // must lead to the same action.
        QCOMPARE(item, w->menuBar()->findChild<QAction*>(name));
        QCOMPARE(item->isSeparator(), separator);
        QCOMPARE(item->text(), text);
        QCOMPARE(item->shortcut(), shortcut);
        QVERIFY(item->isEnabled());
        // Compares two booleans, so the role is required of Quit and forbidden elsewhere: both
        // sides are true for "FileQuit" and both false for "EditCopy".
        QCOMPARE(item->menuRole() == QAction::QuitRole, name == QLatin1String("FileQuit"));
    }

    // Quit leaves the event loop with exit code 0 and asks the window
    // nothing: its seams see no quit request of their own.
    void quitEndsTheLoop_data() {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("File > Quit") << false;
        QTest::newRow("Ctrl+Q") << true;
    }
    void quitEndsTheLoop() {
        QFETCH(bool, byShortcut);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        if (byShortcut) {
            // Qt matches a window's shortcut only while that window is active; being exposed is
            // not enough for the key click.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
        }
        // Queued rather than called directly, because a quit requested before exec() starts has no
        // effect on it. The zero timer fires once the loop runs.
        QTimer::singleShot(0, w.get(), [this, byShortcut] {
            if (byShortcut) {
                QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
            } else {
                w->FileQuit()->trigger();
            }
        });
        // Should Quit not end the loop, this does, with another code.
        QTimer watchdog;
        // A local object, so leaving the function stops it and it cannot end the loop of a later
        // row.
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(rec.quits.isEmpty());
        QVERIFY(rec.messages.isEmpty());
    }
};

QTEST_MAIN(TestMenuBar)
#include "tst_mbar.moc"
