#pragma once

#include <QObject>

namespace cutivo {

// Tells when the machine has woken from sleep (logind's PrepareForSleep over the system bus,
// where there is one).
class WakeMonitor : public QObject {
    Q_OBJECT
public:
    explicit WakeMonitor(QObject* parent = nullptr);
    bool isListening() const { return listening_; }

signals:
    void wokeUp();

private slots:
    void prepareForSleep(bool sleeping);

private:
    bool listening_ = false;
};

} // namespace cutivo
