#include "archive/KeyedUnarchiver.h"

#include <cmath>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include "archive/PlistGuard.h"
#include "archive/PlistHandle.h"
#include "log/Log.h"

namespace cutivo {

namespace {

// Milliseconds between 1970-01-01 and 2001-01-01 (UTC), the reference date of NSDate.
constexpr qint64 kReferenceDateMSecs = 978307200LL * 1000;
// NSDate values beyond about ±100000 years are not dates this program deals with.
constexpr double kMaxDateSeconds = 3.0e12;

// By pointer and length: plist_get_string_val aborts on a string holding a NUL.
QString textOf(plist_t node) {
    uint64_t length = 0;
    const char* bytes = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(bytes, qsizetype(length));
}

bool isText(plist_t node, const char* expected) {
    return node != nullptr && plist_get_node_type(node) == PLIST_STRING &&
           plist_string_val_compare(node, expected) == 0;
}

// A reference in either encoding: a UID node, or the XML form {"CF$UID": integer}.
std::optional<uint64_t> uidOf(plist_t node) {
    if (node == nullptr)
        return std::nullopt;
    uint64_t uid = 0;
    if (plist_get_node_type(node) == PLIST_UID) {
        plist_get_uid_val(node, &uid);
        return uid;
    }
    if (plist_get_node_type(node) != PLIST_DICT || plist_dict_get_size(node) != 1)
        return std::nullopt;
    plist_t value = plist_dict_get_item(node, "CF$UID");
    if (value == nullptr || plist_get_node_type(value) != PLIST_UINT)
        return std::nullopt;
    plist_get_uint_val(value, &uid);
    return uid;
}

const QSet<QString>& allowedClasses() {
    static const QSet<QString> classes = {
        QStringLiteral("NSString"),     QStringLiteral("NSMutableString"),
        QStringLiteral("NSNumber"),     QStringLiteral("NSDate"),
        QStringLiteral("NSData"),       QStringLiteral("NSMutableData"),
        QStringLiteral("NSArray"),      QStringLiteral("NSMutableArray"),
        QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"),
        QStringLiteral("NSNull"),
    };
    return classes;
}

// Decodes "$objects" entries by reference, refusing anything outside the allow-list
// and the limits. The first failure stops decoding and is kept in error().
class ArchiveReader {
public:
    ArchiveReader(plist_t objects, const KeyedUnarchiver::Limits& limits)
        : objects_(objects)
        , objectCount_(plist_array_get_size(objects))
        , limits_(limits)
        , inProgress_(objectCount_, false) {}

    std::optional<QVariant> decode(plist_t reference, int depth) {
        const auto uid = uidOf(reference);
        if (!uid)
            return fail(QStringLiteral("expected an object reference"));
        return decodeObject(*uid, depth);
    }

    const QString& error() const { return error_; }

private:
    std::nullopt_t fail(const QString& reason) {
        if (error_.isEmpty())
            error_ = reason;
        return std::nullopt;
    }

    // Every use of an object is decoded again, so the work stays bounded by the number of
    // values produced, shared objects included.
    std::optional<QVariant> decodeObject(uint64_t uid, int depth) {
        if (++decodedValues_ > limits_.maxDecodedValues)
            return fail(tooMany());
        if (uid == 0)
            return QVariant();
        if (uid >= objectCount_)
            return fail(QStringLiteral("object reference %1 is out of range").arg(uid));
        if (inProgress_[uid])
            return fail(QStringLiteral("object %1 contains itself").arg(uid));
        inProgress_[uid] = true;
        auto value = decodeEntry(plist_array_get_item(objects_, uint32_t(uid)), depth);
        inProgress_[uid] = false;
        return value;
    }

    static QString tooMany() { return QStringLiteral("archive expands to too many values"); }
    static QString tooDeep() { return QStringLiteral("objects are nested too deeply"); }

    std::optional<QVariant> decodeEntry(plist_t entry, int depth) {
        switch (plist_get_node_type(entry)) {
        case PLIST_STRING:
            return decodeText(entry);
        case PLIST_UINT: {
            uint64_t number = 0;
            plist_get_uint_val(entry, &number);
            return QVariant(qlonglong(number));
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(entry, &number);
            return QVariant(number);
        }
        case PLIST_BOOLEAN: {
            uint8_t flag = 0;
            plist_get_bool_val(entry, &flag);
            return QVariant(flag != 0);
        }
        case PLIST_DATA:
            return decodeData(entry);
        case PLIST_DICT:
            return decodeInstance(entry, depth);
        default:
            return fail(QStringLiteral("unexpected value in the object table"));
        }
    }

    std::optional<QVariant> decodeText(plist_t node) {
        uint64_t length = 0;
        plist_get_string_ptr(node, &length);
        if (length > uint64_t(limits_.maxStringBytes))
            return fail(QStringLiteral("text is too long"));
        return QVariant(textOf(node));
    }

    std::optional<QVariant> decodeData(plist_t node) {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        if (length > uint64_t(limits_.maxDataBytes))
            return fail(QStringLiteral("data is too long"));
        return QVariant(QByteArray(bytes, qsizetype(length)));
    }

    std::optional<QString> classNameOf(plist_t instance) {
        const auto classUid = uidOf(plist_dict_get_item(instance, "$class"));
        if (!classUid)
            return fail(QStringLiteral("object without a class"));
        if (*classUid == 0 || *classUid >= objectCount_)
            return fail(QStringLiteral("class reference %1 is out of range").arg(*classUid));
        plist_t classEntry = plist_array_get_item(objects_, uint32_t(*classUid));
        plist_t name = plist_get_node_type(classEntry) == PLIST_DICT
                           ? plist_dict_get_item(classEntry, "$classname")
                           : nullptr;
        if (name == nullptr || plist_get_node_type(name) != PLIST_STRING)
            return fail(QStringLiteral("class entry without a name"));
        return textOf(name);
    }

    std::optional<QVariant> decodeInstance(plist_t instance, int depth) {
        const auto className = classNameOf(instance);
        if (!className)
            return std::nullopt;
        if (!allowedClasses().contains(*className))
            return fail(QStringLiteral("class %1 is not allowed").arg(*className));
        if (className->endsWith(QLatin1String("Array")))
            return decodeArray(instance, depth);
        if (className->endsWith(QLatin1String("Dictionary")))
            return decodeDictionary(instance, depth);
        if (className->endsWith(QLatin1String("String")))
            return decodeWrapped(instance, "NS.string", PLIST_STRING, depth);
        if (className->endsWith(QLatin1String("Data")))
            return decodeWrapped(instance, "NS.data", PLIST_DATA, depth);
        if (*className == QLatin1String("NSDate"))
            return decodeDate(instance);
        if (*className == QLatin1String("NSNull"))
            return QVariant();
        return fail(QStringLiteral("%1 is not stored as an object").arg(*className));
    }

    // A value held inline under `key`, or a reference to one of the expected kind.
    std::optional<QVariant> decodeWrapped(plist_t instance, const char* key, plist_type kind,
                                          int depth) {
        plist_t held = plist_dict_get_item(instance, key);
        if (held != nullptr && plist_get_node_type(held) == kind)
            return kind == PLIST_STRING ? decodeText(held) : decodeData(held);
        const auto uid = uidOf(held);
        if (!uid || *uid == 0 || *uid >= objectCount_ ||
            plist_get_node_type(plist_array_get_item(objects_, uint32_t(*uid))) != kind)
            return fail(QStringLiteral("%1 is missing or of the wrong type").arg(key));
        return decodeObject(*uid, depth);
    }

    std::optional<QVariant> decodeDate(plist_t instance) {
        plist_t time = plist_dict_get_item(instance, "NS.time");
        double seconds = 0;
        if (time != nullptr && plist_get_node_type(time) == PLIST_REAL) {
            plist_get_real_val(time, &seconds);
        } else if (time != nullptr && plist_get_node_type(time) == PLIST_UINT) {
            uint64_t whole = 0;
            plist_get_uint_val(time, &whole);
            seconds = double(qint64(whole));
        } else {
            return fail(QStringLiteral("NS.time is missing or of the wrong type"));
        }
        if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds)
            return fail(QStringLiteral("NS.time is out of range"));
        const auto msecs = qint64(std::llround(seconds * 1000.0)) + kReferenceDateMSecs;
        return QVariant(QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()));
    }

    plist_t referenceList(plist_t instance, const char* key) {
        plist_t list = plist_dict_get_item(instance, key);
        if (list == nullptr || plist_get_node_type(list) != PLIST_ARRAY) {
            fail(QStringLiteral("%1 is missing or not a list").arg(key));
            return nullptr;
        }
        return list;
    }

    std::optional<QVariant> decodeArray(plist_t instance, int depth) {
        if (depth > limits_.maxDepth)
            return fail(tooDeep());
        plist_t references = referenceList(instance, "NS.objects");
        if (references == nullptr)
            return std::nullopt;
        const uint32_t count = plist_array_get_size(references);
        QVariantList items;
        items.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            auto item = decode(plist_array_get_item(references, i), depth + 1);
            if (!item)
                return std::nullopt;
            items.append(*item);
        }
        return QVariant(items);
    }

    std::optional<QVariant> decodeDictionary(plist_t instance, int depth) {
        if (depth > limits_.maxDepth)
            return fail(tooDeep());
        plist_t keys = referenceList(instance, "NS.keys");
        plist_t values = keys != nullptr ? referenceList(instance, "NS.objects") : nullptr;
        if (values == nullptr)
            return std::nullopt;
        const uint32_t count = plist_array_get_size(keys);
        if (plist_array_get_size(values) != count)
            return fail(QStringLiteral("dictionary has unequal numbers of keys and values"));
        QVariantMap map;
        for (uint32_t i = 0; i < count; ++i) {
            auto key = decode(plist_array_get_item(keys, i), depth + 1);
            if (!key)
                return std::nullopt;
            if (key->typeId() != QMetaType::QString)
                return fail(QStringLiteral("dictionary key is not a text"));
            auto value = decode(plist_array_get_item(values, i), depth + 1);
            if (!value)
                return std::nullopt;
            map.insert(key->toString(), *value);
        }
        return QVariant(map);
    }

    plist_t objects_;
    uint64_t objectCount_;
    const KeyedUnarchiver::Limits& limits_;
    std::vector<bool> inProgress_;
    qsizetype decodedValues_ = 0;
    QString error_;
};

KeyedUnarchiver::Result refuse(const QString& reason) {
    LOG_DEBUG("Keyed archive refused: {}", reason.toStdString());
    return {false, {}, reason};
}

PlistHandle parse(const QByteArray& bytes, PlistGuard::Form form) {
    plist_t root = nullptr;
    const auto length = uint32_t(bytes.size());
    if (form == PlistGuard::Form::Binary)
        plist_from_bin(bytes.constData(), length, &root);
    else
        plist_from_xml(bytes.constData(), length, &root);
    return PlistHandle(root);
}

// The archive's envelope: archiver name, version, object table starting with "$null".
QString checkEnvelope(plist_t archive, const KeyedUnarchiver::Limits& limits) {
    if (plist_get_node_type(archive) != PLIST_DICT)
        return QStringLiteral("archive is not a dictionary");
    if (!isText(plist_dict_get_item(archive, "$archiver"), "NSKeyedArchiver"))
        return QStringLiteral("archive was not written by a keyed archiver");
    plist_t version = plist_dict_get_item(archive, "$version");
    if (version == nullptr || plist_get_node_type(version) != PLIST_UINT ||
        plist_uint_val_compare(version, 100000) != 0)
        return QStringLiteral("archive has an unknown version");
    plist_t objects = plist_dict_get_item(archive, "$objects");
    if (objects == nullptr || plist_get_node_type(objects) != PLIST_ARRAY)
        return QStringLiteral("archive has no object table");
    if (plist_array_get_size(objects) > uint64_t(limits.maxObjects))
        return QStringLiteral("archive has too many objects");
    if (!isText(plist_array_get_item(objects, 0), "$null"))
        return QStringLiteral("object table does not start with $null");
    plist_t top = plist_dict_get_item(archive, "$top");
    if (top == nullptr || plist_get_node_type(top) != PLIST_DICT)
        return QStringLiteral("archive has no top-level objects");
    return {};
}

} // namespace

KeyedUnarchiver::Result KeyedUnarchiver::unarchive(const QByteArray& bytes, const Limits& limits) {
    return unarchive(bytes, QStringLiteral("root"), limits);
}

KeyedUnarchiver::Result KeyedUnarchiver::unarchive(const QByteArray& bytes, const QString& topKey,
                                                   const Limits& limits) {
    if (bytes.isEmpty())
        return refuse(QStringLiteral("archive is empty"));
    if (bytes.size() > limits.maxInputBytes || bytes.size() > qsizetype(UINT32_MAX))
        return refuse(QStringLiteral("archive is too large"));
    const QString guardError = PlistGuard::check(
        bytes, PlistGuard::Bounds{limits.maxDepth, limits.maxObjects, limits.maxDecodedValues});
    if (!guardError.isEmpty())
        return refuse(guardError);
    const PlistHandle archive = parse(bytes, PlistGuard::formOf(bytes));
    if (!archive)
        return refuse(QStringLiteral("not a valid property list"));
    const QString envelopeError = checkEnvelope(archive.get(), limits);
    if (!envelopeError.isEmpty())
        return refuse(envelopeError);

    plist_t rootReference = plist_dict_get_item(plist_dict_get_item(archive.get(), "$top"),
                                                topKey.toUtf8().constData());
    if (rootReference == nullptr)
        return refuse(QStringLiteral("archive has no top-level object %1").arg(topKey));
    ArchiveReader reader(plist_dict_get_item(archive.get(), "$objects"), limits);
    auto value = reader.decode(rootReference, 1);
    if (!value)
        return refuse(reader.error());
    return {true, *value, {}};
}

} // namespace cutivo
