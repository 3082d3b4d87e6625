/*
 * Listens on the system bus for logind's PrepareForSleep signal and emits wokeUp when the signal
 * carries false, that is, on resume. Without a system bus, or when the connect fails, nothing is
 * emitted and isListening stays false.
 */
#include "app/WakeMonitor.h"

#include <QDBusConnection>

namespace cutivo {

WakeMonitor::WakeMonitor(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        listening_ = bus.connect(QStringLiteral("org.freedesktop.login1"),
                                 QStringLiteral("/org/freedesktop/login1"),
                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                 QStringLiteral("PrepareForSleep"), this,
                                 SLOT(prepareForSleep(bool)));
    }
}

void WakeMonitor::prepareForSleep(bool sleeping) {
    if (!sleeping) {
        emit wokeUp();
    }
}

} // namespace cutivo
