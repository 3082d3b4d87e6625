#pragma once

#include <QDateTime>
#include <QString>

namespace cutivo {

// The fixed date and time forms used with the platform and on screens.
class ServerDates {
public:
    // "yyyy-MM-dd HH:mm:ss +00:00", always in UTC; empty text for an invalid date.
    static QString stringDateTimeFromDate(const QDateTime& date);
    // "yyyy-MM-dd HH:mm:ss" followed by a zone ("+0100", "+01:00", "GMT+01:00", "Z").
    static QDateTime dateFromDateString(const QString& text);
    // "yyyy-MM-ddTHH:mm:ss" followed by a zone.
    static QDateTime dateForLastModified(const QString& text);
    // "yyyy-MM-dd" at local midnight; invalid for empty text.
    static QDateTime dateFromBirthDateString(const QString& text);
    // "yyyy-MM-dd H:mm AM" (24-hour H with the marker), local time.
    static QString stringDateTimeForDiagnosis(const QDateTime& date);
    static QString stringDateFromDate(const QDateTime& date);
    static QString friendlyStringDateFromDate(const QDateTime& date);
    static QString friendlyStringTimeFromDate(const QDateTime& date);

    // 1 January 2001 00:00:00 UTC, the mark of "never synchronised".
    static QDateTime referenceDate();

private:
    static QDateTime withZone(const QDateTime& local, const QString& zone);
};

} // namespace cutivo
