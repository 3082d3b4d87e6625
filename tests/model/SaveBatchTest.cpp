// Saves asked for one by one are committed together: after a short delay, or at once when
// enough of them (or enough unsaved picture bytes) are waiting.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "TestStore.h"
#include "model/SaveBatch.h"
#include "model/entities/Patient.h"
#include "model/store/SqliteDatabase.h"

namespace cutivo {
namespace {

using test::TestStore;

// Patients committed, as another connection to the store file sees them.
qint64 committedPatients(TestStore& t) {
    SqliteDatabase db;
    EXPECT_TRUE(db.open(t.store->storePath(), false));
    const auto count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Z_Patient\""), {});
    return count ? count->toLongLong() : -1;
}

void addPatient(TestStore& t, int n) {
    Patient::patientWithEmail(QStringLiteral("batch%1@example.org").arg(n), "", t.context());
}

void processEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

TEST(SaveBatch, ASaveAskedForIsCommittedAfterTheDelayTogetherWithTheOthers) {
    TestStore t;
    SaveBatch& batch = SaveBatch::of(t.context());
    EXPECT_EQ(&SaveBatch::of(t.context()), &batch);
    for (int i = 0; i < 5; ++i) {
        addPatient(t, i);
        batch.request();
    }
    EXPECT_EQ(committedPatients(t), 0);
    EXPECT_EQ(batch.waiting(), 5);
    processEventsFor(SaveBatch::kDelayMs * 3);
    EXPECT_EQ(committedPatients(t), 5);
    EXPECT_EQ(batch.waiting(), 0);
    EXPECT_FALSE(t.context().hasChanges());
}

TEST(SaveBatch, EnoughWaitingSavesOrBytesCommitAtOnce) {
    struct Case {
        const char* name;
        int requests;
        qint64 bytesEach;
    };
    for (const Case& c : {Case{"count", SaveBatch::kMaxWaiting, 0},
                          Case{"bytes", 2, SaveBatch::kMaxWaitingBytes / 2}}) {
        TestStore t;
        SaveBatch& batch = SaveBatch::of(t.context());
        for (int i = 0; i < c.requests; ++i) {
            EXPECT_EQ(committedPatients(t), 0) << c.name << " " << i;
            addPatient(t, i);
            batch.request(c.bytesEach);
        }
        EXPECT_EQ(committedPatients(t), c.requests) << c.name;
        EXPECT_EQ(batch.waiting(), 0) << c.name;
    }
}

TEST(SaveBatch, FlushCommitsWhatWaitsAndTheBatchEndsWithItsContext) {
    TestStore t;
    addPatient(t, 1);
    SaveBatch::of(t.context()).request();
    EXPECT_TRUE(SaveBatch::of(t.context()).flush());
    EXPECT_EQ(committedPatients(t), 1);
    EXPECT_TRUE(SaveBatch::of(t.context()).flush()); // nothing waiting
    addPatient(t, 2);
    SaveBatch::of(t.context()).request();
    t.reopen(); // the old context goes, its batch and timer with it
    processEventsFor(SaveBatch::kDelayMs * 2);
    EXPECT_EQ(SaveBatch::of(t.context()).waiting(), 0);
}

} // namespace
} // namespace cutivo
