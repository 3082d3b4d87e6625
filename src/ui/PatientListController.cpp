/*
 * Holds the patient list's data and decisions behind injected dependencies. reloadFromStore fills
 * the own and shared lists, and shownEntries picks the search results, the referral list or the
 * clinical list. Rows map to entries offset by one for the header. downloadPatients sets a
 * downloading flag that emptyListMessage reports, and guards its late completion with a weak
 * pointer to alive_. patientForRow turns a platform search result into a stored patient through
 * addSearchResult.
 */
#include "ui/PatientListController.h"

#include <QCoreApplication>

#include "app/AppDelegateMac.h"
#include "app/UtilShared.h"
#include "log/Log.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "sync/PullSync.h"

namespace cutivo {
namespace {

QList<PatientListEntry> entriesOf(const QList<Patient*>& patients) {
    QList<PatientListEntry> entries;
    entries.reserve(patients.size());
    for (Patient* patient : patients) {
        entries.append(PatientListEntry(patient));
    }
    return entries;
}

} // namespace

PatientListController::Dependencies PatientListController::forApplication(AppDelegateMac& app) {
    Dependencies deps;
    // Captures app by reference, so these hooks must not outlive it; with no context the fetch
    // yields an empty list.
    deps.fetchPatients = [&app](int permissionType) -> QList<Patient*> {
        ManagedObjectContext* context = app.managedObjectContext();
        if (context == nullptr) {
            return {};
        }
        return CoreDataFetches::fetchPatientsFromCoreData(*context, app.currentDoctor(false),
                                                          permissionType);
    };
    deps.addSearchResult = [](const PatientInfo& info) {
        return UtilShared::addPatientToCoreDataFromSearching(info);
    };
    deps.platformSearch = PatientSearch::serverSearch();
    deps.downloadPatients = [](PatientSearch::Completion completion) {
        PullSync::getFromServerUsersWithRole(PullSync::kPatientRole, std::move(completion));
    };
    return deps;
}

PatientListController::PatientListController(Dependencies dependencies)
    : deps_(std::move(dependencies))
    , search_(deps_.platformSearch) {}

void PatientListController::reloadFromStore() {
    if (!deps_.fetchPatients) {
        return;
    }
    // Own grants feed the clinical list and Shared grants the referral list; which one is shown
    // depends on isReferralList_.
    patientList_ = deps_.fetchPatients(Permission::Own);
    patientReferralList_ = deps_.fetchPatients(Permission::Shared);
}

void PatientListController::searchTextChanged(const QString& text) {
    search_.textChanged(text, patientList_);
}

void PatientListController::downloadPatients(std::function<void()> done) {
    // Without a download hook, the store is still reloaded and done is called at once, so callers
    // reach the same end state.
    if (!deps_.downloadPatients) {
        LOG_INFO("Patient download left out: no platform in this build");
        reloadFromStore();
        done();
        return;
    }
    // The completion holds only a weak reference: if the controller is destroyed before the
    // platform answers, expired() makes the callback stop after its log line.
    std::weak_ptr<char> alive = alive_;
    downloading_ = true;
    deps_.downloadPatients([this, alive, done = std::move(done)](bool success, const QVariant&) {
        LOG_INFO("Patient list download finished: {}", success ? 1 : 0);
        if (alive.expired()) {
            return;
        }
        // Cleared before the reload, so an empty result then shows the "No patients yet" text
        // rather than "Downloading".
        downloading_ = false;
        reloadFromStore();
        done();
    });
}

bool PatientListController::sortByColumn(int column) {
    // Only the clinical list is handed to the sort; the referral list and the search results are
    // not.
    return sort_.sortByColumn(column, patientList_);
}

QString PatientListController::emptyListMessage() const {
    // The texts are chosen in priority order: no match for the search, then downloading, then
    // empty referrals, then empty clinical list.
    if (!shownEntries().isEmpty()) {
        return {};
    }
    if (searchMode()) {
        return QCoreApplication::translate("PatientListController", "No patient matches “%1”.")
            .arg(search_.text().trimmed());
    }
    if (downloading_) {
        return QCoreApplication::translate("PatientListController", "Downloading your patients…");
    }
    if (isReferralList_) {
        return QCoreApplication::translate(
            "PatientListController",
            "No referral patients yet. Patients other doctors refer to you will appear here.");
    }
    return QCoreApplication::translate(
        "PatientListController",
        "No patients yet. Choose “Add Patient” to add one, or “Refresh” to ask "
        "the platform again.");
}

QList<PatientListEntry> PatientListController::shownEntries() const {
    if (searchMode()) {
        return search_.results();
    }
    // Each call builds fresh entries from the current list.
    return entriesOf(isReferralList_ ? patientReferralList_ : patientList_);
}

std::optional<PatientListEntry> PatientListController::entryAtRow(int row) const {
    const QList<PatientListEntry> entries = shownEntries();
    // Example: with 3 entries, rows 1 to 3 map to indices 0 to 2, while row 0 (the header) and row
    // 4 give none.
    if (row < 1 || row > entries.size()) {
        return std::nullopt;
    }
    return entries.at(row - 1);
}

PatientListController::RowPatient PatientListController::patientForRow(int row) {
    const std::optional<PatientListEntry> entry = entryAtRow(row);
    if (!entry) {
        return {};
    }
    if (!entry->isSearchResult()) {
        return {entry->patient(), false};
    }
    if (!deps_.addSearchResult) {
        LOG_INFO("A platform result cannot be stored in this build");
        return {};
    }
    // addedFromSearch is true even when addSearchResult returns null, so callers must check the
    // patient as well.
    return {deps_.addSearchResult(entry->result()), true};
}

} // namespace cutivo
