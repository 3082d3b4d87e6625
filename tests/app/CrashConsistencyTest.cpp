#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include "../sync/PlatformFixture.h"
#include "HeadlessRun.h"
#include "model/entities/Checkup.h"
#include "model/entities/Mole.h"
#include "model/entities/Permission.h"
#include "security/AtRestKey.h"
#include "sync/ChangeTracker.h"

namespace cutivo {
namespace {

// The headless program killed with SIGKILL at random moments: the store stays whole, nothing
// the platform stored goes missing here, and the platform holds no second copy of anything.
class CrashConsistencyTest : public test::PlatformTest {
protected:
    static constexpr int kKills = 20;

    std::unique_ptr<test::HeadlessRun> run;
    QRandomGenerator random{20240229};

    void SetUp() override {
        test::PlatformTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        run = std::make_unique<test::HeadlessRun>(baseUrl, shared->dataPath());
        ASSERT_EQ(run->login(email, password).first, 0);
    }

    // Starts --sync-once and kills it after a random moment below `limitMs`; the time it ran,
    // or none when it ended first.
    std::optional<int> syncOnceKilledWithin(int limitMs) {
        auto process = run->start({"--sync-once"});
        const int delay = static_cast<int>(random.bounded(limitMs));
        if (process->waitForFinished(delay)) {
            return std::nullopt;
        }
        process->kill();
        process->waitForFinished();
        return delay;
    }

    // After every kill.
    void expectConsistent(int round) {
        QProcess check;
        check.start(QStringLiteral(CUTIVO_STORE_EXE), {"check", run->folder()});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0)
            << "round " << round << ": " << check.readAllStandardOutput().toStdString()
            << check.readAllStandardError().toStdString();
        EXPECT_EQ(run->platformCount("SELECT count(*) FROM (SELECT 1 FROM records WHERE uuid != '' "
                                     "GROUP BY kind, uuid HAVING count(*) > 1)"),
                  0)
            << "round " << round << ": the platform holds a second copy";
        for (const char* entity :
             {"Patient", "Mole", "Checkup", "Image", "Diagnosis", "BodyPartImage"}) {
            EXPECT_EQ(
                run->storeCount(
                    QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM \"Z_%1\" WHERE ssid != -1 "
                                   "GROUP BY ssid HAVING count(*) > 1)")
                        .arg(entity)),
                0)
                << "round " << round << ": the store holds a second copy of a " << entity;
        }
    }

    // Kills runs of --sync-once at random moments, adapting to how long a whole run takes.
    void killRepeatedly() {
        int limitMs = 4000;
        int kills = 0;
        for (int round = 0; kills < kKills && round < 3 * kKills; ++round) {
            QElapsedTimer timer;
            timer.start();
            if (syncOnceKilledWithin(limitMs)) {
                ++kills;
            } else {
                limitMs = std::max(200, static_cast<int>(timer.elapsed()));
            }
            expectConsistent(round);
            if (HasFailure()) {
                return;
            }
        }
        EXPECT_GE(kills, kKills);
    }

    // Local records the platform stored (by their local id) all still here, with its id once
    // the answer was kept; run after a final whole run.
    void expectEveryUploadKnownOnBothSides(const QStringList& uuids) {
        for (const QString& uuid : uuids) {
            EXPECT_EQ(
                run->storeCount(R"(SELECT count(*) FROM "Z_Mole" WHERE uuid = ?)", {uuid}) +
                    run->storeCount(R"(SELECT count(*) FROM "Z_Checkup" WHERE uuid = ?)", {uuid}),
                1)
                << uuid.toStdString();
            const qint64 platformSsid =
                run->platformCount("SELECT ssid FROM records WHERE uuid = ?", {uuid});
            EXPECT_GT(platformSsid, 0) << uuid.toStdString();
            const qint64 localSsid =
                std::max(run->storeCount(R"(SELECT ssid FROM "Z_Mole" WHERE uuid = ?)", {uuid}),
                         run->storeCount(R"(SELECT ssid FROM "Z_Checkup" WHERE uuid = ?)", {uuid}));
            EXPECT_EQ(localSsid, platformSsid) << uuid.toStdString();
        }
    }

    // New moles, each with a checkup, made as the molebox would; their local ids.
    QStringList addRecordsToUpload(int count) {
        LocalStore local(run->folder(), [] { return AtRestKey::deviceRandomKey(); });
        EXPECT_TRUE(local.open());
        ManagedObjectContext* store = local.context();
        if (store == nullptr) {
            return {};
        }
        QObject::connect(
            store, &ManagedObjectContext::objectsDidChange,
            [](const ObjectsChange& change) { ChangeTracker::handleDataModelChange(change); });
        // The doctor's own patients.
        const auto patients = store->fetchAs<Patient>(
            {"Patient",
             R"(ssid != -1 AND objectDeleted = 0 AND id IN (SELECT permSyncEntity FROM "Z_Permission" WHERE permissionType = 0))",
             {}});
        EXPECT_FALSE(patients.isEmpty());
        QStringList uuids;
        for (int i = 0; i < count && !patients.isEmpty(); ++i) {
            Patient* patient = patients.at(i % patients.size());
            auto* mole =
                Mole::moleWithBodySite("Back", QStringLiteral("crash %1").arg(i), patient, *store);
            auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, *store);
            store->processPendingChanges();
            uuids << mole->uuid() << checkup->uuid();
        }
        EXPECT_TRUE(store->save());
        return uuids;
    }
};

TEST_F(CrashConsistencyTest, KilledDuringSyncOnce) {
    killRepeatedly();
    const auto [code, output] = run->run({"--sync-once"});
    EXPECT_EQ(code, 0) << output.toStdString();
    expectConsistent(-1);
    // Every record of the doctor's patients arrived in the end.
    for (const char* kind : {"Mole", "Checkup", "Image", "BodyPartImage"}) {
        EXPECT_EQ(
            run->storeCount(QStringLiteral("SELECT count(*) FROM \"Z_%1\"").arg(kind)),
            run->platformCount(
                "SELECT count(*) FROM records WHERE is_deleted = 0 AND kind = ? AND patient_ssid "
                "IN "
                "(SELECT patient_ssid FROM permissions WHERE permission >= 0 AND doctor_ssid = "
                "(SELECT ssid FROM accounts WHERE email = ?))",
                {QString::fromLatin1(kind), email}))
            << kind;
    }
}

TEST_F(CrashConsistencyTest, KilledDuringAnUploadPass) {
    {
        const auto [code, output] = run->run({"--sync-once"});
        ASSERT_EQ(code, 0) << output.toStdString();
    }
    const QStringList uuids = addRecordsToUpload(30);
    ASSERT_EQ(uuids.size(), 60);
    killRepeatedly();
    for (const QString& uuid : uuids) {
        // Never lost locally, whatever the platform answered.
        EXPECT_EQ(run->storeCount(R"(SELECT count(*) FROM "Z_Mole" WHERE uuid = ?)", {uuid}) +
                      run->storeCount(R"(SELECT count(*) FROM "Z_Checkup" WHERE uuid = ?)", {uuid}),
                  1);
    }
    const auto [code, output] = run->run({"--sync-once"});
    EXPECT_EQ(code, 0) << output.toStdString();
    expectConsistent(-1);
    expectEveryUploadKnownOnBothSides(uuids);
}

} // namespace
} // namespace cutivo
