#pragma once

#include <QListWidget>
#include <QSlider>
#include <QTest>

#include "GuiTestSupport.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/ImageViewerVC.h"
#include "ui/MainVC.h"
#include "ui/MoleListVC.h"
#include "ui/MoleboxVC.h"
#include "ui/NavigationStack.h"
#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewMac.h"
#include "ui/bodymap/BMViewSurface.h"

namespace cutivo::testing {

// The program's window with a molebox on top of its navigation stack.
class MoleboxWindowBase : public DesktopTest {
protected:
    MainVC* main() { return window().mainScreen(); }
    NavigationStack* stack() { return main()->navigationStack(); }
    bool settled() { return !stack()->isAnimating(); }
    // The body map's flights count drawn frames, and a software renderer draws few per second:
    // screenshots wait until the camera has arrived.
    bool mapSettled(MoleboxVC* box) {
        BMViewMac* map = box->moleListVC()->bodyMap();
        if (map == nullptr || map->surface() == nullptr) {
            return true;
        }
        constexpr int kSlowDrawingMs = 120000;
        return waitFor([&] { return map->surface()->framesDrawn() > 0; }, kSlowDrawingMs) &&
               waitFor([&] { return !map->controller()->isFlying(); }, kSlowDrawingMs);
    }
    MoleboxVC* molebox() { return qobject_cast<MoleboxVC*>(stack()->topScreen()); }
    ManagedObjectContext& context() { return *desktop->app().managedObjectContext(); }

    void clickRow(QListWidget* table, int row) {
        ASSERT_NE(table->item(row), nullptr) << "row " << row;
        table->scrollToItem(table->item(row));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(row)).center());
    }

    // Waits until the molebox shows a mole with pictures in both viewers.
    bool viewersFilled(MoleboxVC* box) {
        return waitFor(
            [&] {
                return box->leftViewer()->isImageViewerSet() &&
                       box->rightViewer()->isImageViewerSet();
            },
            20000);
    }

    // The body map's markers (none when the map has no OpenGL here) and the selected one.
    static int markerCount(MoleboxVC* box) {
        BMViewMac* map = box->moleListVC()->bodyMap();
        return map != nullptr && map->controller() != nullptr
                   ? int(map->controller()->markers().size())
                   : -1;
    }
    static int selectedMarker(MoleboxVC* box) {
        BMViewMac* map = box->moleListVC()->bodyMap();
        return map != nullptr && map->controller() != nullptr
                   ? map->controller()->selectedMarkerIndex()
                   : -1;
    }

    // Moves a slider with real input: a click on it, Home, then the arrow keys.
    static void turnSlider(QSlider* slider, int steps) {
        click(slider);
        QTest::keyClick(slider, Qt::Key_Home);
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(slider, Qt::Key_Right);
        }
    }
};

} // namespace cutivo::testing
