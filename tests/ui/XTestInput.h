#pragma once

#include <QPoint>

class QWidget;

namespace cutivo::testing {

// Real pointer input on the X display through the XTEST extension, for what synthesized Qt
// events cannot drive (a drag runs its own loop on the display's events). The libraries are
// loaded at run time; `available` is false without them or without a display.
class XTestInput {
public:
    static XTestInput& shared();
    bool available() const { return display_ != nullptr; }

    void moveTo(QPoint global);
    void press();
    void release();
    // Presses on `from`, moves in steps to `to` and lets go (logical points of `reference`'s
    // screen); the steps run from a timer because a drag runs its own event loop. `done` turns
    // true after the release.
    void dragWithPointer(QWidget* reference, QPoint from, QPoint to, bool& done);

private:
    XTestInput();
    void flush();

    void* display_ = nullptr;
    int (*fakeMotion_)(void*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton_)(void*, unsigned int, int, unsigned long) = nullptr;
    int (*flush_)(void*) = nullptr;
};

} // namespace cutivo::testing
