/*
 * Encodes an opaque RGB32 or RGB888 QImage as an LZW TIFF held in memory. libtiff writes the
 * header and tags through callbacks that read, write and seek in a MemoryFile. Each strip's LZW
 * data comes from StripEncoder and is handed over with TIFFWriteRawStrip, so libtiff never
 * compresses anything itself. setTags must run before any strip is encoded, because it fixes
 * RowsPerStrip, which write() uses to cut the rows into strips; each strip gets its own
 * StripEncoder.
 */
#include "model/transform/LzwTiffWriter.h"

#include <QColorSpace>
#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

extern "C" {
#include <tiffio.h>
}

namespace cutivo {

namespace {

// TIFF's LZW: 9 to 12-bit codes written most significant bit first, code 256 clears the
// table, 257 ends the strip, new strings from 258 on; the code width grows as libtiff's
// encoder grows it (and its decoder expects), and a full table is cleared.
constexpr uint32_t kClear = 256;
constexpr uint32_t kEnd = 257;
constexpr uint32_t kFirstFree = 258;
constexpr int kMinBits = 9;
constexpr int kMaxBits = 12;
// The table is cleared as soon as next_ reaches 4094, so the highest string code ever emitted is
// 4093.
constexpr uint32_t kTableFull = (1U << kMaxBits) - 2;

// Encodes one strip. The string table is a trie kept small enough for the first-level cache:
// each code's first longer string, the next string with the same prefix, and the byte that
// ends it. The codes go to a buffer sized for the worst case (a 12-bit code per byte).
class StripEncoder {
public:
    StripEncoder(QByteArray& out, qint64 inputBytes)
        : out_(out) {
        // At most one 12-bit code per input byte, i.e. 1.5 bytes each, plus room for the clear,
        // end and padding bits: 1000 input bytes reserve 1516.
        out_.resize(static_cast<qsizetype>(inputBytes + inputBytes / 2 + 16));
        at_ = begin();
        end_ = begin() + out_.size();
        // Only child_ needs clearing: 0 means "no longer string", since string codes start at 258;
        // sibling_ and suffix_ are read only for codes reached through child_, which were written
        // since the last clear.
        std::fill(std::begin(child_), std::end(child_), 0);
        // Every strip opens with a clear at 9 bits, so the decoder starts from an empty table.
        writeCode(kClear);
    }

    void put(const uint8_t* bytes, qsizetype count) {
        qsizetype i = 0;
        // prefix_ is -1 until the first byte arrives; afterwards it carries the pending string
        // across calls, so a string may span two rows.
        int32_t prefix = prefix_;
        if (prefix < 0 && count > 0) {
            prefix = bytes[i++];
        }
        for (; i < count; ++i) {
            const uint8_t byte = bytes[i];
            // Walks prefix's children, a list linked through sibling_, looking for the string
            // prefix + byte.
            uint16_t code = child_[prefix];
            while (code != 0 && suffix_[code] != byte) {
                code = sibling_[code];
            }
            if (code != 0) {
                prefix = code;
                continue;
            }
            // prefix + byte is new: emit prefix at the current width, record the new string at the
            // head of prefix's child list, and restart from byte alone.
            writeCode(static_cast<uint32_t>(prefix));
            suffix_[next_] = byte;
            sibling_[next_] = child_[prefix];
            child_[prefix] = static_cast<uint16_t>(next_);
            prefix = byte;
            advance();
        }
        prefix_ = prefix;
    }

    void finish() {
        if (prefix_ >= 0) {
            // The pending string is never emitted by put(), so it goes out here, before the end
            // code.
            writeCode(static_cast<uint32_t>(prefix_));
            advance(); // the decoder adds an entry for this code too
        }
        writeCode(kEnd);
        // The last partial byte is padded with zero bits on its right, keeping codes most
        // significant bit first.
        if (bitCount_ > 0) {
            *at_++ = static_cast<uint8_t>((bits_ << (8 - bitCount_)) & 0xff);
        }
        // Shrinks the buffer from its worst-case size to the bytes actually written.
        out_.resize(static_cast<qsizetype>(at_ - begin()));
    }

private:
    uint8_t* begin() { return reinterpret_cast<uint8_t*>(out_.data()); }

    void writeCode(uint32_t code) {
        if (end_ - at_ < 8) { // never with the worst-case size, kept for safety
            const qsizetype used = at_ - begin();
            out_.resize(out_.size() * 2 + 16);
            at_ = begin() + used;
            end_ = begin() + out_.size();
        }
        // bits_ holds at most 7 leftover bits plus one code of at most 12 bits, so it never
        // overflows.
        bits_ = (bits_ << width_) | code;
        bitCount_ += width_;
        // Emits every complete byte from the top: after the first 9-bit clear, one byte goes out
        // and 1 bit stays in bits_.
        while (bitCount_ >= 8) {
            bitCount_ -= 8;
            *at_++ = static_cast<uint8_t>((bits_ >> bitCount_) & 0xff);
        }
    }

    // A string was added: the next code, a wider code, or a cleared table.
    void advance() {
        ++next_;
        if (next_ == kTableFull) {
            writeCode(kClear);
            std::fill(std::begin(child_), std::end(child_), 0);
            next_ = kFirstFree;
            width_ = kMinBits;
        } else if (next_ > (1U << width_) - 1) {
            ++width_;
        }
    }

    static constexpr size_t kCodes = size_t(1) << kMaxBits;
    QByteArray& out_;
    uint8_t* at_ = nullptr;
    uint8_t* end_ = nullptr;
    uint16_t child_[kCodes];
    uint16_t sibling_[kCodes];
    uint8_t suffix_[kCodes];
    int32_t prefix_ = -1;
    uint32_t next_ = kFirstFree;
    uint32_t width_ = kMinBits;
    uint64_t bits_ = 0;
    uint32_t bitCount_ = 0;
};

// The TIFF file in memory, for libtiff's client interface.
struct MemoryFile {
    QByteArray bytes;
    qint64 position = 0;
};

tsize_t readProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    // A read at or past the end returns 0 bytes instead of a negative count.
    const qint64 count = std::clamp<qint64>(file->bytes.size() - file->position, 0, size);
    std::memcpy(buffer, file->bytes.constData() + file->position, static_cast<size_t>(count));
    file->position += count;
    return static_cast<tsize_t>(count);
}

tsize_t writeProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    // Writes past the end grow the buffer, so libtiff can append the directory after the strips.
    if (file->position + size > file->bytes.size()) {
        file->bytes.resize(file->position + size);
    }
    std::memcpy(file->bytes.data() + file->position, buffer, static_cast<size_t>(size));
    file->position += size;
    return size;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    const auto delta = static_cast<qint64>(offset);
    if (whence == SEEK_SET) {
        file->position = delta;
    } else if (whence == SEEK_CUR) {
        file->position += delta;
    } else {
        // Any other whence is treated as relative to the end.
        file->position = file->bytes.size() + delta;
    }
    return static_cast<toff_t>(file->position);
}

// Nothing to release: the bytes stay in the MemoryFile for write() to return.
int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    return static_cast<toff_t>(static_cast<MemoryFile*>(handle)->bytes.size());
}

// Returning 0 tells libtiff no mapping is available, so it uses readProc.
int mapProc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void unmapProc(thandle_t, tdata_t, toff_t) {}

// The tags Qt's writer sets for an opaque RGB picture, in its terms (resolution in
// centimetres when both are whole, in inches otherwise; rows per strip aiming at 4 MB).
bool setTags(TIFF* tiff, const QImage& picture, uint32_t* rowsPerStrip) {
    const int dpmX = picture.dotsPerMeterX();
    const int dpmY = picture.dotsPerMeterY();
    // Centimetres only when both densities are whole per centimetre: 3900 dots per metre becomes
    // 39.
    const bool centimetres = dpmX % 100 == 0 && dpmY % 100 == 0;
    const bool resolution = centimetres
                                ? TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER) &&
                                      TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpmX / 100.0) &&
                                      TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpmY / 100.0)
                                : TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
                                      TIFFSetField(tiff, TIFFTAG_XRESOLUTION,
                                                   static_cast<float>(picture.logicalDpiX())) &&
                                      TIFFSetField(tiff, TIFFTAG_YRESOLUTION,
                                                   static_cast<float>(picture.logicalDpiY()));
    if (!TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width()) ||
        !TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height()) ||
        !TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) || !resolution ||
        !TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) ||
        !TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) ||
        !TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) ||
        !TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) ||
        !TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8)) {
        return false;
    }
    // Depends on width, samples and bits, so it runs after those tags are set; the max keeps the
    // division below from dividing by zero.
    const qint64 scanline = std::max<qint64>(1, static_cast<qint64>(TIFFScanlineSize(tiff)));
    // With width 1000 a scanline is 3000 bytes, so 4194304 / 3000 = 1398 rows are requested.
    const auto requested =
        static_cast<uint32_t>(std::clamp<qint64>((4 * 1024 * 1024) / scanline, 1, UINT_MAX));
    *rowsPerStrip = TIFFDefaultStripSize(tiff, requested);
    return TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, *rowsPerStrip) != 0;
}

// Rows [first, end) as RGB bytes, each row read from the picture's own scanline.
void encodeRows(const QImage& picture, int first, int end, QByteArray& strip) {
    const qsizetype rowBytes = 3 * static_cast<qsizetype>(picture.width());
    StripEncoder encoder(strip, rowBytes * (end - first));
    // RGB888 scanlines already hold R, G, B bytes and go to the encoder as they lie; RGB32 pixels
    // are repacked into row first.
    const bool packed = picture.format() == QImage::Format_RGB888;
    std::vector<uint8_t> row(packed ? 0 : static_cast<size_t>(rowBytes));
    for (int y = first; y < end; ++y) {
        const uchar* line = picture.constScanLine(y);
        if (packed) {
            encoder.put(line, rowBytes);
            continue;
        }
        const auto* pixels = reinterpret_cast<const QRgb*>(line);
        for (qsizetype x = 0; x < picture.width(); ++x) {
            row[3 * x] = static_cast<uint8_t>(qRed(pixels[x]));
            row[3 * x + 1] = static_cast<uint8_t>(qGreen(pixels[x]));
            row[3 * x + 2] = static_cast<uint8_t>(qBlue(pixels[x]));
        }
        encoder.put(row.data(), rowBytes);
    }
    encoder.finish();
}

} // namespace

bool LzwTiffWriter::handles(const QImage& picture) {
    return !picture.isNull() &&
           (picture.format() == QImage::Format_RGB32 ||
            picture.format() == QImage::Format_RGB888) &&
           !picture.colorSpace().isValid() && picture.textKeys().isEmpty();
}

std::optional<QByteArray> LzwTiffWriter::write(const QImage& picture) {
    if (!handles(picture)) {
        return std::nullopt;
    }
    MemoryFile file;
    // "w" opens for writing; "B" asks for most significant bit first fill order, the order
    // StripEncoder packs codes in.
    TIFF* tiff = TIFFClientOpen("picture", "wB", &file, readProc, writeProc, seekProc, closeProc,
                                sizeProc, mapProc, unmapProc);
    if (tiff == nullptr) {
        return std::nullopt;
    }
    uint32_t rowsPerStrip = 0;
    // rowsPerStrip > 0 keeps the loop below from stepping by zero.
    bool written = setTags(tiff, picture, &rowsPerStrip) && rowsPerStrip > 0;
    QByteArray strip;
    for (int first = 0, index = 0; written && first < picture.height();
         first += static_cast<int>(rowsPerStrip), ++index) {
        // The last strip takes whatever rows remain: height 3000 with 1398 rows per strip gives
        // strips of 1398, 1398 and 204.
        const int end =
            static_cast<int>(std::min<qint64>(picture.height(), qint64(first) + rowsPerStrip));
        strip.clear();
        encodeRows(picture, first, end, strip);
        // A strip counts as written only if libtiff reports every byte taken; the loop stops at
        // the first failure.
        written = TIFFWriteRawStrip(tiff, static_cast<uint32_t>(index), strip.data(),
                                    static_cast<tmsize_t>(strip.size())) == strip.size();
    }
    // Closing writes out the directory, so file.bytes is complete only after this; it also runs
    // after a failure to release the handle.
    TIFFClose(tiff);
    if (!written) {
        return std::nullopt;
    }
    return file.bytes;
}

} // namespace cutivo
