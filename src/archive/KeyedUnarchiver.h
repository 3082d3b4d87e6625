#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace cutivo {

// Bounds on what an archive may make the unarchiver read and build.
struct KeyedUnarchiveLimits {
    qsizetype maxInputBytes = 64 * 1024 * 1024;
    // Nesting of arrays and dictionaries, the root counting as level 1.
    int maxDepth = 64;
    // Entries of "$objects" (and objects of the underlying property list).
    qsizetype maxObjects = 200'000;
    // Values produced, counting every use of a shared object again.
    qsizetype maxDecodedValues = 1'000'000;
    qsizetype maxStringBytes = 16 * 1024 * 1024;
    qsizetype maxDataBytes = 64 * 1024 * 1024;
};

// Reads an NSKeyedArchiver archive (binary or XML property list) back into a QVariant.
// Only plain Foundation value classes are accepted: NSString/NSMutableString,
// NSNumber, NSDate, NSData/NSMutableData, NSArray/NSMutableArray,
// NSDictionary/NSMutableDictionary and NSNull. Any other class, a cycle, a reference
// out of range, a wrong type or a value beyond the limits refuses the whole archive.
//
// Type mapping: NSString -> QString, integer NSNumber -> qlonglong, real NSNumber ->
// double, boolean -> bool, NSDate -> QDateTime (UTC), NSData -> QByteArray,
// NSArray -> QVariantList, NSDictionary -> QVariantMap, NSNull and "$null" -> null QVariant.
class KeyedUnarchiver {
public:
    using Limits = KeyedUnarchiveLimits;

    struct Result {
        bool ok = false;
        QVariant value;
        // Why the archive was refused; empty on success.
        QString error;
    };

    // Decodes the object under the top-level key "root".
    static Result unarchive(const QByteArray& bytes, const Limits& limits = {});
    // Decodes the object under another top-level key (archives written object by object
    // use "$0", "$1", ...).
    static Result unarchive(const QByteArray& bytes, const QString& topKey,
                            const Limits& limits = {});
};

} // namespace cutivo
