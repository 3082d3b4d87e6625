/*
 * Reads a binary property list in place from the caller's bytes, so the buffer must outlive the
 * BinaryPlist and every Object taken from it. open checks the header magic and the trailer, from
 * which readTrailer takes the offset and reference widths, the object count, the top object and
 * the offset-table position. object decodes one marker into a kind, a count and a payload
 * position. The accessors read values from that Object, while reference and lookup walk array and
 * dictionary slots.
 */
#include "archive/BinaryPlist.h"

#include <cstring>

namespace cutivo {

namespace {

// The header is the eight magic bytes. The trailer is the fixed block at the end, and its last 26
// bytes hold the widths, the count, the top object and the table offset read below.
constexpr qsizetype kHeaderSize = 8;
constexpr qsizetype kTrailerSize = 32;

// These are the kinds whose low four bits can be 0xF to say that the real count follows as a
// separate integer object.
bool isSized(int kind) {
    return kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0x7 || kind == 0xA || kind == 0xC ||
           kind == 0xD;
}

} // namespace

std::optional<BinaryPlist> BinaryPlist::open(QByteArrayView bytes, qsizetype maxObjects,
                                             QString* error) {
    BinaryPlist plist(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const QString reason = plist.readTrailer(maxObjects);
    if (!reason.isEmpty()) {
        if (error != nullptr)
            *error = reason;
        return std::nullopt;
    }
    return plist;
}

QString BinaryPlist::readTrailer(qsizetype maxObjects) {
    // The minimum of 41 bytes is the header, the trailer and one marker byte.
    if (size_ < kHeaderSize + kTrailerSize + 1 || std::memcmp(data_, "bplist00", 8) != 0)
        return QStringLiteral("binary property list is truncated");
    const qsizetype trailer = size_ - kTrailerSize;
    offsetSize_ = data_[trailer + 6];
    refSize_ = data_[trailer + 7];
    const auto objectCount = readUnsigned(trailer + 8, 8);
    const auto top = readUnsigned(trailer + 16, 8);
    const auto offsetTable = readUnsigned(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
        return QStringLiteral("binary property list has a bad trailer");
    if (!objectCount || *objectCount == 0 || *objectCount > quint64(maxObjects))
        return QStringLiteral("binary property list has too many objects");
    objectCount_ = qsizetype(*objectCount);
    // The offset table must start after the header and fit before the trailer; for example, 3
    // objects with 2-byte offsets need 6 bytes there. Writing the test as a subtraction avoids
    // overflow.
    if (!top || *top >= quint64(objectCount_) || !offsetTable ||
        *offsetTable < quint64(kHeaderSize) || *offsetTable > quint64(trailer) ||
        quint64(trailer) - *offsetTable < quint64(objectCount_) * quint64(offsetSize_))
        return QStringLiteral("binary property list has a bad offset table");
    top_ = qsizetype(*top);
    offsetTable_ = qsizetype(*offsetTable);
    return {};
}

std::optional<quint64> BinaryPlist::readUnsigned(qsizetype position, int width) const {
    if (position < 0 || width < 1 || width > 8 || position > size_ - width)
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | data_[position + i];
    return value;
}

std::optional<BinaryPlist::Object> BinaryPlist::object(qsizetype index) const {
    if (index < 0 || index >= objectCount_)
        return std::nullopt;
    // Object offsets must fall after the header and before the offset table, which confines every
    // payload to the object area.
    const auto offset = readUnsigned(offsetTable_ + index * offsetSize_, offsetSize_);
    if (!offset || *offset < quint64(kHeaderSize) || *offset >= quint64(offsetTable_))
        return std::nullopt;
    qsizetype position = qsizetype(*offset);
    const unsigned char marker = data_[position++];
    const int kind = marker >> 4;
    const int info = marker & 0x0F;
    quint64 count = quint64(info);
    // Example: marker 0x5F followed by 0x10 0x20 is ASCII text whose count, 32, comes from a
    // one-byte integer (width 1 << 0), and position then moves past both bytes. A width nibble
    // above 3 gives more than eight bytes and is rejected.
    if (isSized(kind) && info == 0x0F) {
        if (position >= offsetTable_ || (data_[position] >> 4) != 0x1)
            return std::nullopt;
        const int width = 1 << (data_[position] & 0x0F);
        const auto length = width <= 8 ? readUnsigned(position + 1, width) : std::nullopt;
        if (!length)
            return std::nullopt;
        count = *length;
        position += 1 + width;
    }
    // Every count is checked against the bytes left before it is multiplied.
    const auto room = quint64(offsetTable_ - position);
    Object object;
    object.position = position;
    quint64 payload = 0;
    switch (kind) {
    case 0x0:
        if (info == 0x0) {
            object.kind = Kind::Null;
        } else if (info == 0x8 || info == 0x9) {
            object.kind = Kind::Bool;
            object.flag = info == 0x9;
        } else {
            return std::nullopt;
        }
        return object;
    case 0x1:
        if (info > 4)
            return std::nullopt;
        object.kind = Kind::Integer;
        // Integers take 1, 2, 4, 8 or 16 bytes (1 << info); any info above 4 is refused.
        payload = quint64(1) << info;
        object.count = payload;
        break;
    case 0x2:
    case 0x3:
        // Reals take 4 or 8 bytes, and dates take 8.
        if ((kind == 0x2 && info != 2 && info != 3) || (kind == 0x3 && info != 3))
            return std::nullopt;
        object.kind = kind == 0x2 ? Kind::Real : Kind::Date;
        payload = quint64(1) << info;
        object.count = payload;
        break;
    case 0x4:
    case 0x5:
    case 0x7:
        object.kind = kind == 0x4 ? Kind::Data : Kind::Text;
        // textForm tells text how to decode: 1 for the ASCII kind, 2 for two-byte units and 3 for
        // the UTF-8 kind.
        object.textForm = kind == 0x5 ? 1 : 3;
        object.count = count;
        payload = count;
        break;
    case 0x6:
        if (count > room)
            return std::nullopt;
        object.kind = Kind::Text;
        object.textForm = 2;
        object.count = count;
        payload = count * 2;
        break;
    case 0x8:
        object.kind = Kind::Uid;
        object.count = quint64(info) + 1;
        payload = object.count;
        break;
    case 0xA:
    case 0xC:
        if (count > room)
            return std::nullopt;
        object.kind = kind == 0xA ? Kind::Array : Kind::Other;
        object.count = count;
        payload = count * quint64(refSize_);
        break;
    case 0xD:
        if (count > room)
            return std::nullopt;
        object.kind = Kind::Dict;
        object.count = count;
        payload = count * 2 * quint64(refSize_);
        break;
    default:
        return std::nullopt;
    }
    if (payload > room)
        return std::nullopt;
    return object;
}

qint64 BinaryPlist::integer(const Object& object) const {
    // Sixteen-byte integers keep their low 64 bits; eight-byte ones are signed.
    const int width = object.count > 8 ? 8 : int(object.count);
    const qsizetype at = object.position + qsizetype(object.count) - width;
    return qint64(readUnsigned(at, width).value_or(0));
}

double BinaryPlist::real(const Object& object) const {
    // count is 4 or 8 here; a 4-byte value is reinterpreted as a float from the low 32 bits of the
    // big-endian read.
    const quint64 bits = readUnsigned(object.position, int(object.count)).value_or(0);
    if (object.count == 4) {
        float value = 0;
        const auto narrow = quint32(bits);
        std::memcpy(&value, &narrow, sizeof value);
        return double(value);
    }
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

quint64 BinaryPlist::uid(const Object& object) const {
    return readUnsigned(object.position, int(object.count)).value_or(0);
}

QByteArrayView BinaryPlist::data(const Object& object) const {
    return {reinterpret_cast<const char*>(data_ + object.position), qsizetype(object.count)};
}

QString BinaryPlist::text(const Object& object) const {
    const auto* start = reinterpret_cast<const char*>(data_ + object.position);
    switch (object.textForm) {
    case 1:
        // Bytes above 0x7F in an ASCII string are not ASCII: read them as UTF-8 (invalid
        // sequences become replacement characters).
        return QString::fromUtf8(start, qsizetype(object.count));
    case 2: {
        // Each unit is built big-endian from two bytes, so the bytes 0x00 0x41 give the character
        // A.
        QString text(qsizetype(object.count), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t((data_[object.position + 2 * i] << 8) |
                                     data_[object.position + 2 * i + 1]));
        return text;
    }
    default:
        return QString::fromUtf8(start, qsizetype(object.count));
    }
}

qsizetype BinaryPlist::textBytes(const Object& object) const {
    return qsizetype(object.count) * 2;
}

// One-byte forms are compared as raw bytes. Two-byte text matches only when each unit's high byte
// is zero and its low byte equals the character.
bool BinaryPlist::textEquals(const Object& object, std::string_view ascii) const {
    if (object.kind != Kind::Text || object.count != ascii.size())
        return false;
    if (object.textForm != 2)
        return std::memcmp(data_ + object.position, ascii.data(), ascii.size()) == 0;
    for (size_t i = 0; i < ascii.size(); ++i) {
        const qsizetype at = object.position + qsizetype(2 * i);
        if (data_[at] != 0 || data_[at + 1] != static_cast<unsigned char>(ascii[i]))
            return false;
    }
    return true;
}

// A dictionary's slots hold keys first and then values, so slot i < count is key i and slot count
// + i is its value. A reference at or past the object count gives -1.
qsizetype BinaryPlist::reference(const Object& container, quint64 slot) const {
    const quint64 total = container.kind == Kind::Dict ? container.count * 2 : container.count;
    if (slot >= total)
        return -1;
    const auto value = readUnsigned(container.position + qsizetype(slot) * refSize_, refSize_);
    if (!value || *value >= quint64(objectCount_))
        return -1;
    return qsizetype(*value);
}

// A linear scan over the keys, where the first key equal to `key` wins. A missing key or a
// non-dictionary gives -1, and an invalid key reference yields -1, which object rejects.
qsizetype BinaryPlist::lookup(const Object& dict, std::string_view key) const {
    if (dict.kind != Kind::Dict)
        return -1;
    for (quint64 i = 0; i < dict.count; ++i) {
        const auto keyObject = object(reference(dict, i));
        if (keyObject && textEquals(*keyObject, key))
            return reference(dict, dict.count + i);
    }
    return -1;
}

} // namespace cutivo
