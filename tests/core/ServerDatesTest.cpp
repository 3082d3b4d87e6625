/*
 * Tests the conversions between server date strings and QDateTime. The server form is written in
 * UTC with a literal +00:00. Read strings carry their own offsets in several spellings,
 * last-modified stamps need the T separator, birth dates become local midnights, and the diagnosis
 * form pairs a 24-hour hour with an AM/PM marker.
 */
#include <QTimeZone>
#include <gtest/gtest.h>

#include "core/ServerDates.h"

namespace cutivo {
namespace {

// The server form is UTC whatever the machine's zone.
TEST(ServerDates, ServerFormIsUtcWithLiteralOffset) {
    const QByteArray saved = qgetenv("TZ");
    // A zone far from UTC, so a result still in local time would show up as a wrong hour.
    qputenv("TZ", "America/Vancouver");
    EXPECT_EQ(ServerDates::stringDateTimeFromDate(ServerDates::referenceDate()),
              "2001-01-01 00:00:00 +00:00");
    // Montreal is four hours behind UTC in July, so 20:15:05 there is 00:15:05 on the next day.
    const QDateTime montreal(QDate(2024, 7, 1), QTime(20, 15, 5), QTimeZone("America/Montreal"));
    EXPECT_EQ(ServerDates::stringDateTimeFromDate(montreal), "2024-07-02 00:15:05 +00:00");
    // An invalid date gives empty text rather than a formatted string.
    EXPECT_EQ(ServerDates::stringDateTimeFromDate(QDateTime()), "");
    // Puts back the caller's zone so later tests are not run under Vancouver time.
    qputenv("TZ", saved);
}

struct ParseCase {
    const char* text;
    qint64 utcSeconds; // -1: no date
};

TEST(ServerDates, ReadsDatesWithTheirZones) {
    // 2024-03-05 10:00 UTC; every zoned spelling below names this same instant.
    const qint64 base = QDateTime(QDate(2024, 3, 5), QTime(10, 0), QTimeZone::utc()).toSecsSinceEpoch();
    const ParseCase withBlank[] = {{"2024-03-05 10:00:00+0000", base},
                                   {"2024-03-05 11:00:00+01:00", base},
                                   {"2024-03-05 11:00:00GMT+01:00", base},
                                   {"2024-03-05 05:00:00 -0500", base},
                                   {"2024-03-05 10:00:00Z", base},
                                   {"2024-03-05", -1},
                                   {"garbage text here!!", -1},
                                   {"", -1}};
    // A parse failure is mapped to -1 so valid and invalid results compare in one expectation.
    for (const auto& c : withBlank) {
        const QDateTime parsed = ServerDates::dateFromDateString(c.text);
        EXPECT_EQ(parsed.isValid() ? parsed.toSecsSinceEpoch() : -1, c.utcSeconds) << c.text;
    }
    // 12:00 at +02:00 is 10:00 UTC, the same base instant.
    EXPECT_EQ(ServerDates::dateForLastModified("2024-03-05T12:00:00+0200").toSecsSinceEpoch(), base);
    // The same stamp with a blank instead of T is rejected by this reader.
    EXPECT_FALSE(ServerDates::dateForLastModified("2024-03-05 12:00:00+0200").isValid());
}

TEST(ServerDates, BirthDatesAreLocalDaysAndEmptyTextIsNone) {
    const QDateTime birth = ServerDates::dateFromBirthDateString("1980-05-17");
    EXPECT_EQ(birth.date(), QDate(1980, 5, 17));
    EXPECT_EQ(birth.time(), QTime(0, 0));
    EXPECT_FALSE(ServerDates::dateFromBirthDateString("").isValid());
    // Day-first text with slashes is not read as a birth date.
    EXPECT_FALSE(ServerDates::dateFromBirthDateString("17/05/1980").isValid());
}

// The pattern keeps the 24-hour "H" beside the AM/PM marker, as the platform expects.
TEST(ServerDates, DiagnosisFormKeepsTheHourAndAddsTheMarker) {
    const QDateTime local(QDate(2024, 1, 5), QTime(21, 7));
    // 21:07 keeps the "21" and still gains "PM".
    EXPECT_EQ(ServerDates::stringDateTimeForDiagnosis(local), "2024-01-05 21:07 PM");
    EXPECT_EQ(ServerDates::stringDateTimeForDiagnosis(QDateTime()), "");
}

} // namespace
} // namespace cutivo
