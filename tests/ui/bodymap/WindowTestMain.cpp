// Runs the 3D body map window tests inside a QApplication on the test display, with OpenGL
// contexts shared across windows as in the program.
#include "ui/bodymap/BMGlSharedResources.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    cutivo::BMGlSharedResources::shareContextsAcrossWindows();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
