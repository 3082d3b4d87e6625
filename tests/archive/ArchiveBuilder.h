#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include <QByteArray>
#include <QString>

#include <plist/plist.h>

namespace cutivo {

// Hand-built archives and property lists for tests, including malformed ones.
class ArchiveBuilder {
public:
    using Entry = std::pair<std::string, plist_t>;

    static plist_t uid(uint64_t value) { return plist_new_uid(value); }
    static plist_t text(const char* value) { return plist_new_string(value); }
    static plist_t integer(int64_t value) { return plist_new_uint(uint64_t(value)); }
    static plist_t dict(std::initializer_list<Entry> entries);
    static plist_t array(std::initializer_list<plist_t> items);
    static plist_t classEntry(const char* name);
    // {"NS.objects": [UIDs], "$class": UID(classUid)}
    static plist_t arrayObject(std::initializer_list<uint64_t> items, uint64_t classUid);

    // A complete archive: "$objects" = "$null" followed by `objects`, "$top" {"root": rootUid}.
    static QByteArray archive(std::initializer_list<plist_t> objects, uint64_t rootUid = 1);
    // Takes ownership of `root`.
    static QByteArray binary(plist_t root);
    static QByteArray xml(plist_t root);

    // A binary property list of `depth` nested arrays, each holding `fanout` references to
    // the next one, the innermost holding an integer: tiny bytes, fanout^depth values.
    static QByteArray nestedReferences(int depth, int fanout);

    // The same archive with "$top"/"root" pointing at another object.
    static QByteArray withRoot(const QByteArray& archive, uint64_t rootUid);
};

} // namespace cutivo
