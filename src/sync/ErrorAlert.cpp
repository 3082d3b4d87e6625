/*
 * Logs each alert and hands its translated text to one process-wide presenter that setPresenter
 * replaces; without one, show only logs.
 */
#include "sync/ErrorAlert.h"

#include <QCoreApplication>

#include "log/Log.h"

namespace cutivo {
namespace {
ErrorAlert::Presenter& presenter() {
    static ErrorAlert::Presenter instance;
    return instance;
}
} // namespace

void ErrorAlert::setPresenter(Presenter p) { presenter() = std::move(p); }

void ErrorAlert::show(const QString& message) {
    // The message is the lookup key in the "Platform" context; with no translation Qt returns it
    // as given.
    const QString text = QCoreApplication::translate("Platform", message.toUtf8().constData());
    LOG_INFO("Error Alert: {}", text.toStdString());
    if (presenter()) {
        presenter()(text);
    }
}

} // namespace cutivo
