/*
 * Builds the window and the application object around one shared UiServices, links them both ways,
 * and routes error alerts and coming-to-front events to them. Member order matters here:
 * uiServices_ comes before window_, which comes before app_ and wiring_, so each is built before
 * it is handed on.
 */
#include "ui/DesktopApp.h"

#include "sync/ErrorAlert.h"
#include "ui/TextStyles.h"
#include "ui/UiWiring.h"

#include <QGuiApplication>

namespace cutivo {

DesktopApp::DesktopApp(AppDelegateMac::Options options, QObject* parent)
    : QObject(parent)
    , window_(uiServices_)
    , app_(window_, std::move(options)) {
    // The window receives the application object only after both exist, since app_ was constructed
    // from the window.
    window_.attach(app_);
    UiWiring::install(uiServices_, app_, wiring_.session());
    // Platform refusals that ask to be shown appear as the error alert over the window.
    ErrorAlert::setPresenter(
        [this](const QString& message) { TextStyles::showErrorAlert(&window_, message); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // Only activation is passed on; going inactive or hidden is ignored.
                if (state == Qt::ApplicationActive) {
                    app_.applicationDidBecomeActive();
                }
            });
}

void DesktopApp::start() {
    window_.applyWindowSize(ApplicationWindow::kLoginSize);
    window_.show();
    app_.start();
}

} // namespace cutivo
