/*
 * Declares the patient record: a user with a health number, a country, ethnicity, skin type and
 * cancer-history answers, whose coded answers default to -1. Profile carries a full set of
 * editable values for updateWithFirstName in one struct. permission and sendInviteEmail are plain
 * members, not store attributes.
 */
#pragma once

#include "model/entities/User.h"

namespace cutivo {

class BodyPartImage;
class ManagedObjectContext;
class Mole;

class Patient : public User {
public:
    static constexpr const char* kEntityName = "Patient";

    // The raw value is read as text, so an absent value gives an empty string.
    QString healthNo() const { return value(QStringLiteral("healthNo")).toString(); }
    void setHealthNo(const QString& value) { setValue(QStringLiteral("healthNo"), value); }
    CUTIVO_ATTR_TEXT(country, setCountry)
    CUTIVO_ATTR_INT(ethnicity, setEthnicity, -1)
    CUTIVO_ATTR_TEXT(ethnicityOther, setEthnicityOther)
    CUTIVO_ATTR_INT(skinType, setSkinType, -1)
    CUTIVO_ATTR_INT(cancerHistory, setCancerHistory, -1)
    CUTIVO_ATTR_INT(familyCancerHistory, setFamilyCancerHistory, -1)
    CUTIVO_ATTR_INT(nonMelanomaCancerHistory, setNonMelanomaCancerHistory, -1)
    CUTIVO_ATTR_DATE(lastVisitedDate, setLastVisitedDate)

    QList<Mole*> moles() const;
    QList<BodyPartImage*> bodyPartImages() const;

    // Transient values of a search result; never stored.
    qint64 permission = -1;
    bool sendInviteEmail = false;

    static Patient* patientWithEmail(const QString& email, const QString& password,
                                     ManagedObjectContext& context);

    // Values are copied as they are, so the -1 defaults are written as given unless the caller
    // sets them.
    struct Profile {
        QString firstName, lastName, healthNo, email;
        qint64 gender = -1;
        QDateTime birthDate;
        qint64 ethnicity = -1;
        QString ethnicityOther;
        qint64 skinType = -1, cancerHistory = -1, familyCancerHistory = -1,
               nonMelanomaCancerHistory = -1;
        QString phoneNumber;
    };
    void updateWithFirstName(const Profile& profile);

    // Age in whole years as text, or the default when it is 0 or less.
    QString ageStringWithDefault(const QString& fallback) const;
    // today defaults to the current local date.
    int age(const QDate& today = QDate::currentDate()) const;
    QString name() const;
    QString title() const;
    QString initials() const;
};

} // namespace cutivo
