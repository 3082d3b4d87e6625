// The viewing parts with 24-megapixel photographs (6000 x 4000 JPEG): the time from handing a
// picture to a viewer until it is drawn, one zoom step (no decoding), and the longest stall of
// the main thread while ten such files are added to an import panel. Run under a display (for
// instance inside scripts/with-test-services.sh).
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

#include "model/LocalStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/ImageViewerVC.h"
#include "ui/PictureView.h"
#include "ui/UploadImageVC.h"

using namespace cutivo;

namespace {

// A photograph-like picture: smooth skin tones, a few lesions and sensor noise.
QImage photograph() {
    QImage picture(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int noise = random.bounded(10);
            line[x] = qRgb(200 + noise, 150 + noise + y / 200, 130 + noise + x / 400);
        }
    }
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor(80 + random.bounded(40), 50, 35));
        painter.drawEllipse(QPoint(random.bounded(6000), random.bounded(4000)),
                            20 + random.bounded(80), 20 + random.bounded(80));
    }
    return picture;
}

struct Fixture {
    QTemporaryDir dir;
    QByteArray jpeg;
    QString path;
    std::unique_ptr<LocalStore> store;
    Image* image = nullptr;

    Fixture() {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(90);
        writer.write(photograph());
        path = dir.filePath(QStringLiteral("photo.jpg"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(jpeg);
        store = std::make_unique<LocalStore>(
            dir.path(), [] { return std::optional<QString>(QStringLiteral("bench")); });
        store->open();
        ManagedObjectContext& context = *store->context();
        auto* patient = Patient::patientWithEmail(QStringLiteral("p@example.org"), "", context);
        auto* mole =
            Mole::moleWithBodySite(QStringLiteral("Back"), QStringLiteral("1"), patient, context);
        auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTime(), mole, context);
        image = Image::imageWithNSImage(decode(), QDateTime::currentDateTime(), {}, {}, checkup,
                                        Image::Clinical, context);
    }

    QImage decode() const {
        QBuffer buffer;
        buffer.setData(jpeg);
        buffer.open(QIODevice::ReadOnly);
        return QImageReader(&buffer).read();
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

// A viewer window laid out and on screen.
std::unique_ptr<ImageViewerVC> shownViewer() {
    auto viewer = std::make_unique<ImageViewerVC>(
        nullptr, [](ManagedObject*, FullSizeImageDownload::Done) {});
    viewer->resize(640, 520);
    viewer->show();
    QElapsedTimer timer;
    timer.start();
    while (!viewer->controller().isLaidOut() && timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return viewer;
}

void drawNow(ImageViewerVC& viewer) {
    viewer.pictureView()->viewport()->repaint();
}

// The picture already decoded in the record: the viewer's own work until the first frame.
void BM_ViewerShowsDecodedPhotograph(benchmark::State& state) {
    Fixture& f = fixture();
    auto viewer = shownViewer();
    for (auto _ : state) {
        viewer->setImageForViewer(f.image);
        drawNow(*viewer);
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        viewer->setDefaultImageViewerPlaceholder();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ViewerShowsDecodedPhotograph)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the JPEG bytes: decoding, then the viewer until the first frame.
void BM_ViewerShowsJpegFromBytes(benchmark::State& state) {
    Fixture& f = fixture();
    auto viewer = shownViewer();
    for (auto _ : state) {
        f.image->image()->setData(f.decode());
        viewer->setImageForViewer(f.image);
        drawNow(*viewer);
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        viewer->setDefaultImageViewerPlaceholder();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ViewerShowsJpegFromBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// One zoom step and the frame after it; the picture in the view stays the same object.
void BM_ViewerZoomStep(benchmark::State& state) {
    Fixture& f = fixture();
    auto viewer = shownViewer();
    viewer->setImageForViewer(f.image);
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    const qint64 picture = viewer->pictureView()->picture().cacheKey();
    bool in = true;
    for (auto _ : state) {
        if (in) {
            viewer->zoomInAction();
        } else {
            viewer->zoomOutAction();
        }
        in = !in;
        drawNow(*viewer);
    }
    state.counters["same_picture"] = viewer->pictureView()->picture().cacheKey() == picture ? 1 : 0;
}
BENCHMARK(BM_ViewerZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten 24-megapixel files chosen at once: the longest time the main thread did not turn its
// event loop while the grid filled in.
void BM_PanelTenLargeFilesLongestStall(benchmark::State& state) {
    Fixture& f = fixture();
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        const QString path = f.dir.filePath(QStringLiteral("photo-%1.jpg").arg(i));
        if (!QFile::exists(path)) {
            QFile::copy(f.path, path);
        }
        paths << path;
    }
    double longest = 0;
    for (auto _ : state) {
        UploadImageVC panel(nullptr, {});
        panel.resize(900, 700);
        panel.show();
        QApplication::processEvents();
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { stall = std::max(stall, sinceTick.restart()); });
        panel.addFiles(paths);
        sinceTick.start();
        ticker.start();
        while (panel.previewItems().size() < 10 || panel.isReadingFiles()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        ticker.stop();
        longest = std::max(longest, double(stall));
        state.PauseTiming();
        panel.hide();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_PanelTenLargeFilesLongestStall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The same measure with nothing to do for five seconds: the stalls the machine itself causes.
void BM_EventLoopLongestStallIdle(benchmark::State& state) {
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { stall = std::max(stall, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        longest = std::max(longest, double(stall));
    }
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_EventLoopLongestStallIdle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
