#pragma once

#include <QPoint>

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

private:
    XTestInput();
    void flush();

    void* display_ = nullptr;
    int (*fakeMotion_)(void*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton_)(void*, unsigned int, int, unsigned long) = nullptr;
    int (*flush_)(void*) = nullptr;
};

} // namespace cutivo::testing
