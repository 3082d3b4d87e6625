// bodymap-view: the 3D body map alone, with markers from a JSON file, for a look at the map
// without a patient record and for the window tests. Every delegate call is printed as a JSON
// line; commands on standard input drive the view (see BodyMapViewer.h).
#include "BodyMapViewer.h"
#include "MarkerFile.h"

#include "bodymap/qt/BodyMapResources.h"
#include "ui/bodymap/BMViewController.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

using namespace cutivo;

namespace {

// Parses text such as "800x600" into 800 by 600. It returns an invalid default QSize when the text
// does not split into exactly two parts at 'x', or when either side is outside 100..4000. A
// non-numeric side becomes 0 through toInt and so fails the lower bound, which means "800",
// "50x600" and "ax600" are all rejected.
QSize parseSize(const QString& text) {
    const QStringList parts = text.split('x');
    if (parts.size() != 2)
        return {};
    const int w = parts[0].toInt(), h = parts[1].toInt();
    if (w < 100 || h < 100 || w > 4000 || h > 4000)
        return {};
    return {w, h};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Shows the 3D body map with markers from a JSON file; prints every delegate call as a "
        "JSON line and reads commands from standard input.");
    parser.addHelpOption();
    parser.addOptions({
        {"markers", "Markers file (JSON).", "file"},
        {"female", "The female body."},
        {"lite", "The reduced bodies."},
        {"draw-mode", "0 pan mode, 1 orbit mode (default).", "mode", "1"},
        {"task-mode", "0 add or move, 1 select (default), 2 relocate, 3 select or add.", "mode",
         "1"},
        {"size", "Window size, e.g. 800x600.", "WxH", "800x600"},
        {"screenshot", "Save the view once the opening flight is over.", "file"},
        {"quit-after-screenshot", "Quit once the screenshot is saved."},
    });
    parser.process(app);

    // The option defaults to "800x600", which always passes, so only a bad --size given by the
    // user stops here with exit code 2.
    const QSize size = parseSize(parser.value("size"));
    if (!size.isValid()) {
        std::fprintf(stderr, "--size takes WxH between 100 and 4000\n");
        return 2;
    }
    JsonLineDelegate::Settings settings;
    settings.drawMode = parser.value("draw-mode").toInt();
    settings.lite = parser.isSet("lite");
    // Without --female the model type is 0.
    settings.modelType = parser.isSet("female") ? 1 : 0;

    std::vector<BMMarker> markers;
    if (parser.isSet("markers")) {
        const MarkerFile::Result file = MarkerFile::read(parser.value("markers"));
        if (!file.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(file.error));
            return 2;
        }
        // The model is built only when a markers file is given, from the same lite and body choice
        // the viewer gets, so markers given only in 2D are placed on the body that is shown.
        const BMMeshModel model = BodyMapResources::createModel(
            BMViewController::modelNumberFor(settings.lite, settings.modelType));
        markers = MarkerFile::place(file.entries, model);
    }

    // The markers are moved into the viewer and are empty when no --markers file was given.
    BodyMapViewer viewer(settings, std::move(markers), size);
    // The task mode falls back to 1 (select) through the option's default value.
    viewer.start(parser.value("task-mode").toInt());
    viewer.listenToStandardInput();
    // The screenshot is requested after start and after standard input is hooked up; it is saved
    // only once the view is idle.
    if (parser.isSet("screenshot"))
        viewer.screenshotWhenIdle(parser.value("screenshot"),
                                  parser.isSet("quit-after-screenshot"));
    // The event loop runs until the viewer or the input commands end the application.
    return app.exec();
}
