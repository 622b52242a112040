#include "app/zelk_core.h"

#include "ui/mbar_demo.h"

zelk_core::zelk_core(int& argc, char** argv, wind_demo::Seams seams)
    : QApplication(argc, argv), seams_(std::move(seams)) {
    setApplicationName(QStringLiteral("hashdemo"));
    // No display name: Qt would append it to the title of every window that
    // lacks it, and the file dialog's title must read "Choose File" alone.
    // The main window's title is "Demonstrating Hash" already.
    // Wayland desktops find the window's icon and name through its entry.
    setDesktopFileName(QStringLiteral(HASHDEMO_APP_ID));
    // The window has no close button; should a window manager close it all
    // the same (Alt+F4), Qt ends the loop with exit code 0 as it closes the
    // last window, just as File > Quit does, and no handler of ours runs.
    setQuitOnLastWindowClosed(true);
}

zelk_core::~zelk_core() {
    pWin.reset();
    mbar_demo::releaseUnowned();
}

int zelk_core::run() {
    // The application's menu bar (on macOS the global one); the window's
    // Layout installs the same bar in the window.
    mbar_demo::shared();
    // The open event comes from the running loop, so that a quit requested
    // while the window opens (the start-up failure) ends that loop.
    QMetaObject::invokeMethod(this, &zelk_core::Event_Open, Qt::QueuedConnection);
    return exec();
}

void zelk_core::Event_Open() {
    pWin = std::make_unique<wind_demo>(seams_);
    if (pWin) {
        pWin->show();
    }
}
