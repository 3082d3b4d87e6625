/*
 * Tests the two transformers that encrypt values at rest. Pictures go through
 * ImageToDataTransformer as TIFF bytes, and text such as a health number goes through
 * SecureTransformer; both produce EncryptedData under the store password. Round trips use a real
 * TestStore and a reopen, so values come back from the file. storedBytes reads a column directly
 * from SQLite, both to show nothing is in the clear and to tamper with it. Direct calls to the
 * transformers cover the TIFF variants, values encrypted with 10000 iterations (read, with one
 * logged error), a wrong key and no key.
 */
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "QtPictureReading.h"
#include "TestStore.h"
#include "archive/KeyedArchiver.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Patient.h"
#include "model/store/SqliteDatabase.h"
#include "model/transform/ImageToDataTransformer.h"
#include "model/transform/SecureTransformer.h"
#include "security/EncryptedData.h"

namespace cutivo {
namespace {

using test::kTestPassword;
using test::readWithQt;
using test::TestStore;

// A fixed, opaque 120x80 picture, so a lossless round trip compares equal pixel for pixel.
QImage testPicture() {
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(230, 200, 180));
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 30, 20));
    painter.drawEllipse(QPoint(40, 30), 9, 7);
    painter.setBrush(QColor(120, 80, 60));
    painter.drawRect(80, 50, 10, 12);
    return picture;
}

// Only the pointer is captured, so password must outlive the supplier; string literals and
// kTestPassword do.
AtRestPassword fixed(const char* password) {
    return [password] { return std::optional<QString>(QString::fromLatin1(password)); };
}

// Opens the store file on a second connection and returns the first non-null value of column as
// bytes, or empty bytes when there is none. The names are spliced into the SQL, so only fixed
// names are passed.
QByteArray storedBytes(TestStore& t, const QString& table, const QString& column) {
    SqliteDatabase db;
    EXPECT_TRUE(db.open(t.store->storePath(), false));
    return db
        .scalar(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%1\" IS NOT NULL LIMIT 1")
                    .arg(column, table))
        .value_or(QVariant())
        .toByteArray();
}

// The returned image belongs to t's context and is valid only until the next reopen.
Image* storeOnePhotograph(TestStore& t) {
    auto* checkup = t.context().insert<Checkup>();
    auto* image = Image::imageWithNSImage(testPicture(), QDateTime::currentDateTimeUtc(), "", "",
                                          checkup, Image::Clinical, t.context());
    EXPECT_TRUE(t.context().save());
    return image;
}

TEST(ImageTransformer, PicturesRoundTripLosslesslyThroughTheStore) {
    TestStore t;
    storeOnePhotograph(t);
    // reopen replaces the context, so the image below is decoded from the file, not taken from
    // memory.
    t.reopen();
    const auto images = t.context().fetchAs<Image>(FetchRequest::all("Image"));
    ASSERT_EQ(images.size(), 1);
    // Converted to RGB32 first, since the decoded format may differ from the original; equality
    // then shows no pixel was lost.
    const QImage back = images.first()->image()->data().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(back, testPicture());
}

// Stored TIFF bytes read back as Qt's reader reads them, whether they are the program's own LZW
// strips or uncompressed ones as the phone sends them (read without libtiff), with or without
// alpha, and with a resolution.
TEST(ImageTransformer, StoredTiffOfEveryKindReadsBackAsQtReadsIt) {
    // "pw" is also the password the loop below encrypts with.
    ImageToDataTransformer transformer(fixed("pw"));
    QImage withAlpha = testPicture().convertToFormat(QImage::Format_ARGB32);
    // One partly transparent pixel, so alpha has to survive.
    withAlpha.setPixel(3, 4, qRgba(10, 20, 30, 40));
    QImage withResolution = testPicture();
    withResolution.setDotsPerMeterX(5000);
    withResolution.setDotsPerMeterY(5000);
    for (const QImage& picture : {testPicture(), withAlpha, withResolution}) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(compressed);
            // Every picture is tried uncompressed and compressed; SCOPED_TRACE marks failures with
            // which one.
            const QByteArray tiff = ImageToDataTransformer::tiffRepresentation(picture, compressed);
            const auto stored = EncryptedData::encrypt(tiff, "pw");
            ASSERT_TRUE(stored.has_value());
            const QImage back = transformer.reverseTransformedValue(*stored).value<QImage>();
            // The reference is Qt's own reading of the same bytes, so format, pixels and
            // resolution must match it.
            const QImage expected = readWithQt(tiff);
            EXPECT_EQ(back.format(), expected.format());
            EXPECT_EQ(back, expected);
            EXPECT_EQ(back.dotsPerMeterX(), expected.dotsPerMeterX());
        }
    }
}

TEST(ImageTransformer, StoredBytesAreTheEncryptedFormat) {
    TestStore t;
    storeOnePhotograph(t);
    const QByteArray bytes = storedBytes(t, "Z_JPGImageData", "data");
    ASSERT_GT(bytes.size(), 82);
    EXPECT_EQ(bytes.at(0), 3);
    EXPECT_EQ(bytes.at(1), 1);
    EXPECT_EQ((bytes.size() - 34 - 32) % 16, 0);
    EXPECT_FALSE(bytes.contains("II*")); // no TIFF header in the clear
    // Decrypted with an iteration count of 1000, the plain bytes must start with a TIFF header:
    // II* or MM.
    const auto plain = EncryptedData::decrypt(bytes, kTestPassword, 1000);
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->startsWith("II*") || plain->startsWith("MM"));
}

TEST(ImageTransformer, TamperedBytesReadAsAbsent) {
    TestStore t;
    storeOnePhotograph(t);
    const QByteArray original = storedBytes(t, "Z_JPGImageData", "data");
    for (qsizetype position : {qsizetype(0), qsizetype(5), qsizetype(40), original.size() - 1}) {
        QByteArray tampered = original;
        // Flips the lowest bit at byte 0, 5, 40 and the last byte in turn; each time the picture
        // must read as null.
        tampered[position] = static_cast<char>(tampered[position] ^ 0x01);
        SqliteDatabase db;
        ASSERT_TRUE(db.open(t.store->storePath(), false));
        ASSERT_TRUE(db.execute("UPDATE \"Z_JPGImageData\" SET data = ?", {tampered}));
        // Closed before reopen, so the store reads the changed file.
        db.close();
        t.reopen();
        const auto images = t.context().fetchAs<Image>(FetchRequest::all("Image"));
        EXPECT_TRUE(images.first()->image()->data().isNull()) << position;
    }
}

TEST(ImageTransformer, LegacyIterationCountIsReadWithOneLoggedError) {
    ImageToDataTransformer transformer(fixed(kTestPassword));
    const QByteArray tiff = ImageToDataTransformer::tiffRepresentation(testPicture());
    // Encrypted with 10000 iterations; it still decrypts, with exactly one logged error.
    const auto legacy = EncryptedData::encrypt(tiff, kTestPassword, 10000);
    ASSERT_TRUE(legacy.has_value());
    test::LogCapture capture;
    const QImage back = transformer.reverseTransformedValue(*legacy).value<QImage>();
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), testPicture());
    EXPECT_EQ(capture.count("Error in [ImageToDataTransformer reverseTransformedValue]"), 1);
}

TEST(ImageTransformer, AnotherKeyReadsNothing) {
    const auto bytes = ImageToDataTransformer(fixed("first")).transformedValue(testPicture());
    ASSERT_TRUE(bytes.has_value());
    // The wrong key yields an invalid QVariant, not a garbled picture.
    EXPECT_FALSE(ImageToDataTransformer(fixed("second")).reverseTransformedValue(*bytes).isValid());
}

TEST(ImageTransformer, NoKeyStoresNothingAndSaysSo) {
    const AtRestPassword none = [] { return std::optional<QString>(); };
    test::LogCapture capture;
    // Without a password nothing is produced, and one error is logged.
    EXPECT_FALSE(ImageToDataTransformer(none).transformedValue(testPicture()).has_value());
    EXPECT_EQ(capture.count("Error in transformedValue"), 1);
}

TEST(SecureTransformer, SecureTextRoundTripsAndIsNotInTheClear) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    patient->setHealthNo("HN-998877");
    ASSERT_TRUE(t.context().save());
    // The raw column must not hold the digits in the clear.
    EXPECT_FALSE(storedBytes(t, "Z_Patient", "healthNo").contains("998877"));
    t.reopen();
    EXPECT_EQ(t.context().fetchAs<Patient>(FetchRequest::all("Patient")).first()->healthNo(),
              "HN-998877");
}

TEST(SecureTransformer, LegacyValuesAndFailures) {
    SecureTransformer transformer(fixed(kTestPassword));
    // The string is wrapped by KeyedArchiver before encryption, and the reverse transform must
    // unwrap it back to the string.
    const QByteArray archive = KeyedArchiver::archive(QStringLiteral("12 Rue des Lilas"));
    const auto legacy = EncryptedData::encrypt(archive, kTestPassword, 10000);
    test::LogCapture capture;
    EXPECT_EQ(transformer.reverseTransformedValue(*legacy).toString(), "12 Rue des Lilas");
    EXPECT_EQ(capture.count("Initial MyError in reverseTransformedValue"), 1);
    // 82 zero bytes, and a legacy value cut to 60 bytes, both read as invalid instead of a value.
    EXPECT_FALSE(transformer.reverseTransformedValue(QByteArray(82, '\0')).isValid());
    EXPECT_FALSE(transformer.reverseTransformedValue(legacy->left(60)).isValid());
}

} // namespace
} // namespace cutivo
