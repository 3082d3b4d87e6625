/*
 * Provides a test store holding one doctor and adds patients linked to that doctor with a chosen
 * permission, Own by default. The list tests use Own to put patients in the clinical list and
 * Shared to put them in the referral list.
 */
#pragma once

#include <QDateTime>
#include <QTimeZone>

#include "../model/TestStore.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo::testing {

// A store with a doctor and helpers to add that doctor's patients.
struct PatientListFixture {
    test::TestStore store;
    Doctor* doctor = nullptr;

    PatientListFixture() {
        doctor = context().insert<Doctor>();
        doctor->setEmail(QStringLiteral("dr.hale@clinic.test"));
    }

    ManagedObjectContext& context() { return store.context(); }

    Patient* addPatient(const QString& first, const QString& last, const QString& email = {},
                        const QString& healthNo = {}, int permission = Permission::Own) {
        auto* patient = Patient::patientWithEmail(email, {}, context());
        patient->setFirstName(first);
        patient->setLastName(last);
        patient->setHealthNo(healthNo);
        // The doctor is both the permission's user and its owner.
        patient->addOrUpdatePermissionWithUserOwner(doctor, permission, doctor);
        return patient;
    }
};

} // namespace cutivo::testing
