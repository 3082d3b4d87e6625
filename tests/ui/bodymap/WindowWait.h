#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace cutivo::testing {

// Turns the event loop until `condition` holds; false when it did not within `timeoutMs`.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

} // namespace cutivo::testing
