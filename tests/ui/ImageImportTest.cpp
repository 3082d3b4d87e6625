// Reading picture files for the import panels: the metadata text, the skipped files, the
// order of arrival and the four lists.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../model/TestStore.h"
#include "ViewerFixtures.h"
#include "core/ServerDates.h"
#include "ui/ImageFileMetadata.h"
#include "ui/ImageFileReader.h"
#include "ui/ImageImportJob.h"
#include "ui/UploadImageController.h"

namespace cutivo {
namespace {

// A string that is not a JSON object gives an empty object, so the lookups below return default
// values instead of failing.
QJsonObject json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

class ImageImportTest : public ::testing::Test {
protected:
    // Every helper writes into this folder. The folder and its files are removed when the fixture
    // ends.
    QTemporaryDir dir;

    // A 40×30 picture with orientation 6. The tests expect the stored size to stay as written and
    // the preview to come out turned.
    QString jpegWithOrientation6() {
        return test::writeFile(dir.path(), "turned.jpg",
                               test::jpegWithOrientation(test::twoTonePicture({40, 30}), 6));
    }
    QString pngWithoutExif() {
        return test::writeFile(dir.path(), "plain.png",
                               test::encoded(test::twoTonePicture({64, 20}), "png"));
    }
    // Keeps the first two thirds of a valid 200×150 JPEG, so the header is there but the pixel
    // data stops short.
    QString truncatedJpeg() {
        const QByteArray whole = test::encoded(test::twoTonePicture({200, 150}), "jpg");
        return test::writeFile(dir.path(), "truncated.jpg", whole.left(whole.size() * 2 / 3));
    }
    // Text behind a picture name, so the name alone cannot decide that the file is readable.
    QString textNamedJpeg() {
        return test::writeFile(dir.path(), "notes.jpg", "Not a picture at all\n");
    }

    // Reads with a preview width of 260 and app version "1.0.0". The checks below expect both of
    // these back.
    static ImageFileReader::Result read(const QString& path) {
        return ImageFileReader::read(path, 260, 1.0, QStringLiteral("1.0.0"));
    }

    // Runs the job on the files and collects what it hands back.
    static QList<ImageFileReader::Result> runJob(const QStringList& paths) {
        ImageImportJob job;
        job.setAppVersion(QStringLiteral("1.0.0"));
        // Results are appended in the order the signal delivers them, and the ordering test
        // depends on that.
        QList<ImageFileReader::Result> read;
        QObject::connect(&job, &ImageImportJob::imageRead,
                         [&read](const ImageFileReader::Result& file) { read << file; });
        bool finished = false;
        QObject::connect(&job, &ImageImportJob::finished, [&finished] { finished = true; });
        job.addFiles(paths);
        QElapsedTimer timer;
        timer.start();
        // Pumps the event loop in 20 ms slices so the job's signals get delivered. It gives up
        // after 20 s, so a job that never finishes fails the EXPECT below instead of hanging.
        while (!finished && timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_TRUE(finished);
        return read;
    }
};

TEST_F(ImageImportTest, MetadataOfAJpegWithOrientationSix) {
    const QString path = jpegWithOrientation6();
    const ImageFileReader::Result file = read(path);
    ASSERT_TRUE(file.ok);
    const QJsonObject metadata = json(file.metadata);
    EXPECT_EQ(metadata.value("App").toString(), "Cutivo Desktop");
    EXPECT_EQ(metadata.value("AppVersion").toString(), "1.0.0");
    EXPECT_EQ(metadata.value("Orientation").toInt(), 6);
    // The pixel size as stored in the file, before the turn.
    EXPECT_EQ(metadata.value("ImageWidth").toInt(), 40);
    EXPECT_EQ(metadata.value("ImageHeight").toInt(), 30);
    // Exactly six keys: App, AppVersion, Orientation, ImageWidth, ImageHeight and DateTime. Any
    // extra key fails here.
    EXPECT_EQ(metadata.size(), 6);
    EXPECT_EQ(metadata.value("DateTime").toString(),
              ServerDates::stringDateTimeFromDate(file.creationDate));
    // Stored as the file holds it; the preview is upright and 260 points wide.
    EXPECT_EQ(file.original.size(), QSize(40, 30));
    // Orientation 6 swaps the sides, so the upright picture is 30 wide by 40 tall. At a width of
    // 260 the height is 260 × 40 / 30 ≈ 346.67, which rounds to 347.
    EXPECT_EQ(file.preview.size(), QSize(260, qRound(260 * 40 / 30.0)));
}

TEST_F(ImageImportTest, MetadataOfAPngWithoutExifHasNoOrientation) {
    const ImageFileReader::Result file = read(pngWithoutExif());
    ASSERT_TRUE(file.ok);
    const QJsonObject metadata = json(file.metadata);
    EXPECT_FALSE(metadata.contains("Orientation"));
    EXPECT_EQ(metadata.value("ImageWidth").toInt(), 64);
    EXPECT_EQ(metadata.value("ImageHeight").toInt(), 20);
    // With no orientation there is no turn: 260 × 20 / 64 = 81.25, which rounds to 81.
    EXPECT_EQ(file.preview.size(), QSize(260, qRound(260 * 20 / 64.0)));
}

TEST_F(ImageImportTest, CreationDateIsTheFileBirthTimeElseNow) {
    const QString path = pngWithoutExif();
    const QDateTime birth = QFileInfo(path).birthTime();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime created = ImageFileMetadata::creationDate(path);
    // File systems that record no birth time give an invalid date. In that case the only check is
    // that the result is no earlier than one second before the call.
    if (birth.isValid()) {
        EXPECT_EQ(created, birth);
    } else {
        EXPECT_GE(created, before);
    }
    // A file without a creation date gives now.
    const QJsonObject metadata = json(ImageFileMetadata::metadataText({}, QDateTime(), "1.0.0"));
    const QDateTime written =
        ServerDates::dateFromDateString(metadata.value("DateTime").toString());
    // Allows five seconds of difference either way between the written date and the clock.
    EXPECT_LE(std::abs(written.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_FALSE(metadata.contains("ImageWidth"));
    EXPECT_FALSE(metadata.contains("Orientation"));
}

TEST_F(ImageImportTest, FilesThatCannotBeReadOrDecodedAreSkipped) {
    const QString folderNamedJpeg = QDir(dir.path()).filePath("folder.jpg");
    ASSERT_TRUE(QDir().mkpath(folderNamedJpeg));
    const QString empty = test::writeFile(dir.path(), "empty.png", {});
    // Five ways to fail: a cut-off JPEG, text with a .jpg name, a path that does not exist, a
    // folder named like a picture, and a zero-byte file.
    for (const QString& path : {truncatedJpeg(), textNamedJpeg(),
                                QDir(dir.path()).filePath("missing.jpg"), folderNamedJpeg, empty}) {
        const ImageFileReader::Result file = read(path);
        // The path goes into the failure message so it shows which of the five cases failed.
        EXPECT_FALSE(file.ok) << path.toStdString();
        EXPECT_TRUE(file.original.isNull());
    }
}

TEST_F(ImageImportTest, ChosenFilesArriveInOrderAndBadOnesAreDropped) {
    const QString first = jpegWithOrientation6();
    const QString second = pngWithoutExif();
    const QString third = test::writeFile(
        dir.path(), "third.jpg", test::jpegWithOrientation(test::twoTonePicture({90, 50}), 3));
    const QList<ImageFileReader::Result> read =
        runJob({first, textNamedJpeg(), second, truncatedJpeg(), third});
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].path, first);
    EXPECT_EQ(read[1].path, second);
    EXPECT_EQ(read[2].path, third);
    // The third result must carry its own orientation, 3, which shows the metadata is not mixed up
    // between files.
    EXPECT_EQ(json(read[2].metadata).value("Orientation").toInt(), 3);
}

// The second of three previews removed: each remaining picture keeps its own text and date.
TEST_F(ImageImportTest, RemovingTheSecondOfThreeKeepsTheListsAligned) {
    const QStringList paths = {
        jpegWithOrientation6(), pngWithoutExif(),
        test::writeFile(dir.path(), "wide.jpg",
                        test::encoded(test::twoTonePicture({90, 50}), "jpg"))};
    UploadImageController panel;
    for (const ImageFileReader::Result& file : runJob(paths)) {
        panel.list().append(file);
    }
    ASSERT_EQ(panel.list().count(), 3);
    // Taken before the removal. Afterwards index 2 no longer exists and the third picture sits at
    // index 1.
    const QDateTime thirdDate = panel.list().creationDateArray().at(2);
    // Tags that match no preview return false and leave all the lists untouched.
    EXPECT_FALSE(panel.list().removeWithTag(103)) << "no fourth preview";
    EXPECT_FALSE(panel.list().removeWithTag(99));
    // kRemoveTagBase plus a list index picks that preview, so + 1 removes the second one.
    ASSERT_TRUE(panel.list().removeWithTag(ImportedImageList::kRemoveTagBase + 1));
    const ImportedImageList& list = panel.list();
    ASSERT_EQ(list.count(), 2);
    ASSERT_EQ(list.imageArray().size(), 2);
    ASSERT_EQ(list.metadataArray().size(), 2);
    ASSERT_EQ(list.creationDateArray().size(), 2);
    // Each metadata text must match the size of its own original. This fails if one list shifted
    // and another did not.
    for (int i = 0; i < 2; ++i) {
        const QJsonObject metadata = json(list.metadataArray().at(i));
        EXPECT_EQ(metadata.value("ImageWidth").toInt(), list.originalImageArray().at(i).width());
        EXPECT_EQ(metadata.value("ImageHeight").toInt(), list.originalImageArray().at(i).height());
    }
    // Index 0 is still the turned JPEG, and index 1 now holds the third picture, whose date was
    // taken before the removal.
    EXPECT_EQ(json(list.metadataArray().at(0)).value("Orientation").toInt(), 6);
    EXPECT_EQ(list.creationDateArray().at(1), thirdDate);
}

TEST(UploadImageControllerTest, DoneWithNoImageDoesNothingAndDoneOnceHandsTheListsOver) {
    UploadImageController panel;
    // With an empty list, done() hands nothing and the button stays enabled.
    EXPECT_FALSE(panel.done().has_value());
    EXPECT_TRUE(panel.doneEnabled());
    // The checks below show that chooseDermoscopic gives imageType 0 and chooseClinical gives 1.
    panel.chooseDermoscopic();
    // A result built by hand with a fixed date, so the delivery can be compared exactly.
    ImageFileReader::Result file;
    file.ok = true;
    file.original = test::twoTonePicture({10, 8});
    file.metadata = "{}";
    file.creationDate = test::fixtureDate();
    panel.list().append(file);
    const auto delivery = panel.done();
    ASSERT_TRUE(delivery.has_value());
    EXPECT_EQ(delivery->imageType, 0);
    EXPECT_EQ(delivery->images.size(), 1);
    EXPECT_EQ(delivery->metadata, QStringList{"{}"});
    EXPECT_EQ(delivery->creationDates, QList<QDateTime>{test::fixtureDate()});
    // After a delivery the button stays disabled until clear(), which also empties the list.
    EXPECT_FALSE(panel.doneEnabled());
    EXPECT_FALSE(panel.done().has_value()) << "a second press before clearing hands nothing";
    panel.clear();
    EXPECT_TRUE(panel.doneEnabled());
    EXPECT_TRUE(panel.list().isEmpty());
    panel.chooseClinical();
    EXPECT_EQ(panel.imageType(), 1);
}

TEST(UploadImageControllerTest, PhoneButtonOnlyWithAMoleWhileLinked) {
    test::TestStore store;
    test::PhotographRecords records(store.context());
    UploadImageController panel;
    // The second argument hides the button at 0 and at 2. A null mole hides it even at 1, so only
    // a mole together with 1 shows it.
    panel.setMole(records.mole, 0);
    EXPECT_FALSE(panel.takeImageButtonVisible());
    panel.setMole(records.mole, 2);
    EXPECT_FALSE(panel.takeImageButtonVisible()) << "published but no phone";
    panel.setMole(nullptr, 1);
    EXPECT_FALSE(panel.takeImageButtonVisible());
    panel.setMole(records.mole, 1);
    EXPECT_TRUE(panel.takeImageButtonVisible());
}

} // namespace
} // namespace cutivo
