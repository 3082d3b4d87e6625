/*
 * Builds FetchRequests for patients, moles, checkups, body-part images and landmark items and runs
 * them through one helper that logs any store error and returns the list the context produced.
 * Each fetch that takes a record returns an empty list for a null one without touching the store.
 * Every request except the landmark one leaves out rows with objectDeleted set. Patients are
 * reached through a subquery on the permission table, optionally narrowed to one permission type.
 */
#include "model/CoreDataFetches.h"

#include <algorithm>

#include "log/Log.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/LandmarkItem.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {
namespace {

template <typename T>
QList<T*> run(ManagedObjectContext& context, const char* operation, const FetchRequest& request) {
    QString error;
    QList<T*> found = context.fetchAs<T>(request, &error);
    // An error is only logged; the caller still gets the list, so an empty result and a failed
    // fetch look alike.
    if (!error.isEmpty()) {
        LOG_ERROR("CoreDataFetches in {}: {}", operation, error.toStdString());
    }
    return found;
}

// Requires a non-null doctor; both callers check. Example: with Permission::Any the subquery ends
// "permUser = ?)" with one bind; with type 2 it ends "permUser = ? AND permissionType = ?)" with
// binds doctor id, then 2, in placeholder order.
FetchRequest patientsRequest(const User* doctor, int permissionType) {
    FetchRequest request{QStringLiteral("Patient")};
    request.where = QStringLiteral("objectDeleted = 0 AND id IN (SELECT permSyncEntity FROM "
                                   "\"Z_Permission\" WHERE permUser = ?%1)")
                        .arg(permissionType == Permission::Any ? QString()
                                                               : QStringLiteral(" AND permissionType = ?"));
    request.binds = {doctor->objectId()};
    if (permissionType != Permission::Any) {
        request.binds << permissionType;
    }
    return request;
}

} // namespace

QList<Patient*> CoreDataFetches::fetchPatientsFromCoreData(ManagedObjectContext& context,
                                                           const User* doctor, int permissionType) {
    if (doctor == nullptr) {
        return {};
    }
    FetchRequest request = patientsRequest(doctor, permissionType);
    // Newest changes come first.
    request.orderBy = QStringLiteral("lastModified DESC");
    return run<Patient>(context, "fetchPatientsFromCoreData", request);
}

bool CoreDataFetches::hasPatientsInCoreData(ManagedObjectContext& context, const User* doctor,
                                            int permissionType) {
    // Uses the same condition as the fetch, so the answer matches whether
    // fetchPatientsFromCoreData would return anything; a null doctor gives false.
    return doctor != nullptr && context.exists(patientsRequest(doctor, permissionType));
}

QList<Mole*> CoreDataFetches::fetchMolesFromCoreData(ManagedObjectContext& context,
                                                     const Patient* patient) {
    if (patient == nullptr) {
        return {};
    }
    FetchRequest request{QStringLiteral("Mole"), QStringLiteral("patient = ? AND objectDeleted = 0"),
                         {patient->objectId()}};
    request.orderBy = QStringLiteral("lastModified DESC");
    QList<Mole*> moles = run<Mole>(context, "fetchMolesFromCoreData", request);
    // The main site is derived on first read, so the grouping is done on the derived values.
    std::stable_sort(moles.begin(), moles.end(), [](const Mole* a, const Mole* b) {
        const int bySite = QString::compare(a->bodySiteMain(), b->bodySiteMain());
        if (bySite != 0) {
            return bySite < 0;
        }
        return a->locationX() < b->locationX();
    });
    return moles;
}

QList<Checkup*> CoreDataFetches::fetchCheckupsFromCoreDataForMole(ManagedObjectContext& context,
                                                                  const Mole* mole) {
    if (mole == nullptr) {
        return {};
    }
    FetchRequest request{QStringLiteral("Checkup"), QStringLiteral("mole = ? AND objectDeleted = 0"),
                         {mole->objectId()}};
    // Checkups follow the stored position of each one under its mole; the name is quoted as an
    // identifier.
    request.orderBy = QStringLiteral("\"mole__order\"");
    return run<Checkup>(context, "fetchCheckupsFromCoreDataForMole", request);
}

QList<BodyPartImage*> CoreDataFetches::fetchBodyPartImages(ManagedObjectContext& context,
                                                           const Patient* patient) {
    if (patient == nullptr) {
        return {};
    }
    FetchRequest request{QStringLiteral("BodyPartImage"),
                         QStringLiteral("patient = ? AND objectDeleted = 0"),
                         {patient->objectId()}};
    request.orderBy = QStringLiteral("date DESC");
    return run<BodyPartImage>(context, "fetchBodyPartImages", request);
}

QList<LandmarkItem*> CoreDataFetches::fetchSideLandmarkItems(ManagedObjectContext& context, int side) {
    // Not limited to a patient and not filtered on objectDeleted; "order" is an SQL keyword, hence
    // the quotes below.
    FetchRequest request{QStringLiteral("LandmarkItem"), QStringLiteral("side = ?"), {side}};
    request.orderBy = QStringLiteral("\"order\"");
    return run<LandmarkItem>(context, "fetchSideLandmarkItems", request);
}

} // namespace cutivo
