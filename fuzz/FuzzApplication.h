#pragma once

#include <QCoreApplication>

namespace cutivo::fuzz {

// The Qt application a harness needs for Qt's event-free services (image plugins, the store);
// made on the first input and kept for the whole run.
inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace cutivo::fuzz
