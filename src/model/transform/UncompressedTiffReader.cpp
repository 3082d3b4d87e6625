#include "model/transform/UncompressedTiffReader.h"

#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstring>

namespace cutivo {
namespace {

enum Type : quint16 { kShort = 3, kLong = 4, kRational = 5 };

enum Tag : quint16 {
    kSubfileType = 254,
    kWidth = 256,
    kHeight = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kFillOrder = 266,
    kStripOffsets = 273,
    kOrientation = 274,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kXResolution = 282,
    kYResolution = 283,
    kPlanarConfiguration = 284,
    kResolutionUnit = 296,
    kExtraSamples = 338,
    kSampleFormat = 339,
};

// The tags a picture taken here may carry, in the ascending order its directory must list them.
// Any other tag (tiles, a colour profile ...) leaves the picture to Qt.
constexpr std::array<quint16, 18> kTags = {
    kSubfileType,    kWidth,           kHeight,       kBitsPerSample, kCompression,
    kPhotometric,    kFillOrder,       kStripOffsets, kOrientation,   kSamplesPerPixel,
    kRowsPerStrip,   kStripByteCounts, kXResolution,  kYResolution,   kPlanarConfiguration,
    kResolutionUnit, kExtraSamples,    kSampleFormat};

constexpr quint32 kRgb = 2;
constexpr quint32 kInch = 2;
constexpr quint32 kCentimetre = 3;
// Larger pictures go to Qt whatever the caller's cap: this keeps every size below in range.
constexpr quint64 kMostPixels = quint64(1) << 28;
constexpr double kMostResolution = 1e6;

// The bytes of a TIFF file, read as numbers in the file's byte order only where they are.
class TiffBytes {
public:
    explicit TiffBytes(const QByteArray& bytes)
        : data_(reinterpret_cast<const uchar*>(bytes.constData()))
        , size_(quint64(bytes.size()))
        , little_(bytes.startsWith('I')) {}

    bool holds(quint64 at, quint64 length) const { return at <= size_ && length <= size_ - at; }
    const uchar* at(quint64 offset) const { return data_ + offset; }

    std::optional<quint32> number(quint64 at, int width) const {
        if (!holds(at, quint64(width))) {
            return std::nullopt;
        }
        quint32 value = 0;
        for (int i = 0; i < width; ++i) {
            value = (value << 8) | data_[at + quint64(little_ ? width - 1 - i : i)];
        }
        return value;
    }

private:
    const uchar* data_;
    quint64 size_;
    bool little_;
};

// One directory entry; its values lie in the file, in the entry itself when they fit in four
// bytes.
struct Entry {
    quint16 type = 0;
    quint32 count = 0;
    quint64 valuesAt = 0;
};

int typeSize(quint32 type) {
    switch (type) {
    case kShort:
        return 2;
    case kLong:
        return 4;
    case kRational:
        return 8;
    default:
        return 0;
    }
}

std::optional<Entry> entryAt(const TiffBytes& bytes, quint64 at) {
    const auto type = bytes.number(at + 2, 2);
    const auto count = bytes.number(at + 4, 4);
    if (!type || !count || typeSize(*type) == 0) {
        return std::nullopt;
    }
    const quint64 length = quint64(typeSize(*type)) * *count;
    quint64 valuesAt = at + 8;
    if (length > 4) {
        const auto offset = bytes.number(at + 8, 4);
        if (!offset) {
            return std::nullopt;
        }
        valuesAt = *offset;
    }
    if (!bytes.holds(valuesAt, length)) {
        return std::nullopt;
    }
    return Entry{quint16(*type), *count, valuesAt};
}

// The entries of the first and only directory, by tag.
class Directory {
public:
    // None when the directory or a value runs past the bytes, when it names a tag outside
    // kTags, a tag twice or tags out of order, or when another directory follows.
    static std::optional<Directory> first(const TiffBytes& bytes) {
        const auto at = bytes.number(4, 4);
        const auto count = at && *at >= 8 ? bytes.number(*at, 2) : std::nullopt;
        if (!count || *count == 0) {
            return std::nullopt;
        }
        const quint64 entriesAt = quint64(*at) + 2;
        const auto next = bytes.number(entriesAt + 12 * quint64(*count), 4);
        if (!next || *next != 0) {
            return std::nullopt;
        }
        Directory directory;
        size_t known = 0;
        for (quint64 i = 0; i < *count; ++i) {
            const quint64 entry = entriesAt + 12 * i;
            const quint32 tag = *bytes.number(entry, 2);
            while (known < kTags.size() && kTags[known] < tag) {
                ++known;
            }
            if (known == kTags.size() || kTags[known] != tag) {
                return std::nullopt;
            }
            directory.entries_[known] = entryAt(bytes, entry);
            if (!directory.entries_[known++]) {
                return std::nullopt;
            }
        }
        return directory;
    }

    const std::optional<Entry>& operator[](Tag tag) const {
        return entries_[size_t(std::find(kTags.begin(), kTags.end(), tag) - kTags.begin())];
    }

private:
    std::array<std::optional<Entry>, kTags.size()> entries_;
};

// The index-th value of a SHORT or LONG entry.
std::optional<quint32> valueOf(const TiffBytes& bytes, const Entry& entry, quint32 index) {
    if ((entry.type != kShort && entry.type != kLong) || index >= entry.count) {
        return std::nullopt;
    }
    const int width = typeSize(entry.type);
    return bytes.number(entry.valuesAt + quint64(index) * quint64(width), width);
}

std::optional<quint32> single(const TiffBytes& bytes, const std::optional<Entry>& entry) {
    if (!entry || entry->count != 1) {
        return std::nullopt;
    }
    return valueOf(bytes, *entry, 0);
}

// Whether a tag is absent, so that readers take its default, or holds `value`.
bool absentOr(const TiffBytes& bytes, const std::optional<Entry>& entry, quint32 value) {
    return !entry || single(bytes, entry) == value;
}

// What a pixel's samples hold, which decides the format of Qt's picture and whether libtiff,
// reading it for Qt, premultiplies the colours.
enum class Samples {
    Rgb,                // Format_RGB32
    RgbAndExtra,        // Format_ARGB32, the fourth sample as its alpha
    RgbAndAlpha,        // Format_ARGB32_Premultiplied, as stored
    RgbAndStraightAlpha // Format_ARGB32_Premultiplied, premultiplied on the way
};

quint32 countOf(Samples samples) {
    return samples == Samples::Rgb ? 3 : 4;
}

// Three samples and no extra one, or four with the fourth one's meaning given.
std::optional<Samples> samplesOf(const TiffBytes& bytes, const Directory& directory) {
    const auto count = single(bytes, directory[kSamplesPerPixel]);
    const auto extra = single(bytes, directory[kExtraSamples]);
    if (count == 3u && !directory[kExtraSamples]) {
        return Samples::Rgb;
    }
    if (count != 4u || !extra) {
        return std::nullopt;
    }
    switch (*extra) {
    case 0:
        return Samples::RgbAndExtra;
    case 1:
        return Samples::RgbAndAlpha;
    case 2:
        return Samples::RgbAndStraightAlpha;
    default:
        return std::nullopt;
    }
}

// Whether a per-sample tag gives each of `samples` samples `value`: once for all, or once per
// sample.
bool eachSample(const TiffBytes& bytes, const std::optional<Entry>& entry, quint32 samples,
                quint32 value) {
    if (!entry || (entry->count != 1 && entry->count != samples)) {
        return false;
    }
    for (quint32 i = 0; i < entry->count; ++i) {
        if (valueOf(bytes, *entry, i) != value) {
            return false;
        }
    }
    return true;
}

// 8-bit RGB samples stored uncompressed pixel by pixel, top row first, left to right.
bool isPlainRgb(const TiffBytes& bytes, const Directory& directory, Samples samples) {
    const quint32 count = countOf(samples);
    return eachSample(bytes, directory[kBitsPerSample], count, 8) &&
           single(bytes, directory[kPhotometric]) == kRgb &&
           absentOr(bytes, directory[kCompression], 1) &&
           absentOr(bytes, directory[kPlanarConfiguration], 1) &&
           absentOr(bytes, directory[kFillOrder], 1) &&
           absentOr(bytes, directory[kOrientation], 1) &&
           absentOr(bytes, directory[kSubfileType], 0) &&
           (!directory[kSampleFormat] || eachSample(bytes, directory[kSampleFormat], count, 1));
}

// Within the caller's cap, and within the allocation limit at which Qt's reader refuses.
bool sizeAllowed(quint32 width, quint32 height, qint64 maxPixels) {
    const quint64 pixels = quint64(width) * height;
    if (width == 0 || height == 0 || pixels > kMostPixels || qint64(pixels) > maxPixels) {
        return false;
    }
    const quint64 limit = quint64(qMax(QImageReader::allocationLimit(), 0)) << 20;
    return limit == 0 || pixels * sizeof(QRgb) <= limit;
}

struct Strips {
    quint32 width = 0;
    quint32 height = 0;
    quint32 rowsPerStrip = 0;
    quint32 count = 0;
    Entry offsets;
    Entry byteCounts;
    Samples samples = Samples::Rgb;

    quint64 rowBytes() const { return quint64(width) * countOf(samples); }
    quint32 rowsIn(quint32 strip) const {
        return quint32(std::min<quint64>(rowsPerStrip, height - quint64(strip) * rowsPerStrip));
    }
};

// Whether each strip holds exactly its rows and lies within the bytes. A strip of another
// length is left to Qt, whose reader guesses lengths it finds doubtful.
bool stripsFit(const TiffBytes& bytes, const Strips& strips) {
    if (strips.offsets.count != strips.count || strips.byteCounts.count != strips.count) {
        return false;
    }
    for (quint32 strip = 0; strip < strips.count; ++strip) {
        const auto offset = valueOf(bytes, strips.offsets, strip);
        const auto byteCount = valueOf(bytes, strips.byteCounts, strip);
        const quint64 length = strips.rowsIn(strip) * strips.rowBytes();
        if (!offset || !byteCount || *byteCount != length || !bytes.holds(*offset, length)) {
            return false;
        }
    }
    return true;
}

// libtiff counts strips in 32 bits and finds none, refusing the picture, when the height plus
// RowsPerStrip - 1 does not fit; the largest RowsPerStrip stands for one strip.
bool stripCountOverflows(quint32 height, quint32 rowsPerStrip) {
    constexpr quint32 kOneStrip = 0xffffffffU;
    return rowsPerStrip != kOneStrip && quint64(height) + rowsPerStrip - 1 >= kOneStrip;
}

std::optional<Strips> stripsOf(const TiffBytes& bytes, const Directory& directory, Samples samples,
                               qint64 maxPixels) {
    const auto width = single(bytes, directory[kWidth]);
    const auto height = single(bytes, directory[kHeight]);
    if (!width || !height || !sizeAllowed(*width, *height, maxPixels) ||
        !directory[kStripOffsets] || !directory[kStripByteCounts]) {
        return std::nullopt;
    }
    const auto rowsPerStrip =
        directory[kRowsPerStrip] ? single(bytes, directory[kRowsPerStrip]) : height;
    if (!rowsPerStrip || *rowsPerStrip == 0 || stripCountOverflows(*height, *rowsPerStrip)) {
        return std::nullopt;
    }
    Strips strips{*width,
                  *height,
                  std::min(*rowsPerStrip, *height),
                  0,
                  *directory[kStripOffsets],
                  *directory[kStripByteCounts],
                  samples};
    strips.count = (strips.height - 1) / strips.rowsPerStrip + 1;
    if (!stripsFit(bytes, strips)) {
        return std::nullopt;
    }
    return strips;
}

// The resolution as Qt's reader takes it: both values as floats, in dots per inch unless the
// unit says centimetres; without a unit, or without values, the picture keeps its own.
struct Resolution {
    bool given = false;
    float x = 0;
    float y = 0;
    quint32 unit = kInch;
};

std::optional<float> rationalOf(const TiffBytes& bytes, const std::optional<Entry>& entry) {
    if (!entry || entry->type != kRational || entry->count != 1) {
        return std::nullopt;
    }
    const auto numerator = bytes.number(entry->valuesAt, 4);
    const auto denominator = bytes.number(entry->valuesAt + 4, 4);
    if (!numerator || !denominator || *denominator == 0) {
        return std::nullopt;
    }
    const double value = double(*numerator) / double(*denominator);
    if (value > kMostResolution) {
        return std::nullopt;
    }
    return float(value);
}

// None when the tags may be read otherwise than here: one value without the other, a zero
// denominator, a huge value, an unknown unit.
std::optional<Resolution> resolutionOf(const TiffBytes& bytes, const Directory& directory) {
    Resolution resolution;
    if (directory[kResolutionUnit]) {
        const auto unit = single(bytes, directory[kResolutionUnit]);
        if (!unit || *unit < 1 || *unit > kCentimetre) {
            return std::nullopt;
        }
        resolution.unit = *unit;
    }
    if (!directory[kXResolution] && !directory[kYResolution]) {
        return resolution;
    }
    const auto x = rationalOf(bytes, directory[kXResolution]);
    const auto y = rationalOf(bytes, directory[kYResolution]);
    if (!x || !y) {
        return std::nullopt;
    }
    resolution.given = true;
    resolution.x = *x;
    resolution.y = *y;
    return resolution;
}

// The same arithmetic as Qt's reader, in the same types, for the same rounding.
void applyResolution(const Resolution& resolution, QImage& picture) {
    if (!resolution.given) {
        return;
    }
    if (resolution.unit == kCentimetre) {
        picture.setDotsPerMeterX(qRound(resolution.x * 100));
        picture.setDotsPerMeterY(qRound(resolution.y * 100));
    } else if (resolution.unit == kInch) {
        picture.setDotsPerMeterX(qRound(resolution.x * (100 / 2.54)));
        picture.setDotsPerMeterY(qRound(resolution.y * (100 / 2.54)));
    }
}

// libtiff's premultiplication, which Qt's reader gets: each colour times alpha / 255, rounded.
void premultiply(QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const uint a = qAlpha(pixel[x]);
            const auto times = [a](uint colour) { return (colour * a + 127) / 255; };
            pixel[x] = qRgba(times(qRed(pixel[x])), times(qGreen(pixel[x])), times(qBlue(pixel[x])),
                             int(a));
        }
    }
    picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

// The picture in the format Qt's reader gives, from the bytes of one strip as they lie, by Qt's
// own conversions where they are exact.
QImage stripPixels(const TiffBytes& bytes, const Strips& strips, quint32 strip) {
    const auto stored = [&](QImage::Format format) {
        return QImage(bytes.at(*valueOf(bytes, strips.offsets, strip)), int(strips.width),
                      int(strips.rowsIn(strip)), qsizetype(strips.rowBytes()), format);
    };
    switch (strips.samples) {
    case Samples::Rgb:
        return stored(QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
    case Samples::RgbAndExtra:
        return stored(QImage::Format_RGBA8888).convertToFormat(QImage::Format_ARGB32);
    case Samples::RgbAndAlpha:
        return stored(QImage::Format_RGBA8888_Premultiplied)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    case Samples::RgbAndStraightAlpha:
        break;
    }
    QImage picture = stored(QImage::Format_RGBA8888).convertToFormat(QImage::Format_ARGB32);
    premultiply(picture);
    return picture;
}

QImage pixelsOf(const TiffBytes& bytes, const Strips& strips) {
    if (strips.count == 1) {
        return stripPixels(bytes, strips, 0);
    }
    QImage picture;
    int y = 0;
    for (quint32 strip = 0; strip < strips.count; ++strip) {
        const QImage rows = stripPixels(bytes, strips, strip);
        if (!rows.isNull() && picture.isNull()) {
            picture = QImage(int(strips.width), int(strips.height), rows.format());
        }
        if (rows.isNull() || picture.isNull()) {
            return {};
        }
        for (int row = 0; row < rows.height(); ++row) {
            std::memcpy(picture.scanLine(y++), rows.constScanLine(row),
                        size_t(rows.bytesPerLine()));
        }
    }
    return picture;
}

} // namespace

std::optional<QImage> UncompressedTiffReader::read(const QByteArray& bytes, qint64 maxPixels) {
    if (!bytes.startsWith(QByteArrayLiteral("II*\0")) &&
        !bytes.startsWith(QByteArrayLiteral("MM\0*"))) {
        return std::nullopt;
    }
    const TiffBytes tiff(bytes);
    const auto directory = Directory::first(tiff);
    const auto samples = directory ? samplesOf(tiff, *directory) : std::nullopt;
    if (!samples || !isPlainRgb(tiff, *directory, *samples)) {
        return std::nullopt;
    }
    const auto strips = stripsOf(tiff, *directory, *samples, maxPixels);
    const auto resolution = resolutionOf(tiff, *directory);
    if (!strips || !resolution) {
        return std::nullopt;
    }
    QImage picture = pixelsOf(tiff, *strips);
    if (picture.isNull()) {
        return std::nullopt;
    }
    applyResolution(*resolution, picture);
    return picture;
}

} // namespace cutivo
