/*
 * Checks LzwTiffWriter against Qt's own TIFF writer. For each picture the writer accepts, its
 * output and Qt's LZW output (compression 1) are both read back with test::readWithQt and must
 * agree in format, size, resolution and pixels. For each picture it refuses, write gives nullopt,
 * and ImageToDataTransformer::tiffRepresentation still stores something that reads back like Qt's
 * TIFF. The helpers make seeded noise, a mole close-up passed through JPEG, flat fills and
 * gradients.
 */
#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "QtPictureReading.h"
#include "model/transform/ImageToDataTransformer.h"
#include "model/transform/LzwTiffWriter.h"

namespace cutivo {
namespace {

// Gives empty bytes if Qt cannot write, so a failed reference write shows up when the read-back
// image is checked for null.
QByteArray qtTiff(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1);
    return writer.write(picture) ? bytes : QByteArray();
}

// The seed fixes the pixels, so a failure repeats the same way; the top byte is forced to 0xff so
// the picture stays opaque and only the low 24 bits are random.
QImage noise(int width, int height, quint32 seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = 0xff000000U | (random.generate() & 0xffffffU);
        }
    }
    return picture;
}

// A close-up as the platform sends it: a mole on skin, through JPEG.
QImage closeUp(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(220, 190, 165));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(70, 40, 25));
    painter.drawEllipse(QPointF(width / 2.0, height / 2.0), width / 6.0, height / 7.0);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 100);
    return QImage::fromData(jpeg);
}

QImage filled(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Each channel wraps at 256; for example pixel (290, 10) is qRgb(34, 10, 84), since 2900 % 256 is
// 84.
QImage gradient(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        }
    }
    return picture;
}

// Takes the picture by value, so the caller's image keeps its own resolution.
QImage withResolution(QImage picture, int dotsPerMeterX, int dotsPerMeterY) {
    picture.setDotsPerMeterX(dotsPerMeterX);
    picture.setDotsPerMeterY(dotsPerMeterY);
    return picture;
}

// Whatever Qt's own writer would have stored, read back: the same image, pixel for pixel, with
// the same format and resolution. Noise fills the string table again and again (every code
// width, clears); a picture wider than 4 MB of rows per strip takes several strips.
TEST(LzwTiffWriterTest, ReadsBackAsQtsOwnLzwTiffOfThePicture) {
    // 4000 and 2000 dots per metre come to whole numbers per centimetre, while 2835 does not, so
    // both ways of storing a resolution are covered.
    const std::pair<const char*, QImage> cases[] = {
        {"one pixel", filled(1, 1, qRgb(12, 200, 99))},
        {"odd size", noise(3, 5, 1)},
        {"close-up", closeUp(160, 120)},
        {"thumbnail",
         closeUp(160, 120).scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)},
        {"flat", filled(640, 480, qRgb(220, 190, 165))},
        {"gradient", gradient(300, 200)},
        {"noise", noise(400, 300, 2)},
        {"packed rgb", noise(97, 31, 3).convertToFormat(QImage::Format_RGB888)},
        {"whole centimetres", withResolution(closeUp(64, 48), 4000, 2000)},
        {"inches", withResolution(closeUp(64, 48), 2835, 2835)},
        {"several strips", noise(2048, 700, 4)},
    };
    for (const auto& [name, picture] : cases) {
        SCOPED_TRACE(name);
        // Every case here must be one the writer accepts, or the comparison below would test
        // nothing.
        ASSERT_TRUE(LzwTiffWriter::handles(picture));
        const std::optional<QByteArray> written = LzwTiffWriter::write(picture);
        ASSERT_TRUE(written.has_value());
        const QImage fast = test::readWithQt(*written);
        const QImage qt = test::readWithQt(qtTiff(picture));
        ASSERT_FALSE(fast.isNull());
        ASSERT_FALSE(qt.isNull());
        // The format is compared with what Qt's stored form reads back as, not with the source
        // picture's format.
        EXPECT_EQ(fast.format(), qt.format());
        EXPECT_EQ(fast.size(), picture.size());
        EXPECT_EQ(fast.dotsPerMeterX(), qt.dotsPerMeterX());
        EXPECT_EQ(fast.dotsPerMeterY(), qt.dotsPerMeterY());
        EXPECT_TRUE(fast == qt);
        // Checked against the source as well, so both writers cannot lose the same pixels
        // unnoticed, including for the packed RGB888 case.
        EXPECT_TRUE(fast.convertToFormat(QImage::Format_RGB32) ==
                    picture.convertToFormat(QImage::Format_RGB32));
    }
}

// Pictures whose stored form Qt's writer makes differently (alpha, grey, a palette) or with
// more than pixels to keep are left to it, and the stored form still reads back.
TEST(LzwTiffWriterTest, LeavesOtherPicturesToQtsWriter) {
    QImage alpha(20, 10, QImage::Format_ARGB32);
    alpha.fill(qRgba(10, 20, 30, 128));
    QImage grey(20, 10, QImage::Format_Grayscale8);
    grey.fill(77);
    QImage indexed = closeUp(20, 10).convertToFormat(QImage::Format_Indexed8);
    QImage profiled = closeUp(20, 10);
    // A colour space or a text entry gives the picture more than its pixels to store, which is why
    // these cases are refused.
    profiled.setColorSpace(QColorSpace::SRgb);
    QImage described = closeUp(20, 10);
    described.setText(QStringLiteral("Description"), QStringLiteral("left"));
    const std::pair<const char*, QImage> cases[] = {
        {"alpha", alpha},
        {"grey", grey},
        {"indexed", indexed},
        {"colour space", profiled},
        {"text", described},
        {"opaque ARGB32", closeUp(20, 10).convertToFormat(QImage::Format_ARGB32)},
    };
    for (const auto& [name, picture] : cases) {
        SCOPED_TRACE(name);
        // Refused here even when, as for opaque ARGB32, every pixel would fit, so the choice rests
        // on the picture's format and metadata, not on its content.
        EXPECT_FALSE(LzwTiffWriter::write(picture).has_value());
        // The transformer's stored form for a refused picture must still read back equal to Qt's
        // own.
        const QImage stored = test::readWithQt(ImageToDataTransformer::tiffRepresentation(picture));
        EXPECT_TRUE(stored == test::readWithQt(qtTiff(picture)));
    }
    // A null image is refused as well.
    EXPECT_FALSE(LzwTiffWriter::write(QImage()).has_value());
}

} // namespace
} // namespace cutivo
