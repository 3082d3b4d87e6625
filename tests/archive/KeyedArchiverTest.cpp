/*
 * Checks KeyedArchiver::archive by decoding its output with KeyedUnarchiver and comparing the
 * result through sameValue. The tests cover how other Qt types map to Foundation kinds, a null
 * root, and values that must produce an empty result instead of an archive. PlistlibTest writes
 * archives into a temporary folder and runs a Python checker script on them with python3. The
 * checker decodes each archive to JSON and compares its object table with archives written by
 * Apple's archiver, so the output is checked by a reader that is independent of KeyedUnarchiver.
 */
#include "archive/KeyedArchiver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include "VariantMatcher.h"
#include "archive/KeyedUnarchiver.h"

namespace cutivo {
namespace {

// Returns a fresh map on each call, so the round trip compares against its own copy.
// 9'007'199'254'740'993 is 2^53 + 1, which no double holds exactly, so it must survive as an
// integer. 2.0 must come back as a real, not an integer. Empty text, data and collections, and
// null items in a list and a map, are included as edge cases.
QVariantMap everySupportedType() {
    return QVariantMap{
        {"text", QStringLiteral("Grüße, 痣 ✓")},
        {"emptyText", QString("")},
        {"integer", 42LL},
        {"negative", -7LL},
        {"large", 9'007'199'254'740'993LL},
        {"real", 0.1},
        {"wholeReal", 2.0},
        {"yes", true},
        {"no", false},
        {"date", QDateTime(QDate(2024, 5, 17), QTime(9, 30, 12, 345), QTimeZone::utc())},
        {"beforeReferenceDate", QDateTime(QDate(1969, 7, 20), QTime(20, 17), QTimeZone::utc())},
        {"data", QByteArray("\0\1\2\xFF", 4)},
        {"emptyData", QByteArray("")},
        {"list", QVariantList{1LL, "two", QVariantList{3.5}, QVariant()}},
        {"emptyList", QVariantList{}},
        {"map", QVariantMap{{"inner", "value"}, {"missing", QVariant()}}},
        {"emptyMap", QVariantMap{}},
    };
}

TEST(KeyedArchiverTest, EverySupportedTypeRoundTrips) {
    const QByteArray bytes = KeyedArchiver::archive(everySupportedType());
    // A binary property list begins with the "bplist00" magic, so the archive is in binary form,
    // not XML.
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    const auto result = KeyedUnarchiver::unarchive(bytes);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(sameValue(result.value, everySupportedType()));
}

// Each written value must read back as its wider Foundation form: int and uint become qlonglong,
// float becomes double, QStringList becomes QVariantList, and QVariantHash becomes QVariantMap
// with its int value widened. A time at 02:00 with a +7200 s offset is the same instant as 00:00
// UTC, and that is how it reads back.
TEST(KeyedArchiverTest, OtherQtNumberAndCollectionTypesArchiveAsTheirFoundationKind) {
    const struct {
        QVariant written;
        QVariant read;
    } cases[] = {
        {int(-3), -3LL},
        {uint(4'000'000'000u), 4'000'000'000LL},
        {float(1.5f), 1.5},
        {QStringList{"a", "b"}, QVariantList{"a", "b"}},
        {QVariantHash{{"k", 1}}, QVariantMap{{"k", 1LL}}},
        {QDateTime(QDate(2001, 1, 1), QTime(2, 0), QTimeZone(7200)),
         QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc())},
    };
    for (const auto& c : cases) {
        const auto result = KeyedUnarchiver::unarchive(KeyedArchiver::archive(c.written));
        ASSERT_TRUE(result.ok) << c.written.typeName();
        EXPECT_TRUE(sameValue(result.value, c.read)) << c.written.typeName();
    }
}

// A null root still makes a non-empty archive, whose root decodes to an invalid QVariant.
TEST(KeyedArchiverTest, NullRootIsTheNullReference) {
    const QByteArray bytes = KeyedArchiver::archive(QVariant());
    ASSERT_FALSE(bytes.isEmpty());
    const auto result = KeyedUnarchiver::unarchive(bytes);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.value.isValid());
}

// Each of these must give an empty QByteArray. The URL nested in a list shows that one
// unarchivable element fails the whole archive. 2^63 does not fit a signed 64-bit integer. An
// invalid QDateTime, a NUL character in text and a NUL in a map key are also refused.
TEST(KeyedArchiverTest, ValuesWithoutAnArchivedFormGiveNothing) {
    const QVariant cases[] = {
        QUrl("https://example.org"),
        QVariantList{1, QUrl("https://example.org")},
        QVariant::fromValue(quint64(1) << 63),
        QDateTime(),
        QString(QChar(0)),
        QVariantMap{{QString("a") + QChar(0), 1}},
    };
    for (const QVariant& value : cases)
        EXPECT_TRUE(KeyedArchiver::archive(value).isEmpty()) << value.typeName();
}

// Reads archives with Python's plistlib: an independent reader of the format.
class PlistlibTest : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body, so machines without python3 report a skip, not a
    // failure.
    void SetUp() override {
        python_ = QStandardPaths::findExecutable("python3");
        if (python_.isEmpty())
            GTEST_SKIP() << "python3 is not installed";
        ASSERT_TRUE(folder_.isValid());
    }

    // Runs the checker on an archive written by us; its standard output, or a failure.
    QByteArray runChecker(const QStringList& arguments) {
        // EXPECT is used instead of ASSERT because ASSERT cannot be used in a function that
        // returns a value; a failed run is still recorded, and its output, possibly empty, is
        // returned. The wait is capped at 30 seconds.
        QProcess process;
        process.start(python_,
                      QStringList{QDir(CUTIVO_TEST_DATA_DIR).filePath("archive/check_archive.py")} +
                          arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }

    // The file lives in folder_, which is removed together with the fixture; the returned path is
    // passed to the checker.
    QString write(const QString& name, const QVariant& value) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KeyedArchiver::archive(value));
        return path;
    }

    QString python_;
    QTemporaryDir folder_;
};

// The checker prints JSON, so the test expects bytes as "data:" plus hex, dates as "NSDate:" plus
// seconds since 2001-01-01 UTC, and NSNull by name. 2024-05-17 09:30:12.345 is 8537 days after
// that reference date, so 8537 × 86400 + 34212.345 = 737631012.345.
TEST_F(PlistlibTest, PlistlibResolvesOurReferencesToTheSameValues) {
    const QString path = write("types.plist", everySupportedType());
    const QByteArray output = runChecker({"decode", path});
    const QVariantMap decoded = QJsonDocument::fromJson(output).toVariant().toMap();
    ASSERT_FALSE(decoded.isEmpty()) << output.toStdString();
    EXPECT_EQ(decoded.value("text").toString(), QStringLiteral("Grüße, 痣 ✓"));
    EXPECT_EQ(decoded.value("large").toLongLong(), 9'007'199'254'740'993LL);
    EXPECT_EQ(decoded.value("negative").toLongLong(), -7);
    EXPECT_EQ(decoded.value("yes"), QVariant(true));
    EXPECT_EQ(decoded.value("data").toString(), QStringLiteral("data:000102ff"));
    EXPECT_EQ(decoded.value("date").toString(), QStringLiteral("NSDate:737631012.345"));
    EXPECT_EQ(decoded.value("list").toList().size(), 4);
    EXPECT_EQ(decoded.value("list").toList().at(3).toString(), QStringLiteral("NSNull"));
    EXPECT_EQ(decoded.value("map").toMap().value("inner").toString(), QStringLiteral("value"));
    EXPECT_EQ(decoded.value("emptyMap").toMap().size(), 0);
}

// Apple's archiver wrote these two; ours must write the same object table.
TEST_F(PlistlibTest, ObjectTableMatchesApplesArchiver) {
    // QVariantMap sorts its keys, so the order written here does not change the archive. The lists
    // hold plain int values, which are archived as integers.
    const struct {
        const char* appleFile;
        QVariant value;
    } cases[] = {
        {"mw_simpleDict.plist", QVariantMap{{"First key", "First value"},
                                            {"Second key", "Second value"},
                                            {"Array key", QVariantList{1, 2, 3}}}},
        {"mw_simpleArray.plist",
         QVariantList{"value1", "value2", QVariantList{"innerValue3", "innerValue4"}}},
    };
    for (const auto& c : cases) {
        const QString ours = write(QString("ours-") + c.appleFile, c.value);
        const QString apple =
            QDir(CUTIVO_TEST_DATA_DIR).filePath(QString("archive/") + c.appleFile);
        // trimmed drops the newline that ends the checker's printed verdict.
        EXPECT_EQ(runChecker({"compare", ours, apple}).trimmed(), QByteArray("same"))
            << c.appleFile;
    }
}

} // namespace
} // namespace cutivo
