#include "archive/PlistGuard.h"

#include <optional>
#include <utility>
#include <vector>

namespace cutivo {

namespace {

constexpr qsizetype kHeaderSize = 8;
constexpr qsizetype kTrailerSize = 32;

// A binary property list's layout: object table, offset table, trailer.
class BinaryLayout {
public:
    explicit BinaryLayout(const QByteArray& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , size_(bytes.size()) {}

    QString readTrailer(qsizetype maxObjects) {
        if (size_ < kHeaderSize + kTrailerSize + 1)
            return QStringLiteral("binary property list is truncated");
        const qsizetype trailer = size_ - kTrailerSize;
        offsetSize_ = data_[trailer + 6];
        refSize_ = data_[trailer + 7];
        const auto objectCount = readUnsigned(trailer + 8, 8);
        const auto top = readUnsigned(trailer + 16, 8);
        const auto offsetTable = readUnsigned(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return QStringLiteral("binary property list has a bad trailer");
        if (!objectCount || *objectCount == 0 || *objectCount > uint64_t(maxObjects))
            return QStringLiteral("binary property list has too many objects");
        objectCount_ = qsizetype(*objectCount);
        if (!top || *top >= uint64_t(objectCount_) || !offsetTable ||
            *offsetTable < uint64_t(kHeaderSize) || *offsetTable > uint64_t(trailer) ||
            uint64_t(trailer) - *offsetTable < uint64_t(objectCount_) * offsetSize_)
            return QStringLiteral("binary property list has a bad offset table");
        top_ = qsizetype(*top);
        offsetTable_ = qsizetype(*offsetTable);
        return {};
    }

    qsizetype objectCount() const { return objectCount_; }
    qsizetype top() const { return top_; }

    // References held by object `index`; nullopt when it does not fit the object table.
    std::optional<std::vector<qsizetype>> childrenOf(qsizetype index) const {
        const auto offset = readUnsigned(offsetTable_ + index * offsetSize_, offsetSize_);
        if (!offset || *offset < uint64_t(kHeaderSize) || *offset >= uint64_t(offsetTable_))
            return std::nullopt;
        qsizetype position = qsizetype(*offset);
        const unsigned char marker = data_[position++];
        const int kind = marker >> 4;
        const auto count = lengthOf(marker, position);
        if (!count)
            return std::nullopt;
        const auto payload = payloadSize(kind, marker & 0x0F, *count);
        if (!payload || *payload > uint64_t(offsetTable_ - position))
            return std::nullopt;
        std::vector<qsizetype> children;
        if (!isContainer(kind))
            return children;
        for (uint64_t i = 0; i < *payload / refSize_; ++i) {
            const auto child = readUnsigned(position + qsizetype(i) * refSize_, refSize_);
            if (!child || *child >= uint64_t(objectCount_))
                return std::nullopt;
            children.push_back(qsizetype(*child));
        }
        return children;
    }

private:
    static bool isContainer(int kind) {
        return kind == 0xA || kind == 0xB || kind == 0xC || kind == 0xD;
    }

    std::optional<uint64_t> readUnsigned(qsizetype position, int width) const {
        if (position < 0 || width < 1 || width > 8 || position > size_ - width)
            return std::nullopt;
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | data_[position + i];
        return value;
    }

    // The element count of a sized object (data, strings, containers); advances past an
    // extended count. Other objects have no count.
    std::optional<uint64_t> lengthOf(unsigned char marker, qsizetype& position) const {
        const int kind = marker >> 4;
        const bool sized =
            kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0x7 || isContainer(kind);
        if (!sized || (marker & 0x0F) != 0x0F)
            return uint64_t(marker & 0x0F);
        if (position >= offsetTable_ || (data_[position] >> 4) != 0x1)
            return std::nullopt;
        const int width = 1 << (data_[position] & 0x0F);
        const auto length = readUnsigned(position + 1, width);
        if (!length || width > 8)
            return std::nullopt;
        position += 1 + width;
        return length;
    }

    // Bytes that follow the marker (and extended count), or nullopt for an unknown kind.
    std::optional<uint64_t> payloadSize(int kind, int info, uint64_t count) const {
        const uint64_t limit = uint64_t(size_);
        switch (kind) {
        case 0x0:
            return 0;
        case 0x1:
        case 0x2:
            return info <= 4 ? std::optional<uint64_t>(uint64_t(1) << info) : std::nullopt;
        case 0x3:
            return 8;
        case 0x4:
        case 0x5:
        case 0x7:
            return count;
        case 0x6:
            return count <= limit ? std::optional<uint64_t>(count * 2) : std::nullopt;
        case 0x8:
            return uint64_t(info) + 1;
        case 0xA:
        case 0xB:
        case 0xC:
            return count <= limit ? std::optional<uint64_t>(count * refSize_) : std::nullopt;
        case 0xD:
            return count <= limit ? std::optional<uint64_t>(count * 2 * refSize_) : std::nullopt;
        default:
            return std::nullopt;
        }
    }

    const unsigned char* data_;
    qsizetype size_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    qsizetype objectCount_ = 0;
    qsizetype top_ = 0;
    qsizetype offsetTable_ = 0;
};

// Size of the tree the parser would build from each object, with cycle and depth checks.
class ExpansionCounter {
public:
    ExpansionCounter(const BinaryLayout& layout, const PlistGuard::Bounds& bounds)
        : layout_(layout)
        , bounds_(bounds)
        , nodes_(size_t(layout.objectCount()), kUnvisited) {}

    QString countFrom(qsizetype index) {
        const auto nodes = count(index, 1);
        return nodes ? QString() : error_;
    }

private:
    static constexpr qsizetype kUnvisited = -1;
    static constexpr qsizetype kInProgress = -2;

    std::optional<qsizetype> count(qsizetype index, int depth) {
        qsizetype& known = nodes_[size_t(index)];
        if (known == kInProgress)
            return fail(QStringLiteral("binary property list refers to itself"));
        if (known >= 0)
            return known;
        if (depth > bounds_.maxDepth)
            return fail(QStringLiteral("binary property list is nested too deeply"));
        known = kInProgress;
        const auto children = layout_.childrenOf(index);
        if (!children)
            return fail(QStringLiteral("binary property list has a malformed object"));
        qsizetype total = 1;
        for (const qsizetype child : *children) {
            const auto childNodes = count(child, depth + 1);
            if (!childNodes)
                return std::nullopt;
            total += *childNodes;
            if (total > bounds_.maxNodes)
                return fail(QStringLiteral("binary property list expands to too many values"));
        }
        nodes_[size_t(index)] = total;
        return total;
    }

    std::nullopt_t fail(const QString& reason) {
        error_ = reason;
        return std::nullopt;
    }

    const BinaryLayout& layout_;
    const PlistGuard::Bounds& bounds_;
    std::vector<qsizetype> nodes_;
    QString error_;
};

bool startsWith(const QByteArray& bytes, qsizetype from, const char* text) {
    return from <= bytes.size() && QByteArrayView(bytes).sliced(from).startsWith(text);
}

} // namespace

PlistGuard::Form PlistGuard::formOf(const QByteArray& bytes) {
    if (bytes.startsWith("bplist00"))
        return Form::Binary;
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < bytes.size() && QChar::isSpace(uchar(bytes.at(start))))
        ++start;
    if (startsWith(bytes, start, "<?xml") || startsWith(bytes, start, "<plist") ||
        startsWith(bytes, start, "<!DOCTYPE"))
        return Form::Xml;
    return Form::Unknown;
}

QString PlistGuard::check(const QByteArray& bytes, const Bounds& bounds) {
    switch (formOf(bytes)) {
    case Form::Binary:
        return checkBinary(bytes, bounds);
    case Form::Xml:
        return checkXml(bytes, bounds);
    case Form::Unknown:
        break;
    }
    return QStringLiteral("not a property list");
}

QString PlistGuard::checkBinary(const QByteArray& bytes, const Bounds& bounds) {
    BinaryLayout layout(bytes);
    const QString trailerError = layout.readTrailer(bounds.maxObjects);
    if (!trailerError.isEmpty())
        return trailerError;
    ExpansionCounter counter(layout, bounds);
    return counter.countFrom(layout.top());
}

// Tags give an upper bound of nesting and element count. Comments, character data,
// processing instructions and declarations are skipped whole: a closing tag written inside a
// comment must not lower the depth the parser will really reach.
QString PlistGuard::checkXml(const QByteArray& bytes, const Bounds& bounds) {
    static constexpr int kElementsPerObject = 16;
    static const std::pair<const char*, const char*> kSkipped[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    const qsizetype maxTags = 2 * kElementsPerObject * bounds.maxObjects;
    int depth = 0;
    qsizetype tags = 0;
    qsizetype at = bytes.indexOf('<');
    while (at >= 0) {
        if (++tags > maxTags)
            return QStringLiteral("XML property list has too many elements");
        qsizetype next = at + 1;
        bool skipped = false;
        for (const auto& [open, close] : kSkipped) {
            if (startsWith(bytes, at, open)) {
                const qsizetype end = bytes.indexOf(close, at + qsizetype(qstrlen(open)));
                if (end < 0)
                    return QStringLiteral("XML property list has an unterminated section");
                next = end + qsizetype(qstrlen(close));
                skipped = true;
                break;
            }
        }
        if (!skipped && (startsWith(bytes, at, "<array") || startsWith(bytes, at, "<dict"))) {
            const qsizetype end = bytes.indexOf('>', at);
            const bool selfClosing = end > 0 && bytes.at(end - 1) == '/';
            if (!selfClosing && ++depth > bounds.maxDepth)
                return QStringLiteral("XML property list is nested too deeply");
        } else if (!skipped &&
                   (startsWith(bytes, at, "</array") || startsWith(bytes, at, "</dict"))) {
            --depth;
        }
        at = bytes.indexOf('<', next);
    }
    return {};
}

} // namespace cutivo
