/*
 * Tests LinkPictureDecoder::decode, which turns received picture bytes into a QImage or an error
 * text. It accepts JPEG, PNG and TIFF but refuses other formats Qt can write. It checks a pixel
 * cap and rejects truncated data with a reason. It sets storedForm only when a plain QImageReader,
 * with automatic transformation off, reads the bytes back as exactly the decoded picture. The
 * helpers build inputs: one-colour pictures from QImageWriter, hand-built TIFFs of one or more
 * pages, and a TIFF written with a rotation.
 */
#include "link/LinkPictureDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace cutivo {
namespace {

// A one-colour picture in the named format, 12 x 9 unless a size is given.
QByteArray encoded(const char* format, QSize size = {12, 9}) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return bytes;
}

TEST(LinkPictureDecoderTest, TakesJpegPngAndTiffOnly) {
    for (const char* format : {"jpeg", "png", "tiff"}) {
        const auto result = LinkPictureDecoder::decode(encoded(format));
        EXPECT_TRUE(result.ok()) << format << ": " << result.error.toStdString();
        EXPECT_EQ(result.picture.size(), QSize(12, 9)) << format;
    }
    for (const char* format : {"bmp", "ppm", "xpm"}) {
        const QByteArray bytes = encoded(format);
        // The bytes must be non-empty, so the refusal below comes from the format and not from
        // empty input.
        ASSERT_FALSE(bytes.isEmpty()) << format;
        const auto result = LinkPictureDecoder::decode(bytes);
        EXPECT_FALSE(result.ok()) << format;
        EXPECT_TRUE(result.picture.isNull()) << format;
    }
}

TEST(LinkPictureDecoderTest, ThePixelCapIsCheckedFromTheHeader) {
    // 300 x 200 is exactly 60000 pixels, so the cap is inclusive: 60000 passes, while 59999 is
    // refused and the error names the cap.
    const QByteArray bytes = encoded("png", {300, 200});
    EXPECT_TRUE(LinkPictureDecoder::decode(bytes, 60'000).ok());
    const auto refused = LinkPictureDecoder::decode(bytes, 59'999);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains("more than 59999 pixels")) << refused.error.toStdString();
}

// A little-endian TIFF of 2 x 2 grey pixels per page, with `pages` pages.
QByteArray greyTiff(int pages) {
    // Writes little-endian 16- and 32-bit values, low byte first.
    const auto u16 = [](QByteArray& out, quint16 v) { out += char(v & 0xFF), out += char(v >> 8); };
    const auto u32 = [&u16](QByteArray& out, quint32 v) {
        u16(out, v & 0xFFFF), u16(out, v >> 16);
    };
    constexpr int kEntries = 8;
    // Each directory holds a 2-byte entry count, eight 12-byte entries and a 4-byte next offset,
    // so 2 + 96 + 4 = 102 bytes, followed by the four pixel bytes.
    constexpr int kIfdSize = 2 + kEntries * 12 + 4;
    constexpr int kPixels = 4;
    QByteArray bytes("II*\0", 4);
    // The first directory starts at offset 8, right after these eight header bytes.
    u32(bytes, 8);
    for (int page = 0; page < pages; ++page) {
        // Worked for two pages: page 0 has its directory at 8, its pixels at 110 and next set to
        // 114; page 1 has its directory at 114, its pixels at 216 and next 0, which ends the
        // chain.
        const quint32 ifd = 8 + quint32(page) * (kIfdSize + kPixels);
        const quint32 pixels = ifd + kIfdSize;
        const quint32 next = page + 1 < pages ? pixels + kPixels : 0;
        u16(bytes, kEntries);
        const quint32 entries[kEntries][3] = {{256, 3, 2}, {257, 3, 2},      {258, 3, 8},
                                              {259, 3, 1}, {262, 3, 1},      {273, 4, pixels},
                                              {278, 3, 2}, {279, 4, kPixels}};
        for (const auto& entry : entries) {
            u16(bytes, quint16(entry[0]));
            u16(bytes, quint16(entry[1]));
            // Every entry has count 1 and a 4-byte value field.
            u32(bytes, 1);
            u32(bytes, entry[2]); // a short value sits in the low bytes
        }
        u32(bytes, next);
        bytes += QByteArray::fromHex(page == 0 ? "10204080" : "F0E0D0C0");
    }
    return bytes;
}

QByteArray rotatedTiff() {
    QImage picture(12, 9, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    // One marked corner pixel makes a rotation show in the pixels, which a plain fill would not.
    picture.setPixel(0, 0, qRgb(255, 255, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    writer.write(picture);
    return bytes;
}

// The store may keep received bytes as they came only when they are one TIFF picture that
// reads back, the way the store reads its pictures, as exactly the decoded picture.
TEST(LinkPictureDecoderTest, OnlyBytesThatReadBackAsThePictureMayBeKeptAsTheyCame) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool mayBeKept;
    } cases[] = {
        {"tiff", encoded("tiff"), true},   {"one grey page", greyTiff(1), true},
        {"two pages", greyTiff(2), false}, {"png", encoded("png"), false},
        {"jpeg", encoded("jpeg"), false},  {"turned tiff", rotatedTiff(), true},
    };
    // Decoding must succeed for each case. storedForm must match mayBeKept, except for the turned
    // TIFF, where either answer passes as long as the read-back check holds.
    for (const auto& c : cases) {
        const auto result = LinkPictureDecoder::decode(c.bytes);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error.toStdString();
        if (std::string(c.name) != "turned tiff") {
            EXPECT_EQ(result.storedForm, c.mayBeKept) << c.name;
        }
        if (result.storedForm) {
            QBuffer buffer;
            buffer.setData(c.bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            // Auto-transform is off, so the comparison is made against the pixels as stored.
            reader.setAutoTransform(false);
            EXPECT_EQ(reader.read(), result.picture) << c.name;
        }
    }
}

TEST(LinkPictureDecoderTest, DamagedBytesAreRefusedWithAReason) {
    const QByteArray png = encoded("png");
    // An empty array and PNG prefixes of 8, 30 and 60 bytes; each must be refused with a non-empty
    // error text.
    for (const QByteArray& bytes : {QByteArray(), png.left(8), png.left(30), png.left(60)}) {
        const auto result = LinkPictureDecoder::decode(bytes);
        EXPECT_FALSE(result.ok()) << bytes.size();
        EXPECT_FALSE(result.error.isEmpty());
    }
}

} // namespace
} // namespace cutivo
