/*
 * Runs InitialDownload against the shared demo platform and checks its phases, progress signals,
 * stored entities, stopping and failure handling. makeDownload connects every signal to a Record,
 * so a test can compare the exact order of what was emitted. Each test except the last signs in
 * first, starts the download, then pumps events through waitUntil until it finishes or fails. It
 * then inspects the store through all<T>.
 */
#include <gtest/gtest.h>

#include "../model/LogCapture.h"
#include "PlatformFixture.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "picture/UtilMac.h"
#include "sync/InitialDownload.h"

namespace cutivo {
namespace {

using Phase = InitialDownload::Phase;
using test::waitUntil;

// PlatformTest gives every test a fresh store and session and skips it outside the test keyring.
class InitialDownloadTest : public test::PlatformTest {
protected:
    // Each list grows in the order its signal fires. A maximum of -1 means progressRangeChanged
    // never fired.
    struct Record {
        QList<Phase> phases;
        int maximum = -1;
        QList<int> values;
        QList<bool> finished;
        QStringList failures;
        QStringList details;
    };

    // The lambdas hold record by reference, so the Record must outlive the download. The callback
    // passed to the download sets the session's current patient.
    std::unique_ptr<InitialDownload> makeDownload(Record& record) {
        auto download = std::make_unique<InitialDownload>(
            *session, [this](Patient* patient) { session->setCurrentPatient(patient); });
        QObject::connect(download.get(), &InitialDownload::phaseChanged,
                         [&record](Phase phase, const QString&) { record.phases.append(phase); });
        QObject::connect(download.get(), &InitialDownload::progressRangeChanged,
                         [&record](int, int maximum) { record.maximum = maximum; });
        QObject::connect(download.get(), &InitialDownload::progressChanged,
                         [&record](int value) { record.values.append(value); });
        QObject::connect(download.get(), &InitialDownload::finished,
                         [&record](bool stopped) { record.finished.append(stopped); });
        QObject::connect(download.get(), &InitialDownload::failed,
                         [&record](const QString& message) { record.failures.append(message); });
        QObject::connect(download.get(), &InitialDownload::detailChanged,
                         [&record](const QString& detail) { record.details.append(detail); });
        return download;
    }

    // Fetches every object of the named entity from the fixture's context, already cast to T.
    template <typename T> QList<T*> all(const char* entity) {
        return context().fetchAs<T>(FetchRequest::all(QString::fromLatin1(entity)));
    }
};

TEST_F(InitialDownloadTest, FillsTheStoreAndReportsProgressToTheEnd) {
    login();
    Record record;
    auto download = makeDownload(record);
    // Stopping is not offered before the download has started.
    EXPECT_FALSE(download->isStopAvailable());
    download->start();
    // The wait ends on finished or on failed, so a failure is reported at once instead of running
    // into the three-minute limit.
    ASSERT_TRUE(waitUntil([&] { return !record.finished.isEmpty() || !record.failures.isEmpty(); },
                          180000));
    EXPECT_TRUE(record.failures.isEmpty()) << record.failures.join(", ").toStdString();
    // A single finished signal carrying false, meaning the download was not stopped.
    EXPECT_EQ(record.finished, QList<bool>{false});
    EXPECT_EQ(record.phases, (QList<Phase>{Phase::Patients, Phase::PatientData, Phase::Images,
                                           Phase::BodyPartImages, Phase::Finished}));
    ASSERT_EQ(download->patientList().size(), 5);
    // Progress starts at 0 and rises by one up to the maximum of 15, so the expected list has 16
    // entries and no step is skipped or repeated.
    EXPECT_EQ(record.maximum, 15);
    QList<int> expected{0};
    for (int value = 1; value <= 15; ++value) {
        expected.append(value);
    }
    EXPECT_EQ(record.values, expected);
    EXPECT_TRUE(download->isStopAvailable());
    // During the download the callback sets a current patient; by the end it has been reset to
    // none.
    EXPECT_EQ(session->currentPatient(), nullptr);
    ASSERT_FALSE(record.details.isEmpty());
    // The counter shows how many patients are done before the next one is fetched, so the first
    // detail reads 0/5 and the last reads 4/5.
    EXPECT_TRUE(record.details.first().startsWith("0/5 Patient Downloaded\nRetrieving info for "));
    EXPECT_TRUE(
        record.details.last().startsWith("4/5 Patient Data Downloaded\nRetrieving info for "));

    for (Patient* patient : download->patientList()) {
        EXPECT_GE(patient->moles().size(), 3) << patient->name().toStdString();
    }
    // These counts (30 diagnoses, 60 images, 10 body-part pictures) come from the demo practice.
    EXPECT_EQ(context().count(FetchRequest::all("Diagnosis")), 30);
    const auto images = all<Image>("Image");
    ASSERT_EQ(images.size(), 60);
    for (Image* image : images) {
        EXPECT_EQ(image->fullSizeImageSynced(), 1);
        ASSERT_NE(image->image(), nullptr);
        EXPECT_FALSE(image->image()->value("data").value<QImage>().isNull());
        EXPECT_FALSE(image->thumbnail().isNull());
    }
    const auto photographs = all<BodyPartImage>("BodyPartImage");
    ASSERT_EQ(photographs.size(), 10);
    for (BodyPartImage* photograph : photographs) {
        EXPECT_EQ(photograph->fullSizeImageSynced(), 1);
        EXPECT_FALSE(photograph->thumbnail().isNull());
    }

    // Repeated: pictures held in full size are not downloaded again.
    test::LogCapture log;
    Record second;
    auto again = makeDownload(second);
    again->start();
    ASSERT_TRUE(waitUntil([&] { return !second.finished.isEmpty() || !second.failures.isEmpty(); },
                          180000));
    EXPECT_EQ(second.finished, QList<bool>{false});
    EXPECT_EQ(log.count("Downloaded full size already"), 70);
}

// Pictures are saved in batches: once the download has finished, everything is committed, and
// each thumbnail (made beside the download) is the one the stored full-size picture gives.
TEST_F(InitialDownloadTest, EverythingDownloadedIsCommittedWithThumbnailsOfTheStoredPictures) {
    login();
    Record record;
    auto download = makeDownload(record);
    download->start();
    ASSERT_TRUE(waitUntil([&] { return !record.finished.isEmpty() || !record.failures.isEmpty(); },
                          180000));
    ASSERT_EQ(record.finished, QList<bool>{false});
    // The session is detached and the download destroyed before the store is reopened, so neither
    // still refers to the old context.
    ServerRequest::setSession(nullptr);
    download.reset();
    store->reopen(); // only what was committed
    // After a complete run, the store no longer counts the download as unfinished.
    EXPECT_FALSE(InitialDownload::isUnfinished(context()));
    // Both images are converted to ARGB32 first, so a difference in pixel format alone does not
    // make equal thumbnails compare unequal.
    const auto sameThumbnail = [](const QImage& thumbnail, const QImage& full) {
        return thumbnail.convertToFormat(QImage::Format_ARGB32) ==
               UtilMac::thumbnailOf(full).convertToFormat(QImage::Format_ARGB32);
    };
    const auto images = all<Image>("Image");
    ASSERT_EQ(images.size(), 60);
    // Collects the distinct checkups of all images, so each is checked once for its thumbnail.
    QSet<Checkup*> checkups;
    for (Image* image : images) {
        EXPECT_EQ(image->fullSizeImageSynced(), 1);
        EXPECT_EQ(image->synced(), 1) << "a pulled picture became due for upload";
        ASSERT_NE(image->image(), nullptr);
        const QImage full = image->image()->data();
        ASSERT_FALSE(full.isNull());
        EXPECT_TRUE(sameThumbnail(image->thumbnail(), full));
        checkups.insert(image->checkup());
    }
    for (Checkup* checkup : checkups) {
        ASSERT_NE(checkup, nullptr);
        EXPECT_FALSE(checkup->thumbnail().isNull());
    }
    const auto photographs = all<BodyPartImage>("BodyPartImage");
    ASSERT_EQ(photographs.size(), 10);
    for (BodyPartImage* photograph : photographs) {
        EXPECT_EQ(photograph->fullSizeImageSynced(), 1);
        ASSERT_NE(photograph->image(), nullptr);
        EXPECT_TRUE(sameThumbnail(photograph->thumbnail(), photograph->image()->data()));
    }
}

TEST_F(InitialDownloadTest, StopEndsTheDownloadAtOnceAndNoFurtherPictureIsRequested) {
    login();
    Record record;
    auto download = makeDownload(record);
    // Connected after the Record's connection, and calls stop as soon as the Images phase begins.
    QObject::connect(download.get(), &InitialDownload::phaseChanged,
                     [&download](Phase phase, const QString&) {
                         if (phase == Phase::Images) {
                             download->stop();
                         }
                     });
    download->start();
    ASSERT_TRUE(waitUntil([&] { return !record.finished.isEmpty(); }, 180000));
    EXPECT_EQ(record.finished, QList<bool>{true});
    EXPECT_TRUE(download->shouldStop());
    // The request count is taken once, then events are pumped for 1.5 s under a condition that
    // never holds. An unchanged count shows that nothing was sent after the stop.
    const quint64 sent = PlatformClient::shared().requestsSent();
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(PlatformClient::shared().requestsSent(), sent);
    // The phase stays at Images and finished fired exactly once, even while events kept being
    // processed.
    EXPECT_EQ(download->phase(), Phase::Images);
    EXPECT_EQ(record.finished.size(), 1);
    for (Image* image : all<Image>("Image")) {
        // Stopped before any picture arrived, so no image has its full size stored.
        EXPECT_EQ(image->fullSizeImageSynced(), 0);
    }
    // Phase 2 had ended: every patient's archive is stored.
    for (Patient* patient : download->patientList()) {
        EXPECT_GE(patient->moles().size(), 3) << patient->name().toStdString();
    }
}

// Several pictures travel at once; one that cannot be fetched among them still leaves its
// patient unfinished (continued at the next start) while the rest arrive.
TEST_F(InitialDownloadTest, AFailedPictureAmongThoseInFlightLeavesTheDownloadUnfinished) {
    login();
    Record record;
    auto download = makeDownload(record);
    Image* broken = nullptr;
    // When Images begins, the middle image (index 30 of 60) gets a path the platform cannot serve.
    // A middle image, rather than the first or last, is then likely to be among several requests
    // in flight.
    QObject::connect(download.get(), &InitialDownload::phaseChanged,
                     [&](Phase phase, const QString&) {
                         if (phase != Phase::Images) {
                             return;
                         }
                         const auto images = all<Image>("Image");
                         ASSERT_FALSE(images.isEmpty());
                         broken = images.at(images.size() / 2);
                         broken->image()->setUrl(QStringLiteral("/media/no/such/picture.jpg"));
                     });
    download->start();
    ASSERT_TRUE(waitUntil([&] { return !record.finished.isEmpty() || !record.failures.isEmpty(); },
                          180000));
    // The run still ends with finished(false) rather than stopping early.
    EXPECT_EQ(record.finished, QList<bool>{false});
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->fullSizeImageSynced(), 0);
    int complete = 0;
    for (Image* image : all<Image>("Image")) {
        complete += image->fullSizeImageSynced() == 1 ? 1 : 0;
    }
    // Every image except the broken one arrived: 60 - 1 = 59.
    EXPECT_EQ(complete, 59);
    // The broken picture leaves the download unfinished, so a later start continues it.
    EXPECT_TRUE(InitialDownload::isUnfinished(context()));
}

TEST_F(InitialDownloadTest, AFailedPatientListLeavesTheFirstPhase) {
    // Not signed in: the patient pull is refused.
    Record record;
    auto download = makeDownload(record);
    download->start();
    // Without a sign-in the failure comes quickly, so five seconds are enough.
    ASSERT_TRUE(waitUntil([&] { return !record.failures.isEmpty(); }, 5000));
    // The download stays in its first phase, offers no stop, never emits finished, and never sets
    // a progress range.
    EXPECT_EQ(download->phase(), Phase::Patients);
    EXPECT_FALSE(download->isStopAvailable());
    EXPECT_TRUE(record.finished.isEmpty());
    EXPECT_EQ(record.maximum, -1);
}

} // namespace
} // namespace cutivo
