/*
 * Turns text commands on standard input into actions on a body-map view and reports every result
 * as one JSON line on standard output. The constructor puts a BMViewMac into a margin-free window.
 * start() attaches the JSON delegate, starts the view and announces itself. readInput() splits
 * incoming bytes into lines, and run() dispatches each line in one of two ways. Some commands
 * become synthetic mouse and wheel events sent to surface(). Others become direct calls on the
 * view or its controller. whenIdle() delays work until the drawing has settled, and print() is the
 * single output path shared with the delegate.
 */
#include "BodyMapViewer.h"

#include "ui/bodymap/BMViewController.h"
#include "ui/bodymap/BMViewMac.h"
#include "ui/bodymap/BMViewSurface.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdio>
#include <map>
#include <unistd.h>

namespace cutivo {

namespace {

// Writes the components in x, y, z order as JSON doubles.
QJsonArray vectorJson(const glm::vec3& v) {
    return {double(v.x), double(v.y), double(v.z)};
}

// The global position is derived from the target widget itself, so events land consistently on
// whichever widget surface() chose.
void sendMouse(QWidget* target, QEvent::Type type, const QPointF& at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The delegate receives print as its output, so delegate calls and command answers share the same
// JSON-lines stream.
BodyMapViewer::BodyMapViewer(JsonLineDelegate::Settings settings, std::vector<BMMarker> markers,
                             QSize size)
    : m_delegate(settings, std::move(markers), &BodyMapViewer::print) {
    m_window.setWindowTitle(QStringLiteral("Body map"));
    auto* layout = new QVBoxLayout(&m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new BMViewMac(&m_window);
    layout->addWidget(m_view);
    m_window.resize(size);
}

BodyMapViewer::~BodyMapViewer() = default;

// Writes compact JSON with a trailing newline and flushes after every object, so a reading process
// can act on each line as soon as it is written.
void BodyMapViewer::print(const QJsonObject& object) {
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void BodyMapViewer::start(int taskMode) {
    m_window.show();
    m_view->setDelegate(&m_delegate);
    m_view->start();
    m_view->setTaskMode(taskMode);
    // The "opengl" field is true only when the view created a drawing surface, and "model" is the
    // model number the controller loaded.
    print({{"event", "started"},
           {"opengl", m_view->surface() != nullptr},
           {"model", m_view->controller()->model().modelNumber()}});
}

QWidget* BodyMapViewer::surface() const {
    // Synthetic input goes to the drawing surface when there is one; otherwise it goes to the view
    // widget itself.
    return m_view->surface() ? static_cast<QWidget*>(m_view->surface()) : m_view;
}

void BodyMapViewer::listenToStandardInput() {
    m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_input.get(), &QSocketNotifier::activated, this, &BodyMapViewer::readInput);
}

void BodyMapViewer::readInput() {
    // Several lines may arrive at once; a line longer than the bound is dropped.
    constexpr qsizetype kMaxLine = 64 * 1024;
    char buffer[4096];
    // Reads at most 4096 bytes per notification, so one line may arrive over several calls.
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero means end of input and negative means a read error; either stops listening and ends the
    // application.
    if (count <= 0) {
        m_input->setEnabled(false);
        QApplication::quit();
        return;
    }
    m_pending.append(buffer, qsizetype(count));
    // Each complete line is removed from the buffer and run; a trailing partial line stays for the
    // next call. For example, "wait\ncli" runs "wait" and keeps "cli".
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        run(QString::fromUtf8(line).trimmed());
    }
    if (m_pending.size() > kMaxLine)
        m_pending.clear();
}

// Polls every 20 ms and runs the callback once. That happens when at least two frames beyond the
// starting count have been drawn and no camera flight is running. For example, a start count of 5
// fires once the count reaches 7. Without a surface, only the flight check applies.
void BodyMapViewer::whenIdle(std::function<void()> then) {
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    const int frames = m_view->surface() ? m_view->surface()->framesDrawn() : 0;
    connect(timer, &QTimer::timeout, this, [this, timer, frames, then = std::move(then)] {
        const bool drawn = !m_view->surface() || m_view->surface()->framesDrawn() > frames + 1;
        if (!drawn || m_view->controller()->isFlying())
            return;
        // The timer is released before the callback runs, so the callback fires once even if it
        // quits the application.
        timer->deleteLater();
        then();
    });
    timer->start();
}

void BodyMapViewer::screenshotWhenIdle(const QString& path, bool quitAfter) {
    whenIdle([this, path, quitAfter] {
        screenshot(path);
        if (quitAfter)
            QApplication::quit();
    });
}

void BodyMapViewer::screenshot(const QString& path) {
    // Saves whatever grabView() returns and reports whether the save succeeded.
    const bool saved = m_view->grabView().save(path);
    print({{"event", "screenshot"}, {"path", path}, {"saved", saved}});
}

void BodyMapViewer::clickAt(const QPointF& at, Qt::MouseButton button) {
    // The press lists the button as held, and the release lists no buttons, as a real click would.
    sendMouse(surface(), QEvent::MouseButtonPress, at, button, button);
    sendMouse(surface(), QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// Ten evenly spaced moves are sent between press and release. For example, a drag from (0,0) to
// (100,50) moves first to (10,5) and last to (100,50). Each move carries the held button only in
// the buttons mask.
void BodyMapViewer::drag(const QPointF& from, const QPointF& to, Qt::MouseButton button) {
    constexpr int kSteps = 10;
    sendMouse(surface(), QEvent::MouseButtonPress, from, button, button);
    for (int step = 1; step <= kSteps; ++step)
        sendMouse(surface(), QEvent::MouseMove, from + (to - from) * step / kSteps, Qt::NoButton,
                  button);
    sendMouse(surface(), QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

// The wheel event fires at the centre of the surface with a vertical angle delta and no pixel
// delta. In Qt, 120 corresponds to one usual wheel notch.
void BodyMapViewer::wheel(int delta) {
    const QPointF centre = QRectF(surface()->rect()).center();
    QWheelEvent event(centre, surface()->mapToGlobal(centre), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface(), &event);
}

bool BodyMapViewer::fly(const QString& region) {
    // Maps each region word to a BMViewMac button handler. An unknown word returns false, and
    // run() reports it as an error.
    const std::map<QString, void (BMViewMac::*)()> flights = {
        {"addmole", &BMViewMac::buttonAddMoleZoom},
        {"torso", &BMViewMac::buttonTorso},
        {"chest", &BMViewMac::buttonChest},
        {"trunk", &BMViewMac::buttonTrunk},
        {"head", &BMViewMac::buttonHead},
        {"palm", &BMViewMac::buttonPalm},
        {"arm", &BMViewMac::buttonArm},
        {"foot", &BMViewMac::buttonFoot},
        {"leg", &BMViewMac::buttonLeg},
        {"marker", &BMViewMac::buttonMarker},
        {"turn", &BMViewMac::buttonTurnAround}};
    const auto found = flights.find(region);
    if (found == flights.end())
        return false;
    (m_view->*found->second)();
    return true;
}

bool BodyMapViewer::run(const QString& line) {
    // Words are split on spaces with empty parts dropped, so an empty or all-space line is
    // accepted silently.
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString& command = words[0];
    QList<double> numbers;
    // Every word after the command is parsed as a number. For commands other than fly and
    // screenshot, a word that does not parse discards the numbers gathered before it.
    for (qsizetype i = 1; i < words.size(); ++i) {
        bool ok = false;
        numbers.append(words[i].toDouble(&ok));
        if (!ok && command != "fly" && command != "screenshot")
            numbers.clear();
    }
    // Each command checks the exact count of numbers it expects.
    const auto needs = [&](qsizetype count) { return numbers.size() == count; };
    BMViewController& controller = *m_view->controller();
    bool ok = true;
    if (command == "click" && needs(2)) {
        clickAt({numbers[0], numbers[1]});
    } else if (command == "click-marker" && needs(1) && numbers[0] >= 0 &&
               numbers[0] < double(controller.markers().size())) {
        const glm::vec2 pointer =
            controller.projectToPointer(controller.markers()[std::size_t(numbers[0])].position);
        clickAt(m_view->surface() ? m_view->surface()->toWidgetPoint({pointer.x, pointer.y})
                                  : QPointF(pointer.x, pointer.y));
    } else if ((command == "drag" || command == "pan") && needs(4)) {
        drag({numbers[0], numbers[1]}, {numbers[2], numbers[3]},
             command == "drag" ? Qt::LeftButton : Qt::RightButton);
    } else if (command == "wheel" && needs(1)) {
        wheel(int(numbers[0]));
    } else if (command == "mode" && needs(1)) {
        m_view->setTaskMode(int(numbers[0]));
    } else if (command == "select" && needs(1) && numbers[0] >= 0 &&
               numbers[0] < double(controller.markers().size())) {
        m_view->selectMarkerAtIndex(int(numbers[0]));
        m_view->buttonMarker();
    } else if (command == "fly" && words.size() == 2) {
        ok = fly(words[1]);
    } else if (command == "light" && needs(0)) {
        m_view->changeLight();
    } else if (command == "wait" && needs(0)) {
        // The answer is printed later, from the timer, so lines run after this one may answer
        // first.
        whenIdle([] { print({{"event", "idle"}}); });
    } else if (command == "camera" && needs(0)) {
        print({{"event", "camera"},
               {"position", vectorJson(controller.camera().cameraPosition())},
               {"target", vectorJson(controller.camera().targetPosition())},
               {"taskMode", controller.taskMode()}});
    } else if (command == "screenshot" && words.size() == 2) {
        screenshot(words[1]);
    } else if (command == "quit" && needs(0)) {
        QApplication::quit();
    } else {
        ok = false;
    }
    // Any unknown command, wrong argument count, out-of-range index or unknown region ends here.
    // The echoed command is cut to its first 200 characters.
    if (!ok)
        print({{"event", "error"}, {"command", line.left(200)}});
    return ok;
}

} // namespace cutivo
