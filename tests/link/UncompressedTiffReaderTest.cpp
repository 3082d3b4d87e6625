/*
 * Checks a reader of uncompressed TIFF pictures against Qt's own TIFF reader. For files Qt writes
 * and for files laid out byte by byte, the reader must give an image equal to Qt's in pixels,
 * format, size, resolution, colour space and text keys. Any file it does not take it must refuse,
 * so that LinkPictureDecoder hands the bytes to Qt, whose answer the decoder must then repeat or
 * replace with an error. TestTiff builds small files from a map of tags; rgbTiff gives a base
 * layout that each case alters. Further tests hold the reader to the decoder's pixel cap and to
 * Qt's allocation limit.
 */
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <vector>

#include "../model/QtPictureReading.h"
#include "link/LinkPictureDecoder.h"
#include "model/transform/UncompressedTiffReader.h"

namespace cutivo {
namespace {

// Every read uses the decoder's own pixel limit, so the reader is tested under the cap it meets in
// use.
constexpr qint64 kCap = LinkPictureDecoder::kMaxPixels;

// Writes the picture through Qt's TIFF writer into memory; compression 0 is uncompressed, and the
// case named "lzw" below passes 1.
QByteArray qtTiff(const QImage& picture, int compression = 0,
                  QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(compression);
    writer.setTransformation(turn);
    // An empty array on failure lets the loop over cases at the end of LeavesOtherPicturesToQt
    // catch a file Qt could not write, instead of passing a case on no bytes.
    return writer.write(picture) ? bytes : QByteArray();
}

void expectSameAsQt(const QByteArray& bytes, const std::string& name) {
    // Qt is read first: its ASSERT leaves only this helper, not the calling test, so each later
    // case still runs.
    const QImage expected = test::readWithQt(bytes, "tiff");
    ASSERT_FALSE(expected.isNull()) << name;
    const auto picture = UncompressedTiffReader::read(bytes, kCap);
    ASSERT_TRUE(picture.has_value()) << name;
    EXPECT_EQ(picture->format(), expected.format()) << name;
    EXPECT_EQ(picture->size(), expected.size()) << name;
    // QImage equality compares size, format and every pixel, so this is the check that decides
    // most cases.
    EXPECT_TRUE(*picture == expected) << name;
    EXPECT_EQ(picture->dotsPerMeterX(), expected.dotsPerMeterX()) << name;
    EXPECT_EQ(picture->dotsPerMeterY(), expected.dotsPerMeterY()) << name;
    EXPECT_EQ(picture->colorSpace(), expected.colorSpace()) << name;
    EXPECT_EQ(picture->textKeys(), expected.textKeys()) << name;
}

// The bytes are left to Qt, and the decoder gives what Qt gives for them.
void expectLeftToQt(const QByteArray& bytes, const std::string& name, qint64 cap = kCap) {
    // The reader must decline; the decoder's answer must then be consistent (ok exactly when it
    // has a picture) and either equal to Qt's reading or carry a non-empty error.
    EXPECT_FALSE(UncompressedTiffReader::read(bytes, cap).has_value()) << name;
    const auto result = LinkPictureDecoder::decode(bytes, cap);
    EXPECT_EQ(result.ok(), !result.picture.isNull()) << name;
    if (result.ok()) {
        EXPECT_TRUE(result.picture == test::readWithQt(bytes, "tiff")) << name;
    } else {
        EXPECT_FALSE(result.error.isEmpty()) << name;
    }
}

QImage flat(int width, int height, QImage::Format format) {
    QImage picture(width, height, format);
    // One colour over every pixel, so a layout error that only moves pixels around goes unseen
    // here; gradient and noise cover that.
    picture.fill(QColor(183, 121, 97));
    return picture;
}

QImage gradient(int width, int height, QImage::Format format) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red and green rise with x and y but stay below 255, since x < width: for width 3 red
            // is 0, 85, 170.
            picture.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x + y) & 0xff));
        }
    }
    return picture.convertToFormat(format);
}

QImage noise(int width, int height, QImage::Format format) {
    QImage picture(width, height, QImage::Format_RGB32);
    // Seeded from the size, e.g. 100x75 gives 791975, so each size yields the same pixels on every
    // run.
    QRandomGenerator random(quint32(width * 7919 + height));
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The top byte is forced to 0xff so every pixel is opaque before the conversion to the
            // wanted format.
            line[x] = 0xff000000U | (random.generate() & 0xffffffU);
        }
    }
    return picture.convertToFormat(format);
}

TEST(UncompressedTiffReaderTest, ReadsQtsUncompressedPicturesAsQtDoes) {
    const QSize sizes[] = {{1, 1}, {3, 5}, {7, 2}, {100, 75}, {480, 360}};
    const std::pair<const char*, QImage (*)(int, int, QImage::Format)> contents[] = {
        {"flat", flat}, {"gradient", gradient}, {"noise", noise}};
    // 0: the picture's own; 5000 is written in centimetres, 2835 (72 dpi) in inches.
    const int dotsPerMetre[] = {0, 5000, 2835};
    // 5 sizes, 3 contents, 2 formats and 3 resolutions give 90 files, each named for the failure
    // message.
    for (const QSize size : sizes) {
        for (const auto& [content, make] : contents) {
            for (const auto format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
                for (const int dpm : dotsPerMetre) {
                    QImage picture = make(size.width(), size.height(), format);
                    if (dpm != 0) {
                        picture.setDotsPerMeterX(dpm);
                        // Y is set 100 above X so a reader that swapped the two axes would fail.
                        picture.setDotsPerMeterY(dpm + 100);
                    }
                    const std::string name = std::to_string(size.width()) + "x" +
                                             std::to_string(size.height()) + " " + content +
                                             " format " + std::to_string(format) + " dpm " +
                                             std::to_string(dpm);
                    expectSameAsQt(qtTiff(picture), name);
                }
            }
        }
    }
}

// Qt writes strips of about 4 MB: a larger picture has several, the last one shorter.
TEST(UncompressedTiffReaderTest, ReadsEveryStripOfALargePicture) {
    // 1001 rows cannot be cut into equal strips, so the last strip's shorter length is read too.
    expectSameAsQt(qtTiff(noise(1500, 1001, QImage::Format_RGB32)), "1500x1001 noise");
}

TEST(UncompressedTiffReaderTest, GivesQtsDotsPerMetreForEveryResolutionQtWrites) {
    // 413 values of X from 1 to 39,964, each with Y equal, a hundred times larger, or fixed at
    // 3780: 1239 one-pixel files.
    for (int dpm = 1; dpm < 40'000; dpm += 97) {
        for (const int y : {dpm, dpm * 100, 3780}) {
            QImage picture = flat(1, 1, QImage::Format_RGB32);
            picture.setDotsPerMeterX(dpm);
            picture.setDotsPerMeterY(y);
            expectSameAsQt(qtTiff(picture), "dpm " + std::to_string(dpm) + " " + std::to_string(y));
        }
    }
}

// A TIFF laid out by hand: the header, the strips, the values that do not fit in their entries,
// then the one directory.
struct Field {
    // The TIFF field type code as written in the directory entry.
    quint16 type = 0;
    std::vector<quint32> values; // numerator and denominator in turn for a RATIONAL
};

// Type codes as TIFF stores them: a SHORT takes 2 bytes; a LONG, and each half of a RATIONAL, take
// 4.
enum Type : quint16 { kShort = 3, kLong = 4, kRational = 5 };

// bigEndian sets the byte-order mark and every number written. The pixels follow the 8-byte header
// directly, so the first strip sits at offset 8. The std::map writes tags in ascending order, as a
// TIFF directory lists them. nextDirectory 0 means one page.
struct TestTiff {
    bool bigEndian = false;
    QByteArray pixels;
    std::map<quint16, Field> fields;
    quint32 nextDirectory = 0;

    QByteArray bytes() const {
        // "II" marks little-endian and "MM" big-endian, each followed by the number 42 in that
        // order.
        QByteArray out(bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4));
        // Four bytes held for the directory's offset, which is known only once the pixels and
        // out-of-line values are placed; they are patched below.
        put(out, 0, 4);
        out += pixels;
        std::map<quint16, quint32> valuesAt;
        for (const auto& [tag, field] : fields) {
            // Values longer than 4 bytes go before the directory and the entry points at them:
            // three SHORT BitsPerSample take 6 bytes and go here, one LONG width fits in its
            // entry.
            if (valuesSize(field) > 4) {
                valuesAt[tag] = quint32(out.size());
                putValues(out, field);
            }
        }
        const auto directory = quint32(out.size());
        patch(out, 4, directory);
        put(out, quint32(fields.size()), 2);
        for (const auto& [tag, field] : fields) {
            put(out, tag, 2);
            put(out, field.type, 2);
            // The count is of values, so a RATIONAL's numerator and denominator count once
            // together.
            put(out,
                quint32(field.type == kRational ? field.values.size() / 2 : field.values.size()),
                4);
            if (valuesSize(field) > 4) {
                put(out, valuesAt[tag], 4);
            } else {
                QByteArray inlined;
                putValues(inlined, field);
                // Short values sit at the start of the 4-byte field, padded with zeros: one SHORT
                // is two bytes then two zero bytes.
                out += inlined.leftJustified(4, '\0');
            }
        }
        // The offset of a following page; the default 0 ends the chain.
        put(out, nextDirectory, 4);
        return out;
    }

private:
    // Every type but SHORT counts as 4 bytes, including a type code the reader does not know.
    static int typeSize(quint16 type) { return type == kShort ? 2 : 4; }
    static qsizetype valuesSize(const Field& field) {
        return qsizetype(field.values.size()) * typeSize(field.type);
    }
    void putValues(QByteArray& out, const Field& field) const {
        for (const quint32 value : field.values) {
            put(out, value, typeSize(field.type));
        }
    }
    // Writes the low `width` bytes of `value` in the file's order: 0x0102 at width 2 gives 02 01
    // little-endian and 01 02 big-endian.
    void put(QByteArray& out, quint32 value, int width) const {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            out += char((value >> shift) & 0xff);
        }
    }
    void patch(QByteArray& out, int at, quint32 value) const {
        QByteArray number;
        put(number, value, 4);
        // Overwrites four bytes in place, so the file keeps its length.
        out.replace(at, 4, number);
    }
};

// width x height pixels of `samples` 8-bit samples in strips of rowsPerStrip rows (one strip
// and no RowsPerStrip tag when 0), the strip arrays of `stripType`.
TestTiff rgbTiff(quint32 width, quint32 height, quint32 rowsPerStrip = 0, bool bigEndian = false,
                 quint16 stripType = kLong, quint32 samples = 3) {
    TestTiff tiff;
    tiff.bigEndian = bigEndian;
    // Random pixel bytes seeded by the size, so a misplaced strip shows as wrong pixels.
    QRandomGenerator random(width * 31 + height);
    for (quint32 i = 0; i < width * height * samples; ++i) {
        tiff.pixels += char(random.bounded(256));
    }
    // 0 means one strip of the whole height; a RowsPerStrip above the height also gives one strip,
    // while the tag below keeps the value as given.
    const quint32 rows = rowsPerStrip == 0 ? height : std::min(rowsPerStrip, height);
    Field offsets{stripType, {}};
    Field byteCounts{stripType, {}};
    // For 5x7 in strips of 2 rows: offsets 8, 38, 68, 98 and lengths 30, 30, 30, 15, the last
    // strip holding the one remaining row.
    for (quint32 y = 0; y < height; y += rows) {
        offsets.values.push_back(8 + y * width * samples);
        byteCounts.values.push_back(std::min(rows, height - y) * width * samples);
    }
    // Width, height, BitsPerSample, Compression (1, none), Photometric (2, RGB), StripOffsets,
    // SamplesPerPixel, StripByteCounts and PlanarConfiguration (1, samples interleaved).
    tiff.fields = {{256, {kLong, {width}}},
                   {257, {kShort, {height}}},
                   {258, {kShort, std::vector<quint32>(samples, 8)}},
                   {259, {kShort, {1}}},
                   {262, {kShort, {2}}},
                   {273, offsets},
                   {277, {kShort, {samples}}},
                   {279, byteCounts},
                   {284, {kShort, {1}}}};
    // RowsPerStrip is written only when asked for, so the one-strip case also checks the reader's
    // default.
    if (rowsPerStrip != 0) {
        tiff.fields[278] = {kLong, {rowsPerStrip}};
    }
    return tiff;
}

// The same strips, stored in the file last strip first.
TestTiff stripsLastFirst(TestTiff tiff) {
    auto& offsets = tiff.fields[273].values;
    const auto& lengths = tiff.fields[279].values;
    QByteArray reordered;
    // Walks the strips backwards, moving each to the end of the new pixel block and updating its
    // offset; lengths stay as they were. For 5x5 in strips of 2 rows, the 15-byte last strip moves
    // to 8, the middle to 23 and the first to 53.
    for (size_t i = offsets.size(); i-- > 0;) {
        // Offsets count from the file's start, so 8 is taken off to index into the pixels alone.
        const QByteArray strip = tiff.pixels.mid(offsets[i] - 8, lengths[i]);
        offsets[i] = quint32(8 + reordered.size());
        reordered += strip;
    }
    tiff.pixels = reordered;
    return tiff;
}

TEST(UncompressedTiffReaderTest, ReadsHandMadeLayoutsAsQtDoes) {
    // Works on a copy, so every case starts from its own untouched layout.
    const auto changed = [](TestTiff tiff, const std::function<void(TestTiff&)>& change) {
        change(tiff);
        return tiff;
    };
    const struct {
        const char* name;
        TestTiff tiff;
    } cases[] = {
        {"one strip, no RowsPerStrip", rgbTiff(5, 4)},
        {"big-endian strips of two rows", rgbTiff(5, 7, 2, true)},
        {"big-endian SHORT strip arrays", rgbTiff(3, 9, 4, true, kShort)},
        {"one row per strip", rgbTiff(6, 5, 1)},
        {"RowsPerStrip beyond the height", rgbTiff(4, 3, 1000)},
        {"the largest RowsPerStrip", rgbTiff(4, 3, 0xffffffffU)},
        {"short strip arrays", rgbTiff(9, 8, 3, false, kShort)},
        {"strips stored last first", stripsLastFirst(rgbTiff(5, 5, 2))},
        {"defaults left out",
         changed(rgbTiff(4, 4, 2), [](TestTiff& t) { t.fields.erase(259), t.fields.erase(284); })},
        {"one BitsPerSample for all", changed(rgbTiff(4, 4),
                                              [](TestTiff& t) {
                                                  // A single BitsPerSample value standing for all
                                                  // three samples.
                                                  t.fields[258] = {kShort, {8}};
                                              })},
        {"unsigned samples, top-left, first fill order",
         changed(rgbTiff(4, 4),
                 [](TestTiff& t) {
                     // SampleFormat, Orientation, FillOrder and NewSubfileType given explicitly at
                     // the values the reader otherwise assumes.
                     t.fields[339] = {kShort, {1, 1, 1}};
                     t.fields[274] = {kShort, {1}};
                     t.fields[266] = {kShort, {1}};
                     t.fields[254] = {kLong, {0}};
                 })},
    };
    for (const auto& c : cases) {
        expectSameAsQt(c.tiff.bytes(), c.name);
    }
}

// Every colour with every alpha, straight and premultiplied, as Qt writes them, and a fourth
// sample of each meaning, hand-made.
TEST(UncompressedTiffReaderTest, ReadsAlphaAsQtDoes) {
    // Row is alpha and column is colour, so every pair of the two occurs once; blue mixes both so
    // pixels within a row differ in more than one sample.
    QImage straight(256, 256, QImage::Format_ARGB32);
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int colour = 0; colour < 256; ++colour) {
            straight.setPixel(colour, alpha, qRgba(colour, 255 - colour, colour ^ alpha, alpha));
        }
    }
    expectSameAsQt(qtTiff(straight), "straight alpha");
    expectSameAsQt(qtTiff(straight.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
                   "premultiplied alpha");
    // Scaled up so the alpha picture spans several strips.
    expectSameAsQt(qtTiff(straight.scaled(1200, 1000).convertToFormat(QImage::Format_ARGB32)),
                   "straight alpha, strips");
    for (const quint32 meaning : {0, 1, 2}) {
        // Four samples in strips of 2 rows, big-endian with SHORT strip arrays, and ExtraSamples
        // set to each of the three meanings tried.
        TestTiff tiff = rgbTiff(7, 5, 2, true, kShort, 4);
        tiff.fields[338] = {kShort, {meaning}};
        expectSameAsQt(tiff.bytes(), "extra sample " + std::to_string(meaning));
    }
}

TEST(UncompressedTiffReaderTest, GivesQtsDotsPerMetreForHandMadeResolutions) {
    // Units: none, inches, centimetres, and none given (inches).
    const std::vector<quint32> units[] = {{1}, {2}, {3}, {}};
    // Plain fractions, tiny and huge values and fractions that do not divide evenly, where the
    // conversion to dots per metre must match Qt's.
    const std::pair<quint32, quint32> values[] = {{1, 3},       {300, 7},     {72, 1},  {254, 10},
                                                  {1, 1000000}, {999999, 1},  {118, 1}, {1, 2},
                                                  {5, 2},       {3333333, 11}};
    for (const auto& unit : units) {
        for (const auto& [numerator, denominator] : values) {
            for (const bool bigEndian : {false, true}) {
                TestTiff tiff = rgbTiff(2, 2, 0, bigEndian);
                tiff.fields[282] = {kRational, {numerator, denominator}};
                // Y takes the denominator over 1, so X and Y differ in every case.
                tiff.fields[283] = {kRational, {denominator, 1}};
                if (!unit.empty()) {
                    tiff.fields[296] = {kShort, unit};
                }
                expectSameAsQt(tiff.bytes(), std::to_string(numerator) + "/" +
                                                 std::to_string(denominator) + " unit " +
                                                 std::to_string(unit.empty() ? 0 : unit[0]));
            }
        }
    }
}

TEST(UncompressedTiffReaderTest, LeavesOtherPicturesToQt) {
    const QImage picture = noise(12, 9, QImage::Format_RGB32);
    // Same pixels with a colour space set; the last check of this test uses it again.
    QImage withProfile = picture;
    withProfile.setColorSpace(QColorSpace::DisplayP3);
    const auto changed = [](TestTiff tiff, const std::function<void(TestTiff&)>& change) {
        change(tiff);
        return tiff.bytes();
    };
    // Two strips of two rows each; each case below changes one thing in it.
    const TestTiff base = rgbTiff(6, 4, 2);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"lzw", qtTiff(picture, 1)},
        {"16-bit samples", qtTiff(picture.convertToFormat(QImage::Format_RGBX64))},
        {"16-bit samples and alpha", qtTiff(picture.convertToFormat(QImage::Format_RGBA64))},
        {"grey", qtTiff(picture.convertToFormat(QImage::Format_Grayscale8))},
        {"palette", qtTiff(picture.convertToFormat(QImage::Format_Indexed8))},
        {"colour profile", qtTiff(withProfile)},
        {"turned a quarter", qtTiff(picture, 0, QImageIOHandler::TransformationRotate90)},
        {"bottom-right first", changed(base,
                                       [](TestTiff& t) {
                                           t.fields[274] = {kShort, {3}};
                                       })},
        {"planes apart", changed(base,
                                 [](TestTiff& t) {
                                     t.fields[284] = {kShort, {2}};
                                 })},
        {"bits reversed", changed(base,
                                  [](TestTiff& t) {
                                      t.fields[266] = {kShort, {2}};
                                  })},
        {"two pages", changed(base, [](TestTiff& t) { t.nextDirectory = 8; })},
        {"packbits", changed(base,
                             [](TestTiff& t) {
                                 t.fields[259] = {kShort, {32773}};
                             })},
        {"signed samples", changed(base,
                                   [](TestTiff& t) {
                                       t.fields[339] = {kShort, {2}};
                                   })},
        {"4-bit samples", changed(base,
                                  [](TestTiff& t) {
                                      t.fields[258] = {kShort, {4, 4, 4}};
                                  })},
        {"mixed sample sizes", changed(base,
                                       [](TestTiff& t) {
                                           t.fields[258] = {kShort, {8, 8, 16}};
                                       })},
        {"a reduced page", changed(base,
                                   [](TestTiff& t) {
                                       t.fields[254] = {kLong, {1}};
                                   })},
        {"four samples, the fourth unexplained", rgbTiff(3, 3, 0, false, kLong, 4).bytes()},
        {"an extra sample of unknown meaning", changed(rgbTiff(3, 3, 0, false, kLong, 4),
                                                       [](TestTiff& t) {
                                                           t.fields[338] = {kShort, {3}};
                                                       })},
        {"two extra samples", changed(rgbTiff(3, 3, 0, false, kLong, 5),
                                      [](TestTiff& t) {
                                          t.fields[338] = {kShort, {2, 0}};
                                      })},
        {"an extra sample field", changed(base,
                                          [](TestTiff& t) {
                                              // ExtraSamples present while there are only three
                                              // samples.
                                              t.fields[338] = {kShort, {0}};
                                          })},
        {"a tag the reader does not know", changed(base,
                                                   [](TestTiff& t) {
                                                       t.fields[305] = {kShort, {7}};
                                                   })},
        {"one resolution only", changed(base,
                                        [](TestTiff& t) {
                                            t.fields[282] = {kRational, {72, 1}};
                                        })},
        {"zero denominator", changed(base,
                                     [](TestTiff& t) {
                                         t.fields[282] = {kRational, {72, 0}};
                                         t.fields[283] = {kRational, {72, 1}};
                                     })},
        {"unknown resolution unit", changed(base,
                                            [](TestTiff& t) {
                                                t.fields[296] = {kShort, {4}};
                                            })},
        {"strip longer than its rows",
         changed(base, [](TestTiff& t) { t.fields[279].values[1] += 1; })},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        expectLeftToQt(c.bytes, c.name);
    }
    const QByteArray colourProfile = qtTiff(withProfile);
    // The colour-profile file still reaches its caller through Qt with its colour space.
    EXPECT_TRUE(LinkPictureDecoder::decode(colourProfile).picture.colorSpace().isValid());
}

TEST(UncompressedTiffReaderTest, CountsPixelsAgainstTheCapBeforeReadingThem) {
    const QByteArray bytes = qtTiff(noise(300, 200, QImage::Format_RGB32));
    // 300x200 is exactly 60,000 pixels: a cap equal to the count passes, one below it is refused.
    EXPECT_TRUE(UncompressedTiffReader::read(bytes, 60'000).has_value());
    EXPECT_FALSE(UncompressedTiffReader::read(bytes, 59'999).has_value());
    const auto refused = LinkPictureDecoder::decode(bytes, 59'999);
    EXPECT_TRUE(refused.error.contains("more than 59999 pixels")) << refused.error.toStdString();
    EXPECT_TRUE(LinkPictureDecoder::decode(bytes, 60'000).storedForm);

    // A header claiming 10^10 pixels over a few bytes: refused without reading or allocating.
    TestTiff huge = rgbTiff(2, 2);
    // 100,000 by 100,000 claimed over 12 bytes of pixels; the reader refuses it even with no cap
    // at all.
    huge.fields[256] = {kLong, {100'000}};
    huge.fields[257] = {kLong, {100'000}};
    const auto answer = LinkPictureDecoder::decode(huge.bytes());
    EXPECT_TRUE(answer.error.contains("more than")) << answer.error.toStdString();
    EXPECT_FALSE(
        UncompressedTiffReader::read(huge.bytes(), std::numeric_limits<qint64>::max()).has_value());
}

// Qt's reader refuses a picture whose pixels would take more than its allocation limit: so does
// this one, or the decoder would take pictures it refused before.
TEST(UncompressedTiffReaderTest, KeepsToQtsAllocationLimit) {
    // Restores Qt's global limit when the test ends, even if an assertion stops it early, so later
    // tests see the usual limit.
    struct Limit {
        int before = QImageReader::allocationLimit();
        ~Limit() { QImageReader::setAllocationLimit(before); }
    } restore;
    // 1 MB is 1,048,576 bytes, exactly 512 x 512 pixels of 4 bytes; one more column goes 2048
    // bytes over.
    QImageReader::setAllocationLimit(1); // MB: 512 x 512 pixels of 4 bytes
    const QByteArray at = qtTiff(noise(512, 512, QImage::Format_RGB32));
    const QByteArray over = qtTiff(noise(513, 512, QImage::Format_RGB32));
    expectSameAsQt(at, "at the limit");
    // Qt must refuse the larger file first, or the case below would prove nothing.
    ASSERT_TRUE(test::readWithQt(over, "tiff").isNull());
    expectLeftToQt(over, "over the limit");
    EXPECT_FALSE(LinkPictureDecoder::decode(over).ok());
}

TEST(UncompressedTiffReaderTest, RefusesDamagedAndHostileBytes) {
    // Three strips: two of two rows and one of a single row.
    const TestTiff base = rgbTiff(6, 5, 2);
    const QByteArray good = base.bytes();
    ASSERT_TRUE(UncompressedTiffReader::read(good, kCap).has_value());
    // Rebuilds the file from a changed copy, so the layout stays consistent apart from the one
    // change.
    const auto changed = [&base](const std::function<void(TestTiff&)>& change) {
        TestTiff tiff = base;
        change(tiff);
        return tiff.bytes();
    };
    // Overwrites bytes of the good file in place, for damage TestTiff cannot express.
    const auto patched = [&good](int at, const QByteArray& with) {
        QByteArray bytes = good;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    // The directory offset read from header bytes 4 and 5, little-endian as rgbTiff writes by
    // default; two bytes suffice for a file this small.
    const int directory = int(quint8(good[4])) | int(quint8(good[5])) << 8;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"header only", good.left(4)},
        {"header cut", good.left(7)},
        {"directory cut", good.left(good.size() - 2)},
        {"directory past the end", patched(4, QByteArray::fromHex("ffffff7f"))},
        {"directory at the last byte", patched(4, QByteArray::fromHex("ffffffff"))},
        {"directory inside the header", patched(4, QByteArray::fromHex("02000000"))},
        {"entry count past the end", patched(directory, QByteArray::fromHex("ffff"))},
        {"no entries", patched(directory, QByteArray::fromHex("0000"))},
        {"strip past the end",
         changed([](TestTiff& t) { t.fields[273].values[2] = quint32(t.bytes().size()); })},
        {"strip offset wrapping around",
         changed([](TestTiff& t) { t.fields[273].values[1] = 0xfffffff0U; })},
        {"strip length wrapping around",
         changed([](TestTiff& t) { t.fields[279].values[0] = 0xffffffffU; })},
        {"strip shorter than its rows", changed([](TestTiff& t) { t.fields[279].values[2] -= 1; })},
        {"fewer strips than rows need",
         changed([](TestTiff& t) { t.fields[273].values.pop_back(); })},
        {"strip arrays of different lengths",
         changed([](TestTiff& t) { t.fields[279].values.push_back(6); })},
        {"strip offsets as rationals", changed([](TestTiff& t) {
             // Offsets given as RATIONAL pairs instead of SHORT or LONG.
             t.fields[273] = {kRational, {8, 1, 44, 1, 80, 1}};
         })},
        {"width times height wrapping 32 bits", changed([](TestTiff& t) {
             // 65536 x 65537 is 0x100010000, which wraps to 65536 in 32 bits, small enough to pass
             // a check done in 32 bits.
             t.fields[256] = {kLong, {0x10000}};
             t.fields[257] = {kLong, {0x10001}};
         })},
        {"largest width and height", changed([](TestTiff& t) {
             t.fields[256] = {kLong, {0xffffffffU}};
             t.fields[257] = {kLong, {0xffffffffU}};
         })},
        {"width 0", changed([](TestTiff& t) {
             t.fields[256] = {kLong, {0}};
         })},
        {"height 0", changed([](TestTiff& t) {
             t.fields[257] = {kShort, {0}};
         })},
        {"RowsPerStrip 0", changed([](TestTiff& t) {
             // Zero rows per strip, giving no row count to divide the height by.
             t.fields[278] = {kLong, {0}};
         })},
        // libtiff finds no strips when height + RowsPerStrip - 1 overflows 32 bits.
        {"RowsPerStrip next to the largest", changed([](TestTiff& t) {
             t.fields[278] = {kLong, {0xfffffffeU}};
         })},
        {"no width", changed([](TestTiff& t) { t.fields.erase(256); })},
        {"no height", changed([](TestTiff& t) { t.fields.erase(257); })},
        {"no BitsPerSample", changed([](TestTiff& t) { t.fields.erase(258); })},
        {"no photometric", changed([](TestTiff& t) { t.fields.erase(262); })},
        {"no strip offsets", changed([](TestTiff& t) { t.fields.erase(273); })},
        {"no SamplesPerPixel", changed([](TestTiff& t) { t.fields.erase(277); })},
        {"no strip lengths", changed([](TestTiff& t) { t.fields.erase(279); })},
        {"width of an unknown type", changed([](TestTiff& t) { t.fields[256].type = 13; })},
        {"values past the end",
         patched(directory + 2 + 2 * 12 + 8, QByteArray::fromHex("f0ffffff"))},
        {"a tag twice", patched(directory + 2 + 12, QByteArray::fromHex("0001"))},
        {"tags out of order", patched(directory + 2 + 12, QByteArray::fromHex("ff00"))},
    };
    for (const auto& c : cases) {
        expectLeftToQt(c.bytes, c.name);
    }
    // Every cut of a good file.
    for (qsizetype size = 0; size < good.size(); ++size) {
        expectLeftToQt(good.left(size), "cut to " + std::to_string(size));
    }
}

} // namespace
} // namespace cutivo
