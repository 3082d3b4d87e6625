/*
 * Checks how patient search answers become PatientInfo values and stored patients.
 * listFromSearchResponse takes a decoded JSON list, picks snake-case or camel-case keys from the
 * first element, and builds a rawJSON map renamed to attribute names with its dates parsed; title
 * picks the display string. AddSearchedPatientTest passes a parsed result to
 * UtilShared::addPatientToCoreDataFromSearching with a test store holding one saved doctor, and
 * checks that the patient survives a reopen under the right permission type.
 */
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "../model/TestStore.h"
#include "app/PatientInfo.h"
#include "app/UtilShared.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {
namespace {

// Turns JSON text into the QVariant form that the search parsing takes.
QVariant json(const char* text) {
    return QJsonDocument::fromJson(text).toVariant();
}

// Two results: the first carries every field, including an empty last_visited_date, media paths
// and an extra nickname key; the second has an empty last name, an empty dob and permission 1.
constexpr const char* kSnakeCaseAnswer = R"([
  {"first_name": "Olivia", "last_name": "Bennett", "email": "olivia@p.test",
   "health_no": "HN-100-201", "gender": 2, "permission": 0, "dob": "1978-04-12",
   "ssid": 41, "sync_uuid": "UUID-41", "skin_type": 1, "country": "Canada",
   "last_modified": "2024-05-01T10:00:00+00:00", "last_visited_date": "",
   "profile_picture": "/media/p.jpg", "consent_signature": "/media/s.png", "nickname": "Liv"},
  {"first_name": "Marcus", "last_name": "", "gender": 1, "permission": 1, "dob": "",
   "ssid": 42}
])";

TEST(PatientInfoTest, SnakeCaseAnswer) {
    const QList<PatientInfo> results = PatientInfo::listFromSearchResponse(json(kSnakeCaseAnswer));
    ASSERT_EQ(results.size(), 2);
    const PatientInfo& olivia = results[0];
    EXPECT_EQ(olivia.firstName, "Olivia");
    EXPECT_EQ(olivia.lastName, "Bennett");
    EXPECT_EQ(olivia.email, "olivia@p.test");
    EXPECT_EQ(olivia.healthNo, "HN-100-201");
    EXPECT_EQ(olivia.gender, 2);
    EXPECT_EQ(olivia.permission, 0);
    EXPECT_EQ(olivia.ssid, 41);
    EXPECT_EQ(olivia.uuid, "UUID-41");
    // dob holds only a date, so only the date part is compared.
    EXPECT_EQ(olivia.birthDate.date(), QDate(1978, 4, 12));
    EXPECT_EQ(results[1].permission, 1);
    EXPECT_FALSE(results[1].birthDate.isValid()) << "an empty birth date is no date";
}

// The second element has both key styles; because the first element used camel case, firstName is
// read and first_name is ignored.
TEST(PatientInfoTest, CamelCaseKeysAreChosenByTheFirstElement) {
    const QList<PatientInfo> results = PatientInfo::listFromSearchResponse(json(R"([
      {"firstName": "Sofia", "lastName": "Alvarez", "healthNo": "HN-3", "birthDate": "1990-07-08",
       "uuid": "U-3", "email": "s@p.test", "gender": 2, "permission": 1, "ssid": 43},
      {"first_name": "Ignored", "firstName": "Henry", "ssid": 44}
    ])"));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].name(), "Sofia Alvarez");
    EXPECT_EQ(results[0].healthNo, "HN-3");
    EXPECT_EQ(results[0].uuid, "U-3");
    EXPECT_EQ(results[0].birthDate.date(), QDate(1990, 7, 8));
    EXPECT_EQ(results[0].permission, 1);
    EXPECT_EQ(results[1].firstName, "Henry");
}

TEST(PatientInfoTest, AnswersThatAreNoListGiveNoResults) {
    // A null value, a plain string, a single object, an empty list and a list of non-objects all
    // give no results.
    for (const QVariant& content :
         {QVariant(), QVariant("no object retrieved"), json(R"({"first_name": "x"})"), json("[]"),
          json("[1, \"a\"]")}) {
        EXPECT_TRUE(PatientInfo::listFromSearchResponse(content).isEmpty());
    }
}

TEST(PatientInfoTest, RawJsonUsesAttributeNamesAndReadsDates) {
    const PatientInfo olivia = PatientInfo::listFromSearchResponse(json(kSnakeCaseAnswer)).first();
    const QVariantMap& raw = olivia.rawJSON;
    EXPECT_EQ(raw.value("firstName").toString(), "Olivia");
    EXPECT_EQ(raw.value("healthNo").toString(), "HN-100-201");
    EXPECT_EQ(raw.value("skinType").toInt(), 1);
    EXPECT_EQ(raw.value("uuid").toString(), "UUID-41") << "not the link's empty default";
    EXPECT_EQ(raw.value("birthDate").toDateTime().date(), QDate(1978, 4, 12));
    EXPECT_EQ(raw.value("lastModified").toDateTime(),
              QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc()));
    EXPECT_FALSE(raw.contains("lastVisitedDate")) << "an empty date is left out";
    EXPECT_FALSE(raw.contains("profile_picture"));
    EXPECT_FALSE(raw.contains("consent_signature"));
    EXPECT_FALSE(raw.contains("first_name"));
    EXPECT_EQ(raw.value("nickname").toString(), "Liv") << "unknown keys keep their names";

    // A dob in another format and a number for last_modified cannot be read, so both keys are left
    // out rather than stored empty.
    const QVariantMap unreadable =
        PatientInfo::rawJsonFromSearchResult({{"dob", "12/04/1978"}, {"last_modified", 5}});
    EXPECT_FALSE(unreadable.contains("birthDate"));
    EXPECT_FALSE(unreadable.contains("lastModified"));
}

TEST(PatientInfoTest, TitleRules) {
    // With no name, an email that contains @ is the title and otherwise the health number is;
    // names are trimmed and joined by one space, and a blank part is dropped along with its space.
    const struct {
        const char *first, *last, *email, *healthNo, *title;
    } cases[] = {
        {"", "", "a@b.test", "HN-1", "a@b.test"},
        {"", "", "no-at", "HN-1", "HN-1"},
        {" Ada", "Lovelace ", "", "", "Ada Lovelace"},
        {"Ada", " ", "", "", "Ada"},
        {"Ada", "", "", "", "Ada"},
        {"", "Lovelace", "", "", "Lovelace"},
    };
    for (const auto& c : cases) {
        PatientInfo info;
        info.firstName = c.first;
        info.lastName = c.last;
        info.email = c.email;
        info.healthNo = c.healthNo;
        EXPECT_EQ(info.title(), c.title) << c.title;
    }
}

class AddSearchedPatientTest : public ::testing::Test {
protected:
    // TestStore gives a context that can be reopened to check what was saved.
    test::TestStore store;
    Doctor* doctor = nullptr;
    void SetUp() override {
        doctor = store.context().insert<Doctor>();
        doctor->setEmail("dr.hale@clinic.test");
        store.context().save();
    }
};

TEST_F(AddSearchedPatientTest, ResultBecomesASyncedPatientOfTheDoctor) {
    const PatientInfo info = PatientInfo::listFromSearchResponse(json(kSnakeCaseAnswer)).first();
    Patient* patient = UtilShared::addPatientToCoreDataFromSearching(info, store.context(), doctor);
    ASSERT_NE(patient, nullptr);
    // Reopened so that the checks read what was saved and not the objects still in memory.
    store.reopen();
    ManagedObjectContext& context = store.context();
    const auto doctors = context.fetch(FetchRequest::all("Doctor"));
    ASSERT_EQ(doctors.size(), 1);
    // Permission type 0 selects the doctor's own patients, and the first result had permission 0.
    const QList<Patient*> own =
        CoreDataFetches::fetchPatientsFromCoreData(context, static_cast<User*>(doctors.first()), 0);
    ASSERT_EQ(own.size(), 1);
    const Patient* stored = own.first();
    EXPECT_EQ(stored->firstName(), "Olivia");
    EXPECT_EQ(stored->ssid(), 41);
    EXPECT_EQ(stored->uuid(), "UUID-41");
    EXPECT_EQ(stored->email(), "olivia@p.test");
    // The search result carries no password, and the stored one is the empty string.
    EXPECT_EQ(stored->password(), "");
    EXPECT_EQ(stored->skinType(), 1);
    EXPECT_EQ(stored->country(), "Canada");
    EXPECT_EQ(stored->birthDate().date(), QDate(1978, 4, 12));
    // A patient added from a search is stored already marked Synced.
    EXPECT_EQ(stored->synced(), SyncEntity::Synced);
}

// The second result has permission 1; adding it twice returns the same patient, which the doctor
// holds once under type 1 and never under type 0.
TEST_F(AddSearchedPatientTest, ReferralResultGetsAReferralGrantAndIsNotDuplicated) {
    const PatientInfo marcus = PatientInfo::listFromSearchResponse(json(kSnakeCaseAnswer)).at(1);
    Patient* first = UtilShared::addPatientToCoreDataFromSearching(marcus, store.context(), doctor);
    Patient* again = UtilShared::addPatientToCoreDataFromSearching(marcus, store.context(), doctor);
    EXPECT_EQ(first, again);
    EXPECT_EQ(CoreDataFetches::fetchPatientsFromCoreData(store.context(), doctor, 1).size(), 1);
    EXPECT_TRUE(CoreDataFetches::fetchPatientsFromCoreData(store.context(), doctor, 0).isEmpty());
}

} // namespace
} // namespace cutivo
