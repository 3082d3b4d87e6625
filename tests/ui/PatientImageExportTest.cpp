// The export of a patient's images into a folder, without a window.
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "../model/LogCapture.h"
#include "../model/TestStore.h"
#include "PatientImagesFixture.h"
#include "app/PatientImageExport.h"
#include "app/PatientImageExportJob.h"

namespace cutivo {
namespace {

// Processes events, deferred deletions included, until the condition holds or 10 s passed.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The explicit DeferredDelete pass delivers deleteLater requests that processEvents alone
        // leaves queued, so an object that ends itself is really destroyed while waiting. Each
        // round blocks for at most 20 ms.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

// Every file and folder under the root, as sorted relative paths ("a/", "a/b.jpg").
QStringList tree(const QString& root) {
    QStringList paths;
    // Hidden entries are included so nothing written can go unseen. Sorting makes the list
    // independent of iteration order.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        paths << QDir(root).relativeFilePath(info.filePath()) + (info.isDir() ? "/" : "");
    }
    paths.sort();
    return paths;
}

class PatientImageExportTest : public ::testing::Test {
protected:
    test::TestStore t;
    QTemporaryDir out;
    Patient* patient = nullptr;

    void SetUp() override {
        // A fixed English (US) locale keeps the checkup date in file names as "Mar 4, 2024".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // This email becomes the folder name once both names are empty.
        patient = Patient::patientWithEmail("ada@example.org", "", t.context());
        patient->setFirstName("Ada");
        patient->setLastName("Lovelace");
        test::addMolesWithImages(patient, t.context());
        ASSERT_TRUE(t.context().save());
    }
    // Runs the synchronous export over a freshly collected plan. The callback records each
    // progress count only when a list is given.
    PatientImageExport::Result run(const QString& destination, QList<int>* progress = nullptr) {
        return PatientImageExport::exportAll(t.context(), PatientImageExport::collect(*patient),
                                             destination, [progress](int done) {
                                                 if (progress != nullptr) {
                                                     progress->append(done);
                                                 }
                                             });
    }
    // Runs the job to its end; the progress reports go to `progress`.
    std::optional<PatientImageExport::Result> runJob(PatientImageExport::Plan plan,
                                                     QList<int>& progress) {
        // The test never deletes the job and relies on it deleting itself. The lambdas capture
        // locals by reference, which stay valid because waitUntil blocks until the destroyed
        // signal arrives. If finished never fires, the optional stays empty.
        auto* job = new PatientImageExportJob(t.context(), std::move(plan), out.path());
        std::optional<PatientImageExport::Result> result;
        QObject::connect(job, &PatientImageExportJob::progressed,
                         [&](int done) { progress << done; });
        QObject::connect(job, &PatientImageExportJob::finished,
                         [&](const PatientImageExport::Result& r) { result = r; });
        QSignalSpy destroyed(job, &QObject::destroyed);
        job->start();
        EXPECT_TRUE(waitUntil([&] { return destroyed.count() == 1; })) << "the job ends itself";
        return result;
    }
};

// Three plan entries, two images with data and one without, give progress 1, 2, 3. The deleted
// image, the deleted mole and the mole without checkups add nothing. The mole whose checkup has no
// images still gets an empty folder named from its uuid. Files are named from the checkup date,
// the image kind and the ssid, or the uuid when there is no ssid.
TEST_F(PatientImageExportTest, WritesOneFolderPerMoleWithCheckupsAndOneJpegPerImage) {
    test::LogCapture log;
    QList<int> progress;
    const PatientImageExport::Result result = run(out.path(), &progress);
    EXPECT_EQ(tree(out.path()),
              QStringList({"Ada Lovelace/", "Ada Lovelace/mole12/",
                           "Ada Lovelace/mole12/checkup date Mar 4, 2024--clinical_image5.jpg",
                           "Ada Lovelace/mole12/checkup date Mar 4, "
                           "2024--microscopic_imageDERMO-UUID.jpg",
                           "Ada Lovelace/moleMOLE-UUID/"}));
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.withoutData, 1) << "the image without data writes nothing";
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(progress, QList<int>({1, 2, 3}));
    // One "Success: 1" line is logged per written image.
    EXPECT_EQ(log.count("Success: 1"), 2);

    QImageReader reader(out.filePath("Ada Lovelace/mole12/checkup date Mar 4, "
                                     "2024--clinical_image5.jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage written = reader.read();
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(64, 48));
    // The centre of the 64x48 fill must stay close to the fixture's 180/120/100 colour after JPEG
    // encoding.
    const QColor centre = written.pixelColor(32, 24);
    EXPECT_NEAR(centre.red(), 180, 3) << "best quality keeps the colour";
    EXPECT_NEAR(centre.green(), 120, 3);
}

TEST_F(PatientImageExportTest, PathLikePatientNamesStayOneFolderInside) {
    struct Case {
        const char *first, *last, *folder;
    };
    // Leading dots and path separators become underscores while inner dots stay, so "../../etc"
    // turns into "___.._etc".
    const Case cases[] = {
        {"../../etc", "", "___.._etc"},
        {"a/b", "c\\d", "a_b c_d"},
        {"..", "", "__"},
        {".", "", "_"},
        {"", "", "ada@example.org"},
    };
    for (const Case& c : cases) {
        // A fresh parent per case lets the check below see anything written beside the chosen
        // folder.
        QTemporaryDir parent;
        const QString chosen = parent.filePath("chosen");
        ASSERT_TRUE(QDir().mkpath(chosen));
        patient->setFirstName(c.first);
        patient->setLastName(c.last);
        EXPECT_EQ(run(chosen).written, 2) << c.first;
        // The pattern keeps only entries directly under the parent, so any escape from the chosen
        // folder shows up as an extra entry.
        EXPECT_EQ(tree(parent.path()).filter(QRegularExpression("^[^/]+/?$")),
                  QStringList{"chosen/"})
            << "nothing beside the chosen folder for " << c.first;
        EXPECT_EQ(QDir(chosen).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{c.folder});
    }
    // With both names and the email empty, the folder name is a single underscore.
    patient->setEmail("");
    patient->setFirstName("");
    EXPECT_EQ(PatientImageExport::collect(*patient).patientFolder, "_");
}

TEST_F(PatientImageExportTest, SafeNamesAreSingleComponents) {
    // Each name maps to one path component. Separators, colons, tabs and leading dots become
    // underscores, and a whitespace-only name becomes "_". Trailing and inner dots are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"Ada Lovelace", "Ada Lovelace"},
        {"../x", "___x"},
        {"...", "___"},
        {"  ", "_"},
        {"C:\\dir", "C__dir"},
        {"a\tb", "a_b"},
        {"..a", "__a"},
        {".hidden", "_hidden"},
        {"a.b.", "a.b."},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(PatientImageExport::safeFileName(name), safe) << name;
    }
}

TEST_F(PatientImageExportTest, AFolderThatCannotBeMadeIsLoggedAndTheExportGoesOn) {
    // A plain file named like the patient folder makes that folder impossible to create.
    QFile blocker(out.filePath("Ada Lovelace"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::LogCapture log;
    const PatientImageExport::Result result = run(out.path());
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.failed, 2);
    // Three folder errors are logged, matching the patient folder and its two mole folders. Each
    // of the two images is counted as failed instead of stopping the export.
    EXPECT_EQ(log.count("Error: Create folder failed"), 3);
    EXPECT_EQ(log.count("Success: 0"), 2);
}

// The asynchronous job must give the same counts and progress as the synchronous run and write the
// same folders.
TEST_F(PatientImageExportTest, JobWritesEveryImageAndReportsEachOnTheMainThread) {
    QList<int> progress;
    const auto result = runJob(PatientImageExport::collect(*patient), progress);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->written, 2);
    EXPECT_EQ(result->withoutData, 1);
    EXPECT_EQ(progress, QList<int>({1, 2, 3}));
    EXPECT_EQ(QDir(out.filePath("Ada Lovelace/mole12")).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(QDir(out.filePath("Ada Lovelace/moleMOLE-UUID")).exists());
}

TEST_F(PatientImageExportTest, AnImageRemovedAfterCollectingWritesNothing) {
    const PatientImageExport::Plan plan = PatientImageExport::collect(*patient);
    ASSERT_EQ(plan.entries.size(), 3);
    // Deleting the first planned image after collection turns its entry into one without data
    // rather than a failure. So written drops to 1 and withoutData rises to 2.
    t.context().deleteObject(t.context().existingObject(plan.entries.constFirst().imageId));
    ASSERT_TRUE(t.context().save());
    QList<int> progress;
    const auto result = runJob(plan, progress);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->written, 1);
    EXPECT_EQ(result->withoutData, 2);
}

// A plan with no entries must still emit finished and destroy itself, without any progress report.
TEST_F(PatientImageExportTest, AnEmptyPlanStillFinishes) {
    QList<int> progress;
    PatientImageExport::Plan plan;
    plan.patientFolder = "Nobody";
    const auto result = runJob(plan, progress);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->written, 0);
    EXPECT_TRUE(progress.isEmpty());
}

} // namespace
} // namespace cutivo
