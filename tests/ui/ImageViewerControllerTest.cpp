// The decisions of both viewers without a window: the first-layout rule, the placeholder, the
// full-size download with its failures and retries, and pictures shown upright.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include "../model/TestStore.h"
#include "ViewerFixtures.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "model/store/SqliteDatabase.h"
#include "ui/BodyPartImageViewerController.h"
#include "ui/ImageFileMetadata.h"
#include "ui/ImageViewerController.h"

namespace cutivo {
namespace {

// Records what the controller asks the viewer to draw.
struct RecordingSurface : ImageViewerSurface, BodyPartImageViewerSurface {
    void clearPicture() override { ++clears; }
    void showPlaceholder() override { ++placeholders; }
    void showProgress() override { progress = true; }
    // Clears the progress flag, so a test can tell that a picture followed the indicator. The
    // labelled overload calls this one, so both viewers record into the same list.
    void showPicture(const QImage& picture) override {
        progress = false;
        shown << picture;
    }
    void showPreview(const QImage& thumbnail) override { previews << thumbnail; }
    void showPicture(const QImage& picture, const QString& label) override {
        showPicture(picture);
        labels << label;
    }
    // Counters and lists only grow, so a test compares their sizes before and after a step.
    int clears = 0;
    int placeholders = 0;
    bool progress = false;
    QList<QImage> shown;
    QList<QImage> previews;
    QStringList labels;
};

// Downloads that finish when the test says so.
struct ManualDownloads {
    // Holds a request and its callback until the test calls finish.
    struct Pending {
        ManagedObject* record;
        FullSizeImageDownload::Done done;
    };
    // The downloader never completes by itself. It queues each request, so the test decides when
    // each one ends and whether it succeeds.
    FullSizeImageDownload::Downloader downloader() {
        return [this](ManagedObject* record, FullSizeImageDownload::Done done) {
            pending.append({record, std::move(done)});
        };
    }
    // Completes the oldest download; on success the platform's picture lands in the record.
    void finish(bool success, const QImage& picture = test::twoTonePicture({300, 200})) {
        // Requests finish in the order they were made.
        Pending next = pending.takeFirst();
        if (success) {
            // On success the picture is placed in the record before done is called, so the
            // controller finds it as soon as it is told.
            next.record->object("image")->setValue("data", QVariant::fromValue(picture));
        }
        next.done(success);
    }
    QList<Pending> pending;
};

class ViewerControllerTest : public ::testing::Test {
protected:
    test::TestStore store;
    // Built from store's context, so store must stay declared before records to be initialized
    // first.
    test::PhotographRecords records{store.context()};
    RecordingSurface surface;
    ManualDownloads downloads;
};

TEST_F(ViewerControllerTest, AnImageHandedBeforeTheFirstLayoutShowsAfterIt) {
    ImageViewerController viewer(surface, downloads.downloader());
    Image* image = records.image(test::twoTonePicture({400, 300}));
    viewer.setImageForViewer(image);
    // Before the first layout nothing is drawn; the image is only remembered.
    EXPECT_TRUE(surface.shown.isEmpty());
    EXPECT_FALSE(surface.progress);
    EXPECT_TRUE(viewer.hasFirstImage());
    EXPECT_FALSE(viewer.isImageViewerSet());
    viewer.viewDidLayout();
    EXPECT_TRUE(viewer.didSetImageFirstTime());
    ASSERT_EQ(surface.shown.size(), 1);
    EXPECT_EQ(surface.shown.first().size(), QSize(400, 300));
    EXPECT_TRUE(viewer.isImageViewerSet());
    EXPECT_EQ(viewer.currentImage(), image);
    // A second layout must not draw the remembered image again.
    viewer.viewDidLayout();
    EXPECT_EQ(surface.shown.size(), 1) << "only the first layout shows the remembered image";
}

TEST_F(ViewerControllerTest, NoImageShowsThePlaceholderAndForgetsTheFirstImage) {
    ImageViewerController viewer(surface, downloads.downloader());
    viewer.setImageForViewer(records.image(test::twoTonePicture({40, 30})));
    // The placeholder drops the remembered image, so the first layout that follows draws nothing.
    viewer.setDefaultImageViewerPlaceholder();
    EXPECT_EQ(surface.placeholders, 1);
    EXPECT_FALSE(viewer.hasFirstImage());
    viewer.viewDidLayout();
    EXPECT_TRUE(surface.shown.isEmpty());
    EXPECT_FALSE(viewer.isImageViewerSet());
    EXPECT_EQ(viewer.currentImage(), nullptr);
}

TEST_F(ViewerControllerTest, AFailedDownloadKeepsTheProgressAndHandingAgainRetries) {
    ImageViewerController viewer(surface, downloads.downloader());
    // The layout comes first here, so handing an image takes effect at once.
    viewer.viewDidLayout();
    // Only a thumbnail and a URL, so the full-size picture has to be downloaded.
    Image* image = records.thumbnailOnly("/media/images/a.jpg");
    int compareDownloads = 0;
    QObject observer;
    // Counts the compare-download notification, which must be posted only after a successful
    // download.
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(notification::kTwoImageCompareDownload), &observer,
        [&](const Notification&) { ++compareDownloads; });

    viewer.setImageForViewer(image);
    EXPECT_TRUE(surface.progress);
    ASSERT_EQ(downloads.pending.size(), 1);
    viewer.setImageForViewer(image);
    EXPECT_EQ(downloads.pending.size(), 1) << "one download per image at a time";
    downloads.finish(false);
    EXPECT_TRUE(surface.progress) << "a failure leaves the indicator";
    EXPECT_FALSE(viewer.isImageViewerSet());
    EXPECT_EQ(compareDownloads, 0);

    // After a failure, handing the same image again starts a new request.
    viewer.setImageForViewer(image);
    ASSERT_EQ(downloads.pending.size(), 1) << "handing the image again retries";
    downloads.finish(true);
    EXPECT_FALSE(surface.progress);
    ASSERT_EQ(surface.shown.size(), 1);
    // 300×200 is the default picture that finish puts in the record.
    EXPECT_EQ(surface.shown.first().size(), QSize(300, 200));
    EXPECT_TRUE(viewer.isImageViewerSet());
    EXPECT_EQ(compareDownloads, 1);
}

TEST_F(ViewerControllerTest, ALateDownloadDoesNotReplaceTheImageHandedAfterIt) {
    ImageViewerController viewer(surface, downloads.downloader());
    viewer.viewDidLayout();
    viewer.setImageForViewer(records.thumbnailOnly("/media/images/slow.jpg"));
    Image* later = records.image(test::twoTonePicture({50, 40}));
    // The later image already holds its picture, so it is shown before the slow download ends.
    viewer.setImageForViewer(later);
    ASSERT_EQ(surface.shown.size(), 1);
    // Finishing the earlier download must not add a picture or change the current image.
    downloads.finish(true);
    EXPECT_EQ(surface.shown.size(), 1);
    EXPECT_EQ(viewer.imageViewerImage().size(), QSize(50, 40));
    EXPECT_EQ(viewer.currentImage(), later);
}

TEST_F(ViewerControllerTest, ADownloadEndingAfterTheViewerIsGoneIsIgnored) {
    auto viewer = std::make_unique<ImageViewerController>(surface, downloads.downloader());
    viewer->viewDidLayout();
    viewer->setImageForViewer(records.thumbnailOnly("/media/images/a.jpg"));
    // The viewer is destroyed while its request is still queued. The callback then runs with no
    // viewer, and the surface must stay untouched.
    viewer.reset();
    downloads.finish(true);
    EXPECT_TRUE(surface.shown.isEmpty());
}

TEST_F(ViewerControllerTest, PicturesImportedHereAreShownUprightOthersAsStored) {
    ImageViewerController viewer(surface, downloads.downloader());
    viewer.viewDidLayout();
    const QImage stored = test::twoTonePicture({60, 40});
    // Text written by this program's own metadataText with orientation 6, so the 60×40 picture is
    // shown turned as 40×60.
    const QString ours = ImageFileMetadata::metadataText({6, QSize(60, 40)}, {}, "1.0.0");
    viewer.setImageForViewer(records.image(stored, ours));
    EXPECT_EQ(viewer.imageViewerImage().size(), QSize(40, 60));
    // A phone's text with the same key: its pixels are shown as they came.
    viewer.setImageForViewer(records.image(stored, R"({"App":"Phone","Orientation":6})"));
    EXPECT_EQ(viewer.imageViewerImage().size(), QSize(60, 40));
}

TEST_F(ViewerControllerTest, BodyPartViewerShowsDateLabelAndDownloadsMissingPicture) {
    BodyPartImageViewerController viewer(surface, downloads.downloader());
    BodyPartImage* present = records.photograph(test::twoTonePicture({80, 60}));
    viewer.setBodyPartImageForViewer(present);
    ASSERT_EQ(surface.labels.size(), 1);
    EXPECT_EQ(surface.labels.first(),
              BodyPartImageViewerController::dateLabelText(test::fixtureDate()));
    EXPECT_TRUE(surface.labels.first().contains(", "));

    // A photograph with a null picture and a URL, so the viewer has to download it.
    BodyPartImage* missing = records.photograph(QImage());
    missing->image()->setUrl("/media/images/body.jpg");
    viewer.setBodyPartImageForViewer(missing);
    EXPECT_TRUE(surface.progress);
    // While the download runs, no date label is set.
    EXPECT_TRUE(viewer.dateLabel().isEmpty());
    downloads.finish(false);
    EXPECT_TRUE(surface.progress);
    // As in the single viewer, handing the photograph again after a failure retries.
    viewer.setBodyPartImageForViewer(missing);
    downloads.finish(true);
    EXPECT_FALSE(surface.progress);
    EXPECT_EQ(viewer.shownPicture().size(), QSize(300, 200));
    EXPECT_EQ(viewer.bodyPartImage(), missing);
    // Fitting 300×200 to a width of 600 keeps the proportions: 600 × 200 / 300 = 400.
    EXPECT_EQ(BodyPartImageViewerController::scaledSize({300, 200}, 600), QSizeF(600, 400));
}

// Pictures read in the background: the thumbnail stands in until the picture arrives; a picture
// arriving for an image no longer handed, or after the viewer is gone, is dropped.
class BackgroundViewerTest : public ViewerControllerTest {
protected:
    // The records as a later session finds them: stored, nothing decrypted yet.
    void storeAndForget() {
        ASSERT_TRUE(store.context().save());
        // Clearing the cache after the save means the viewer has to read the stored bytes again.
        store.context().transformedCache().clear();
    }
    // Pumps events until the condition holds or the time runs out. It never fails by itself, so
    // each caller checks the outcome afterwards.
    static void spin(const std::function<bool()>& until, int milliseconds = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!until() && timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
    }
};

TEST_F(BackgroundViewerTest, TheThumbnailStandsInUntilTheStoredPictureArrives) {
    ImageViewerController viewer(surface, downloads.downloader());
    viewer.setReadsInBackground(true);
    viewer.viewDidLayout();
    Image* image = records.image(test::twoTonePicture({400, 300}));
    storeAndForget();
    // With background reads on and nothing cached, the thumbnail goes up at once and a read
    // starts.
    viewer.setImageForViewer(image);
    ASSERT_EQ(surface.previews.size(), 1);
    EXPECT_FALSE(surface.previews.first().isNull());
    // Narrower than the 400-pixel original, which shows it is the thumbnail and not the full
    // picture.
    EXPECT_LT(surface.previews.first().width(), 400);
    EXPECT_TRUE(surface.shown.isEmpty());
    EXPECT_FALSE(viewer.isImageViewerSet());
    EXPECT_TRUE(viewer.isReading());
    EXPECT_EQ(viewer.currentImage(), image);
    spin([&] { return !surface.shown.isEmpty(); });
    ASSERT_EQ(surface.shown.size(), 1);
    EXPECT_EQ(surface.shown.first().size(), QSize(400, 300));
    // The corner colour must match the fixture picture, so a blank picture of the right size would
    // fail.
    EXPECT_EQ(surface.shown.first().pixelColor(0, 0), QColor(230, 60, 40));
    EXPECT_TRUE(viewer.isImageViewerSet());
    EXPECT_FALSE(viewer.isReading());
    // The stored bytes were enough, so no download was asked for.
    EXPECT_TRUE(downloads.pending.isEmpty());
}

TEST_F(BackgroundViewerTest, APictureArrivingForAnImageNoLongerHandedIsDropped) {
    enum class Then { AnotherImage, Placeholder, Cleanup, ViewerGone };
    for (const Then then :
         {Then::AnotherImage, Then::Placeholder, Then::Cleanup, Then::ViewerGone}) {
        SCOPED_TRACE(static_cast<int>(then));
        // The viewer keeps a reference to surface, so it is reset by assignment and its counts
        // start at zero each round.
        surface = RecordingSurface();
        auto viewer = std::make_unique<ImageViewerController>(surface, downloads.downloader());
        viewer->setReadsInBackground(true);
        viewer->viewDidLayout();
        Image* first = records.image(test::twoTonePicture({400, 300}));
        Image* second = records.image(test::twoTonePicture({50, 40}));
        storeAndForget();
        viewer->setImageForViewer(first);
        // A picture already in memory is shown at once; what counts is what arrives afterwards.
        const qsizetype shownBefore = surface.shown.size();
        switch (then) {
        case Then::AnotherImage:
            viewer->setImageForViewer(second);
            break;
        case Then::Placeholder:
            viewer->setDefaultImageViewerPlaceholder();
            break;
        case Then::Cleanup:
            viewer->cleanup();
            break;
        case Then::ViewerGone:
            viewer.reset();
            break;
        }
        // Both reads (when two were started) have had their time to arrive.
        spin([&] { return surface.shown.size() > shownBefore; },
             then == Then::AnotherImage ? 10000 : 500);
        // A condition that never holds, so a late picture from the first read has 200 ms to land
        // and be counted.
        spin([] { return false; }, 200);
        if (then == Then::AnotherImage) {
            ASSERT_EQ(surface.shown.size(), shownBefore + 1);
            EXPECT_EQ(surface.shown.last().size(), QSize(50, 40));
            EXPECT_EQ(viewer->currentImage(), second);
        } else {
            // None of the other three ways of leaving may show anything new.
            EXPECT_EQ(surface.shown.size(), shownBefore);
        }
        // After reset the viewer is null, so isReading is checked only while the viewer exists.
        if (viewer != nullptr) {
            EXPECT_FALSE(viewer->isReading());
        }
    }
}

TEST_F(BackgroundViewerTest, StoredBytesThatCannotBeReadAreFetchedFromThePlatform) {
    ImageViewerController viewer(surface, downloads.downloader());
    viewer.setReadsInBackground(true);
    viewer.viewDidLayout();
    Image* image = records.image(test::twoTonePicture({400, 300}));
    // Gives the record a URL, so a download is possible when the stored bytes fail.
    image->image()->setUrl("/media/images/a.jpg");
    storeAndForget();
    // Overwrites every stored picture with bytes that are not a picture, after the save so the
    // store holds them.
    ASSERT_TRUE(store.context().store().database().execute("UPDATE \"Z_JPGImageData\" SET data = ?",
                                                           {QByteArray("not a picture")}));
    viewer.setImageForViewer(image);
    // The failed background read has to fall back to a download; this waits for that request.
    spin([&] { return !downloads.pending.isEmpty(); });
    ASSERT_EQ(downloads.pending.size(), 1);
    EXPECT_TRUE(surface.progress);
    EXPECT_TRUE(surface.shown.isEmpty());
    downloads.finish(true);
    ASSERT_EQ(surface.shown.size(), 1);
    // The picture shown is the downloaded 300×200 default from finish.
    EXPECT_EQ(surface.shown.first().size(), QSize(300, 200));
}

} // namespace
} // namespace cutivo
