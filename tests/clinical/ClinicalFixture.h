/*
 * Sets up a TestStore whose context holds one doctor, one named patient, a mole on that patient
 * labelled "Left Forearm" with the code "A1", and a checkup of the mole dated now. The constructor
 * creates them in dependency order because each factory takes the object made before it. The
 * helpers add more doctors, diagnosis templates belonging to the fixture's doctor, and diagnoses
 * on the fixture's checkup, all through the same context.
 */
#pragma once

#include <QDateTime>

#include "TestStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/DiagnosisTemplate.h"
#include "model/entities/Doctor.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"

namespace cutivo::test {

// A store holding the logged-in doctor and one patient's mole with one checkup.
struct ClinicalFixture {
    // Used as the fixture doctor's ssid. Other doctors need a different value, as the tests use
    // 90.
    static constexpr qint64 kDoctorSsid = 71;

    TestStore store;
    Doctor* doctor = nullptr;
    Patient* patient = nullptr;
    Mole* mole = nullptr;
    Checkup* checkup = nullptr;

    // The patient must exist before the mole, and the mole before the checkup, because each
    // factory is given the previous object.
    ClinicalFixture() {
        doctor = addDoctor(kDoctorSsid, "Gregory", "House", "specialist");
        patient = Patient::patientWithEmail("ana@example.org", "", context());
        patient->setFirstName("Ana");
        patient->setLastName("Lopez");
        mole = Mole::moleWithBodySite("Left Forearm", "A1", patient, context());
        checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    }

    ManagedObjectContext& context() { return store.context(); }

    Doctor* addDoctor(qint64 ssid, const QString& first, const QString& last,
                      const QString& specialty) {
        auto* added = context().insert<Doctor>();
        added->setSsid(ssid);
        added->setFirstName(first);
        added->setLastName(last);
        added->setSpecialty(specialty);
        return added;
    }

    // option is the diagnosis type code the template serves. The notes tests use 0 for the
    // follow-up template and 4, 5 and 6 for the types.
    DiagnosisTemplate* addTemplate(qint64 option, const QString& text, bool active) {
        auto* added = context().insert<DiagnosisTemplate>();
        added->setOption(option);
        added->setDiagnosisTemplate(text);
        added->setIsActive(active);
        added->setDoctor(doctor);
        return added;
    }

    // A diagnosis on the checkup dated `minutesAgo` before now.
    Diagnosis* addDiagnosis(qint64 statusId, int minutesAgo = 0, bool officeVisit = false) {
        auto* added = Diagnosis::onlineDiagnosisWithCheckup(checkup);
        added->setStatusId(statusId);
        added->setIsOfficeVisit(officeVisit);
        // minutesAgo becomes seconds before now: 10 gives a date 600 s back. The history tests use
        // this to order diagnoses, with a larger value meaning older.
        added->setDate(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        return added;
    }
};

} // namespace cutivo::test
