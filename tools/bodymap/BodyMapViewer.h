#pragma once

#include "JsonLineDelegate.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace cutivo {

class BMViewMac;

// The body-map viewer's window and its command line on standard input:
//   click X Y          left click at a point of the view (logical pixels, origin top-left)
//   click-marker I     left click where marker I shows
//   drag X0 Y0 X1 Y1   left drag;  pan X0 Y0 X1 Y1: right drag;  wheel DELTA
//   mode M             task mode (0 add or move, 1 select, 2 relocate, 3 select or add)
//   select I           select marker I and fly to it
//   fly REGION         addmole torso chest trunk head palm arm foot leg marker turn
//   light              turn the lights
//   wait               answer {"event": "idle"} once no flight runs
//   camera             print the camera
//   screenshot PATH    save the view as drawn
//   quit
// Every delegate call and every answer is one JSON line on standard output.
class BodyMapViewer : public QObject {
    Q_OBJECT

public:
    BodyMapViewer(JsonLineDelegate::Settings settings, std::vector<BMMarker> markers, QSize size);
    ~BodyMapViewer() override;

    void start(int taskMode);
    // Runs one command line; false for an unknown or malformed one (reported).
    bool run(const QString& line);
    void listenToStandardInput();
    // Saves a screenshot once the opening flight is over, then quits when asked.
    void screenshotWhenIdle(const QString& path, bool quitAfter);

    static void print(const QJsonObject& object);

private:
    void readInput();
    void whenIdle(std::function<void()> then);
    void clickAt(const QPointF& at, Qt::MouseButton button = Qt::LeftButton);
    void drag(const QPointF& from, const QPointF& to, Qt::MouseButton button);
    void wheel(int delta);
    bool fly(const QString& region);
    void screenshot(const QString& path);
    QWidget* surface() const;

    JsonLineDelegate m_delegate;
    QWidget m_window;
    BMViewMac* m_view = nullptr;
    std::unique_ptr<QSocketNotifier> m_input;
    QByteArray m_pending;
};

} // namespace cutivo
