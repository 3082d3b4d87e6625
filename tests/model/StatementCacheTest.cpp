// The connection's cache of compiled statements: reused, bounded, and never stale.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/store/SqliteDatabase.h"

namespace cutivo {
namespace {

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The second argument to open is passed as true only here; the reopenings below pass
        // false.
        ASSERT_TRUE(db.open(dir.filePath("cache.sqlite"), true));
        ASSERT_TRUE(db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
        ASSERT_TRUE(db.execute("INSERT INTO t (id, name) VALUES (?, ?)", {1, "one"}));
        ASSERT_TRUE(db.execute("INSERT INTO t (id, name) VALUES (?, ?)", {2, "two"}));
    }

    // Runs sql through a cached statement and returns each row as its values joined by '|'. For
    // example, row (1, 'one') gives "1|one". A failed prepare is reported and yields an empty
    // list.
    QStringList rowsOf(const QString& sql) {
        QStringList rows;
        auto statement = db.prepareCached(sql);
        EXPECT_TRUE(statement) << db.lastError().toStdString();
        if (!statement) {
            return rows;
        }
        while (statement->step()) {
            QStringList values;
            for (int i = 0; i < statement->columnCount(); ++i) {
                values << statement->value(i).toString();
            }
            rows << values.join('|');
        }
        // step() returns false both at the end of the rows and on an error; failed() tells the two
        // apart, so an error is not mistaken for a short result.
        EXPECT_FALSE(statement->failed()) << db.lastError().toStdString();
        return rows;
    }

    // Declared before db, so db is destroyed first and lets go of its file before the temporary
    // folder is removed.
    QTemporaryDir dir;
    SqliteDatabase db;
};

TEST_F(StatementCacheTest, AStatementIsCompiledOnceAndReadyForTheNextUser) {
    const QString sql = "SELECT name FROM t WHERE id = ?";
    // Counted from before, since SetUp's own statements may already sit in the cache.
    const int before = db.cachedStatementCount();
    for (int id : {1, 2, 1}) {
        const auto name = db.scalar(sql, {id});
        ASSERT_TRUE(name);
        EXPECT_EQ(name->toString(), id == 1 ? "one" : "two");
    }
    // Three runs of one text, differing only in the bound id, add exactly one entry.
    EXPECT_EQ(db.cachedStatementCount(), before + 1);
    // A lease given up halfway leaves no read lock behind: a write from another connection
    // goes through at once.
    {
        // Only the first of two rows is stepped before the lease goes out of scope unfinished.
        auto statement = db.prepareCached("SELECT name FROM t ORDER BY id");
        ASSERT_TRUE(statement->step());
    }
    SqliteDatabase other;
    ASSERT_TRUE(other.open(dir.filePath("cache.sqlite"), false));
    // DROP TABLE needs the file to itself, so it succeeds only if nothing of the abandoned read
    // still holds it.
    EXPECT_TRUE(other.execute("DROP TABLE t")) << other.lastError().toStdString();
}

TEST_F(StatementCacheTest, TheSameTextUsedWhileSteppingGetsAStatementOfItsOwn) {
    const QString sql = "SELECT id FROM t ORDER BY id";
    QList<qint64> pairs;
    auto outer = db.prepareCached(sql);
    while (outer->step()) {
        // Same text while outer is still mid-rows; only separate statements give the full 2x2
        // product below.
        auto inner = db.prepareCached(sql);
        while (inner->step()) {
            pairs << outer->integer(0) * 10 + inner->integer(0);
        }
    }
    // Each entry is outer id * 10 + inner id; for example, outer 2 with inner 1 gives 21.
    EXPECT_EQ(pairs, (QList<qint64>{11, 12, 21, 22}));
}

TEST_F(StatementCacheTest, SchemaChangesAreSeenByCachedStatements) {
    const QString all = "SELECT * FROM t ORDER BY id";
    EXPECT_EQ(rowsOf(all), (QStringList{"1|one", "2|two"}));
    ASSERT_TRUE(db.execute("ALTER TABLE t ADD COLUMN note TEXT DEFAULT 'n'"));
    // The new column with its default must show in SELECT *, so the statement cached for `all`
    // cannot keep its old column list.
    EXPECT_EQ(rowsOf(all), (QStringList{"1|one|n", "2|two|n"}));
    // The table replaced by one of another shape under the same name.
    ASSERT_TRUE(db.execute("DROP TABLE t"));
    ASSERT_TRUE(db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, size REAL)"));
    ASSERT_TRUE(db.execute("INSERT INTO t (id, size) VALUES (?, ?)", {7, 1.5}));
    // Same table name, other columns; the old cached shape must not be reused.
    EXPECT_EQ(rowsOf(all), QStringList{"7|1.5"});
    // A schema change made by another connection.
    SqliteDatabase other;
    ASSERT_TRUE(other.open(dir.filePath("cache.sqlite"), false));
    ASSERT_TRUE(other.execute("ALTER TABLE t ADD COLUMN label TEXT DEFAULT 'x'"));
    // The change is made on another connection, yet db's cached statement must see it.
    EXPECT_EQ(rowsOf(all), QStringList{"7|1.5|x"});
}

TEST_F(StatementCacheTest, ClosingEmptiesTheCacheAndAReopenedFileWorks) {
    const QString sql = "SELECT name FROM t WHERE id = ?";
    ASSERT_TRUE(db.scalar(sql, {1}));
    EXPECT_GT(db.cachedStatementCount(), 0);
    db.close();
    EXPECT_EQ(db.cachedStatementCount(), 0);
    // Once closed, both scalar and prepareCached come back empty instead of using a dead
    // connection.
    EXPECT_FALSE(db.scalar(sql, {1}));
    EXPECT_FALSE(db.prepareCached(sql));
    ASSERT_TRUE(db.open(dir.filePath("cache.sqlite"), false));
    const auto name = db.scalar(sql, {2});
    ASSERT_TRUE(name);
    EXPECT_EQ(name->toString(), "two");
}

TEST_F(StatementCacheTest, AStatementLentOutOutlivesTheConnectionSafely) {
    auto statement = db.prepareCached("SELECT name FROM t ORDER BY id");
    ASSERT_TRUE(statement->step());
    // Closing is allowed while a lease is still held; the cache count drops to 0 regardless.
    db.close();
    EXPECT_EQ(db.cachedStatementCount(), 0);
    statement = CachedStatement(); // finalised after the close; nothing crashes
    ASSERT_TRUE(db.open(dir.filePath("cache.sqlite"), false));
    EXPECT_TRUE(db.scalar("SELECT count(*) FROM t"));
}

TEST_F(StatementCacheTest, TheCacheIsBounded) {
    // Twice the bound of distinct texts forces evictions; every result must still be i + 1.
    for (int i = 0; i < SqliteDatabase::kStatementCacheSize * 2; ++i) {
        const auto value = db.scalar(QStringLiteral("SELECT %1 + ?").arg(i), {1});
        ASSERT_TRUE(value);
        EXPECT_EQ(value->toInt(), i + 1);
    }
    EXPECT_LE(db.cachedStatementCount(), SqliteDatabase::kStatementCacheSize);
    // Statements in use are never evicted from under their user.
    std::vector<CachedStatement> held;
    // More statements than the bound are held at once, each stopped on its first row.
    for (int i = 0; i < SqliteDatabase::kStatementCacheSize + 3; ++i) {
        held.push_back(
            db.prepareCached(QStringLiteral("SELECT id + %1 FROM t ORDER BY id").arg(i)));
        ASSERT_TRUE(held.back()->step());
    }
    for (size_t i = 0; i < held.size(); ++i) {
        // held[i] still reads id 1 plus i, so no held statement was finalised or handed to another
        // text.
        EXPECT_EQ(held[i]->integer(0), qint64(i) + 1);
    }
}

TEST_F(StatementCacheTest, AFailedStatementIsReadyAgainAfterwards) {
    // The unique index makes reusing the name "one" fail.
    ASSERT_TRUE(db.execute("CREATE UNIQUE INDEX t_name ON t (name)"));
    const QString insert = "INSERT INTO t (id, name) VALUES (?, ?)";
    EXPECT_FALSE(db.execute(insert, {3, "one"}));
    // Same text right after its failure; a statement left in its failed state would fail again
    // here.
    EXPECT_TRUE(db.execute(insert, {3, "three"})) << db.lastError().toStdString();
    EXPECT_EQ(rowsOf("SELECT name FROM t ORDER BY id"), (QStringList{"one", "two", "three"}));
}

} // namespace
} // namespace cutivo
