/*
 * Converts between QDateTime and the server's text formats, and formats dates for display. Parsing
 * reads a fixed 19-character date-time and then applies the trailing zone text through withZone.
 * Invalid input gives an invalid QDateTime, and an invalid date formats as an empty string.
 */
#include "core/ServerDates.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace cutivo {

QString ServerDates::stringDateTimeFromDate(const QDateTime& date) {
    if (!date.isValid()) {
        return {};
    }
    // A fixed English locale keeps the output independent of the user's locale; the time is
    // converted to UTC, which the literal +00:00 suffix then states correctly.
    static const QLocale canada(QLocale::English, QLocale::Canada);
    return canada.toString(date.toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss '+00:00'"));
}

QDateTime ServerDates::withZone(const QDateTime& local, const QString& zone) {
    if (!local.isValid()) {
        return {};
    }
    QString z = zone.trimmed();
    if (z.startsWith(QLatin1String("GMT")) || z.startsWith(QLatin1String("UTC"))) {
        // A GMT or UTC prefix is dropped, so "GMT+02:00" becomes "+02:00"; a bare prefix becomes
        // empty and means UTC.
        z = z.mid(3);
    }
    if (z.isEmpty() || z == QLatin1String("Z")) {
        return QDateTime(local.date(), local.time(), QTimeZone::utc());
    }
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{2}):?(\\d{2})$"));
    const auto match = offset.match(z);
    if (!match.hasMatch()) {
        return {};
    }
    // For example, "+05:30" gives 5*3600 + 30*60 = 19800 seconds, and "-0330" gives -12600, since
    // the colon is optional.
    const int seconds = (match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60) *
                        (match.captured(1) == QLatin1String("-") ? -1 : 1);
    return QDateTime(local.date(), local.time(), QTimeZone(seconds));
}

QDateTime ServerDates::dateFromDateString(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 19) {
        return {};
    }
    // Only the first 19 characters are the date-time; the rest, such as " +00:00" as written by
    // stringDateTimeFromDate, is the zone, and withZone trims it.
    const QDateTime local =
        QDateTime::fromString(trimmed.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return withZone(local, trimmed.mid(19));
}

QDateTime ServerDates::dateForLastModified(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 19) {
        return {};
    }
    const QDateTime local =
        QDateTime::fromString(trimmed.left(19), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    return withZone(local, trimmed.mid(19));
}

QDateTime ServerDates::dateFromBirthDateString(const QString& text) {
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    // Midnight in local time; no zone text is read.
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QString ServerDates::stringDateTimeForDiagnosis(const QDateTime& date) {
    if (!date.isValid()) {
        return {};
    }
    // Uses local time and an English locale, so the AP marker reads AM or PM.
    return QLocale(QLocale::English).toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd H:mm AP"));
}

QString ServerDates::stringDateFromDate(const QDateTime& date) {
    return date.isValid() ? QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat)
                          : QString();
}

QString ServerDates::friendlyStringDateFromDate(const QDateTime& date) {
    return date.isValid() ? QLocale().toString(date.toLocalTime().date(), QStringLiteral("MMM d, yyyy"))
                          : QString();
}

QString ServerDates::friendlyStringTimeFromDate(const QDateTime& date) {
    return date.isValid() ? QLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat)
                          : QString();
}

QDateTime ServerDates::referenceDate() {
    // A fixed UTC midnight, independent of the local time zone.
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

} // namespace cutivo
