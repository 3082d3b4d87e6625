/*
 * Answers the peer's patient requests from the session's context. A search fetches the doctor's
 * non-deleted patients on which the doctor holds a grant of any type other than -1, newest change
 * first. It keeps those whose names, e-mail or health number contain every word of the keyword,
 * and the answer strips the password and, unless the keyword hit it, the health number. A
 * whole-patient request looks the patient up, treats it as not found when no such grant exists,
 * records the request with its time, marks every mole, checkup, image and diagnosis below it for
 * direct sending, then starts a sync pass.
 */
#include "link/LinkPatientRequests.h"

#include <QDateTime>

#include "link/LinkRecordLookup.h"
#include "link/MacAppSync.h"
#include "link/ServerSocketUtil.h"
#include "link/SocketUtilHelper.h"
#include "log/Log.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {
namespace {

// A patient matches only when each word is found in at least one of the four fields; e.g. "ann
// smi" matches Ann Smith but not Ann Jones. An empty word list would match everyone, but
// patientsMatching never passes one, since its trimmed keyword has at least two characters.
bool matches(const Patient& patient, const QStringList& words) {
    const QStringList fields{patient.firstName(), patient.lastName(), patient.email(),
                             patient.healthNo()};
    for (const QString& word : words) {
        const bool found = std::any_of(fields.cbegin(), fields.cend(), [&word](const QString& f) {
            return f.contains(word, Qt::CaseInsensitive);
        });
        if (!found) {
            return false;
        }
    }
    return true;
}

// Setting offlineSynced to 0 makes the record due again, and its id in the direct-send set lets
// MacAppSync's fetches pick it even when its last change lies outside the recent window.
void markForSending(ServerSocketUtil& server, SyncEntity& record) {
    record.setPrimitiveValue(QStringLiteral("offlineSynced"), 0);
    server.directSendEntities().insert(record.objectId());
}

} // namespace

QList<Patient*> LinkPatientRequests::patientsMatching(const LinkSession& session,
                                                      const QString& keyword) {
    const User* doctor = session.doctor();
    // An unknown doctor, or a keyword under kMinKeywordLength characters after trimming, gives an
    // empty list before any fetch.
    if (doctor == nullptr || keyword.trimmed().size() < kMinKeywordLength) {
        return {};
    }
    // The subquery keeps patients the doctor holds any grant on except type -1, the same rule as
    // LinkRecordLookup::isGrantedTo.
    FetchRequest request{
        QStringLiteral("Patient"),
        QStringLiteral("objectDeleted = 0 AND id IN (SELECT permSyncEntity FROM "
                       "\"Z_Permission\" WHERE permUser = ? AND permissionType != -1)"),
        {doctor->objectId()}};
    request.orderBy = QStringLiteral("lastModified DESC");
    // Words are split on single spaces with empty pieces dropped, so "  ann   smith " gives "ann"
    // and "smith"; a tab inside the keyword stays part of a word.
    const QStringList words = keyword.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Patient*> found;
    for (Patient* patient : session.context->fetchAs<Patient>(request)) {
        if (matches(*patient, words)) {
            found.append(patient);
        }
    }
    return found;
}

QVariantMap LinkPatientRequests::searchResults(const LinkSession& session, const QString& keyword) {
    const QList<Patient*> patients = patientsMatching(session, keyword);
    LOG_INFO("I found: {}", patients.size());
    const QString trimmed = keyword.trimmed();
    QVariantList objects;
    for (const Patient* patient : patients) {
        QVariantMap values = SocketUtilHelper::attributeDictionary(*patient);
        // The password never leaves in search results.
        values.remove(QStringLiteral("password"));
        // The health number is kept only when the whole trimmed keyword, at least
        // kMinHealthNoKeywordLength characters long, is part of it: "1234" keeps "991234", but
        // "12" or "ann 1234" do not.
        const bool byHealthNo = trimmed.size() >= kMinHealthNoKeywordLength &&
                                patient->healthNo().contains(trimmed, Qt::CaseInsensitive);
        if (!byHealthNo) {
            values.remove(QStringLiteral("healthNo"));
        }
        objects.append(values);
    }
    // The answer echoes the keyword as received, not trimmed.
    return {{QStringLiteral("socketDataType"), QStringLiteral("searchResultsPatient")},
            {QStringLiteral("keyword"), keyword},
            {QStringLiteral("object"), objects}};
}

void LinkPatientRequests::getAllObject(ServerSocketUtil& server, const LinkSession& session,
                                       const QVariantMap& data) {
    // The class only has to contain "Patient", so any class name holding that text passes.
    if (!data.value(QStringLiteral("class")).toString().contains(QLatin1String("Patient"))) {
        LOG_INFO("This isn't right, I am expecting a patient");
        return;
    }
    ManagedObject* found = LinkRecordLookup::find(*session.context, QStringLiteral("Patient"),
                                                  data.value(QStringLiteral("object_ssid")),
                                                  data.value(QStringLiteral("object_uuid")));
    // A patient without such a grant is treated as not found: nothing is marked, but the sync pass
    // below still runs.
    if (found != nullptr &&
        !LinkRecordLookup::isGrantedTo(*session.context, *found, session.doctor())) {
        LOG_WARNING("The requested patient is not one of the doctor's patients");
        found = nullptr;
    }
    if (found != nullptr) {
        auto* patient = static_cast<Patient*>(found);
        // MacAppSync::wasAskedInFull looks for this entry when one of the patient's images is
        // sent, and resetPendingSyncEntitiesForTimeout drops it after kWholePatientRequestSeconds.
        server.getAllPatientIDsList().append(
            {patient->ssid(), patient->uuidOrDefault(), QDateTime::currentDateTimeUtc()});
        for (Mole* mole : patient->moles()) {
            markForSending(server, *mole);
            for (Checkup* checkup : mole->checkups()) {
                markForSending(server, *checkup);
                for (Image* image : checkup->microImages()) {
                    markForSending(server, *image);
                }
                for (Diagnosis* diagnosis : checkup->diagnoses()) {
                    markForSending(server, *diagnosis);
                }
            }
        }
    }
    // Runs even when nothing was marked; syncEntities returns at once unless the server is
    // connected and the session active.
    MacAppSync::syncEntities();
}

} // namespace cutivo
