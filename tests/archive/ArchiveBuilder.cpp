/*
 * Builds property lists for NSKeyedArchiver tests node by node with libplist, so tests can make
 * both valid and deliberately broken archives. dict, array and the libplist setters adopt each
 * child node, so one nested expression builds a single tree, which binary or xml then serialises
 * and frees. archive puts "$null" at UID 0, so the objects passed to it take UIDs from 1.
 * nestedReferences writes raw binary bytes directly, and withRoot reparses an archive to point its
 * root at another object.
 */
#include "ArchiveBuilder.h"

#include <QList>

namespace cutivo {

// Each entry's node passes to the new dictionary, so the caller must not free or reuse it; a
// repeated key replaces the earlier value.
plist_t ArchiveBuilder::dict(std::initializer_list<Entry> entries) {
    plist_t node = plist_new_dict();
    for (const Entry& entry : entries)
        plist_dict_set_item(node, entry.first.c_str(), entry.second);
    return node;
}

plist_t ArchiveBuilder::array(std::initializer_list<plist_t> items) {
    plist_t node = plist_new_array();
    for (plist_t item : items)
        plist_array_append_item(node, item);
    return node;
}

plist_t ArchiveBuilder::classEntry(const char* name) {
    // "$classes" gives the class and then NSObject as its superclass chain.
    return dict({{"$classname", text(name)}, {"$classes", array({text(name), text("NSObject")})}});
}

plist_t ArchiveBuilder::arrayObject(std::initializer_list<uint64_t> items, uint64_t classUid) {
    plist_t references = plist_new_array();
    for (uint64_t item : items)
        plist_array_append_item(references, uid(item));
    return dict({{"NS.objects", references}, {"$class", uid(classUid)}});
}

QByteArray ArchiveBuilder::archive(std::initializer_list<plist_t> objects, uint64_t rootUid) {
    plist_t table = plist_new_array();
    // Index 0 is the "$null" marker, so the objects passed in take UIDs 1, 2, ... in order; the
    // default rootUid of 1 points at the first one.
    plist_array_append_item(table, text("$null"));
    for (plist_t object : objects)
        plist_array_append_item(table, object);
    return binary(dict({{"$archiver", text("NSKeyedArchiver")},
                        {"$version", integer(100000)},
                        {"$top", dict({{"root", uid(rootUid)}})},
                        {"$objects", table}}));
}

QByteArray ArchiveBuilder::binary(plist_t root) {
    char* bytes = nullptr;
    uint32_t length = 0;
    // The whole tree is serialised before root is freed, so every node built into it is released
    // here together.
    plist_to_bin(root, &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    plist_free(root);
    return result;
}

QByteArray ArchiveBuilder::xml(plist_t root) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_xml_free(bytes);
    plist_free(root);
    return result;
}

QByteArray ArchiveBuilder::nestedReferences(int depth, int fanout) {
    // Example with depth 2 and fanout 3: arrays sit at offsets 8 and 12, each a marker byte plus
    // three one-byte references to the next object; the integer follows at 16 and the offset table
    // at 18; the outer array expands to 9 integers. fanout shares the marker byte, so it must stay
    // at 14 or less.
    QByteArray bytes("bplist00");
    QList<quint16> offsets;
    for (int level = 0; level < depth; ++level) {
        // Offsets are written as two bytes to match the trailer's offset size, so the output must
        // stay under 65536 bytes; level + 1 must also fit the one-byte reference size.
        offsets.append(quint16(bytes.size()));
        bytes.append(char(0xA0 | fanout));
        for (int i = 0; i < fanout; ++i)
            bytes.append(char(level + 1));
    }
    offsets.append(quint16(bytes.size()));
    bytes.append(char(0x10)).append(char(7));
    const auto offsetTable = quint64(bytes.size());
    for (quint16 offset : offsets)
        bytes.append(char(offset >> 8)).append(char(offset & 0xFF));
    // Trailer layout: offset size at byte 6 and reference size at byte 7, then the object count,
    // the top object (0, the outermost array) and the offset table's position, each as 8
    // big-endian bytes.
    QByteArray trailer(32, '\0');
    trailer[6] = 2; // offset size
    trailer[7] = 1; // reference size
    const auto writeBigEndian = [&trailer](int at, quint64 value) {
        for (int i = 7; i >= 0; --i, value >>= 8)
            trailer[at + i] = char(value & 0xFF);
    };
    writeBigEndian(8, quint64(offsets.size()));
    writeBigEndian(16, 0);
    writeBigEndian(24, offsetTable);
    return bytes + trailer;
}

QByteArray ArchiveBuilder::withRoot(const QByteArray& archive, uint64_t rootUid) {
    plist_t root = nullptr;
    // The format is detected from the bytes, so output from either binary or xml can be read back
    // here.
    plist_from_memory(archive.constData(), uint32_t(archive.size()), &root);
    plist_dict_set_item(plist_dict_get_item(root, "$top"), "root", uid(rootUid));
    return binary(root);
}

} // namespace cutivo
