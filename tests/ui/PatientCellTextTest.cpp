/*
 * Checks the text helpers behind the patient list's cells: the age from a birth date, a stored
 * patient's name or initials, a platform search result's name, and dates and counts. Each case
 * table runs in a loop that prints the input when a case fails.
 */
#include <gtest/gtest.h>

#include "PatientListFixture.h"
#include "app/PatientInfo.h"
#include "ui/PatientCellText.h"

namespace cutivo::testing {
namespace {

// Noon UTC keeps every test date well away from midnight.
QDateTime at(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc());
}

// Age is the elapsed time divided by 365 days of 86400 s, rounded down. Less than one such year,
// an invalid date or a future date gives empty text. From 2000-06-01 to 2040-05-25 is 14603 days:
// forty years of 14610 days, ten of them leap days, less 7. Then 14603 / 365 ≈ 40.01, which gives
// 40.
TEST(PatientCellTextTest, AgeIsWholeSecondsOver365Days) {
    const QDateTime now = at(2040, 5, 25);
    const struct {
        QDateTime born;
        const char* age;
    } cases[] = {
        {{}, ""},
        {now.addDays(-364), ""}, // under a year shows nothing
        {now.addDays(-365), "1"},
        {now.addSecs(-365LL * 86400 + 1), ""},
        {at(2000, 6, 1), "40"}, // leap days count: 39 calendar years, 40 by the rule
        {now.addDays(10), ""},  // a birth date in the future
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PatientCellText::ageText(c.born, now), c.age) << c.born.toString().toStdString();
    }
}

// Without initials the title is the first and last name, else an email containing "@", else the
// health number. Initials take the first character of each name part, else the email's first
// character, else the whole health number. A last name of one space gives "A", a space, then that
// space.
TEST(PatientCellTextTest, NameIsInitialsOrTitle) {
    PatientListFixture store;
    const struct {
        const char *first, *last, *email, *healthNo, *title, *initials;
    } cases[] = {
        {"Ada", "Lovelace", "", "", "Ada Lovelace", "A L"},
        {"Ada", "", "", "", "Ada", "A"},
        {"Ada", " ", "", "", "Ada", "A  "},
        {"", "", "ada@clinic.test", "HN-1", "ada@clinic.test", "a"},
        {"", "", "no-at-sign", "HN-1", "HN-1", "n"},
        {"", "", "", "HN-1", "HN-1", "HN-1"},
    };
    for (const auto& c : cases) {
        Patient* patient = store.addPatient(c.first, c.last, c.email, c.healthNo);
        EXPECT_EQ(PatientCellText::nameText(*patient, false), c.title) << c.title;
        EXPECT_EQ(PatientCellText::nameText(*patient, true), c.initials) << c.title;
    }
}

TEST(PatientCellTextTest, ResultNameFallsBackToTheHealthNumber) {
    PatientInfo result;
    result.healthNo = "HN-9";
    EXPECT_EQ(PatientCellText::nameText(result), "HN-9");
    result.lastName = "Ng";
    EXPECT_EQ(PatientCellText::nameText(result), " Ng");
    result.firstName = "Olive";
    EXPECT_EQ(PatientCellText::nameText(result), "Olive Ng");
}

TEST(PatientCellTextTest, DatesCountsAndMissingLastVisit) {
    EXPECT_EQ(PatientCellText::lastVisitedText({}), "Invalid date");
    EXPECT_EQ(PatientCellText::dateText({}), "");
    const QDateTime visit = at(2024, 3, 9);
    EXPECT_EQ(PatientCellText::lastVisitedText(visit),
              QLocale().toString(visit.toLocalTime().date(), QLocale::ShortFormat));
    EXPECT_EQ(PatientCellText::countText(0), "");
    EXPECT_EQ(PatientCellText::countText(3), "3");
}

} // namespace
} // namespace cutivo::testing
