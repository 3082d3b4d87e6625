#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "sync/ServerRequest.h"

namespace cutivo {

class ManagedObject;
class Patient;

// Pulls the platform's changes into the store: asks for the records changed since the owner's
// last-sync time, links them to their parents, marks them synced, starts their picture
// downloads, deletes what the platform deleted and moves the time forward. Every operation
// completes exactly once.
class PullSync {
public:
    using Completion = ServerRequest::Completion;
    static constexpr int kPatientRole = 1;
    static constexpr int kDoctorRole = 2;

    // Patients (role 1) or doctors (role 2) changed since the current doctor's time:
    // (yes, records), (yes, "no object retrieved") or (no, error).
    static void getFromServerUsersWithRole(int role, Completion completion);
    // The listed users regardless of time; no time moves.
    static void getFromServerUsersWithRole(int role, const QList<qint64>& ssids,
                                           Completion completion);

    // Moles, checkups, then diagnoses and both image types together (and self exams):
    // (yes, nothing) when done, (no, error) when the mole or checkup step fails.
    static void getFromServerMolesForPatient(Patient* patient, Completion completion);
    // As above for a patient known only by its platform id; the patient is pulled first when
    // it is not stored.
    static void getFromServerMolesForPatientSsid(qint64 patientSsid, Completion completion);
    // The patient's diagnoses: (yes, records; an empty list when none) or (no, error).
    static void getFromServerDiagnosesForPatientSsid(qint64 patientSsid, Completion completion);
    // The patient's diagnoses; a diagnosis whose checkup is missing pulls the patient again.
    static void getFromServerDiagnosesForPatient(Patient* patient, Completion completion);
    // The patient's pictures of one type (Image::Clinical or Image::Dermoscopic).
    static void getFromServerImagesForPatient(Patient* patient, int imageType,
                                              Completion completion);
    static void getFromServerSelfExamsForPatient(Patient* patient, Completion completion);

    // Body-part photographs, then mole maps: (yes, mole-map content) or (no, error).
    static void getFromServerBodyPartImagesForPatient(Patient* patient, Completion completion);
    static void getFromServerMoleMapsForPatient(Patient* patient, Completion completion);

    // Referral connections and the doctors behind them: (yes, raw entries),
    // (yes, "no object retrieved") or (no, message).
    static void getFromServerNetworkConnectionsWithCompletion(Completion completion);
    // The doctor's note templates: (yes, nothing) or (no, message).
    static void getFromServerDiagnosisTemplatesWithCompletion(Completion completion);

    // Deletes the pulled records the platform marked deleted and that are synced.
    static void removeDeletedObjects(const QList<ManagedObject*>& records);

    // The last-pull time of an entity's records (the reference date when unset). Patient-owned
    // times are read from `patient`, or from the selected patient when none is given.
    static QDateTime lastSyncDateForEntity(const QString& entity, Patient* patient = nullptr);
    static QDateTime lastSyncDateForImageType(int imageType, Patient* patient = nullptr);
    // The time attribute holding the last pull of an entity's records, and its owner kind.
    static QString lastSyncAttributeForEntity(const QString& entity);
};

} // namespace cutivo
