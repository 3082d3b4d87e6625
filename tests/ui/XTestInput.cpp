/*
 * Drives the real X pointer for tests through the XTEST extension, loading libX11 and libXtst at
 * run time with dlopen. One shared instance resolves the four functions and opens the display
 * once. moveTo, press and release each check available(), send one event and flush it, and
 * dragWithPointer strings them into a timed press, move and release sequence.
 */
#include "XTestInput.h"

#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <memory>

namespace cutivo::testing {

XTestInput& XTestInput::shared() {
    // Constructed on first use; later calls return the same instance.
    static XTestInput input;
    return input;
}

XTestInput::XTestInput() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
    // If either library is missing, nothing is resolved and no display is opened.
    if (x11 == nullptr || xtst == nullptr) {
        return;
    }
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
    fakeMotion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(
        dlsym(xtst, "XTestFakeMotionEvent"));
    fakeButton_ = reinterpret_cast<int (*)(void*, unsigned int, int, unsigned long)>(
        dlsym(xtst, "XTestFakeButtonEvent"));
    if (open != nullptr && flush_ != nullptr && fakeMotion_ != nullptr && fakeButton_ != nullptr) {
        // nullptr opens the display named by DISPLAY.
        display_ = open(nullptr);
    }
}

void XTestInput::flush() {
    flush_(display_);
}

void XTestInput::moveTo(QPoint global) {
    if (available()) {
        fakeMotion_(display_, -1, global.x(), global.y(), 0);
        flush();
    }
}

void XTestInput::press() {
    if (available()) {
        // Button 1 goes down with no delay; release sends the same button up.
        fakeButton_(display_, 1, 1, 0);
        flush();
    }
}

void XTestInput::release() {
    if (available()) {
        fakeButton_(display_, 1, 0, 0);
        flush();
    }
}

void XTestInput::dragWithPointer(QWidget* reference, QPoint from, QPoint to, bool& done) {
    // Points are converted to native pixels, so at ratio 2 the point (100, 50) becomes (200, 100).
    const qreal ratio = reference->devicePixelRatioF();
    auto native = [ratio](QPoint logical) {
        return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
    };
    auto* timer = new QTimer;
    // The counter lives in a shared_ptr because the lambda holds copies and is not mutable.
    auto step = std::make_shared<int>(0);
    constexpr int kMoves = 12;
    // Every 60 ms: tick 0 moves to from, tick 1 presses, ticks 2 to 13 move 1/12 to 12/12 of the
    // way, tick 14 moves to to, and tick 15 releases. done is held by reference, so the caller's
    // bool must outlive the drag.
    QObject::connect(timer, &QTimer::timeout, [=, this, &done] {
        const int n = (*step)++;
        if (n == 0) {
            moveTo(native(from));
        } else if (n == 1) {
            press();
        } else if (n < 2 + kMoves) {
            moveTo(native(from + (to - from) * (double(n - 1) / kMoves)));
        } else if (n == 2 + kMoves) {
            moveTo(native(to));
        } else {
            release();
            timer->stop();
            // deleteLater is used because the timer is still running its own slot.
            timer->deleteLater();
            done = true;
        }
    });
    timer->start(60);
}

} // namespace cutivo::testing
