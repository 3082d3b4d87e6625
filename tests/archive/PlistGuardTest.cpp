/*
 * Tests for PlistGuard, which sorts property-list bytes into binary, XML or unknown form and,
 * through check, returns an empty string for input within its Bounds or a message saying why it
 * refused. ArchiveBuilder supplies the inputs: binary or XML lists, and chains of nested
 * references whose size grows with both depth and fan-out.
 */
#include "archive/PlistGuard.h"

#include <gtest/gtest.h>

#include "ArchiveBuilder.h"

namespace cutivo {
namespace {

using B = ArchiveBuilder;

TEST(PlistGuardTest, RecognisesBinaryAndXmlForms) {
    EXPECT_EQ(PlistGuard::formOf(B::binary(B::array({}))), PlistGuard::Form::Binary);
    EXPECT_EQ(PlistGuard::formOf(B::xml(B::array({}))), PlistGuard::Form::Xml);
    // A leading byte-order mark and whitespace before the plist element still count as XML. JSON
    // and empty input have no recognised form.
    EXPECT_EQ(PlistGuard::formOf("\xEF\xBB\xBF \n<plist><array/></plist>"), PlistGuard::Form::Xml);
    EXPECT_EQ(PlistGuard::formOf("{\"json\": true}"), PlistGuard::Form::Unknown);
    EXPECT_EQ(PlistGuard::formOf(""), PlistGuard::Form::Unknown);
}

// The parser would copy a shared object once per reference: 2^40 nodes from ~160 bytes.
TEST(PlistGuardTest, CountsEveryReferenceOfASharedObject) {
    // With default bounds, ten levels of two-way sharing pass and forty are refused, because each
    // reference is counted rather than each stored object.
    const PlistGuard::Bounds bounds;
    EXPECT_EQ(PlistGuard::check(B::nestedReferences(10, 2), bounds), QString());
    const QString refused = PlistGuard::check(B::nestedReferences(40, 2), bounds);
    EXPECT_TRUE(refused.contains("too many values")) << refused.toStdString();
}

TEST(PlistGuardTest, BoundsDepthOfBinaryAndXml) {
    // Only maxDepth is set and the other limits keep their defaults. The binary chain passes at 9
    // levels and fails at 11.
    const PlistGuard::Bounds bounds{.maxDepth = 10};
    EXPECT_EQ(PlistGuard::check(B::nestedReferences(9, 1), bounds), QString());
    EXPECT_FALSE(PlistGuard::check(B::nestedReferences(11, 1), bounds).isEmpty());

    const auto nestedXml = [](int depth) {
        return "<plist>" + QByteArray("<dict>").repeated(depth) + QByteArray("<array/>") +
               QByteArray("</dict>").repeated(depth) + "</plist>";
    };
    // Ten nested dict elements around an empty array stay within maxDepth 10, and eleven exceed
    // it.
    EXPECT_EQ(PlistGuard::check(nestedXml(10), bounds), QString());
    EXPECT_FALSE(PlistGuard::check(nestedXml(11), bounds).isEmpty());
}

TEST(PlistGuardTest, RefusesMalformedBinaryLayouts) {
    const QByteArray valid = B::nestedReferences(3, 2);
    ASSERT_EQ(PlistGuard::check(valid, {}), QString());
    // Overwrites one byte counted back from the end of a valid binary list, inside the last 32
    // bytes that the binary form keeps as its trailer.
    const auto patched = [&valid](qsizetype fromEnd, char value) {
        QByteArray bytes = valid;
        bytes[bytes.size() - fromEnd] = value;
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"reference size 0", patched(32 - 7, 0)},
        {"offset size 9", patched(32 - 6, 9)},
        {"top object past the table", patched(1 + 8, 9)},
        {"offset table inside the trailer", patched(1, char(0x7F))},
        {"reference to an object that does not exist",
         [&valid] {
             QByteArray bytes = valid;
             bytes[9] = 50;
             return bytes;
         }()},
        {"unknown object kind",
         [&valid] {
             QByteArray bytes = valid;
             bytes[8] = char(0xE2);
             return bytes;
         }()},
        {"cycle",
         [] {
             QByteArray bytes = B::nestedReferences(2, 1);
             bytes[9 + 2] = 0; // the second array refers back to the first
             return bytes;
         }()},
    };
    // Each corruption must give a non-empty refusal, and the case name is printed when one does
    // not.
    for (const auto& c : cases)
        EXPECT_FALSE(PlistGuard::check(c.bytes, {}).isEmpty()) << c.name;
}

} // namespace
} // namespace cutivo
