// Starts the program the way main() does, with a generator factory and a
// message box that a test chooses, and ends it one of several ways. The exit
// code is the program's; 3 means nothing ended it within ten seconds.
//
//   startup_probe null|throw   the generator cannot be created
//   startup_probe quit|close   starts normally, then File > Quit, or the
//                              window is closed as a window manager would
//   startup_probe names        prints the window's title and the display name
//                              Qt appends to other windows' titles, then quits

#include "app/zelk_core.h"

#include <QAction>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <new>

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    wind_demo::Seams seams;
    if (std::strcmp(mode, "null") == 0) {
        seams.makeGenerator = [] { return std::unique_ptr<mxc_hashGene>(); };
    } else if (std::strcmp(mode, "throw") == 0) {
        seams.makeGenerator = []() -> std::unique_ptr<mxc_hashGene> { throw std::bad_alloc(); };
    }
    // The user "dismisses" the message at once; it goes to stdout for the test.
    seams.showMessage = [](QWidget*, const QString& text) {
        std::printf("MESSAGE:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    };

    int qtArgc = 1;
    zelk_core app(qtArgc, argv, seams);

    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    watchdog.start(10000);

    // Acts once the window is on screen.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<wind_demo*>(top);
            if (!window || !window->isVisible()) {
                continue;
            }
            poll.stop();
            if (std::strcmp(mode, "names") == 0) {
                // Unset, the display name reads as the application name, and
                // Qt appends nothing to a title such as "Choose File".
                std::printf("TITLE:%s\nDISPLAY NAME:%s\n",
                            window->windowTitle().toUtf8().constData(),
                            QGuiApplication::applicationDisplayName().toUtf8().constData());
                std::fflush(stdout);
                window->FileQuit()->trigger();
            } else if (std::strcmp(mode, "quit") == 0) {
                window->FileQuit()->trigger();
            } else if (std::strcmp(mode, "close") == 0) {
                window->close();
            }
            return;
        }
    });
    poll.start(20);

    return app.run();
}
