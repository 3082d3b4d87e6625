/*
 * Implements patient creation, profile updates and display helpers. patientWithEmail fills the
 * text fields with empty strings and the coded answers with -1, then markFresh flags the record
 * for sync. The name, title and initials helpers fall back from the first and last names to the
 * email, and then to the health number.
 */
#include "model/entities/Patient.h"

#include "model/entities/BodyPartImage.h"
#include "model/entities/Mole.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

QList<Mole*> Patient::moles() const { return castObjects<Mole>(objects(QStringLiteral("moles"))); }

QList<BodyPartImage*> Patient::bodyPartImages() const {
    return castObjects<BodyPartImage>(objects(QStringLiteral("bodyPartImages")));
}

Patient* Patient::patientWithEmail(const QString& email, const QString& password,
                                   ManagedObjectContext& context) {
    auto* patient = context.insert<Patient>();
    patient->setEmail(email);
    patient->setPassword(password);
    patient->setFirstName(QString(""));
    patient->setLastName(QString(""));
    patient->setHealthNo(QString(""));
    // -1 marks each coded answer as not given, matching the attributes' defaults.
    patient->setGender(-1);
    patient->setCancerHistory(-1);
    patient->setFamilyCancerHistory(-1);
    patient->setSkinType(-1);
    patient->setEthnicity(-1);
    patient->markFresh();
    return patient;
}

void Patient::updateWithFirstName(const Profile& profile) {
    setFirstName(profile.firstName);
    setLastName(profile.lastName);
    setHealthNo(profile.healthNo);
    setEmail(profile.email);
    setGender(profile.gender);
    setBirthDate(profile.birthDate);
    setEthnicity(profile.ethnicity);
    setEthnicityOther(profile.ethnicityOther);
    setSkinType(profile.skinType);
    setCancerHistory(profile.cancerHistory);
    setFamilyCancerHistory(profile.familyCancerHistory);
    setNonMelanomaCancerHistory(profile.nonMelanomaCancerHistory);
    // phoneNumber is stored as workPhone. Every profile field is copied, and only lastModified is
    // stamped; the sync flags are left alone.
    setWorkPhone(profile.phoneNumber);
    setLastModified(QDateTime::currentDateTimeUtc());
}

int Patient::age(const QDate& today) const {
    const QDate born = birthDate().date();
    if (!born.isValid()) {
        // No valid birth date gives 0, which ageStringWithDefault turns into the fallback.
        return 0;
    }
    int years = today.year() - born.year();
    // One year is taken off until this year's birthday is reached; e.g. born month 6 day 10, today
    // month 6 day 9 gives the year difference minus 1.
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day())) {
        --years;
    }
    return years;
}

QString Patient::ageStringWithDefault(const QString& fallback) const {
    const int years = age();
    return years <= 0 ? fallback : QString::number(years);
}

QString Patient::name() const {
    const QString first = firstName();
    const QString last = lastName();
    if (!first.isEmpty() || !last.isEmpty()) {
        // With only one name set, the result has a leading or trailing space.
        return first + QLatin1Char(' ') + last;
    }
    return email();
}

QString Patient::title() const {
    // name() contains a space whenever either name is set, so its length is 1 only when both names
    // are empty and the email is one character.
    if (name().length() != 1) {
        const QString first = firstName();
        const QString last = lastName();
        // A last name that is a single space counts as absent.
        if (!last.isEmpty() && last != QLatin1String(" ")) {
            return (first + QLatin1Char(' ') + last).trimmed();
        }
        if (!first.isEmpty()) {
            return first;
        }
    }
    const QString mail = email();
    // An email without '@' gives the health number instead.
    return mail.contains(QLatin1Char('@')) ? mail : healthNo();
}

QString Patient::initials() const {
    const QString first = firstName();
    const QString last = lastName();
    if (first.isEmpty() && last.isEmpty()) {
        const QString mail = email();
        // With no names, this gives the email's first letter, or the whole health number when the
        // email is empty.
        return mail.isEmpty() ? healthNo() : mail.left(1);
    }
    QString result = first.left(1);
    // e.g. first and last names give "A B", and first alone gives "A". Last alone gives " B",
    // since the empty first name contributes nothing.
    if (!last.isEmpty()) {
        result += QLatin1Char(' ') + last.left(1);
    }
    return result;
}

} // namespace cutivo
