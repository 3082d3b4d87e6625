#pragma once

#include <QPoint>
#include <functional>

#include <glm/vec3.hpp>

class QDialog;
class QWidget;

namespace cutivo {
class BMViewMac;
class MoleListVC;
} // namespace cutivo

namespace cutivo::testing {

// Works a mole list the way a doctor does: clicks on its buttons, its 3D body map and its
// delete sheet go through the X server as real pointer input when it offers XTEST, else as
// click events sent to the widgets.
class MoleListDriver {
public:
    explicit MoleListDriver(MoleListVC* list)
        : list_(list) {}

    // Runs the event loop until the condition holds; false when the time ran out first.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
    // A left click at a point of a widget (its centre without one).
    static void click(QWidget* widget, QPoint at);
    static void click(QWidget* widget);

    // Waits until the map has drawn, its camera has arrived and a few more frames are on the
    // screen (a software renderer draws few per second).
    bool settle();
    // Where a point of the body shows in the map's drawing surface.
    QPoint surfacePointOf(const glm::vec3& point);
    // Clicks the body map where a point of the body shows.
    void clickBody(const glm::vec3& point);

    // The delete question while it shows.
    QDialog* deleteSheet();
    // Presses Delete, checks the sheet's two answers and presses the one of that object name
    // ("deleteNo" or "deleteYes"); returns once the sheet has gone.
    void answerDelete(const char* button);

private:
    BMViewMac* view() const;

    MoleListVC* list_;
};

} // namespace cutivo::testing
