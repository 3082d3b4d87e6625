#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string_view>

namespace cutivo {

// Random access to the objects of a binary property list ("bplist00"), straight from its bytes.
// Nothing is expanded or copied: an object is read when asked for, in time proportional to
// its own size, so a list that refers many times to one object costs one reference each.
// Every position and length is checked against the object area before it is used.
class BinaryPlist {
public:
    enum class Kind { Null, Bool, Integer, Real, Date, Data, Text, Uid, Array, Dict, Other };

    struct Object {
        Kind kind = Kind::Other;
        // Start of the payload (after the marker and any extended count).
        qsizetype position = 0;
        // Elements of data, text (bytes or UTF-16 units), arrays and dictionaries; the byte
        // width of integers, reals and UIDs.
        quint64 count = 0;
        // Text only: 1 = ASCII, 2 = UTF-16 big-endian, 3 = UTF-8.
        int textForm = 0;
        bool flag = false; // Bool only
    };

    // Null with the reason in `error` when the trailer or offset table do not fit the bytes.
    // The bytes must outlive the reader.
    static std::optional<BinaryPlist> open(QByteArrayView bytes, qsizetype maxObjects,
                                           QString* error);

    qsizetype objectCount() const { return objectCount_; }
    qsizetype top() const { return top_; }

    // The object at `index`, or null when it is out of range or does not fit.
    std::optional<Object> object(qsizetype index) const;

    qint64 integer(const Object& object) const;
    double real(const Object& object) const;
    quint64 uid(const Object& object) const;
    QByteArrayView data(const Object& object) const;
    QString text(const Object& object) const;
    // Byte length the text takes once decoded (UTF-16 units times two).
    qsizetype textBytes(const Object& object) const;
    bool textEquals(const Object& object, std::string_view ascii) const;
    // Reference `slot` of an array, or of a dictionary (keys first, then values); -1 when the
    // reference names no object.
    qsizetype reference(const Object& container, quint64 slot) const;

    // The value of `key` in a dictionary, as an object index; -1 when absent. Linear in the
    // dictionary's size.
    qsizetype lookup(const Object& dict, std::string_view key) const;

private:
    BinaryPlist(const unsigned char* data, qsizetype size)
        : data_(data)
        , size_(size) {}

    std::optional<quint64> readUnsigned(qsizetype position, int width) const;
    QString readTrailer(qsizetype maxObjects);

    const unsigned char* data_;
    qsizetype size_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    qsizetype objectCount_ = 0;
    qsizetype top_ = 0;
    qsizetype offsetTable_ = 0;
};

} // namespace cutivo
