#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <functional>
#include <optional>

namespace cutivo {

// Turns an attribute value into the bytes the store keeps, and back.
class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;
    // None when the value cannot be stored; the save that needs it then fails.
    virtual std::optional<QByteArray> transformedValue(const QVariant& value) const = 0;
    // Invalid QVariant when the bytes cannot be read back.
    virtual QVariant reverseTransformedValue(const QByteArray& bytes) const = 0;
    // Many values at once, in order (a transformer may read them side by side on worker
    // threads); the same results as reading each alone.
    virtual QList<QVariant> reverseTransformedValues(const QList<QByteArray>& values) const {
        QList<QVariant> read;
        read.reserve(values.size());
        for (const QByteArray& bytes : values) {
            read.append(reverseTransformedValue(bytes));
        }
        return read;
    }
    // Reads stored bytes on any thread; what only the store's thread may ask (the key) is
    // taken when the reader is made.
    using DetachedReader = std::function<QVariant(const QByteArray& bytes)>;
    // A reader for a worker thread; none when values can only be read on the store's thread
    // (or cannot be read now).
    virtual DetachedReader detachedReader() const { return {}; }
    // May be called on any thread with a value that is about to be stored: the transformer
    // may do the work of transformedValue() there and keep the result, so that storing the
    // very same value later (on the store's thread) costs nothing.
    virtual void prepare(const QVariant& value) const { Q_UNUSED(value); }
    // Whether the key the transformer needs is at hand (a failure without it is the key
    // store's, not the value's).
    virtual bool hasKey() const { return true; }
};

} // namespace cutivo
