/*
 * Checks the patient list controller without any widgets. It covers which rows map to which
 * entries, how searching, reloading and sorting change the clinical and referral lists, the
 * twelve-hour reauthentication rule and the empty-table message. Each controller is built from
 * injected dependencies that read the fixture store, record added search results and answer
 * platform searches at once with a single result.
 */
#include <gtest/gtest.h>

#include "PatientListFixture.h"
#include "model/CoreDataFetches.h"
#include "ui/PatientListColumns.h"
#include "ui/PatientListController.h"

namespace cutivo::testing {
namespace {

class PatientListControllerTest : public ::testing::Test {
protected:
    PatientListFixture store;
    QList<PatientInfo> added;
    Patient* storedResult = nullptr;

    // fetchPatients reads the fixture doctor's patients for the requested list type.
    // addSearchResult records the platform result and returns storedResult, which stays null until
    // a test sets it. platformSearch calls back synchronously with one match: ssid 40, first name
    // "Anna".
    PatientListController make() {
        PatientListController::Dependencies deps;
        deps.fetchPatients = [this](int type) {
            return CoreDataFetches::fetchPatientsFromCoreData(store.context(), store.doctor, type);
        };
        deps.addSearchResult = [this](const PatientInfo& info) {
            added << info;
            return storedResult;
        };
        deps.platformSearch = [](const QString&, PatientSearch::Completion done) {
            done(true, QVariantList{QVariantMap{{"ssid", 40}, {"first_name", "Anna"}}});
        };
        return PatientListController(deps);
    }

    static QStringList firstNames(const QList<Patient*>& patients) {
        QStringList names;
        for (const Patient* patient : patients) {
            names << patient->firstName();
        }
        return names;
    }
};

// Shared permission puts Bob in the referral list. Row 0 is the header, so patients start at row
// 1, and a row past the end yields no entry.
TEST_F(PatientListControllerTest, RowsFollowTheHeaderRowAndTheChosenList) {
    Patient* ada = store.addPatient("Ada", "Lovelace");
    Patient* bob = store.addPatient("Bob", "Ross", "", "", Permission::Shared);
    store.context().save();
    PatientListController controller = make();
    controller.reloadFromStore();

    EXPECT_FALSE(controller.entryAtRow(0)) << "row 0 is the header";
    EXPECT_EQ(controller.entryAtRow(1)->patient(), ada);
    EXPECT_FALSE(controller.entryAtRow(2));
    controller.showReferralPatients();
    EXPECT_EQ(controller.entryAtRow(1)->patient(), bob);
    EXPECT_EQ(controller.patientForRow(1).patient, bob) << "row buttons act on the referral";

    // The search covers the clinical list even while the referral list is shown.
    controller.searchTextChanged("b");
    EXPECT_TRUE(controller.searchMode());
    // A single character stays local and no clinical patient matches "b", so nothing is shown.
    // Clearing the text returns to the referral list.
    EXPECT_TRUE(controller.shownEntries().isEmpty());
    controller.searchTextChanged("");
    EXPECT_EQ(controller.entryAtRow(1)->patient(), bob);
}

TEST_F(PatientListControllerTest, ReloadKeepsSearchModeAndPicksUpNewPatients) {
    store.addPatient("Ada", "Lovelace");
    store.context().save();
    PatientListController controller = make();
    controller.reloadFromStore();
    controller.searchTextChanged("ad");
    store.addPatient("Adam", "Smith");
    store.context().save();
    // Reloading during a search keeps search mode and still picks up Adam.
    controller.reloadFromStore();
    EXPECT_TRUE(controller.searchMode());
    EXPECT_EQ(controller.patientList().size(), 2);
}

TEST_F(PatientListControllerTest, SearchResultRowIsStoredBeforeItIsUsed) {
    store.addPatient("Ada", "Lovelace");
    store.context().save();
    PatientListController controller = make();
    controller.reloadFromStore();
    // Two characters reach the platform stub. "Ada Lovelace" doesn't contain "an", so the only row
    // is Anna's search result.
    controller.searchTextChanged("an");
    ASSERT_EQ(controller.shownEntries().size(), 1);
    ASSERT_TRUE(controller.entryAtRow(1)->isSearchResult());
    // Set before patientForRow, because that call stores the result through addSearchResult and
    // returns what it gives back.
    storedResult = store.addPatient("Anna", "");
    const PatientListController::RowPatient row = controller.patientForRow(1);
    EXPECT_EQ(row.patient, storedResult);
    EXPECT_TRUE(row.addedFromSearch);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().ssid, 40);
}

TEST_F(PatientListControllerTest, NameClicksSortAscendingThenDescendingClinicalOnly) {
    // Lower-case "alma" sorting before "Bert" shows the name order ignores case. Each click flips
    // the direction, and the referral list keeps its order throughout.
    for (const char* name : {"Cleo", "alma", "Bert"}) {
        store.addPatient(name, "X");
    }
    store.addPatient("Zed", "R", "", "", Permission::Shared);
    store.addPatient("Amy", "R", "", "", Permission::Shared);
    store.context().save();
    PatientListController controller = make();
    controller.reloadFromStore();
    const QStringList referral = firstNames(controller.patientReferralList());

    const QStringList ascending{"alma", "Bert", "Cleo"};
    const QStringList descending{"Cleo", "Bert", "alma"};
    for (const QStringList& expected : {ascending, descending, ascending}) {
        ASSERT_TRUE(controller.sortByColumn(PatientListColumns::Name));
        EXPECT_EQ(firstNames(controller.patientList()), expected);
    }
    EXPECT_EQ(firstNames(controller.patientReferralList()), referral);
    // Status and Edit are not sortable, so sortByColumn refuses them.
    EXPECT_FALSE(controller.sortByColumn(PatientListColumns::Status));
    EXPECT_FALSE(controller.sortByColumn(PatientListColumns::Edit));
}

TEST_F(PatientListControllerTest, EachSortableColumnHasItsOwnFlagAndKey) {
    Patient* a = store.addPatient("A", "X", "", "HN-2");
    Patient* b = store.addPatient("B", "X", "", "HN-1");
    a->setBirthDate(QDateTime(QDate(1990, 1, 1), QTime(0, 0)));
    b->setBirthDate(QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    a->setLastModified(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
    b->setLastModified(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
    store.context().save();
    PatientListController controller = make();
    controller.reloadFromStore();
    // The first click on each column sorts ascending even after other columns were sorted. HN-1
    // puts B first, the earlier birth date puts B first under Gender & Age, and the older
    // modification puts A first.
    const struct {
        int column;
        QStringList firstClick;
    } cases[] = {{PatientListColumns::HealthID, {"B", "A"}},
                 {PatientListColumns::GenderAge, {"B", "A"}},
                 {PatientListColumns::LastModified, {"A", "B"}},
                 {PatientListColumns::Name, {"A", "B"}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(controller.sortByColumn(c.column));
        EXPECT_TRUE(controller.sort().ascending(c.column));
        EXPECT_EQ(firstNames(controller.patientList()), c.firstClick) << c.column;
    }
}

// The arguments are now and the last login, in seconds. Exactly 43200 s is not yet due, 43200.5 s
// is, and a last login of zero counts as due.
TEST(PatientListReauthenticationTest, DueOnlyAfterTwelveHours) {
    EXPECT_TRUE(PatientListController::isReauthenticationDue(1.7e9, 0.0)) << "never logged in";
    EXPECT_FALSE(PatientListController::isReauthenticationDue(50000.0, 50000.0 - 43200.0));
    EXPECT_TRUE(PatientListController::isReauthenticationDue(50000.5, 50000.0 - 43200.0));
}

TEST_F(PatientListControllerTest, EmptyTableSaysWhyItIsEmpty) {
    // The download completion is held back so the message can be checked while the download is
    // still pending. Calling it later, with a new patient in the store, clears the message.
    PatientSearch::Completion pendingDownload;
    PatientListController::Dependencies deps;
    deps.fetchPatients = [this](int type) {
        return CoreDataFetches::fetchPatientsFromCoreData(store.context(), store.doctor, type);
    };
    deps.downloadPatients = [&pendingDownload](PatientSearch::Completion done) {
        pendingDownload = std::move(done);
    };
    PatientListController controller(deps);
    controller.reloadFromStore();
    EXPECT_TRUE(controller.emptyListMessage().startsWith("No patients yet"));

    controller.downloadPatients([] {});
    EXPECT_TRUE(controller.emptyListMessage().startsWith("Downloading"));
    store.addPatient("Ada", "Lovelace");
    store.context().save();
    pendingDownload(true, {});
    EXPECT_TRUE(controller.emptyListMessage().isEmpty()) << "rows are shown";

    controller.showReferralPatients();
    EXPECT_TRUE(controller.emptyListMessage().startsWith("No referral patients"));
    // The message quotes the search text with its surrounding spaces trimmed.
    controller.searchTextChanged("  zed ");
    EXPECT_EQ(controller.emptyListMessage(),
              QString::fromUtf8("No patient matches \u201czed\u201d."));
}

} // namespace
} // namespace cutivo::testing
