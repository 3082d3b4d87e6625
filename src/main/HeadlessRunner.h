#pragma once

#include <QObject>
#include <QTextStream>

#include "app/AppDelegateMac.h"
#include "app/HeadlessWindow.h"

namespace cutivo {

// Runs the application spine without a window: start-up, the first-screen decision, and then
// either one answer (--print-first-screen, --list-patients) or the event loop.
class HeadlessRunner : public QObject {
    Q_OBJECT
public:
    enum class Mode { Run, PrintFirstScreen, ListPatients };

    HeadlessRunner(Mode mode, AppDelegateMac::Options options, QTextStream& out);
    void start();
    AppDelegateMac& app() { return app_; }

private:
    void afterFirstScreen(FirstScreen screen);
    void listPatients();

    Mode mode_;
    QTextStream& out_;
    HeadlessWindow window_;
    AppDelegateMac app_;
};

} // namespace cutivo
