#pragma once
// The application object: installs the shared menu bar, opens the main
// window once the event loop runs, and owns that window.

#include "ui/wind_demo.h"

#include <QApplication>

#include <memory>

class zelk_core : public QApplication {
    Q_OBJECT
public:
    // `seams` reach the window unchanged (tests replace the generator
    // factory and the message box).
    zelk_core(int& argc, char** argv, wind_demo::Seams seams = {});
    ~zelk_core() override;

    // The start-up: installs the menu bar, queues Event_Open and runs the
    // event loop until the program quits. Returns the exit code.
    int run();

    void Event_Open();

protected:
    std::unique_ptr<wind_demo> pWin;

private:
    wind_demo::Seams seams_;
};
