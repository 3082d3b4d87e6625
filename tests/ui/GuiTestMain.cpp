// Runs the window tests inside a QApplication on the test display.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A modal dialog that no test answers would block the test's event loop until the run's
// timeout. One left open this long fails the running test with its text and is closed.
constexpr int kUnansweredModalMs = 30000;

void watchForUnansweredModals(QTimer& timer) {
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto since = std::make_shared<QElapsedTimer>();
    QObject::connect(&timer, &QTimer::timeout, [seen, since] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal != seen->data()) {
            *seen = modal;
            since->start();
            return;
        }
        if (since->elapsed() < kUnansweredModalMs) {
            return;
        }
        const auto* box = qobject_cast<QMessageBox*>(modal);
        ADD_FAILURE() << "A modal window was left open: "
                      << (box != nullptr ? (box->text() + " " + box->informativeText())
                                         : modal->windowTitle())
                             .toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        *seen = nullptr;
    });
    timer.start(1000);
}

} // namespace

int main(int argc, char** argv) {
    // No test reaches a platform outside this machine; tests that need one start it on loopback.
    if (qEnvironmentVariableIsEmpty("CUTIVO_BASE_URL")) {
        qputenv("CUTIVO_BASE_URL", "http://127.0.0.1:9/");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer modalWatch;
    watchForUnansweredModals(modalWatch);
    return RUN_ALL_TESTS();
}
