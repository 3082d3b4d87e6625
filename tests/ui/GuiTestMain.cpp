// Runs the window tests inside a QApplication on the test display.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // No test reaches a platform outside this machine; tests that need one start it on loopback.
    if (qEnvironmentVariableIsEmpty("CUTIVO_BASE_URL")) {
        qputenv("CUTIVO_BASE_URL", "http://127.0.0.1:9/");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
