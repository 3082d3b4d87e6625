#pragma once

#include <QDateTime>
#include <QString>

namespace cutivo {

class Patient;
struct PatientInfo;

// The texts of the patient list's cells.
class PatientCellText {
public:
    static constexpr qint64 kSecondsPerYear = 365LL * 24 * 60 * 60;

    // Whole seconds since the birth date over the seconds of 365 days, truncated; empty text
    // below 1 or without a birth date.
    static QString ageText(const QDateTime& birthDate, const QDateTime& now);
    // The initials when asked for, else the title.
    static QString nameText(const Patient& patient, bool showInitials);
    // A platform result: the first and last name joined by a blank, or the health number.
    static QString nameText(const PatientInfo& result);
    // The short localised date, or empty text.
    static QString dateText(const QDateTime& date);
    // The short localised date, or "Invalid date".
    static QString lastVisitedText(const QDateTime& date);
    // The number of body-part photographs, empty for none.
    static QString countText(int count);
};

} // namespace cutivo
