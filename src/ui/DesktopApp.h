#pragma once

#include <QObject>

#include "app/AppDelegateMac.h"
#include "app/AppWiring.h"
#include "ui/DesktopWindow.h"
#include "ui/UiServices.h"

namespace cutivo {

// The desktop program: the window with its start-up screen and the application object that
// drives it, told when the program comes to the front.
class DesktopApp : public QObject {
    Q_OBJECT
public:
    explicit DesktopApp(AppDelegateMac::Options options, QObject* parent = nullptr);

    // Shows the window with the start-up screen and starts the application object.
    void start();

    DesktopWindow& window() { return window_; }
    AppDelegateMac& app() { return app_; }
    UiServices& uiServices() { return uiServices_; }

private:
    UiServices uiServices_;
    DesktopWindow window_;
    AppDelegateMac app_;
    AppWiring wiring_{app_};
};

} // namespace cutivo
