/*
 * Checks KeyedUnarchiver::unarchive on archives from Apple's Foundation, on archives that
 * KeyedArchiver writes, and on archives built by hand with ArchiveBuilder (aliased B). Failures
 * must report ok false, an invalid value and an error text containing an expected phrase. Limits
 * sets each bound the tests exercise: input, text and data sizes, object and value counts, decoded
 * bytes, nesting depth and whether XML is accepted. Other cases show that a shared object is
 * decoded once but still counts toward depth at every place it is used.
 */
#include "archive/KeyedUnarchiver.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "VariantMatcher.h"
#include "archive/KeyedArchiver.h"

namespace cutivo {
namespace {

using B = ArchiveBuilder;

// If the file cannot be opened, the failed expectation is recorded and empty bytes are returned,
// which the unarchiver then refuses.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(CUTIVO_TEST_DATA_DIR "/archive/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Lets nested list({...}) calls build a QVariantList without naming the type at each level.
QVariantList list(std::initializer_list<QVariant> items) {
    return QVariantList(items);
}

// topKey names the "$top" entry to decode and is passed as unarchive's second argument.
struct FixtureCase {
    const char* file;
    const char* topKey;
    QVariant expected;
};

// Archives written by Apple's Foundation (and their XML twins).
std::vector<FixtureCase> appleArchives() {
    const QVariantMap dpDict{
        {"int", 1LL}, {"string", "string"}, {"array", list({true, "Hello, World!", 42LL})}};
    const QByteArray dpData = QByteArray::fromBase64("YXNkZmFzZGZhZHNmYWRzZg==");
    const QVariantList dpPrimitives{
        1LL,   1LL,   1.0, 1.5, dpData, true, "Hello, World!", "Hello, World!", "Hello, World!",
        false, false, 42LL};
    std::vector<FixtureCase> cases{
        {"mw_simpleDict.plist", "root",
         QVariantMap{{"Array key", list({1LL, 2LL, 3LL})},
                     {"First key", "First value"},
                     {"Second key", "Second value"}}},
        {"mw_nsData.plist", "root", QByteArray("Some data!")},
        {"mw_simpleArray.plist", "root",
         list({"value1", "value2", list({"innerValue3", "innerValue4"})})},
        {"dp_dict.bin", "$0", dpDict},
        {"dp_dict.xml", "$0", dpDict},
    };
    // FixtureCase keeps a const char* to each key, so the strings are kept in a static vector to
    // keep every c_str() pointer valid after the returned vector leaves this function.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        for (int i = 0; i < 12; ++i)
            names.push_back("$" + std::to_string(i));
        return names;
    }();
    // Each of the twelve primitives sits under "$0" to "$11" in both the binary and the XML file,
    // and each is expected to decode to the same value.
    for (int i = 0; i < 12; ++i) {
        cases.push_back({"dp_primitives.bin", keys[size_t(i)].c_str(), dpPrimitives[i]});
        cases.push_back({"dp_primitives.xml", keys[size_t(i)].c_str(), dpPrimitives[i]});
    }
    return cases;
}

// Default limits refuse XML (see XmlIsRefusedUnlessAllowed), so the XML fixtures need allowXml
// set.
KeyedUnarchiver::Limits withXml() {
    KeyedUnarchiver::Limits limits;
    limits.allowXml = true;
    return limits;
}

TEST(KeyedUnarchiverTest, AppleArchivesDecodeToTheirValues) {
    for (const FixtureCase& c : appleArchives()) {
        const auto result =
            KeyedUnarchiver::unarchive(fixture(c.file), QString::fromLatin1(c.topKey), withXml());
        ASSERT_TRUE(result.ok) << c.file << " " << c.topKey << ": " << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_TRUE(sameValue(result.value, c.expected)) << c.file << " " << c.topKey;
    }
}

// Each archive must fail and name the class it cannot decode, which the test checks in the error
// text.
TEST(KeyedUnarchiverTest, ArchivesOfCustomClassesAreRefusedByName) {
    const std::pair<const char*, const char*> cases[] = {
        {"mw_note.plist", "Note"},
        {"bp_date_archive.plist", "crap.Foo"},
        {"bp_complex_archive.plist", "crap.Foo"},
    };
    for (const auto& [file, className] : cases) {
        const auto result = KeyedUnarchiver::unarchive(fixture(file));
        EXPECT_FALSE(result.ok) << file;
        EXPECT_FALSE(result.value.isValid()) << file;
        EXPECT_TRUE(result.error.contains(QLatin1String(className))) << result.error.toStdString();
    }
}

// The plain Foundation objects inside those archives decode once made the root.
TEST(KeyedUnarchiverTest, FoundationObjectsInsideCustomClassArchivesDecode) {
    // Keeps the millisecond part, 684, so sub-second precision is checked as well.
    const QDateTime stamp(QDate(2017, 2, 23), QTime(6, 15, 58, 684), QTimeZone::utc());
    const struct {
        const char* file;
        uint64_t uid;
        QVariant expected;
    } cases[] = {
        {"bp_date_archive.plist", 3, stamp},
        {"bp_complex_archive.plist", 3, list({"banana", "apple"})},
        {"bp_complex_archive.plist", 7, QVariantMap{{"fruit", "kiwi"}, {"veg", "asparagus"}}},
        {"mw_note.plist", 4, list({"Hello, World!", 42LL, true})},
    };
    for (const auto& c : cases) {
        // withRoot points "$top"/"root" at the given UID, so only the Foundation object at that
        // index is decoded.
        const auto result = KeyedUnarchiver::unarchive(B::withRoot(fixture(c.file), c.uid));
        ASSERT_TRUE(result.ok) << c.file << ": " << result.error.toStdString();
        EXPECT_TRUE(sameValue(result.value, c.expected)) << c.file << " uid " << c.uid;
    }
}

// Table: UID 1 is an NSMutableArray holding 3, 5, 7 and 0. UID 3 wraps "mutable text" in an
// NSMutableString, UID 5 is an NSNull, and UID 7 wraps the bytes at UID 8 in an NSMutableData. UID
// 0 is "$null". Both NSNull and "$null" decode to an invalid QVariant, which gives the four
// expected items.
TEST(KeyedUnarchiverTest, MutableWrappersAndNullsDecode) {
    const auto result = KeyedUnarchiver::unarchive(B::archive({
        B::dict({{"NS.objects", B::array({B::uid(3), B::uid(5), B::uid(7), B::uid(0)})},
                 {"$class", B::uid(2)}}),
        B::classEntry("NSMutableArray"),
        B::dict({{"NS.string", B::text("mutable text")}, {"$class", B::uid(4)}}),
        B::classEntry("NSMutableString"),
        B::dict({{"$class", B::uid(6)}}),
        B::classEntry("NSNull"),
        B::dict({{"NS.data", B::uid(8)}, {"$class", B::uid(9)}}),
        plist_new_data("\0\1", 2),
        B::classEntry("NSMutableData"),
    }));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(sameValue(result.value,
                          list({"mutable text", QVariant(), QByteArray("\0\1", 2), QVariant()})));
}

// reason is a phrase that the error text must contain, not the whole message.
struct HostileCase {
    const char* name;
    QByteArray bytes;
    const char* reason;
};

// UIDs count from 1 after "$null". In the first case, object 1 lists itself, with its class at 2.
// In the second, list 1 holds dictionary 3, whose only value is 1 again. A root of 7 in a
// two-entry table is out of range, and so is a class reference to UID 0. The key/value case lists
// two keys against one value. NSNumber must be stored inline, so a class dictionary for it is
// refused. The last cases fail before any object is read: a wrong "$archiver", a table not
// starting with "$null", a plain list, text, empty input and a bare header.
std::vector<HostileCase> hostileArchives() {
    return {
        {"array containing itself", B::archive({B::arrayObject({1}, 2), B::classEntry("NSArray")}),
         "contains itself"},
        {"dictionary and array containing each other",
         B::archive({B::arrayObject({3}, 2), B::classEntry("NSArray"),
                     B::dict({{"NS.keys", B::array({B::uid(4)})},
                              {"NS.objects", B::array({B::uid(1)})},
                              {"$class", B::uid(5)}}),
                     B::text("key"), B::classEntry("NSDictionary")}),
         "contains itself"},
        {"reference past the table",
         B::archive({B::arrayObject({99}, 2), B::classEntry("NSArray")}), "out of range"},
        {"root past the table", B::archive({B::text("x")}, 7), "out of range"},
        {"class outside the allow-list",
         B::archive({B::dict({{"NS.relative", B::uid(0)}, {"$class", B::uid(2)}}),
                     B::classEntry("NSURL")}),
         "NSURL is not allowed"},
        {"class reference to $null", B::archive({B::arrayObject({}, 0)}), "out of range"},
        {"class reference to a text", B::archive({B::arrayObject({}, 2), B::text("NSArray")}),
         "class entry without a name"},
        {"object without a class", B::archive({B::dict({{"NS.objects", B::array({})}})}),
         "without a class"},
        {"element that is not a reference",
         B::archive(
             {B::dict({{"NS.objects", B::array({B::text("inline")})}, {"$class", B::uid(2)}}),
              B::classEntry("NSArray")}),
         "expected an object reference"},
        {"NS.objects that is not a list",
         B::archive({B::dict({{"NS.objects", B::uid(0)}, {"$class", B::uid(2)}}),
                     B::classEntry("NSArray")}),
         "not a list"},
        {"more keys than values",
         B::archive({B::dict({{"NS.keys", B::array({B::uid(3), B::uid(3)})},
                              {"NS.objects", B::array({B::uid(3)})},
                              {"$class", B::uid(2)}}),
                     B::classEntry("NSDictionary"), B::text("k")}),
         "unequal"},
        {"dictionary key that is a number",
         B::archive({B::dict({{"NS.keys", B::array({B::uid(3)})},
                              {"NS.objects", B::array({B::uid(3)})},
                              {"$class", B::uid(2)}}),
                     B::classEntry("NSDictionary"), B::integer(5)}),
         "key is not a text"},
        {"date with a text time",
         B::archive({B::dict({{"NS.time", B::text("yesterday")}, {"$class", B::uid(2)}}),
                     B::classEntry("NSDate")}),
         "NS.time"},
        {"date far beyond any calendar",
         B::archive({B::dict({{"NS.time", plist_new_real(1e300)}, {"$class", B::uid(2)}}),
                     B::classEntry("NSDate")}),
         "NS.time is out of range"},
        {"string wrapper holding a number",
         B::archive({B::dict({{"NS.string", B::integer(3)}, {"$class", B::uid(2)}}),
                     B::classEntry("NSMutableString")}),
         "NS.string"},
        {"number stored as an object",
         B::archive({B::dict({{"$class", B::uid(2)}}), B::classEntry("NSNumber")}),
         "not stored as an object"},
        {"other archiver",
         B::binary(B::dict({{"$archiver", B::text("NSArchiver")},
                            {"$version", B::integer(100000)},
                            {"$top", B::dict({{"root", B::uid(0)}})},
                            {"$objects", B::array({B::text("$null")})}})),
         "keyed archiver"},
        {"table not starting with $null",
         B::binary(B::dict({{"$archiver", B::text("NSKeyedArchiver")},
                            {"$version", B::integer(100000)},
                            {"$top", B::dict({{"root", B::uid(0)}})},
                            {"$objects", B::array({B::text("x")})}})),
         "$null"},
        {"plain property list", B::binary(B::array({B::text("x")})), "not a dictionary"},
        {"not a property list", QByteArray("hello, this is text"), "not a property list"},
        {"empty", QByteArray(), "empty"},
        {"header only", QByteArray("bplist00"), "truncated"},
    };
}

// Each case runs with default limits, so every refusal comes from the archive's shape and not from
// a tightened bound.
TEST(KeyedUnarchiverTest, HostileArchivesAreRefusedWithAReason) {
    for (const HostileCase& c : hostileArchives()) {
        const auto result = KeyedUnarchiver::unarchive(c.bytes);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_FALSE(result.value.isValid()) << c.name;
        EXPECT_TRUE(result.error.contains(QLatin1String(c.reason)))
            << c.name << ": " << result.error.toStdString();
    }
}

// Found by fuzzing: an ASCII-marked string holding bytes above 0x7F made libplist abort
// when read as a C string (its length no longer matched).
TEST(KeyedUnarchiverTest, MalformedTextIsReadWithoutAborting) {
    // The archive must decode. QVariantMap sorts its keys, so at(2) is the third key in order, and
    // each of its two bad bytes reads as U+FFFD.
    const auto result = KeyedUnarchiver::unarchive(fixture("fuzz_text_high_bytes.bin"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QStringList keys = result.value.toMap().keys();
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys.at(2), QStringLiteral("Second k\uFFFD\uFFFD"));
}

// Every proper prefix is tried, including size 0. A binary plist keeps its trailer at the end, so
// each cut leaves other bytes in the trailer's place, and every one must be refused.
TEST(KeyedUnarchiverTest, EveryTruncationIsRefused) {
    const QByteArray whole = KeyedArchiver::archive(
        QVariantMap{{"name", "Ada"}, {"moles", list({1, 2.5, QByteArray("xy")})}});
    ASSERT_TRUE(KeyedUnarchiver::unarchive(whole).ok);
    for (qsizetype size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(KeyedUnarchiver::unarchive(whole.left(size)).ok) << "size " << size;
}

TEST(KeyedUnarchiverTest, HugeDeclaredSizesAreRefused) {
    // Finds the encoded string object by its marker byte followed by its three characters.
    QByteArray bytes = KeyedArchiver::archive(QString("abc"));
    const qsizetype marker = bytes.indexOf("\x53"
                                           "abc");
    ASSERT_GT(marker, 0);
    // A string whose extended length claims 2^62 bytes.
    QByteArray hugeString = bytes;
    // The four bytes of the short string are replaced by a ten-byte one whose declared length is
    // far larger than the input.
    hugeString.replace(marker, 4, QByteArray("\x5F\x13\x40\0\0\0\0\0\0\0", 10));
    EXPECT_FALSE(KeyedUnarchiver::unarchive(hugeString).ok);
    // A trailer declaring 2^40 objects.
    QByteArray hugeCount = bytes;
    // The object count is the trailer's 8-byte big-endian field that starts 24 bytes from the end;
    // setting one of its upper bytes declares far more objects than the file can hold.
    hugeCount[hugeCount.size() - 24 + 3] = 1;
    const auto result = KeyedUnarchiver::unarchive(hugeCount);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("too many objects")) << result.error.toStdString();
}

// Wraps "core" in depth lists, so nestedLists(0) is the bare string and nestedLists(2) is
// [["core"]].
QVariant nestedLists(int depth) {
    QVariant value = QString("core");
    for (int level = 0; level < depth; ++level)
        value = QVariantList{value};
    return value;
}

// With maxDepth 8, eight wrapping lists pass and nine fail, so the bound falls exactly between
// them; the default limits refuse 200.
TEST(KeyedUnarchiverTest, NestingDepthIsBounded) {
    KeyedUnarchiver::Limits limits;
    limits.maxDepth = 8;
    EXPECT_TRUE(KeyedUnarchiver::unarchive(KeyedArchiver::archive(nestedLists(8)), limits).ok);
    const auto tooDeep = KeyedUnarchiver::unarchive(KeyedArchiver::archive(nestedLists(9)), limits);
    EXPECT_FALSE(tooDeep.ok);
    EXPECT_TRUE(tooDeep.error.contains("nested too deeply")) << tooDeep.error.toStdString();
    EXPECT_FALSE(KeyedUnarchiver::unarchive(KeyedArchiver::archive(nestedLists(200))).ok);
}

// Ten lists each referring ten times to the next: 10^7 values from a few hundred bytes.
TEST(KeyedUnarchiverTest, SharedReferencesCannotExpandWithoutBound) {
    // Table: 0 is "$null", UIDs 1 to 7 are the lists, and list L refers ten times to L + 1. List 7
    // therefore points at "leaf" at UID 8, and every list uses the class at UID 9 (kLevels + 2).
    // From root 1 this expands to 10^7 leaves.
    constexpr int kLevels = 7;
    plist_t table = plist_new_array();
    plist_array_append_item(table, B::text("$null"));
    for (int level = 1; level <= kLevels; ++level) {
        plist_t references = plist_new_array();
        for (int i = 0; i < 10; ++i)
            plist_array_append_item(references, B::uid(uint64_t(level + 1)));
        plist_array_append_item(
            table, B::dict({{"NS.objects", references}, {"$class", B::uid(kLevels + 2)}}));
    }
    plist_array_append_item(table, B::text("leaf"));
    plist_array_append_item(table, B::classEntry("NSArray"));
    const QByteArray bomb = B::binary(B::dict({{"$archiver", B::text("NSKeyedArchiver")},
                                               {"$version", B::integer(100000)},
                                               {"$top", B::dict({{"root", B::uid(1)}})},
                                               {"$objects", table}}));
    // Confirms the archive stays tiny, so only the decoded-value count can stop it.
    ASSERT_LT(bomb.size(), 1000);
    const auto result = KeyedUnarchiver::unarchive(bomb);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("too many values")) << result.error.toStdString();

    KeyedUnarchiver::Limits generous;
    generous.maxDecodedValues = 20'000'000;
    // Root moved to UID 6 leaves two list levels: ten lists of ten leaves, so the top list has 10
    // items.
    const auto shallow = KeyedUnarchiver::unarchive(B::withRoot(bomb, kLevels - 1), generous);
    ASSERT_TRUE(shallow.ok) << shallow.error.toStdString();
    EXPECT_EQ(shallow.value.toList().size(), 10);
}

TEST(KeyedUnarchiverTest, SizeLimitsApply) {
    // Each archive is valid, and each case sets a single limit just below what the archive needs;
    // designated initializers leave every other limit at its default. The text and data are 100
    // bytes against a limit of 99, and the list plus its five strings make six values against a
    // limit of 5.
    const QByteArray text = KeyedArchiver::archive(QString(100, 'x'));
    const QByteArray data = KeyedArchiver::archive(QByteArray(100, 'x'));
    const QByteArray many = KeyedArchiver::archive(QVariantList{"a", "b", "c", "d", "e"});
    const struct {
        const char* name;
        QByteArray bytes;
        KeyedUnarchiver::Limits limits;
    } cases[] = {
        {"input", text, {.maxInputBytes = text.size() - 1}},
        {"text", text, {.maxStringBytes = 99}},
        {"data", data, {.maxDataBytes = 99}},
        {"objects", many, {.maxObjects = 5}},
        {"values", many, {.maxDecodedValues = 5}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(KeyedUnarchiver::unarchive(c.bytes, c.limits).ok) << c.name;
        // The same bytes pass with default limits, so each refusal above comes from the one
        // narrowed limit.
        EXPECT_TRUE(KeyedUnarchiver::unarchive(c.bytes).ok) << c.name;
    }
}

TEST(KeyedUnarchiverTest, XmlIsRefusedUnlessAllowed) {
    // Holds only two keys, so the refusal must come from the XML check itself; the error names
    // XML.
    const QByteArray xml = ArchiveBuilder::xml(
        B::dict({{"$archiver", B::text("NSKeyedArchiver")}, {"$version", B::integer(100000)}}));
    const auto refused = KeyedUnarchiver::unarchive(xml);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains("XML")) << refused.error.toStdString();
    ASSERT_TRUE(KeyedUnarchiver::unarchive(fixture("dp_dict.xml"), "$0", withXml()).ok);
}

TEST(KeyedUnarchiverTest, XmlArchivesAreGuardedToo) {
    // 100000 nested arrays must be refused as too deep even with XML allowed. An unclosed dict
    // must be refused as well.
    const QByteArray deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">" +
                            QByteArray("<array>").repeated(100000) +
                            QByteArray("</array>").repeated(100000) + "</plist>";
    const auto result = KeyedUnarchiver::unarchive(deep, withXml());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("nested too deeply")) << result.error.toStdString();
    EXPECT_FALSE(
        KeyedUnarchiver::unarchive(QByteArray("<?xml version=\"1.0\"?><plist><dict>"), withXml())
            .ok);
    // Closing tags inside a comment do not count: the parser never sees them.
    const QByteArray hidden =
        "<?xml version=\"1.0\"?><plist>" + QByteArray("<array><!--").repeated(1) +
        QByteArray("</array>").repeated(200) + "-->" + QByteArray("<array>").repeated(200) +
        QByteArray("</array>").repeated(201) + "</plist>";
    const auto hiddenResult = KeyedUnarchiver::unarchive(hidden, withXml());
    EXPECT_FALSE(hiddenResult.ok);
    EXPECT_TRUE(hiddenResult.error.contains("nested too deeply"))
        << hiddenResult.error.toStdString();
}

// An archive whose list refers `references` times to one data object of `dataBytes` bytes.
QByteArray listOfOneSharedData(int references, qsizetype dataBytes) {
    // Table: UID 1 is the list, UID 2 its class and UID 3 the data, so every reference points at
    // the same object.
    plist_t items = plist_new_array();
    for (int i = 0; i < references; ++i)
        plist_array_append_item(items, B::uid(3));
    const QByteArray data(dataBytes, 'p');
    return B::archive({B::dict({{"NS.objects", items}, {"$class", B::uid(2)}}),
                       B::classEntry("NSArray"),
                       plist_new_data(data.constData(), uint64_t(data.size()))});
}

// Copying every reference would make 1 GB of this 130 KB archive.
TEST(KeyedUnarchiverTest, ASharedObjectIsDecodedOnceAndShared) {
    // 10'000 references × 100'000 bytes would be 10^9 bytes if each copy were separate.
    const QByteArray archive = listOfOneSharedData(10'000, 100'000);
    ASSERT_LT(archive.size(), 200'000);
    const auto result = KeyedUnarchiver::unarchive(archive);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QVariantList items = result.value.toList();
    ASSERT_EQ(items.size(), 10'000);
    const char* shared = items.first().toByteArray().constData();
    EXPECT_EQ(items.first().toByteArray().size(), 100'000);
    // Equal constData pointers show that the first and last items share one buffer instead of
    // holding copies.
    EXPECT_EQ(items.last().toByteArray().constData(), shared);
}

// A shared list first met near the root is met again deep down: its depth counts there too.
TEST(KeyedUnarchiverTest, ASharedChainCountsItsDepthAtEveryUse) {
    // 1: root [2, 3]; 2..7: the chain C (six lists); 8..12: D, five lists ending in C.
    std::vector<plist_t> objects;
    // Root 1 lists 2 before 8, so chain C (2 to 7) is first reached at depth 7. Through D, the
    // path 1, 8, 9, 10, 11, 12 and then 2 to 7 is twelve lists deep. maxDepth 12 must pass and 11
    // must fail, which shows that depth is counted again at each use and not remembered from the
    // first decode.
    objects.push_back(B::arrayObject({2, 8}, 13));
    for (uint64_t uid = 2; uid <= 7; ++uid)
        objects.push_back(uid < 7 ? B::arrayObject({uid + 1}, 13) : B::arrayObject({}, 13));
    for (uint64_t uid = 8; uid <= 12; ++uid)
        objects.push_back(B::arrayObject({uid < 12 ? uid + 1 : 2}, 13));
    objects.push_back(B::classEntry("NSArray"));
    plist_t table = plist_new_array();
    plist_array_append_item(table, B::text("$null"));
    for (plist_t object : objects)
        plist_array_append_item(table, object);
    const QByteArray archive = B::binary(B::dict({{"$archiver", B::text("NSKeyedArchiver")},
                                                  {"$version", B::integer(100000)},
                                                  {"$top", B::dict({{"root", B::uid(1)}})},
                                                  {"$objects", table}}));
    KeyedUnarchiver::Limits limits;
    limits.maxDepth = 12;
    ASSERT_TRUE(KeyedUnarchiver::unarchive(archive, limits).ok);
    limits.maxDepth = 11;
    const auto result = KeyedUnarchiver::unarchive(archive, limits);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("nested too deeply")) << result.error.toStdString();
}

TEST(KeyedUnarchiverTest, DecodedBytesAreBudgeted) {
    // Charging each of the 1'000 references would cost 50'000'000 bytes. Instead the charge for
    // this archive lies between 60'000, which fails with "too many bytes", and 200'000, which
    // passes.
    const QByteArray archive = listOfOneSharedData(1'000, 50'000);
    KeyedUnarchiver::Limits limits;
    limits.maxDecodedBytes = 60'000;
    const auto result = KeyedUnarchiver::unarchive(archive, limits);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("too many bytes")) << result.error.toStdString();
    limits.maxDecodedBytes = 200'000;
    EXPECT_TRUE(KeyedUnarchiver::unarchive(archive, limits).ok);
}

} // namespace
} // namespace cutivo
