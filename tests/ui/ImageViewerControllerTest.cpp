// The decisions of both viewers without a window: the first-layout rule, the placeholder, the
// full-size download with its failures and retries, and pictures shown upright.
#include <QObject>
#include <gtest/gtest.h>

#include "../model/TestStore.h"
#include "ViewerFixtures.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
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
    void showPicture(const QImage& picture) override {
        progress = false;
        shown << picture;
    }
    void showPicture(const QImage& picture, const QString& label) override {
        showPicture(picture);
        labels << label;
    }
    int clears = 0;
    int placeholders = 0;
    bool progress = false;
    QList<QImage> shown;
    QStringList labels;
};

// Downloads that finish when the test says so.
struct ManualDownloads {
    struct Pending {
        ManagedObject* record;
        FullSizeImageDownload::Done done;
    };
    FullSizeImageDownload::Downloader downloader() {
        return [this](ManagedObject* record, FullSizeImageDownload::Done done) {
            pending.append({record, std::move(done)});
        };
    }
    // Completes the oldest download; on success the platform's picture lands in the record.
    void finish(bool success, const QImage& picture = test::twoTonePicture({300, 200})) {
        Pending next = pending.takeFirst();
        if (success) {
            next.record->object("image")->setValue("data", QVariant::fromValue(picture));
        }
        next.done(success);
    }
    QList<Pending> pending;
};

class ViewerControllerTest : public ::testing::Test {
protected:
    test::TestStore store;
    test::PhotographRecords records{store.context()};
    RecordingSurface surface;
    ManualDownloads downloads;
};

TEST_F(ViewerControllerTest, AnImageHandedBeforeTheFirstLayoutShowsAfterIt) {
    ImageViewerController viewer(surface, downloads.downloader());
    Image* image = records.image(test::twoTonePicture({400, 300}));
    viewer.setImageForViewer(image);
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
    viewer.viewDidLayout();
    EXPECT_EQ(surface.shown.size(), 1) << "only the first layout shows the remembered image";
}

TEST_F(ViewerControllerTest, NoImageShowsThePlaceholderAndForgetsTheFirstImage) {
    ImageViewerController viewer(surface, downloads.downloader());
    viewer.setImageForViewer(records.image(test::twoTonePicture({40, 30})));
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
    viewer.viewDidLayout();
    Image* image = records.thumbnailOnly("/media/images/a.jpg");
    int compareDownloads = 0;
    QObject observer;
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

    viewer.setImageForViewer(image);
    ASSERT_EQ(downloads.pending.size(), 1) << "handing the image again retries";
    downloads.finish(true);
    EXPECT_FALSE(surface.progress);
    ASSERT_EQ(surface.shown.size(), 1);
    EXPECT_EQ(surface.shown.first().size(), QSize(300, 200));
    EXPECT_TRUE(viewer.isImageViewerSet());
    EXPECT_EQ(compareDownloads, 1);
}

TEST_F(ViewerControllerTest, ALateDownloadDoesNotReplaceTheImageHandedAfterIt) {
    ImageViewerController viewer(surface, downloads.downloader());
    viewer.viewDidLayout();
    viewer.setImageForViewer(records.thumbnailOnly("/media/images/slow.jpg"));
    Image* later = records.image(test::twoTonePicture({50, 40}));
    viewer.setImageForViewer(later);
    ASSERT_EQ(surface.shown.size(), 1);
    downloads.finish(true);
    EXPECT_EQ(surface.shown.size(), 1);
    EXPECT_EQ(viewer.imageViewerImage().size(), QSize(50, 40));
    EXPECT_EQ(viewer.currentImage(), later);
}

TEST_F(ViewerControllerTest, ADownloadEndingAfterTheViewerIsGoneIsIgnored) {
    auto viewer = std::make_unique<ImageViewerController>(surface, downloads.downloader());
    viewer->viewDidLayout();
    viewer->setImageForViewer(records.thumbnailOnly("/media/images/a.jpg"));
    viewer.reset();
    downloads.finish(true);
    EXPECT_TRUE(surface.shown.isEmpty());
}

TEST_F(ViewerControllerTest, PicturesImportedHereAreShownUprightOthersAsStored) {
    ImageViewerController viewer(surface, downloads.downloader());
    viewer.viewDidLayout();
    const QImage stored = test::twoTonePicture({60, 40});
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

    BodyPartImage* missing = records.photograph(QImage());
    missing->image()->setUrl("/media/images/body.jpg");
    viewer.setBodyPartImageForViewer(missing);
    EXPECT_TRUE(surface.progress);
    EXPECT_TRUE(viewer.dateLabel().isEmpty());
    downloads.finish(false);
    EXPECT_TRUE(surface.progress);
    viewer.setBodyPartImageForViewer(missing);
    downloads.finish(true);
    EXPECT_FALSE(surface.progress);
    EXPECT_EQ(viewer.shownPicture().size(), QSize(300, 200));
    EXPECT_EQ(viewer.bodyPartImage(), missing);
    EXPECT_EQ(BodyPartImageViewerController::scaledSize({300, 200}, 600), QSizeF(600, 400));
}

} // namespace
} // namespace cutivo
