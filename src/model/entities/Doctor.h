/*
 * Declares Doctor, a User with practice, specialty and sync-time attributes. The practice details
 * are read through value() instead of the typed text accessors. It also has its diagnosis
 * templates and helpers for the title prefix and the display name.
 */
#pragma once

#include <QStringList>

#include "model/entities/User.h"

namespace cutivo {

class DiagnosisTemplate;

class Doctor : public User {
public:
    static constexpr const char* kEntityName = "Doctor";

    CUTIVO_ATTR_TEXT(clinic, setClinic)
    CUTIVO_ATTR_TEXT(country, setCountry)
    CUTIVO_ATTR_TEXT(specialty, setSpecialty)
    CUTIVO_ATTR_TEXT(doctorConsent, setDoctorConsent)
    CUTIVO_ATTR_DATE(patientLastSync, setPatientLastSync)
    CUTIVO_ATTR_DATE(doctorLastSync, setDoctorLastSync)

    // Secure (encrypted) practice details.
    QString address() const { return secureText("address"); }
    // Setters go through setValue like the macro accessors, while getters go through secureText()
    // instead of textValue().
    void setAddress(const QString& v) { setValue(QStringLiteral("address"), v); }
    QString city() const { return secureText("city"); }
    void setCity(const QString& v) { setValue(QStringLiteral("city"), v); }
    QString province() const { return secureText("province"); }
    void setProvince(const QString& v) { setValue(QStringLiteral("province"), v); }
    QString postalCode() const { return secureText("postalCode"); }
    void setPostalCode(const QString& v) { setValue(QStringLiteral("postalCode"), v); }
    QString billingNo() const { return secureText("billingNo"); }
    void setBillingNo(const QString& v) { setValue(QStringLiteral("billingNo"), v); }
    QString licenseId() const { return secureText("licenseId"); }
    void setLicenseId(const QString& v) { setValue(QStringLiteral("licenseId"), v); }

    // Read from the diagnosisTemplates to-many relation and cast without a check to
    // DiagnosisTemplate.
    QList<DiagnosisTemplate*> diagnosisTemplates() const;

    // The short specialty codes, in their fixed order.
    static const QStringList& specialtyCodes();
    // "Dr. " unless the specialty is empty, "nurse" or "scs".
    QString prefix() const;
    QString name() const;

private:
    // Converts value(key) to a string, so an unset value reads as an empty string.
    QString secureText(const char* key) const { return value(QString::fromLatin1(key)).toString(); }
};

} // namespace cutivo
