/*
 * Flattens a QVariant tree into the object table of an NSKeyedArchiver archive and serializes it
 * as a binary property list through libplist. ArchiveWriter::encode walks the value recursively
 * and returns each value's UID, its index in "$objects". A list, dictionary, date or null first
 * reserves its slot, then encodes its contents, then adds its "$class" reference. Texts and class
 * entries are deduplicated through two hashes, so repeated ones share a single UID.
 * KeyedArchiver::archive runs encode on the root, then finish, which wraps the table in the
 * archive envelope; an encode failure yields an empty byte array.
 */
#include "archive/KeyedArchiver.h"

#include <cmath>
#include <limits>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include "archive/PlistHandle.h"
#include "log/Log.h"

namespace cutivo {

namespace {

// Seconds between 1970-01-01 and 2001-01-01 (UTC), the reference date of NSDate.
constexpr qint64 kReferenceDateMSecs = 978307200LL * 1000;

// Builds "$objects" in the order Apple's archiver does: a container's own entry first,
// then its contents, then its class entry (one per class, shared).
class ArchiveWriter {
public:
    // "$objects" starts with the "$null" string, so UID 0 means nil; encode returns 0 for a null
    // root without appending anything.
    ArchiveWriter()
        : objects_(plist_new_array()) {
        plist_array_append_item(objects_.get(), plist_new_string("$null"));
    }

    // Returns the UID of the value's entry, or null after logging when any part of the value has
    // no archived form. insideCollection decides how a null is written: UID 0 at the root, an
    // NSNull instance inside a list or dictionary. Any type not listed here goes to encodeInteger,
    // which refuses everything that is not an integer.
    std::optional<uint64_t> encode(const QVariant& value, bool insideCollection) {
        if (isNull(value))
            return insideCollection ? encodeNull() : 0;
        switch (value.typeId()) {
        case QMetaType::QString:
            return encodeText(value.toString());
        case QMetaType::Bool:
            return append(plist_new_bool(value.toBool() ? 1 : 0));
        case QMetaType::Double:
        case QMetaType::Float:
            return append(plist_new_real(value.toDouble()));
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return append(plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size())));
        }
        case QMetaType::QDateTime:
            return encodeDate(value.toDateTime());
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            // A QStringList converts to a list of text variants, so each element goes through
            // encodeText and is deduplicated.
            return encodeArray(value.toList());
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            // A QVariantHash is converted to a QVariantMap first, so its keys are written in
            // sorted key order.
            return encodeDictionary(value.toMap());
        default:
            return encodeInteger(value);
        }
    }

    // Wraps the object table in the envelope and serializes it. Call it once, because objects_
    // gives up ownership of the table to the envelope dictionary. Returns an empty array when
    // libplist produces no bytes.
    QByteArray finish(uint64_t rootUid) {
        PlistHandle archive(plist_new_dict());
        plist_dict_set_item(archive.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(archive.get(), "$version", plist_new_uint(100000));
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(rootUid));
        plist_dict_set_item(archive.get(), "$top", top);
        plist_dict_set_item(archive.get(), "$objects", objects_.release());
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(archive.get(), &bytes, &length);
        if (bytes == nullptr)
            return {};
        // The libplist buffer is copied and then released with libplist's own free call.
        QByteArray result(bytes, static_cast<qsizetype>(length));
        plist_to_bin_free(bytes);
        return result;
    }

private:
    static bool isNull(const QVariant& value) {
        return !value.isValid() || value.typeId() == QMetaType::Nullptr;
    }

    // UIDs are positions in "$objects": the first append after "$null" returns 1, the next one 2.
    uint64_t append(plist_t node) {
        plist_array_append_item(objects_.get(), node);
        return plist_array_get_size(objects_.get()) - 1;
    }

    // Takes a slot with a placeholder, so a container's own UID comes before the UIDs of its
    // contents and its class; fill replaces the placeholder later.
    uint64_t reserve() { return append(plist_new_bool(0)); }

    void fill(uint64_t uid, plist_t node) {
        plist_array_set_item(objects_.get(), node, static_cast<uint32_t>(uid));
    }

    // Property-list strings are written from C strings: a NUL inside would cut the text.
    std::optional<uint64_t> encodeText(const QString& text) {
        if (text.contains(QChar(0))) {
            LOG_ERROR("Keyed archive cannot hold a text with a NUL character");
            return std::nullopt;
        }
        // Equal texts share one entry, so a text used as several keys or values is stored only
        // once.
        const auto known = strings_.constFind(text);
        if (known != strings_.cend())
            return *known;
        const uint64_t uid = append(plist_new_string(text.toUtf8().constData()));
        strings_.insert(text, uid);
        return uid;
    }

    std::optional<uint64_t> encodeInteger(const QVariant& value) {
        // An unsigned value above 2^63 − 1, such as 18446744073709551615, is refused here, so
        // toLongLong below never receives an unsigned value it would wrap.
        if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
            const qulonglong unsignedValue = value.toULongLong();
            if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
                LOG_ERROR("Keyed archive cannot hold the unsigned value {}", unsignedValue);
                return std::nullopt;
            }
        }
        if (!isInteger(value.typeId())) {
            LOG_ERROR("Keyed archive has no form for values of type {}", value.typeName());
            return std::nullopt;
        }
        return append(plist_new_uint(static_cast<uint64_t>(value.toLongLong())));
    }

    static bool isInteger(int typeId) {
        switch (typeId) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
        }
    }

    std::optional<uint64_t> encodeDate(const QDateTime& date) {
        if (!date.isValid()) {
            LOG_ERROR("Keyed archive cannot hold an invalid date");
            return std::nullopt;
        }
        // Example: 2001-01-01T00:00:01.5Z is 978307201500 ms since 1970; subtracting 978307200000
        // leaves 1500 ms, which is 1.5 seconds. Dates before 2001 give negative seconds.
        const double seconds =
            static_cast<double>(date.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
        // The slot is reserved before classUid runs, so a date that first uses NSDate comes before
        // its class entry.
        const uint64_t uid = reserve();
        plist_t object = plist_new_dict();
        plist_dict_set_item(object, "NS.time", plist_new_real(seconds));
        plist_dict_set_item(object, "$class", plist_new_uid(classUid("NSDate")));
        fill(uid, object);
        return uid;
    }

    uint64_t encodeNull() {
        const uint64_t uid = reserve();
        plist_t object = plist_new_dict();
        plist_dict_set_item(object, "$class", plist_new_uid(classUid("NSNull")));
        fill(uid, object);
        return uid;
    }

    std::optional<uint64_t> encodeArray(const QVariantList& items) {
        // The entry is placed in the table before its items are encoded, and item references are
        // appended to the array that is already in it. "$class" is set last, so a class entry used
        // for the first time follows the contents.
        const uint64_t uid = reserve();
        plist_t references = plist_new_array();
        plist_t object = plist_new_dict();
        plist_dict_set_item(object, "NS.objects", references);
        fill(uid, object);
        // The first item without an archived form ends encoding, and archive then returns no bytes
        // at all.
        for (const QVariant& item : items) {
            const auto itemUid = encode(item, true);
            if (!itemUid)
                return std::nullopt;
            plist_array_append_item(references, plist_new_uid(*itemUid));
        }
        plist_dict_set_item(object, "$class", plist_new_uid(classUid("NSArray")));
        return uid;
    }

    std::optional<uint64_t> encodeDictionary(const QVariantMap& map) {
        const uint64_t uid = reserve();
        plist_t keys = plist_new_array();
        plist_t values = plist_new_array();
        plist_t object = plist_new_dict();
        plist_dict_set_item(object, "NS.keys", keys);
        plist_dict_set_item(object, "NS.objects", values);
        fill(uid, object);
        // All keys are encoded before any value, so the key texts get the lower UIDs. Both loops
        // walk the map in key order, so the i-th key reference and the i-th value reference belong
        // together.
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
            const auto keyUid = encodeText(entry.key());
            if (!keyUid)
                return std::nullopt;
            plist_array_append_item(keys, plist_new_uid(*keyUid));
        }
        for (const QVariant& value : map) {
            const auto valueUid = encode(value, true);
            if (!valueUid)
                return std::nullopt;
            plist_array_append_item(values, plist_new_uid(*valueUid));
        }
        plist_dict_set_item(object, "$class", plist_new_uid(classUid("NSDictionary")));
        return uid;
    }

    // Creates one class entry per name and reuses it for later instances. Its "$classes" chain
    // holds the class name followed by "NSObject".
    uint64_t classUid(const char* className) {
        const QString name = QString::fromLatin1(className);
        const auto known = classes_.constFind(name);
        if (known != classes_.cend())
            return *known;
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(className));
        plist_array_append_item(chain, plist_new_string("NSObject"));
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "$classname", plist_new_string(className));
        plist_dict_set_item(entry, "$classes", chain);
        const uint64_t uid = append(entry);
        classes_.insert(name, uid);
        return uid;
    }

    PlistHandle objects_;
    QHash<QString, uint64_t> strings_;
    QHash<QString, uint64_t> classes_;
};

} // namespace

// An encode failure has already logged its own reason, so only a serialization failure is logged
// here.
QByteArray KeyedArchiver::archive(const QVariant& root) {
    ArchiveWriter writer;
    const auto rootUid = writer.encode(root, false);
    if (!rootUid)
        return {};
    QByteArray bytes = writer.finish(*rootUid);
    if (bytes.isEmpty())
        LOG_ERROR("Keyed archive could not be written as a property list");
    return bytes;
}

} // namespace cutivo
