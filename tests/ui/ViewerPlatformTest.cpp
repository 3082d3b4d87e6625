// Viewers fetching full-size pictures from the reference platform.
#include <QDir>
#include <QTest>

#include "../sync/PlatformFixture.h"
#include "GuiTestSupport.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "model/CoreDataFetches.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "sync/PullSync.h"
#include "ui/BodyPartImageViewerVC.h"
#include "ui/BusyIndicator.h"
#include "ui/ImageViewerVC.h"
#include "ui/RecordPicture.h"

namespace cutivo {
namespace {

using test::Outcome;
using test::waitUntil;

class ViewerPlatformTest : public test::PlatformTest {
protected:
    // Skipping comes before PlatformTest::SetUp, and GTEST_SKIP returns from this function, so a
    // run without an X display does no platform setup at all.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the display of scripts/with-test-services.sh";
        }
        PlatformTest::SetUp();
    }

    // The first own patient with its archive and photographs pulled (thumbnails only).
    Patient* pulledPatient() {
        // Patients are pulled first so that the local fetch below finds them; each pull is waited
        // for before the next one starts, and a failed wait is recorded without stopping here.
        Outcome patients;
        PullSync::getFromServerUsersWithRole(PullSync::kPatientRole, patients.completion());
        EXPECT_TRUE(patients.wait());
        const auto list =
            CoreDataFetches::fetchPatientsFromCoreData(context(), session->currentDoctor(), 2);
        EXPECT_FALSE(list.isEmpty());
        // Returning nullptr on an empty list lets the caller's ASSERT_NE end the test instead of
        // reading list.first().
        if (list.isEmpty()) {
            return nullptr;
        }
        Outcome moles;
        PullSync::getFromServerMolesForPatient(list.first(), moles.completion());
        EXPECT_TRUE(moles.wait());
        Outcome photographs;
        PullSync::getFromServerBodyPartImagesForPatient(list.first(), photographs.completion());
        EXPECT_TRUE(photographs.wait());
        // The pulls can report completion before thumbnails exist, so this waits until every
        // picture with a full-size path has a thumbnail or data.
        EXPECT_TRUE(waitForThumbnails());
        return list.first();
    }

    // Returns the first record of the entity that holds no picture data yet has a full-size path,
    // i.e. one a viewer must download; nullptr when there is none.
    template <typename T> T* firstWithoutData(const char* entity) {
        for (T* record : context().fetchAs<T>(FetchRequest::all(QString::fromLatin1(entity)))) {
            if (!RecordPicture::hasData(record) && !RecordPicture::fullSizePath(record).isEmpty()) {
                return record;
            }
        }
        return nullptr;
    }

    bool waitForThumbnails() {
        // Polled by waitUntil: false while any Image or BodyPartImage has a full-size path but
        // neither a thumbnail nor data.
        return waitUntil([this] {
            for (const char* entity : {"Image", "BodyPartImage"}) {
                for (ManagedObject* picture :
                     context().fetch(FetchRequest::all(QString::fromLatin1(entity)))) {
                    if (!RecordPicture::fullSizePath(picture).isEmpty() &&
                        picture->value("thumbnail").isNull() && !RecordPicture::hasData(picture)) {
                        return false;
                    }
                }
            }
            return true;
        });
    }
};

TEST_F(ViewerPlatformTest, AThumbnailOnlyImageShowsProgressThenThePlatformPicture) {
    login();
    ASSERT_NE(pulledPatient(), nullptr);
    Image* image = firstWithoutData<Image>("Image");
    ASSERT_NE(image, nullptr) << "the pull stores thumbnails only";
    int compareDownloads = 0;
    QObject observer;
    // Counts the compare-download notifications for the observer's lifetime; exactly one is
    // expected once this viewer's download lands.
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(notification::kTwoImageCompareDownload), &observer,
        [&](const Notification&) { ++compareDownloads; });

    ImageViewerVC viewer;
    viewer.resize(520, 440);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    // Waiting for layout first means setImageForViewer acts immediately, which is what the checks
    // right after it rely on.
    ASSERT_TRUE(testing::waitFor([&] { return viewer.controller().isLaidOut(); }));
    viewer.setImageForViewer(image);
    // Right after the hand-over the full-size picture is not yet stored, so the indicator spins
    // and the viewer stays unset.
    EXPECT_TRUE(viewer.progressIndicator()->isVisible());
    EXPECT_TRUE(viewer.progressIndicator()->isAnimating());
    EXPECT_FALSE(viewer.isImageViewerSet());
    // Grabbed before the event loop turns, while the platform's answer is still on its way.
    QDir().mkpath(QStringLiteral(CUTIVO_SCREENSHOT_DIR));
    viewer.grab().save(QStringLiteral(CUTIVO_SCREENSHOT_DIR "/viewer-downloading.png"));

    // Up to 20 seconds for the platform to answer.
    ASSERT_TRUE(testing::waitFor([&] { return viewer.isImageViewerSet(); }, 20000));
    EXPECT_FALSE(viewer.progressIndicator()->isVisible());
    EXPECT_TRUE(RecordPicture::hasData(image));
    EXPECT_FALSE(image->thumbnail().isNull()) << "the thumbnail is made again";
    ASSERT_NE(image->checkup(), nullptr);
    EXPECT_FALSE(image->checkup()->thumbnail().isNull())
        << "the checkup is not left without a thumbnail";
    // The shown size matches the stored data; a width over 100 tells it apart from the thumbnail.
    EXPECT_EQ(viewer.imageSize(), image->image()->data().size());
    EXPECT_GT(viewer.imageSize().width(), 100) << "the full size, not the thumbnail";
    EXPECT_EQ(compareDownloads, 1);
    testing::saveScreenshot(&viewer, "viewer-downloaded");
}

TEST_F(ViewerPlatformTest, AFailedDownloadLeavesTheIndicatorAndTheBodyPartViewerFetchesItsOwn) {
    login();
    ASSERT_NE(pulledPatient(), nullptr);
    Image* image = firstWithoutData<Image>("Image");
    ASSERT_NE(image, nullptr);
    // A URL the platform cannot serve makes the download fail.
    image->image()->setUrl("/media/no-such-picture.jpg");
    ImageViewerVC viewer;
    viewer.resize(400, 360);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    ASSERT_TRUE(testing::waitFor([&] { return viewer.controller().isLaidOut(); }));
    viewer.setImageForViewer(image);
    // After the failed download ends, the indicator stays visible and no picture is set.
    ASSERT_TRUE(testing::waitFor([&] { return !viewer.controller().isDownloading(); }, 20000));
    EXPECT_TRUE(viewer.progressIndicator()->isVisible());
    EXPECT_FALSE(viewer.isImageViewerSet());

    BodyPartImage* photograph = firstWithoutData<BodyPartImage>("BodyPartImage");
    ASSERT_NE(photograph, nullptr);
    BodyPartImageViewerVC bodyViewer;
    bodyViewer.resize(480, 500);
    bodyViewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bodyViewer));
    // The body-part viewer starts its own download: its indicator shows at once and hides once the
    // picture arrives.
    bodyViewer.setBodyPartImageForViewer(photograph);
    EXPECT_TRUE(bodyViewer.progressIndicator()->isVisible());
    ASSERT_TRUE(
        testing::waitFor([&] { return !bodyViewer.nsImageOfBodyPartImage().isNull(); }, 20000));
    EXPECT_FALSE(bodyViewer.progressIndicator()->isVisible());
    EXPECT_FALSE(bodyViewer.dateLabelText().isEmpty());
    testing::saveScreenshot(&bodyViewer, "body-part-viewer-downloaded");
}

} // namespace
} // namespace cutivo
