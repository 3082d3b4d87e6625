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
    // Memory the decoded value may take, each shared object counted once; 0 means a small
    // multiple of the input size (kDefaultBytesPerInputByte times it, plus 1 MiB).
    qsizetype maxDecodedBytes = 0;
    // XML property lists are read (through libplist, behind the XML guard) only when asked:
    // files written by Apple tools may be XML; peers on the link never are.
    bool allowXml = false;

    static constexpr qsizetype kDefaultBytesPerInputByte = 8;
};

// Reads an NSKeyedArchiver archive (a binary property list, or XML when allowed) back into a
// QVariant, in time and memory linear in its size: the binary form is read in place, every
// archived object is decoded once and shared by every reference to it (Qt's implicit sharing),
// and the depth, value and byte budgets are checked as each object is reached, with shared
// objects counted at every use for depth and values. Recursion never goes deeper than the
// depth budget.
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
