#pragma once

#include <QList>
#include <functional>
#include <memory>

#include "ui/PatientListEntry.h"
#include "ui/PatientListSort.h"
#include "ui/PatientSearch.h"

namespace cutivo {

class AppDelegateMac;
class Patient;

// The state and decisions of the patient list, free of widgets: the clinical and referral
// lists from the store, which one is shown, the search and its results, the sort flags, and
// which store patient a row stands for. Row 0 is the header; row r shows element r - 1.
class PatientListController {
public:
    struct Dependencies {
        // The current doctor's patients with a grant of the type (0 own, 1 referred), newest
        // change first.
        std::function<QList<Patient*>(int permissionType)> fetchPatients;
        // Stores a platform search result as a patient; none when that fails.
        std::function<Patient*(const PatientInfo&)> addSearchResult;
        PatientSearch::PlatformSearch platformSearch;
        // The platform's patients of the current doctor pulled into the store.
        std::function<void(PatientSearch::Completion)> downloadPatients;
    };
    static constexpr double kReauthenticationSeconds = 43200.0;
    // More than 12 hours since the last login (seconds since 1970; 0 when never).
    static bool isReauthenticationDue(double nowSeconds, double lastSeconds) {
        return nowSeconds - lastSeconds > kReauthenticationSeconds;
    }
    // The store and the platform of the running application.
    static Dependencies forApplication(AppDelegateMac& app);

    explicit PatientListController(Dependencies dependencies);

    // Replaces both lists from the store; the search mode stays as it is.
    void reloadFromStore();
    void showClinicalPatients() { isReferralList_ = false; }
    void showReferralPatients() { isReferralList_ = true; }
    void searchTextChanged(const QString& text);
    // Pulls the platform's patients, then reloads both lists whatever the outcome.
    void downloadPatients(std::function<void()> done);
    // A header click; false for a column that does not sort.
    bool sortByColumn(int column);

    bool isReferralList() const { return isReferralList_; }
    bool searchMode() const { return search_.searchMode(); }
    const QList<Patient*>& patientList() const { return patientList_; }
    const QList<Patient*>& patientReferralList() const { return patientReferralList_; }
    const QList<PatientListEntry>& patientSearchList() const { return search_.results(); }
    QList<PatientListEntry> shownEntries() const;
    // What the empty table says instead of rows; empty while rows are shown.
    QString emptyListMessage() const;
    // The element a row shows, or none for the header row and rows past the end.
    std::optional<PatientListEntry> entryAtRow(int row) const;

    // The store patient of a row; a platform result is stored first (`addedFromSearch`).
    struct RowPatient {
        Patient* patient = nullptr;
        bool addedFromSearch = false;
    };
    RowPatient patientForRow(int row);

    PatientSearch& search() { return search_; }
    const PatientListSort& sort() const { return sort_; }

private:
    Dependencies deps_;
    QList<Patient*> patientList_;
    QList<Patient*> patientReferralList_;
    bool isReferralList_ = false;
    bool downloading_ = false;
    PatientSearch search_;
    PatientListSort sort_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(); // outlived by late completions
};

} // namespace cutivo
