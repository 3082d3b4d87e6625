/*
 * Runs the headless program as a separate process against the reference platform and checks its
 * output, exit codes and store contents. The fixture's run helper uses a single data folder per
 * test, while the download tests use HeadlessRun to query the store and platform files directly.
 * DownloadedStore compares what the platform holds for the logged-in doctor's visible patients
 * with what the store holds. The tests cover login followed by a sync, resuming a killed download,
 * and the one-line failure reports of sync-once.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../sync/PlatformFixture.h"
#include "HeadlessRun.h"

namespace cutivo {
namespace {

// The headless program against the reference platform, as a newcomer would run it.
class HeadlessSyncTest : public test::PlatformTest {
protected:
    // Shared by every run call in a test, so the login and synced data carry over from one call to
    // the next.
    QTemporaryDir data;

    // Runs cutivo --headless with the arguments; returns exit code and standard output.
    std::pair<int, QString> run(QStringList arguments, const QByteArray& input = {}) {
        QProcess process;
        process.setProgram(QStringLiteral(CUTIVO_EXE));
        // The folder and platform flags are added after the caller's own arguments.
        arguments << "--headless" << "--data-dir" << data.path() << "--base-url" << baseUrl;
        process.setArguments(arguments);
        process.start();
        EXPECT_TRUE(process.waitForStarted(10000));
        // Closing the channel after the input lets a program that reads the password from standard
        // input see the end of input.
        process.write(input);
        process.closeWriteChannel();
        // A run that takes longer than two minutes is recorded as a failure, but its exit code and
        // output are still returned.
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
    }
};

// The first screen goes from login, to download after a correct login, to main once a sync has
// pulled the five patients.
TEST_F(HeadlessSyncTest, LoginThenSyncOnceFillsAnEmptyStore) {
    auto [code, output] = run({"--print-first-screen"});
    EXPECT_EQ(output, "login");

    // A wrong password must end with a non-zero exit code.
    std::tie(code, output) = run({"--login", email, "--password-stdin"}, "wrong\n");
    EXPECT_NE(code, 0);
    std::tie(code, output) = run({"--login", email, "--password-stdin"}, password.toUtf8() + "\n");
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(run({"--print-first-screen"}).second, "download");

    std::tie(code, output) = run({"--sync-once"});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.startsWith("sync: signed in; 5 patients pulled")) << output.toStdString();
    EXPECT_EQ(run({"--print-first-screen"}).second, "main");
    EXPECT_EQ(run({"--list-patients"}).second.split('\n').size(), 5);
}

// What the platform holds for the demo doctor's patients, against what the store holds.
class DownloadedStore {
public:
    explicit DownloadedStore(const test::HeadlessRun& run, const QString& email)
        : run_(run)
        , email_(email) {}

    // Patients whose permission row for the doctor with the given email is 0 or above; its one
    // placeholder is bound to that email.
    QString visible() const {
        return QStringLiteral(
            "(SELECT patient_ssid FROM permissions WHERE permission >= 0 AND doctor_ssid = "
            "(SELECT ssid FROM accounts WHERE email = ?))");
    }
    qint64 onPlatform(const char* kind) const {
        // Patient rows are matched by their own ssid, and every other kind by the ssid of the
        // patient it belongs to.
        const QString owner =
            QLatin1String(kind) == QLatin1String("Patient") ? "ssid" : "patient_ssid";
        return run_.platformCount(
            "SELECT count(*) FROM records WHERE is_deleted = 0 AND kind = ? AND " + owner + " IN " +
                visible(),
            {QString::fromLatin1(kind), email_});
    }
    // Counts rows not marked deleted in the store table for the kind, for example Z_Mole for Mole.
    qint64 inStore(const char* kind) const {
        return run_.storeCount(
            QStringLiteral("SELECT count(*) FROM \"Z_%1\" WHERE objectDeleted = 0").arg(kind));
    }
    // Every record of the doctor's patients, each picture with its thumbnail and full size.
    void expectComplete() const {
        for (const char* kind :
             {"Patient", "Mole", "Checkup", "Image", "Diagnosis", "BodyPartImage"}) {
            EXPECT_GT(onPlatform(kind), 0) << kind;
            EXPECT_EQ(inStore(kind), onPlatform(kind)) << kind;
        }
        // Every picture row must have a thumbnail and have fullSizeImageSynced equal to 1.
        for (const char* kind : {"Image", "BodyPartImage"}) {
            EXPECT_EQ(run_.storeCount(
                          QStringLiteral("SELECT count(*) FROM \"Z_%1\" WHERE thumbnail IS NULL OR "
                                         "fullSizeImageSynced != 1")
                              .arg(kind)),
                      0)
                << kind;
        }
    }

private:
    // Held by reference, so the HeadlessRun must outlive this object.
    const test::HeadlessRun& run_;
    QString email_;
};

class HeadlessDownloadTest : public test::PlatformTest {};

TEST_F(HeadlessDownloadTest, AnInterruptedDownloadContinuesAtTheNextStart) {
    test::HeadlessRun run(baseUrl, shared->dataPath());
    ASSERT_EQ(run.login(email, password).first, 0);
    auto first = run.start({"--sync-once"});
    // Killed once the first pictures are stored and their thumbnails are on their way.
    ASSERT_TRUE(test::waitUntil(
        [&] { return run.storeCount(R"(SELECT count(*) FROM "Z_Image")") > 0; }, 60000));
    // Killed once at least one Image row exists, with polling for up to a minute; the assertion
    // below makes sure some pictures were still missing, so that the next run really resumes.
    first->kill();
    first->waitForFinished();
    DownloadedStore downloaded(run, email);
    ASSERT_LT(downloaded.inStore("Image"), downloaded.onPlatform("Image"))
        << "the download ended too soon";

    // A partial download still leaves the first screen at download; one more sync-once completes
    // it.
    EXPECT_EQ(run.run({"--print-first-screen"}).second, "download");
    const auto [code, output] = run.run({"--sync-once"});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(run.run({"--print-first-screen"}).second, "main");
    downloaded.expectComplete();
}

TEST_F(HeadlessDownloadTest, SyncOnceSaysWhyWhenSomethingFailedOrIsLeft) {
    test::HeadlessRun run(baseUrl, shared->dataPath());
    ASSERT_EQ(run.login(email, password).first, 0);
    // The store refuses moles, as a full disk would.
    ASSERT_TRUE(run.storeExecute(
        R"(CREATE TRIGGER full BEFORE INSERT ON "Z_Mole" BEGIN SELECT RAISE(ABORT, 'disk full'); END)"));
    // While the trigger aborts mole inserts, the sync must fail with a single line starting with
    // "sync failed: ", and the store stays at the download screen.
    auto [code, output] = run.run({"--sync-once"});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.startsWith("sync failed: ")) << output.toStdString();
    EXPECT_EQ(output.count('\n'), 0) << output.toStdString();
    EXPECT_EQ(run.run({"--print-first-screen"}).second, "download");

    // Dropping the trigger lets a full sync succeed, which gives a complete store for the next
    // case.
    ASSERT_TRUE(run.storeExecute("DROP TRIGGER full"));
    std::tie(code, output) = run.run({"--sync-once"});
    EXPECT_EQ(code, 0) << output.toStdString();

    // A checkup whose mole the platform does not know: its upload is refused on every pass.
    ASSERT_TRUE(run.storeExecute(
        R"(UPDATE "Z_Mole" SET ssid = 987654321 WHERE id = (SELECT mole FROM "Z_Checkup" ORDER BY id LIMIT 1))"));
    // Marking the checkup unsynced makes it due for upload, so the report must name the failed
    // uploads and the single record still due.
    ASSERT_TRUE(run.storeExecute(
        R"(UPDATE "Z_Checkup" SET synced = 0 WHERE id = (SELECT id FROM "Z_Checkup" ORDER BY id LIMIT 1))"));
    std::tie(code, output) = run.run({"--sync-once"});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.startsWith("sync failed: ")) << output.toStdString();
    EXPECT_TRUE(output.contains("uploads failed")) << output.toStdString();
    EXPECT_TRUE(output.contains("1 records are still due")) << output.toStdString();
    EXPECT_EQ(output.count('\n'), 0) << output.toStdString();

    // A platform that cannot be reached.
    test::HeadlessRun unreachable(QStringLiteral("http://127.0.0.1:1/"), shared->dataPath());
    // Port 1 on the loopback address; this run also uses its own new folder, and it must still
    // report "sync failed: ".
    std::tie(code, output) = unreachable.run({"--sync-once"});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.startsWith("sync failed: ")) << output.toStdString();
}

} // namespace
} // namespace cutivo
