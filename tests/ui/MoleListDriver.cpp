/*
 * Drives a mole list window in UI tests by clicking its widgets and waiting on the event loop. A
 * click moves the real X pointer through XTestInput when that is available, and otherwise falls
 * back to a click event that QTest sends straight to the widget. Every wait polls a condition
 * while pumping events. settle() reads the body map surface's frame counter and size and the
 * camera controller's flying flag. clickBody projects a 3D body point to a widget point before
 * clicking, and the delete helpers look for a visible "deleteMoleSheet" dialog.
 */
#include "MoleListDriver.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <glm/vec2.hpp>

#include <gtest/gtest.h>

#include "XTestInput.h"
#include "ui/MoleListVC.h"
#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewMac.h"
#include "ui/bodymap/BMViewSurface.h"

namespace cutivo::testing {

namespace {

// Flights count drawn frames, and a large view on a software renderer draws few per second.
constexpr int kSlowDrawingMs = 120000;
// Limit for the delete sheet to appear or to go away in answerDelete.
constexpr int kSheetMs = 20000;

} // namespace

// The condition is tested before the clock, so a condition that already holds returns true even
// with a timeout of 0. The last check can run slightly past timeoutMs.
bool MoleListDriver::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        // Pumping events for up to 20 ms and then sleeping 5 ms lets paints, timers and input run
        // between polls.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

void MoleListDriver::click(QWidget* widget, QPoint at) {
    XTestInput& input = XTestInput::shared();
    // Without XTEST no real pointer moves: QTest sends press and release straight to the widget at
    // the widget-local point.
    if (!input.available()) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        return;
    }
    // mapToGlobal gives logical coordinates, while XTEST moves in device pixels. At ratio 2, for
    // example, global (100, 50) becomes (200, 100).
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint global = widget->mapToGlobal(at);
    input.moveTo(QPoint(qRound(global.x() * ratio), qRound(global.y() * ratio)));
    // The pauses keep motion, press and release apart, so the widget sees them as separate events
    // in that order.
    QTest::qWait(60);
    input.press();
    QTest::qWait(40);
    input.release();
    QTest::qWait(60);
    QApplication::processEvents();
}

void MoleListDriver::click(QWidget* widget) {
    click(widget, widget->rect().center());
}

BMViewMac* MoleListDriver::view() const {
    return list_->bodyMap();
}

// First waits for any frame at all, then for any camera flight to end; either timeout fails the
// settle.
bool MoleListDriver::settle() {
    BMViewSurface* surface = view()->surface();
    if (!waitUntil([&] { return surface->framesDrawn() > 0; }, kSlowDrawingMs) ||
        !waitUntil([&] { return !view()->controller()->isFlying(); }, kSlowDrawingMs)) {
        return false;
    }
    // A map that changes size (enlarged or back to normal) has settled once a few frames were
    // drawn at one size.
    constexpr int kTries = 20;
    // Each try waits for more than two new frames (from 10 drawn, until 13) and settles only if
    // the size stayed the same and no flight started meanwhile; after 20 changing tries it gives
    // up.
    for (int i = 0; i < kTries; ++i) {
        const QSize size = surface->size();
        const int frames = surface->framesDrawn();
        if (!waitUntil([&] { return surface->framesDrawn() > frames + 2; }, kSlowDrawingMs)) {
            return false;
        }
        if (surface->size() == size && !view()->controller()->isFlying()) {
            return true;
        }
    }
    return false;
}

// The controller projects into pointer coordinates and the surface turns those into widget pixels;
// toPoint rounds to whole pixels.
QPoint MoleListDriver::surfacePointOf(const glm::vec3& point) {
    const glm::vec2 pointer = view()->controller()->projectToPointer(point);
    return view()->surface()->toWidgetPoint(QPointF(pointer.x, pointer.y)).toPoint();
}

void MoleListDriver::clickBody(const glm::vec3& point) {
    click(view()->surface(), surfacePointOf(point));
}

// The sheet is looked for first as its own top-level window, then as a child dialog of the list's
// window; a hidden sheet counts as absent.
QDialog* MoleListDriver::deleteSheet() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "deleteMoleSheet" && widget->isVisible()) {
            return static_cast<QDialog*>(widget);
        }
    }
    QDialog* inside = list_->window()->findChild<QDialog*>("deleteMoleSheet");
    return inside != nullptr && inside->isVisible() ? inside : nullptr;
}

// The ASSERTs end only this function early, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// the test. The button order is checked before the chosen one is found by object name.
void MoleListDriver::answerDelete(const char* button) {
    click(list_->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return deleteSheet() != nullptr; }, kSheetMs));
    QDialog* sheet = deleteSheet();
    const QList<QPushButton*> buttons = sheet->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "No") << "No comes first";
    EXPECT_EQ(buttons[1]->text(), "Yes");
    QPushButton* answer = sheet->findChild<QPushButton*>(button);
    ASSERT_NE(answer, nullptr);
    click(answer);
    ASSERT_TRUE(waitUntil([&] { return deleteSheet() == nullptr; }, kSheetMs));
}

} // namespace cutivo::testing
