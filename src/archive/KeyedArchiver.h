#pragma once

#include <QByteArray>
#include <QVariant>

namespace cutivo {

// Writes a value as an NSKeyedArchiver archive in binary property-list form, the layout
// Apple's keyed archiver produces: "$archiver", "$version" 100000, "$top" {"root": UID},
// "$objects" starting with "$null", class dictionaries and UID references.
//
// Type mapping: QString -> NSString, integers and floating-point numbers -> NSNumber,
// bool -> NSNumber (boolean), QDateTime -> NSDate, QByteArray -> NSData,
// QVariantList/QStringList -> NSArray, QVariantMap/QVariantHash -> NSDictionary.
// A null QVariant at the root is the "$null" reference; inside a list or dictionary
// (where Foundation cannot hold nil) it is written as NSNull.
class KeyedArchiver {
public:
    // The archive, or an empty byte array (and an error log line) when the value holds a
    // type that has no archived form (or an invalid date, or an unsigned value that does
    // not fit a signed 64-bit integer).
    static QByteArray archive(const QVariant& root);
};

} // namespace cutivo
