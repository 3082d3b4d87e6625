#include <QCoreApplication>
#include <gtest/gtest.h>

#include "PatientListFixture.h"
#include "ui/PatientSearch.h"

namespace cutivo::testing {
namespace {

// A search text and whether it should match the fixed fields below.
struct MatchCase {
    const char* text;
    bool matches;
};

// Fields: first name, last name, e-mail, health number.
class PatientSearchMatchTest : public ::testing::TestWithParam<MatchCase> {};

// Every word of the text must appear, case-insensitively, inside one of the fields; words may hit
// different fields, and "oliviabennett" fails because no single field holds it.
TEST_P(PatientSearchMatchTest, EveryWordInOneOfTheFourFields) {
    const QStringList fields{"Olivia", "Bennett", "olivia.b@patients.test", "HN-100-201"};
    const MatchCase& c = GetParam();
    EXPECT_EQ(PatientSearch::matches(fields, PatientSearch::wordsOf(c.text)), c.matches) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Words, PatientSearchMatchTest,
    ::testing::Values(MatchCase{"oli", true}, MatchCase{"OLIVIA BENNETT", true},
                      MatchCase{"bennett olivia", true}, MatchCase{"  ben  ", true},
                      MatchCase{"via.b@", true}, MatchCase{"hn-100", true},
                      MatchCase{"olivia smith", false}, MatchCase{"olivia 202", false},
                      MatchCase{"olivia bennett x", false}, MatchCase{"oliviabennett", false}));

// A platform that records the searches and keeps their completions for the test to answer.
struct FakePlatform {
    QStringList searched;
    QList<PatientSearch::Completion> pending;
    // The returned function captures this, so the platform must outlive the search that holds it.
    PatientSearch::PlatformSearch function() {
        return [this](const QString& keyword, PatientSearch::Completion done) {
            searched << keyword;
            pending << std::move(done);
        };
    }
    void answer(int i, bool success, const QVariant& content) {
        // i counts searches from the first, not the latest; the completion stays in the list, so
        // it can be answered again.
        pending.at(i)(success, content);
        QCoreApplication::processEvents();
    }
};

// A platform record as the search reads it; its ssid decides whether the record is already stored
// or already added.
QVariantMap result(qint64 ssid, const QString& first, const QString& last) {
    return {{"ssid", ssid}, {"first_name", first}, {"last_name", last}, {"permission", 0}};
}

class PatientSearchTest : public ::testing::Test {
protected:
    PatientListFixture store;
    FakePlatform platform;
    // Declared after platform, so the function it is built from points at an already-built object.
    PatientSearch search{platform.function()};
    QList<Patient*> clinical;
    int changes = 0;

    void SetUp() override {
        clinical = {store.addPatient("Olivia", "Bennett", "olivia@p.test", "HN-1"),
                    store.addPatient("Marcus", "Leclerc", "marcus@p.test", "HN-2"),
                    store.addPatient("Oliver", "Stone", "", "HN-3")};
        // Only Olivia gets an ssid, so a platform record with ssid 11 counts as her.
        clinical[0]->setSsid(11);
        QObject::connect(&search, &PatientSearch::resultsChanged, [this] { ++changes; });
    }
    // Each keystroke passes the whole current text and the local patients to filter.
    void type(const QString& text) { search.textChanged(text, clinical); }
    QStringList shownNames() const {
        QStringList names;
        // Platform records show as their first name with a star, stored patients as the plain
        // first name.
        for (const PatientListEntry& entry : search.results()) {
            names << (entry.isSearchResult() ? entry.result().firstName + "*"
                                             : entry.patient()->firstName());
        }
        return names;
    }
};

TEST_F(PatientSearchTest, OneCharacterFiltersLocallyOnly) {
    // Only Marcus holds an "m"; a single character switches to search mode but is never sent to
    // the platform.
    type("m");
    EXPECT_TRUE(search.searchMode());
    EXPECT_EQ(shownNames(), QStringList{"Marcus"});
    EXPECT_TRUE(platform.searched.isEmpty());
}

TEST_F(PatientSearchTest, LongerTextsAlsoSearchThePlatformAndAddNewRecordsOnce) {
    type("oliv");
    EXPECT_EQ(shownNames(), (QStringList{"Olivia", "Oliver"}));
    ASSERT_EQ(platform.searched, QStringList{"oliv"});
    // The stored Olivia (ssid 11) and a repeated record are not added twice.
    platform.answer(0, true,
                    QVariantList{result(11, "Olivia", "Bennett"), result(12, "Olive", "Ng"),
                                 result(12, "Olive", "Ng")});
    // Only ssid 12 is added, once, after the local matches; changes is 2, one for the local filter
    // and one for the added record.
    EXPECT_EQ(shownNames(), (QStringList{"Olivia", "Oliver", "Olive*"}));
    EXPECT_EQ(changes, 2);
}

TEST_F(PatientSearchTest, FailedOrListlessAnswersChangeNothing) {
    type("ol");
    // A failed answer, a null content and a non-list content all leave the results alone, and none
    // of them starts another search.
    platform.answer(0, false, QVariantList{result(12, "Olive", "Ng")});
    platform.answer(0, true, QVariant());
    platform.answer(0, true, QStringLiteral("no object retrieved"));
    EXPECT_EQ(shownNames(), (QStringList{"Olivia", "Oliver"}));
    EXPECT_EQ(platform.searched.size(), 1);
}

TEST_F(PatientSearchTest, StaleAnswerIsDroppedAndTheCurrentTextSearchedAgain) {
    type("ol");
    type("oli");
    ASSERT_EQ(platform.searched, (QStringList{"ol", "oli"}));
    // The answer for the older "ol" arrives while the text is "oli", so it is dropped and "oli" is
    // searched a third time; only the answer to that call, at index 2, is shown.
    platform.answer(0, true, QVariantList{result(20, "Olaf", "Berg")});
    EXPECT_EQ(shownNames(), (QStringList{"Olivia", "Oliver"})) << "the answer for \"ol\"";
    EXPECT_EQ(platform.searched, (QStringList{"ol", "oli", "oli"}));
    platform.answer(2, true, QVariantList{result(21, "Olimpia", "Ruiz")});
    EXPECT_EQ(shownNames(), (QStringList{"Olivia", "Oliver", "Olimpia*"}));
}

TEST_F(PatientSearchTest, ClearingLeavesSearchModeAndLateAnswersAreIgnored) {
    type("ol");
    // An empty text leaves search mode and empties the results; the late answer to "ol" adds
    // nothing.
    type("");
    EXPECT_FALSE(search.searchMode());
    EXPECT_TRUE(search.results().isEmpty());
    platform.answer(0, true, QVariantList{result(20, "Olaf", "Berg")});
    EXPECT_TRUE(search.results().isEmpty());
    EXPECT_EQ(platform.searched.size(), 1) << "an empty text is not searched";
}

} // namespace
} // namespace cutivo::testing
