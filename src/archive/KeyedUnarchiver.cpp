/*
 * Turns an NSKeyedArchiver archive, in binary or XML property-list form, into a QVariant.
 * unarchive checks the size and detects the form. XML is checked by PlistGuard, parsed by libplist
 * and rewritten as binary, so BinaryPlist reads both forms. readEnvelope then checks the archiver
 * name, the version, the leading "$null" and the top-level key. ArchiveReader follows UIDs from
 * that root and decodes each "$objects" entry at most once, caching the result and tracking state
 * per entry to catch cycles. It charges a byte budget and counts values and nesting against the
 * Limits; the first failure becomes the refusal reason.
 */
#include "archive/KeyedUnarchiver.h"

#include <cmath>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include "archive/BinaryPlist.h"
#include "archive/PlistGuard.h"
#include "archive/PlistHandle.h"
#include "log/Log.h"

namespace cutivo {

namespace {

using Kind = BinaryPlist::Kind;
using Object = BinaryPlist::Object;

// Milliseconds between 1970-01-01 and 2001-01-01 (UTC), the reference date of NSDate.
constexpr qint64 kReferenceDateMSecs = 978307200LL * 1000;
// NSDate values beyond about ±100000 years are not dates this program deals with.
constexpr double kMaxDateSeconds = 3.0e12;
// What a decoded value costs besides its text and bytes: a QVariant and its container slot.
constexpr qsizetype kObjectCost = 32;
// Charged for each element of a list and each entry of a dictionary as soon as its reference list
// is read, before any element is decoded.
constexpr qsizetype kListSlotCost = 32;
constexpr qsizetype kMapEntryCost = 64;
// Scanning a key of an archived object's dictionary.
constexpr qsizetype kFieldCost = 16;

// The only class names decodeInstance accepts; the set is built on the first call and reused
// afterwards.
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

// A decoded "$objects" entry with what it costs at every use: its values counted through
// every reference, and the nesting of lists and dictionaries in it (0 for a plain value).
struct Decoded {
    QVariant value;
    // Values this entry yields wherever it is used, itself included. A list of two plain values
    // counts 3, and every further reference to that list adds 3 again.
    qsizetype values = 1;
    // Levels of lists and dictionaries, counting this one: 0 for a plain value, 1 for a list of
    // plain values.
    int height = 0;
};

// The keys of an archived object's dictionary that decoding looks at, found in one pass.
struct Fields {
    // Object indices of each field's value; -1 when the key is absent, which BinaryPlist::object
    // answers with null.
    qsizetype classRef = -1;
    qsizetype objects = -1;
    qsizetype keys = -1;
    qsizetype string = -1;
    qsizetype data = -1;
    qsizetype time = -1;
};

// Decodes "$objects" entries by reference, refusing anything outside the allow-list and the
// budgets. Each entry is decoded once; later references reuse the value. The first failure
// stops decoding and is kept in error().
class ArchiveReader {
public:
    // states_ and decoded_ have one slot per "$objects" entry and are indexed by UID.
    ArchiveReader(const BinaryPlist& plist, const Object& objects,
                  const KeyedUnarchiver::Limits& limits, qsizetype byteBudget)
        : plist_(plist)
        , objects_(objects)
        , limits_(limits)
        , byteBudget_(byteBudget)
        , states_(size_t(objects.count), State::Unvisited)
        , decoded_(size_t(objects.count)) {}

    // The root is decoded at depth 1; a root reference of 0 decodes to an invalid QVariant.
    std::optional<QVariant> decodeRoot(qsizetype reference) {
        const auto uid = uidOf(reference);
        if (!uid)
            return fail(QStringLiteral("expected an object reference"));
        auto root = decodeObject(*uid, 1);
        if (!root)
            return std::nullopt;
        return root->value;
    }

    const QString& error() const { return error_; }

private:
    enum class State : unsigned char { Unvisited, InProgress, Done };

    // Keeps only the first reason, so error() names the check that stopped decoding rather than a
    // message added while unwinding.
    std::nullopt_t fail(const QString& reason) {
        if (error_.isEmpty())
            error_ = reason;
        return std::nullopt;
    }

    static QString tooMany() { return QStringLiteral("archive expands to too many values"); }
    static QString tooDeep() { return QStringLiteral("objects are nested too deeply"); }

    // Spending adds up over the whole decode and is never given back; a shared entry is charged
    // once, when it is first decoded.
    bool spend(qsizetype bytes) {
        bytesSpent_ += bytes;
        if (bytesSpent_ <= byteBudget_)
            return true;
        fail(QStringLiteral("archive decodes to too many bytes"));
        return false;
    }

    // A reference in either encoding: a UID, or the XML form {"CF$UID": integer}.
    std::optional<quint64> uidOf(qsizetype index) const {
        const auto object = plist_.object(index);
        if (!object)
            return std::nullopt;
        if (object->kind == Kind::Uid)
            return plist_.uid(*object);
        if (object->kind != Kind::Dict || object->count != 1)
            return std::nullopt;
        const auto key = plist_.object(plist_.reference(*object, 0));
        const auto value = plist_.object(plist_.reference(*object, 1));
        if (!key || !plist_.textEquals(*key, "CF$UID") || !value || value->kind != Kind::Integer)
            return std::nullopt;
        // A negative CF$UID becomes a very large unsigned value, which decodeObject then refuses
        // as out of range.
        return quint64(plist_.integer(*value));
    }

    std::optional<Object> entry(quint64 uid) const {
        return plist_.object(plist_.reference(objects_, uid));
    }

    // Decodes each entry once and answers later references from decoded_. InProgress marks the
    // entries on the current path, so reaching one of them again is a cycle. A failure leaves its
    // entry InProgress, but that failure also ends the whole decode.
    std::optional<Decoded> decodeObject(quint64 uid, int depth) {
        if (uid == 0)
            return Decoded{};
        if (uid >= objects_.count)
            return fail(QStringLiteral("object reference %1 is out of range").arg(uid));
        State& state = states_[size_t(uid)];
        if (state == State::InProgress)
            return fail(QStringLiteral("object %1 contains itself").arg(uid));
        if (state == State::Unvisited) {
            state = State::InProgress;
            const auto object = entry(uid);
            auto value = object ? decodeEntry(*object, depth)
                                : fail(QStringLiteral("object %1 is malformed").arg(uid));
            if (!value)
                return std::nullopt;
            state = State::Done;
            decoded_[size_t(uid)] = std::move(*value);
        }
        const Decoded& known = decoded_[size_t(uid)];
        // A shared object counts at every place it is used.
        if (depth - 1 + known.height > limits_.maxDepth)
            return fail(tooDeep());
        return known;
    }

    // Each first decode costs kObjectCost. A table entry may be a plain text, integer, real,
    // boolean or data, or a dictionary that describes an instance; arrays, dates, UIDs and nulls
    // stored directly in the table are refused.
    std::optional<Decoded> decodeEntry(const Object& object, int depth) {
        if (!spend(kObjectCost))
            return std::nullopt;
        switch (object.kind) {
        case Kind::Text:
            return decodeText(object);
        case Kind::Integer:
            return Decoded{QVariant(qlonglong(plist_.integer(object)))};
        case Kind::Real:
            return Decoded{QVariant(plist_.real(object))};
        case Kind::Bool:
            return Decoded{QVariant(object.flag)};
        case Kind::Data:
            return decodeData(object);
        case Kind::Dict:
            return decodeInstance(object, depth);
        default:
            return fail(QStringLiteral("unexpected value in the object table"));
        }
    }

    std::optional<Decoded> decodeText(const Object& object) {
        // The length limit counts bytes for ASCII and UTF-8 text and UTF-16 units for form 2,
        // while the budget is charged the decoded byte length.
        const qsizetype length =
            object.textForm == 2 ? plist_.textBytes(object) / 2 : qsizetype(object.count);
        if (length > limits_.maxStringBytes)
            return fail(QStringLiteral("text is too long"));
        if (!spend(plist_.textBytes(object)))
            return std::nullopt;
        return Decoded{QVariant(plist_.text(object))};
    }

    std::optional<Decoded> decodeData(const Object& object) {
        if (object.count > quint64(limits_.maxDataBytes))
            return fail(QStringLiteral("data is too long"));
        if (!spend(qsizetype(object.count)))
            return std::nullopt;
        return Decoded{QVariant(plist_.data(object).toByteArray())};
    }

    // Reads the keys in one pass, after charging count × kFieldCost. Keys sit in slots 0..n−1 and
    // their values in slots n..2n−1. Unknown keys are skipped, and when a key appears twice the
    // later value wins.
    std::optional<Fields> fieldsOf(const Object& instance) {
        if (!spend(qsizetype(instance.count) * kFieldCost))
            return std::nullopt;
        Fields fields;
        for (quint64 i = 0; i < instance.count; ++i) {
            const auto key = plist_.object(plist_.reference(instance, i));
            if (!key || key->kind != Kind::Text)
                return fail(QStringLiteral("object has a key that is not a text"));
            const qsizetype value = plist_.reference(instance, instance.count + i);
            if (plist_.textEquals(*key, "$class"))
                fields.classRef = value;
            else if (plist_.textEquals(*key, "NS.objects"))
                fields.objects = value;
            else if (plist_.textEquals(*key, "NS.keys"))
                fields.keys = value;
            else if (plist_.textEquals(*key, "NS.string"))
                fields.string = value;
            else if (plist_.textEquals(*key, "NS.data"))
                fields.data = value;
            else if (plist_.textEquals(*key, "NS.time"))
                fields.time = value;
        }
        return fields;
    }

    // The class reference must name an entry other than "$null". Each name is read once and cached
    // by UID. Class entries do not go through decodeObject, so they are neither charged nor
    // counted as values. A name longer than 256 elements is refused.
    std::optional<QString> classNameOf(const Fields& fields) {
        const auto classUid = uidOf(fields.classRef);
        if (!classUid)
            return fail(QStringLiteral("object without a class"));
        if (*classUid == 0 || *classUid >= objects_.count)
            return fail(QStringLiteral("class reference %1 is out of range").arg(*classUid));
        const auto known = classNames_.constFind(*classUid);
        if (known != classNames_.cend())
            return *known;
        const auto classEntry = entry(*classUid);
        const auto name = classEntry && classEntry->kind == Kind::Dict
                              ? plist_.object(plist_.lookup(*classEntry, "$classname"))
                              : std::nullopt;
        if (!name || name->kind != Kind::Text || name->count > 256)
            return fail(QStringLiteral("class entry without a name"));
        const QString text = plist_.text(*name);
        classNames_.insert(*classUid, text);
        return text;
    }

    std::optional<Decoded> decodeInstance(const Object& instance, int depth) {
        const auto fields = fieldsOf(instance);
        if (!fields)
            return std::nullopt;
        const auto className = classNameOf(*fields);
        if (!className)
            return std::nullopt;
        if (!allowedClasses().contains(*className))
            return fail(QStringLiteral("class %1 is not allowed").arg(*className));
        // These suffix tests only see names on the allow-list, so NSArray and NSMutableArray both
        // reach decodeArray. NSNumber passes the allow-list but reaches the final refusal, because
        // this reader takes numbers only as plain integer, real or boolean entries.
        if (className->endsWith(QLatin1String("Array")))
            return decodeArray(*fields, depth);
        if (className->endsWith(QLatin1String("Dictionary")))
            return decodeDictionary(*fields, depth);
        if (className->endsWith(QLatin1String("String")))
            return decodeWrapped(fields->string, "NS.string", Kind::Text, depth);
        if (className->endsWith(QLatin1String("Data")))
            return decodeWrapped(fields->data, "NS.data", Kind::Data, depth);
        if (*className == QLatin1String("NSDate"))
            return decodeDate(fields->time);
        if (*className == QLatin1String("NSNull"))
            return Decoded{};
        return fail(QStringLiteral("%1 is not stored as an object").arg(*className));
    }

    // A value held inline, or a reference to an entry of the expected kind.
    std::optional<Decoded> decodeWrapped(qsizetype held, const char* key, Kind kind, int depth) {
        // A value of the expected kind held directly in the field is decoded on the spot and not
        // cached. Otherwise the field must reference a non-"$null" entry of that kind, so a string
        // that points at another NSString instance is refused.
        const auto inline_ = plist_.object(held);
        if (inline_ && inline_->kind == kind)
            return kind == Kind::Text ? decodeText(*inline_) : decodeData(*inline_);
        const auto uid = uidOf(held);
        const auto target = uid && *uid != 0 && *uid < objects_.count ? entry(*uid) : std::nullopt;
        if (!target || target->kind != kind)
            return fail(QStringLiteral("%1 is missing or of the wrong type").arg(key));
        return decodeObject(*uid, depth);
    }

    // NS.time holds seconds from the 2001 reference date, as a real or an integer. Example: 1.5
    // becomes llround(1500.0) = 1500 ms; adding 978307200000 gives 978307201500, which is
    // 2001-01-01T00:00:01.5 UTC. The range bound keeps the millisecond product well inside qint64.
    std::optional<Decoded> decodeDate(qsizetype held) {
        const auto time = plist_.object(held);
        double seconds = 0;
        if (time && time->kind == Kind::Real)
            seconds = plist_.real(*time);
        else if (time && time->kind == Kind::Integer)
            seconds = double(plist_.integer(*time));
        else
            return fail(QStringLiteral("NS.time is missing or of the wrong type"));
        if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds)
            return fail(QStringLiteral("NS.time is out of range"));
        const auto msecs = qint64(std::llround(seconds * 1000.0)) + kReferenceDateMSecs;
        return Decoded{QVariant(QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()))};
    }

    // The field must hold the list of references itself, not a UID that points to one.
    std::optional<Object> referenceList(qsizetype held, const char* key) {
        const auto list = plist_.object(held);
        if (!list || list->kind != Kind::Array) {
            fail(QStringLiteral("%1 is missing or not a list").arg(key));
            return std::nullopt;
        }
        return list;
    }

    // Adds a child's cost to its container's; false when a budget is exceeded.
    bool add(Decoded& container, const Decoded& child) {
        // Example: a list holding two plain values ends with values 1 + 1 + 1 = 3 and height 1. A
        // list that holds that list ends with values 4 and height 2.
        container.values += child.values;
        container.height = std::max(container.height, child.height + 1);
        if (container.values > limits_.maxDecodedValues) {
            fail(tooMany());
            return false;
        }
        return true;
    }

    std::optional<Decoded> decodeReference(const Object& list, quint64 slot, int depth) {
        const auto uid = uidOf(plist_.reference(list, slot));
        if (!uid)
            return fail(QStringLiteral("expected an object reference"));
        return decodeObject(*uid, depth);
    }

    // A list at depth d decodes its items at depth d + 1. The slot cost is charged before reserve,
    // so a list that claims a huge count fails on the budget before any memory is reserved for it.
    std::optional<Decoded> decodeArray(const Fields& fields, int depth) {
        if (depth > limits_.maxDepth)
            return fail(tooDeep());
        const auto references = referenceList(fields.objects, "NS.objects");
        if (!references || !spend(qsizetype(references->count) * kListSlotCost))
            return std::nullopt;
        Decoded result{QVariant(), 1, 1};
        QVariantList items;
        items.reserve(qsizetype(references->count));
        for (quint64 i = 0; i < references->count; ++i) {
            auto item = decodeReference(*references, i, depth + 1);
            if (!item || !add(result, *item))
                return std::nullopt;
            items.append(item->value);
        }
        result.value = QVariant(items);
        return result;
    }

    // Each key must decode to a text, and both the key and its value count toward
    // maxDecodedValues. When a key appears twice, the later value replaces the earlier one in the
    // map, but both are still counted.
    std::optional<Decoded> decodeDictionary(const Fields& fields, int depth) {
        if (depth > limits_.maxDepth)
            return fail(tooDeep());
        const auto keys = referenceList(fields.keys, "NS.keys");
        const auto values = keys ? referenceList(fields.objects, "NS.objects") : std::nullopt;
        if (!values)
            return std::nullopt;
        if (keys->count != values->count)
            return fail(QStringLiteral("dictionary has unequal numbers of keys and values"));
        if (!spend(qsizetype(keys->count) * kMapEntryCost))
            return std::nullopt;
        Decoded result{QVariant(), 1, 1};
        QVariantMap map;
        for (quint64 i = 0; i < keys->count; ++i) {
            auto key = decodeReference(*keys, i, depth + 1);
            if (!key)
                return std::nullopt;
            if (key->value.typeId() != QMetaType::QString)
                return fail(QStringLiteral("dictionary key is not a text"));
            auto value = decodeReference(*values, i, depth + 1);
            if (!value || !add(result, *key) || !add(result, *value))
                return std::nullopt;
            map.insert(key->value.toString(), value->value);
        }
        result.value = QVariant(map);
        return result;
    }

    const BinaryPlist& plist_;
    const Object objects_;
    const KeyedUnarchiver::Limits& limits_;
    const qsizetype byteBudget_;
    qsizetype bytesSpent_ = 0;
    std::vector<State> states_;
    std::vector<Decoded> decoded_;
    QHash<quint64, QString> classNames_;
    QString error_;
};

// Logs the reason at debug level and returns an unsuccessful result that carries no value, only
// the reason.
KeyedUnarchiver::Result refuse(const QString& reason) {
    LOG_DEBUG("Keyed archive refused: {}", reason.toStdString());
    return {false, {}, reason};
}

// An XML property list, checked by the guard, parsed by libplist and written back in the
// binary form, so that one reader decodes both.
std::optional<QByteArray> binaryFromXml(const QByteArray& bytes,
                                        const KeyedUnarchiver::Limits& limits, QString* error) {
    *error = PlistGuard::check(
        bytes, PlistGuard::Bounds{limits.maxDepth, limits.maxObjects, limits.maxDecodedValues});
    // PlistGuard checks the raw XML against the depth, object and value limits before libplist
    // builds a tree from it.
    if (!error->isEmpty())
        return std::nullopt;
    plist_t root = nullptr;
    // The uint32 length cannot overflow, because unarchive refuses inputs larger than UINT32_MAX.
    plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    // PlistHandle owns the parsed tree; a null root means the text did not parse.
    const PlistHandle tree(root);
    if (!tree) {
        *error = QStringLiteral("not a valid property list");
        return std::nullopt;
    }
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree.get(), &binary, &length);
    if (binary == nullptr) {
        *error = QStringLiteral("not a valid property list");
        return std::nullopt;
    }
    QByteArray result(binary, qsizetype(length));
    plist_to_bin_free(binary);
    return result;
}

struct Envelope {
    Object objects;
    qsizetype root = -1;
};

// lookup gives -1 for an absent key and object(-1) gives null, so a missing key comes back as
// null.
std::optional<Object> dictValue(const BinaryPlist& plist, const Object& dict, const char* key) {
    return plist.object(plist.lookup(dict, key));
}

// The archive's envelope: archiver name, version, object table starting with "$null".
std::optional<Envelope> readEnvelope(const BinaryPlist& plist, const QString& topKey,
                                     const KeyedUnarchiver::Limits& limits, QString* error) {
    // Runs the checks in a fixed order and reports the first one that fails; each later check
    // relies on the earlier ones having passed.
    const auto archive = plist.object(plist.top());
    const auto fail = [error](const QString& reason) {
        *error = reason;
        return std::nullopt;
    };
    if (!archive || archive->kind != Kind::Dict)
        return fail(QStringLiteral("archive is not a dictionary"));
    const auto archiver = dictValue(plist, *archive, "$archiver");
    if (!archiver || !plist.textEquals(*archiver, "NSKeyedArchiver"))
        return fail(QStringLiteral("archive was not written by a keyed archiver"));
    const auto version = dictValue(plist, *archive, "$version");
    if (!version || version->kind != Kind::Integer || plist.integer(*version) != 100000)
        return fail(QStringLiteral("archive has an unknown version"));
    const auto objects = dictValue(plist, *archive, "$objects");
    if (!objects || objects->kind != Kind::Array)
        return fail(QStringLiteral("archive has no object table"));
    // Bounds the table before decoding, since ArchiveReader sizes its per-UID state and cache from
    // this count.
    if (objects->count > quint64(limits.maxObjects))
        return fail(QStringLiteral("archive has too many objects"));
    const auto first = plist.object(plist.reference(*objects, 0));
    if (!first || !plist.textEquals(*first, "$null"))
        return fail(QStringLiteral("object table does not start with $null"));
    const auto top = dictValue(plist, *archive, "$top");
    if (!top || top->kind != Kind::Dict)
        return fail(QStringLiteral("archive has no top-level objects"));
    // The index of the root reference; decodeRoot resolves it to a UID, either a UID object or a
    // {"CF$UID": n} dictionary.
    const qsizetype root = plist.lookup(*top, topKey.toStdString());
    if (root < 0)
        return fail(QStringLiteral("archive has no top-level object %1").arg(topKey));
    return Envelope{*objects, root};
}

} // namespace

KeyedUnarchiver::Result KeyedUnarchiver::unarchive(const QByteArray& bytes, const Limits& limits) {
    return unarchive(bytes, QStringLiteral("root"), limits);
}

KeyedUnarchiver::Result KeyedUnarchiver::unarchive(const QByteArray& bytes, const QString& topKey,
                                                   const Limits& limits) {
    if (bytes.isEmpty())
        return refuse(QStringLiteral("archive is empty"));
    // The UINT32_MAX bound applies because libplist takes lengths as uint32.
    if (bytes.size() > limits.maxInputBytes || bytes.size() > qsizetype(UINT32_MAX))
        return refuse(QStringLiteral("archive is too large"));
    // binary holds the bytes BinaryPlist reads, and it stays alive until the function returns,
    // which outlives the reader.
    QByteArray binary = bytes;
    QString error;
    switch (PlistGuard::formOf(bytes)) {
    case PlistGuard::Form::Binary:
        break;
    case PlistGuard::Form::Xml: {
        if (!limits.allowXml)
            return refuse(QStringLiteral("XML property lists are not accepted here"));
        const auto converted = binaryFromXml(bytes, limits, &error);
        if (!converted)
            return refuse(error);
        binary = *converted;
        break;
    }
    case PlistGuard::Form::Unknown:
        return refuse(QStringLiteral("not a property list"));
    }
    const auto plist = BinaryPlist::open(binary, limits.maxObjects, &error);
    if (!plist)
        return refuse(error);
    const auto envelope = readEnvelope(*plist, topKey, limits, &error);
    if (!envelope)
        return refuse(error);
    // With no explicit maxDecodedBytes, the budget grows with the input: a 1000-byte archive gets
    // kDefaultBytesPerInputByte × 1000 plus 1048576 bytes.
    const qsizetype budget = limits.maxDecodedBytes > 0
                                 ? limits.maxDecodedBytes
                                 : Limits::kDefaultBytesPerInputByte * bytes.size() + (1 << 20);
    ArchiveReader reader(*plist, envelope->objects, limits, budget);
    auto value = reader.decodeRoot(envelope->root);
    if (!value)
        return refuse(reader.error());
    return {true, *value, {}};
}

} // namespace cutivo
