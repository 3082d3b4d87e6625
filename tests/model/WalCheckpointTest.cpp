#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "LogWriting.h"
#include "model/CutivoModel.h"
#include "model/store/PersistentStore.h"

namespace cutivo {
namespace {

using test::LogWriting;

constexpr qint64 kFrameBytes = 4096 + 24;

qint64 logBytes(const QString& store) {
    return QFileInfo(store + QStringLiteral("-wal")).size();
}

// Opens the store file anew (a crashed writer's log is recovered here) and checks it whole:
// SQLite's integrity check, and every row holding exactly the bytes its id gives. The ids
// found go to `ids`.
void expectWholeStore(const QString& path, QList<qint64>* ids) {
    PersistentStore store(CutivoModel::current());
    QString error;
    ASSERT_TRUE(store.open(path, &error)) << error.toStdString();
    SqliteDatabase& db = store.database();
    const auto integrity = db.scalar(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(integrity);
    EXPECT_EQ(integrity->toString(), QStringLiteral("ok"));
    auto rows = db.prepare(QStringLiteral("SELECT id, bytes FROM log_test_rows ORDER BY id"));
    ASSERT_TRUE(rows);
    while (rows->step()) {
        const qint64 id = rows->integer(0);
        ids->append(id);
        EXPECT_EQ(rows->blob(1), LogWriting::bytesOf(id)) << "row " << id;
    }
    EXPECT_FALSE(rows->failed());
}

// A writer that commits without a pause, as a long import from the phone does: the background
// checkpoints run between and during its commits, the log never grows past its bound (plus the
// commit that crossed it), and every committed row reads back whole once the store is closed
// and opened again.
TEST(WalCheckpoint, ALongRunOfCommitsKeepsTheLogBoundedAndEveryRowReadable) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.sqlite"));
    constexpr int kRows = 400;
    const WalCheckpointer::Limits limits{16, 256, 2000};
    qint64 longestLog = 0;
    WalCheckpointer::Stats stats;
    {
        PersistentStore store(CutivoModel::current());
        store.setLogLimits(limits);
        ASSERT_TRUE(store.open(path));
        ASSERT_TRUE(store.checkpointer().isRunning());
        ASSERT_TRUE(LogWriting::createTable(store.database()));
        for (qint64 id = 1; id <= kRows; ++id) {
            ASSERT_TRUE(LogWriting::commitRow(store.database(), id)) << id;
            longestLog = std::max(longestLog, logBytes(path));
        }
        stats = store.checkpointer().stats();
    }
    // Each row is 17 pages or so; the whole run wrote about 27 times the bound.
    const qint64 rowFrames = LogWriting::kRowBytes / 4096 + 4;
    EXPECT_LE(longestLog, (limits.boundFrames + 2 * rowFrames) * kFrameBytes + 32);
    EXPECT_GT(stats.passes, 0) << "the log was never checkpointed in the background";
    EXPECT_EQ(stats.writerPasses, 0) << "the background checkpoints did not keep up";
    EXPECT_EQ(stats.failures, 0);
    EXPECT_LE(stats.longestLog, limits.boundFrames + 2 * rowFrames);
    QList<qint64> ids;
    expectWholeStore(path, &ids);
    EXPECT_EQ(ids.size(), kRows);
}

// Background checkpoints copy pages into the store file while the writer appends to the log.
// The writer is killed (no chance to close anything) at several moments of a long run; the
// store that is left must pass SQLite's integrity check and hold, whole, every row the writer
// reported committed before it died.
class WalCheckpointKill : public ::testing::TestWithParam<int> {};

TEST_P(WalCheckpointKill, AKilledWriterLosesNoCommittedRowAndLeavesAWholeStore) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.sqlite"));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(STORE_LOG_WRITER), {path});
    ASSERT_TRUE(writer.waitForStarted(10000));
    QList<qint64> reported;
    int passes = 0;
    QByteArray pending;
    while (reported.size() < GetParam() && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(1000);
        pending += writer.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = pending.left(end).split(' ');
            reported.append(fields.value(0).toLongLong());
            passes = fields.value(1).toInt();
            pending.remove(0, end + 1);
        }
    }
    ASSERT_GE(reported.size(), GetParam()) << "the writer stopped on its own";
    if (GetParam() >= 40) {
        // Past a few rows the log has crossed its bound: checkpoints ran beside the writes.
        EXPECT_GT(passes, 0);
    }
    writer.kill(); // SIGKILL: mid-commit or mid-checkpoint, whatever it was doing
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    QList<qint64> stored;
    expectWholeStore(path, &stored);
    for (const qint64 id : std::as_const(reported)) {
        EXPECT_TRUE(stored.contains(id)) << "committed row " << id << " was lost";
    }
}

INSTANTIATE_TEST_SUITE_P(AfterRows, WalCheckpointKill, ::testing::Values(3, 40, 300));

} // namespace
} // namespace cutivo
