/*
 * Builds binary property lists and keyed archives byte by byte for tests. RawPlist stores each
 * object's encoded bytes in the order they are added; the index it returns is that object's
 * reference. Its finish lays the objects after the "bplist00" header, then writes an eight-byte
 * offset table and the trailer. HostileArchive sits on a public RawPlist: its entries_ list of
 * plist indices becomes the "$objects" array, and each UID it returns is a position in that list.
 * Texts and class dictionaries are shared through hashes. A list can be reserved and filled later,
 * which allows forward references and cycles.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

namespace cutivo::test {

// Writes binary property lists object by object, so tests can build what no archiver would
// write: objects shared at the property-list level, lists referring thousands of times to one
// object, chains and cycles. References are four bytes, offsets eight.
class RawPlist {
public:
    // The returned index is the reference that arrays, dicts and the trailer's top use.
    int add(const QByteArray& object) {
        objects_.append(object);
        return int(objects_.size()) - 1;
    }
    // Kind 0x5 is an ASCII string and 0x4 is data. The count is the byte length.
    int text(const QByteArray& ascii) { return add(marker(0x5, ascii.size()) + ascii); }
    int data(const QByteArray& bytes) { return add(marker(0x4, bytes.size()) + bytes); }
    // Marker 0x13 is an integer with 2^3 = 8 big-endian bytes. A negative value is written as its
    // two's complement through the quint64 cast.
    int integer(qint64 value) {
        return add(QByteArray(1, char(0x13)) + bigEndian(quint64(value), 8));
    }
    // One shared object per value.
    int uid(quint32 value) {
        const auto known = uids_.constFind(value);
        if (known != uids_.cend())
            return *known;
        const int index = add(QByteArray(1, char(0x83)) + bigEndian(value, 4));
        uids_.insert(value, index);
        return index;
    }
    // Each element is a 4-byte object reference, matching the reference size written in the
    // trailer.
    int array(const QList<int>& references) {
        QByteArray bytes = marker(0xA, references.size());
        for (int reference : references)
            bytes += bigEndian(quint32(reference), 4);
        return add(bytes);
    }
    // All keys come first, then all values in the same order, as the dict layout requires.
    int dict(const QList<QPair<int, int>>& entries) {
        QByteArray bytes = marker(0xD, entries.size());
        for (const auto& entry : entries)
            bytes += bigEndian(quint32(entry.first), 4);
        for (const auto& entry : entries)
            bytes += bigEndian(quint32(entry.second), 4);
        return add(bytes);
    }
    // Offsets count from the start of the file, so the first object sits at 8, just after the
    // header. The trailer is 32 bytes: six zero bytes, the offset size, the reference size, the
    // object count, the top object and where the offset table starts.
    QByteArray finish(int top) const {
        QByteArray bytes("bplist00");
        QList<quint64> offsets;
        for (const QByteArray& object : objects_) {
            offsets.append(quint64(bytes.size()));
            bytes += object;
        }
        const auto offsetTable = quint64(bytes.size());
        for (quint64 offset : offsets)
            bytes += bigEndian(offset, 8);
        QByteArray trailer(6, '\0');
        trailer += char(8); // offset size
        trailer += char(4); // reference size
        trailer += bigEndian(quint64(objects_.size()), 8) + bigEndian(quint64(top), 8) +
                   bigEndian(offsetTable, 8);
        return bytes + trailer;
    }

private:
    // Writes the lowest byte into the last position. For example, 0x0102 at width 4 gives 00 00 01
    // 02. Bytes above the width are dropped.
    static QByteArray bigEndian(quint64 value, int width) {
        QByteArray bytes(width, '\0');
        for (int i = width - 1; i >= 0; --i, value >>= 8)
            bytes[i] = char(value & 0xFF);
        return bytes;
    }
    // Counts below 15 fit in the marker's low nibble. Larger ones set the nibble to 0xF and follow
    // it with an 8-byte integer object; for example, 20 array items give 0xAF, 0x13 and then 20 in
    // eight bytes.
    static QByteArray marker(int kind, qsizetype count) {
        if (count < 15)
            return QByteArray(1, char((kind << 4) | int(count)));
        return QByteArray(1, char((kind << 4) | 0xF)) + QByteArray(1, char(0x13)) +
               bigEndian(quint64(count), 8);
    }

    QList<QByteArray> objects_;
    QHash<quint32, int> uids_;
};

// A keyed archive built entry by entry on a RawPlist: each method adds a "$objects" entry and
// returns its UID.
class HostileArchive {
public:
    // Puts "$null" first, so it takes UID 0 and real entries start at 1.
    HostileArchive() { entry(plist.text("$null")); }

    // The UID is the entry's position in entries_, which is also its position in "$objects".
    quint32 entry(int plistObject) {
        entries_.append(plistObject);
        return quint32(entries_.size() - 1);
    }
    // Repeated texts, such as map keys, resolve to one shared entry.
    quint32 text(const QByteArray& ascii) {
        const auto known = texts_.constFind(ascii);
        if (known != texts_.cend())
            return *known;
        const quint32 uid = entry(plist.text(ascii));
        texts_.insert(ascii, uid);
        return uid;
    }
    quint32 integer(qint64 value) { return entry(plist.integer(value)); }
    quint32 data(const QByteArray& bytes) { return entry(plist.data(bytes)); }
    // Adds one class dictionary per name. Later objects of that class refer to the same UID.
    quint32 classOf(const QByteArray& name) {
        const auto known = classes_.constFind(name);
        if (known != classes_.cend())
            return *known;
        const quint32 uid = entry(plist.dict({{plist.text("$classname"), plist.text(name)}}));
        classes_.insert(name, uid);
        return uid;
    }
    // A list entry, or fills one reserved with reserve().
    quint32 list(const QList<quint32>& items) { return entry(listObject(items)); }
    // The placeholder holds the UID's slot. fillList then points that slot at a new list object,
    // which can refer to entries added later or to itself; the placeholder stays in the plist
    // without being referenced.
    quint32 reserve() { return entry(plist.integer(0)); }
    void fillList(quint32 uid, const QList<quint32>& items) { entries_[uid] = listObject(items); }
    // Keys become shared text entries. Each key and value is referenced through a UID object, and
    // "NS.keys" and "NS.objects" are aligned by position.
    quint32 map(const QList<QPair<QByteArray, quint32>>& items) {
        QList<int> keys;
        QList<int> values;
        for (const auto& item : items) {
            keys.append(plist.uid(text(item.first)));
            values.append(plist.uid(item.second));
        }
        return entry(plist.dict({{plist.text("NS.keys"), plist.array(keys)},
                                 {plist.text("NS.objects"), plist.array(values)},
                                 {plist.text("$class"), plist.uid(classOf("NSDictionary"))}}));
    }
    // Adds the top dictionary: archiver name, version 100000, "$top" with the root UID, and
    // "$objects" built from entries_. Calling finish again adds another top dictionary.
    QByteArray finish(quint32 root) {
        const int top =
            plist.dict({{plist.text("$archiver"), plist.text("NSKeyedArchiver")},
                        {plist.text("$version"), plist.integer(100000)},
                        {plist.text("$top"), plist.dict({{plist.text("root"), plist.uid(root)}})},
                        {plist.text("$objects"), plist.array(entries_)}});
        return plist.finish(top);
    }

    RawPlist plist;

private:
    // Builds an NSArray dictionary whose "NS.objects" holds one UID reference per item.
    int listObject(const QList<quint32>& items) {
        QList<int> references;
        references.reserve(items.size());
        for (quint32 item : items)
            references.append(plist.uid(item));
        return plist.dict({{plist.text("NS.objects"), plist.array(references)},
                           {plist.text("$class"), plist.uid(classOf("NSArray"))}});
    }

    // Plist object index for each archive entry, in UID order.
    QList<int> entries_;
    // UID of each text already added, so that repeated texts share one entry.
    QHash<QByteArray, quint32> texts_;
    // UID of each class dictionary already added, looked up by class name.
    QHash<QByteArray, quint32> classes_;
};

} // namespace cutivo::test
