/*
 * Tests LinkLogText's two log helpers. escaped turns control and line-separator characters into \x
 * hex codes, doubles backslashes and shortens long text. summary reduces a link message map to its
 * kind, class and identifier fields, so names, contact details, dates and picture bytes never
 * reach a log line.
 */
#include "link/LinkLogText.h"

#include <gtest/gtest.h>

namespace cutivo {
namespace {

TEST(LinkLogTextTest, EscapesControlCharactersAndShortensLongTexts) {
    // The newline becomes \x0a, so the text after it stays on the same log line instead of
    // starting one that reads like a separate entry.
    EXPECT_EQ(LinkLogText::escaped("object\n2024 INFO forged"), "object\\x0a2024 INFO forged");
    EXPECT_EQ(LinkLogText::escaped(QString("a\x1b[31mb")), "a\\x1b[31mb");
    EXPECT_EQ(LinkLogText::escaped(QString::fromUtf8("x\u2028y")), "x\\x2028y");
    // Backslashes are doubled, so a literal \x already in the input cannot pass for an escape.
    EXPECT_EQ(LinkLogText::escaped("back\\slash"), "back\\\\slash");
    const QString longText(500, 'q');
    // 500 characters come back as exactly kMaxTextLength plus three characters, so the cut is made
    // at the limit.
    EXPECT_EQ(LinkLogText::escaped(longText).size(), LinkLogText::kMaxTextLength + 3);
}

TEST(LinkLogTextTest, SummaryNamesKindClassAndIdentifiersOnly) {
    const QVariantMap message{{"socketDataType", "object"},
                              {"class", "Patient"},
                              {"owner_ssid", 7},
                              {"data", QVariantMap{{"ssid", 12},
                                                   {"uuid", "P-1"},
                                                   {"firstName", "Ada"},
                                                   {"email", "ada@example.com"},
                                                   {"birthDate", "1815-12-10"},
                                                   {"healthNo", "HN-1"},
                                                   {"thumbnail", QByteArray(100, 'x')}}}};
    const QString summary = LinkLogText::summary(message);
    for (const char* kept :
         {"kind=object", "class=Patient", "owner_ssid=7", "data.ssid=12", "data.uuid=P-1"}) {
        EXPECT_TRUE(summary.contains(kept)) << kept << " in " << summary.toStdString();
    }
    for (const char* left : {"Ada", "ada@example.com", "1815", "HN-1", "xxxx"}) {
        EXPECT_FALSE(summary.contains(left)) << left << " in " << summary.toStdString();
    }
    // For search results the keyword and the listed objects are left out; only their count
    // appears, as objects=1.
    const QVariantMap search{{"socketDataType", "searchResultsPatient"},
                             {"keyword", "Lovelace"},
                             {"object", QVariantList{QVariantMap{{"firstName", "Ada"}}}}};
    const QString results = LinkLogText::summary(search);
    EXPECT_FALSE(results.contains("Lovelace"));
    EXPECT_FALSE(results.contains("Ada"));
    EXPECT_TRUE(results.contains("objects=1"));
}

} // namespace
} // namespace cutivo
