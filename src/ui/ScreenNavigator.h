#pragma once

class QWidget;

namespace cutivo {

// The navigation stack of the main screen as the pushed screens see it.
class ScreenNavigator {
public:
    virtual ~ScreenNavigator() = default;
    // Takes ownership of the screen and shows it on top.
    virtual void pushViewControllerInMain(QWidget* screen, bool animated) = 0;
    virtual void popCurrentVCAnimated(bool animated) = 0;
    virtual void popToRootVC(bool animated) = 0;
};

} // namespace cutivo
