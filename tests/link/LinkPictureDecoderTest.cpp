#include "link/LinkPictureDecoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace cutivo {
namespace {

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
        ASSERT_FALSE(bytes.isEmpty()) << format;
        const auto result = LinkPictureDecoder::decode(bytes);
        EXPECT_FALSE(result.ok()) << format;
        EXPECT_TRUE(result.picture.isNull()) << format;
    }
}

TEST(LinkPictureDecoderTest, ThePixelCapIsCheckedFromTheHeader) {
    const QByteArray bytes = encoded("png", {300, 200});
    EXPECT_TRUE(LinkPictureDecoder::decode(bytes, 60'000).ok());
    const auto refused = LinkPictureDecoder::decode(bytes, 59'999);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains("more than 59999 pixels")) << refused.error.toStdString();
}

TEST(LinkPictureDecoderTest, DamagedBytesAreRefusedWithAReason) {
    const QByteArray png = encoded("png");
    for (const QByteArray& bytes : {QByteArray(), png.left(8), png.left(30), png.left(60)}) {
        const auto result = LinkPictureDecoder::decode(bytes);
        EXPECT_FALSE(result.ok()) << bytes.size();
        EXPECT_FALSE(result.error.isEmpty());
    }
}

} // namespace
} // namespace cutivo
