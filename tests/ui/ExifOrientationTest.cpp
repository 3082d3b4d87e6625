/*
 * Checks the EXIF orientation reader against Qt's own image reader and against broken input. Each
 * test builds a picture in memory with the viewer fixtures, embeds an orientation tag in a JPEG,
 * PNG chunk or bare TIFF block, and compares what `fromFileBytes`, `fromTiff`, `upright` and
 * `uprightSize` report. The parameterised suite covers the eight orientations in both byte orders.
 * The last tests truncate and corrupt the data byte by byte and require either no orientation or a
 * valid one.
 */
#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include "ViewerFixtures.h"
#include "ui/ExifOrientation.h"

namespace cutivo {
namespace {

// Decodes the bytes from memory, turning by the file's orientation only when asked. Converting to
// RGB32 lets images from different files compare equal by pixels alone.
QImage decode(const QByteArray& bytes, bool autoTransform) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(autoTransform);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The parameter is the orientation value written into the file.
class OrientationTest : public ::testing::TestWithParam<int> {};

// Every orientation is found, and turning the stored pixels gives what Qt's own reader shows.
TEST_P(OrientationTest, ReadAndTurnedLikeQtsReader) {
    const int orientation = GetParam();
    // Each orientation is written once big-endian and once little-endian, so both byte orders of
    // the TIFF header are read.
    for (const bool bigEndian : {true, false}) {
        const QByteArray jpeg =
            test::jpegWithOrientation(test::twoTonePicture({48, 32}), orientation, bigEndian);
        EXPECT_EQ(ExifOrientation::fromFileBytes(jpeg), orientation);
        const QImage stored = decode(jpeg, false);
        // With auto-transform off, the stored pixels keep the 48×32 size whatever the tag says.
        // That is the input `upright` has to turn.
        ASSERT_EQ(stored.size(), QSize(48, 32));
        const QImage upright = ExifOrientation::upright(stored, orientation);
        EXPECT_EQ(upright, decode(jpeg, true)) << "orientation " << orientation;
        // For turns of a quarter, such as 6 or 8, the upright size is expected to be 32×48; the
        // reader's result decides this.
        EXPECT_EQ(upright.size(), ExifOrientation::uprightSize(stored.size(), orientation));
    }
}

// `Range` excludes its end, so the suite runs orientations 1 through 8.
INSTANTIATE_TEST_SUITE_P(AllEight, OrientationTest, ::testing::Range(1, 9));

TEST(ExifOrientationTest, FilesWithoutTheTagHaveNone) {
    const QImage picture = test::twoTonePicture({16, 12});
    EXPECT_FALSE(ExifOrientation::fromFileBytes(test::encoded(picture, "jpg")).has_value());
    EXPECT_FALSE(ExifOrientation::fromFileBytes(test::encoded(picture, "png")).has_value());
    EXPECT_FALSE(ExifOrientation::fromFileBytes("plain text, not a picture").has_value());
    // Empty input must give no value rather than fail.
    EXPECT_FALSE(ExifOrientation::fromFileBytes({}).has_value());
}

TEST(ExifOrientationTest, PngExifChunkAndTiffFilesAreRead) {
    const QByteArray png = test::encoded(test::twoTonePicture({16, 12}), "png");
    const QByteArray tiff = test::tiffWithOrientation(8, false);
    // Builds a PNG chunk: a 4-byte big-endian length, the type "eXIf", the TIFF block, then four
    // zero bytes where the CRC goes. A 30-byte block, for example, gets the length bytes 00 00 00
    // 1E.
    QByteArray chunk;
    const quint32 length = quint32(tiff.size());
    chunk.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8));
    chunk.append(char(length)).append("eXIf").append(tiff).append(QByteArray(4, '\0'));
    // After the signature and the 25-byte header chunk.
    const QByteArray withExif = png.left(33) + chunk + png.mid(33);
    EXPECT_EQ(ExifOrientation::fromFileBytes(withExif), 8);
    EXPECT_EQ(ExifOrientation::fromFileBytes(tiff), 8);
}

TEST(ExifOrientationTest, ValuesOutsideOneToEightAndWrongTypesAreIgnored) {
    const QImage picture = test::twoTonePicture({16, 12});
    EXPECT_FALSE(ExifOrientation::fromFileBytes(test::jpegWithOrientation(picture, 0)).has_value());
    EXPECT_FALSE(ExifOrientation::fromFileBytes(test::jpegWithOrientation(picture, 9)).has_value());
    QByteArray wrongType = test::tiffWithOrientation(6);
    // With the directory at offset 8, as the count bytes below assume, offset 13 is the low byte
    // of the first entry's type field.
    wrongType[13] = 4; // LONG instead of SHORT
    EXPECT_FALSE(ExifOrientation::fromTiff(wrongType.constData(), wrongType.size()).has_value());
}

// Hostile input: every truncation and a spread of corrupted bytes end without a crash and
// with either no orientation or the one in the file.
TEST(ExifOrientationTest, TruncatedAndCorruptedDataNeverReadsOutOfBounds) {
    const QByteArray jpeg = test::jpegWithOrientation(test::twoTonePicture({24, 16}), 6);
    // Every prefix from 0 to 80 bytes may lose the tag, but must never report a value other than
    // the one written.
    for (qsizetype size = 0; size <= 80; ++size) {
        const auto found = ExifOrientation::fromFileBytes(jpeg.left(size));
        EXPECT_TRUE(!found || *found == 6) << size;
    }
    // Starts after the two start-of-image bytes. Each of the next positions is overwritten in turn
    // with 0x00, 0x7F and 0xFF.
    for (int at = 2; at < 60; ++at) {
        for (const char value : {'\x00', '\x7F', '\xFF'}) {
            QByteArray corrupted = jpeg;
            corrupted[at] = value;
            const auto found = ExifOrientation::fromFileBytes(corrupted);
            EXPECT_TRUE(!found || (*found >= 1 && *found <= 8)) << at;
        }
    }
    // A directory that claims far more entries than the block holds.
    QByteArray tiff = test::tiffWithOrientation(3);
    // Sets the entry count to 0xFFFF while only 20 bytes remain. The directory walk must stop at
    // the end of the block.
    tiff[8] = '\xFF';
    tiff[9] = '\xFF';
    tiff.truncate(20);
    EXPECT_FALSE(ExifOrientation::fromTiff(tiff.constData(), tiff.size()).has_value());
    // A segment length running past the data.
    QByteArray segment("\xFF\xD8\xFF\xE1\xFF\xF0"
                       "Exif\0\0MM",
                       16);
    EXPECT_FALSE(ExifOrientation::fromFileBytes(segment).has_value());
}

} // namespace
} // namespace cutivo
