/*
 * Checks that colorFromHex reads six hex digits with or without a 0x prefix and gives black for a
 * '#' prefix, empty or non-hex text; the short "ff" reads as 255 and lands in blue.
 */
#include <gtest/gtest.h>

#include "core/NamedColors.h"

namespace cutivo {
namespace {

TEST(NamedColors, ColorFromHexReadsRgbOrGivesBlack) {
    const std::tuple<const char*, int, int, int> cases[] = {
        {"ED4337", 237, 67, 55}, {"79C879", 121, 200, 121}, {"0xED4337", 237, 67, 55},
        {"#ED4337", 0, 0, 0},    {"", 0, 0, 0},             {"zz", 0, 0, 0},
        {"ff", 0, 0, 255}};
    for (const auto& [text, r, g, b] : cases) {
        const QColor color = NamedColors::colorFromHex(text);
        EXPECT_EQ(color, QColor(r, g, b)) << text;
    }
    EXPECT_EQ(NamedColors::turquoiseColor(), QColor(0, 172, 168));
}

} // namespace
} // namespace cutivo
