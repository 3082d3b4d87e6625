/*
 * Formats patient fields into the patient list's cell texts, turning missing or zero values into
 * empty text.
 */
#include "ui/PatientCellText.h"

#include <QCoreApplication>

#include "app/PatientInfo.h"
#include "core/ServerDates.h"
#include "model/entities/Patient.h"

namespace cutivo {

QString PatientCellText::ageText(const QDateTime& birthDate, const QDateTime& now) {
    if (!birthDate.isValid()) {
        return {};
    }
    // Leap days are ignored. Example: 1,460 days is 4 × 365 days, so it gives 4. A birth date
    // after now gives a negative count, which shows as empty text.
    const qint64 years = birthDate.secsTo(now) / kSecondsPerYear;
    return years < 1 ? QString() : QString::number(years);
}

QString PatientCellText::nameText(const Patient& patient, bool showInitials) {
    return showInitials ? patient.initials() : patient.title();
}

QString PatientCellText::nameText(const PatientInfo& result) {
    // A search result with no name at all falls back to its health number.
    if (result.firstName.isEmpty() && result.lastName.isEmpty()) {
        return result.healthNo;
    }
    return result.name();
}

QString PatientCellText::dateText(const QDateTime& date) {
    return ServerDates::stringDateFromDate(date);
}

QString PatientCellText::lastVisitedText(const QDateTime& date) {
    return date.isValid() ? dateText(date)
                          : QCoreApplication::translate("PatientListVC", "Invalid date");
}

QString PatientCellText::countText(int count) {
    return count > 0 ? QString::number(count) : QString();
}

} // namespace cutivo
