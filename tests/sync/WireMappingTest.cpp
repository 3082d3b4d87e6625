/*
 * Tests how store entities become upload JSON and how platform records come back into the store,
 * each test on its own fresh TestStore. `requestJson` turns one entity into the body sent to the
 * platform. `applyResponse` finds or creates the local record for a pulled record and writes the
 * received values into it. `applyUploadAnswer` merges the platform's answer to an upload with
 * edits made while the upload was under way. The remaining tests cover the received-key table, the
 * per-entity mappings used for change detection, and the date forms `readDate` accepts.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "../model/TestStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Doctor.h"
#include "model/entities/Landmark.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/QuestionAnswer.h"
#include "sync/WireMapping.h"

namespace cutivo {
namespace {

using test::TestStore;

// Parses a literal into a JSON object; every literal used in these tests is a valid object.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// Checks three things about an upload body: attribute names are renamed to wire keys, dates are
// written in UTC, and attributes without a value get no key at all.
TEST(WireMapping, SentRecordsUseWireKeysUtcDatesAndLeaveOutAbsentValues) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("p@x.org", "", t.context());
    patient->setSsid(12);
    auto* mole = Mole::moleWithBodySite("Left Arm", "m", patient, t.context());
    mole->setUuid("UUID-1");
    mole->setLocationX(0.25);
    // The zone is one hour ahead of UTC (3600 seconds), so 15:05 local becomes the 14:05Z expected
    // below.
    mole->setLastModified(QDateTime(QDate(2017, 3, 9), QTime(15, 5), QTimeZone(3600)));
    const QJsonObject sent = WireMapping::requestJson(*mole);
    EXPECT_EQ(sent.value("body_site").toString(), "Left Arm");
    EXPECT_EQ(sent.value("x").toDouble(), 0.25);
    EXPECT_EQ(sent.value("sync_uuid").toString(), "UUID-1");
    EXPECT_EQ(sent.value("last_modified").toString(), "2017-03-09T14:05:00Z");
    // The mole's own platform id was never set and goes out as -1; the patient's id 12 does not
    // appear in the body.
    EXPECT_EQ(sent.value("ssid").toInt(), -1);
    EXPECT_FALSE(sent.contains("y"));         // no value, not sent
    EXPECT_FALSE(sent.contains("is_deleted")); // received only
    EXPECT_FALSE(sent.contains("patient_id")); // travels as a parameter
}

// Diagnosis uses two different key layouts. On upload the primary diagnosis is nested under
// "diagnosis" as primary_id/primary. On receive it arrives flat as
// primary_diagnosis_id/primary_diagnosis_name.
TEST(WireMapping, DiagnosisNestsNamedDiagnosesOnUploadAndReadsThemFlat) {
    TestStore t;
    auto* diagnosis = t.context().insert<Diagnosis>();
    diagnosis->setPrimaryDiagID(7);
    diagnosis->setPrimaryDiagName("Nevus");
    diagnosis->setType(Diagnosis::Clinical);
    diagnosis->setOnsite(true);
    auto* answer = t.context().insert<QuestionAnswer>();
    answer->setQuestionText("Itchy?");
    answer->setAnswerText("No");
    answer->setSsid(3);
    diagnosis->questionAnswers = {answer};
    const QJsonObject sent = WireMapping::requestJson(*diagnosis);
    EXPECT_EQ(sent.value("diagnosis").toObject().value("primary_id").toInt(), 7);
    EXPECT_EQ(sent.value("diagnosis").toObject().value("primary").toString(), "Nevus");
    // The Clinical type is expected to go out as the number 1 under "diagnosis_type".
    EXPECT_EQ(sent.value("diagnosis_type").toInt(), 1);
    EXPECT_FALSE(sent.contains("is_on_site"));
    // Each answer is referred to by its own platform id (3), sent as question_id.
    EXPECT_EQ(sent.value("question_answers").toArray().first().toObject().value("question_id").toInt(), 3);

    // The date 1489068300 is Unix seconds for 2017-03-09 14:05 UTC, which is the value checked at
    // the end of this test.
    ManagedObject* received = WireMapping::applyResponse(
        t.context(), "Diagnosis",
        json(R"({"ssid": 50, "sync_uuid": "D-1", "primary_diagnosis_id": 9,
                 "primary_diagnosis_name": "Melanoma", "type": 2, "is_on_site": true,
                 "access_token": "hash-1", "date": 1489068300})"));
    // The cast relies on applyResponse creating or finding an entity of the named type, here
    // "Diagnosis".
    auto* pulled = static_cast<Diagnosis*>(received);
    EXPECT_EQ(pulled->primaryDiagID(), 9);
    EXPECT_EQ(pulled->primaryDiagName(), "Melanoma");
    EXPECT_EQ(pulled->type(), 2);
    EXPECT_TRUE(pulled->onsite());
    // The received "access_token" key lands in reportHash.
    EXPECT_EQ(pulled->reportHash(), "hash-1");
    EXPECT_EQ(pulled->date(), QDateTime(QDate(2017, 3, 9), QTime(14, 5), QTimeZone::utc()));
}

// Lookup order for a pulled record: the platform id (ssid) first, then the local sync_uuid, but
// only when the record found by uuid has no platform id yet. Any record that matches neither is
// inserted as new.
TEST(WireMapping, PulledRecordsAreFoundByPlatformIdElseByTheLocalIdTheyWereSentWith) {
    TestStore t;
    auto* mole = t.context().insert<Mole>();
    mole->setSsid(5);
    mole->setUuid("A");
    mole->setTag("old");
    mole->setObjectDeleted(false);
    // Uploaded, but the platform's answer was lost: no platform id yet.
    auto* unanswered = t.context().insert<Mole>();
    unanswered->setSsid(-1);
    unanswered->setUuid("L");
    auto* another = t.context().insert<Mole>();
    another->setSsid(9);
    another->setUuid("O");
    // The record is matched by ssid 5 and uuid "A", so it is updated in place and the stored tag
    // changes.
    EXPECT_EQ(WireMapping::applyResponse(t.context(), "Mole",
                                         json(R"({"ssid": 5, "sync_uuid": "A", "tag": "new"})")),
              mole);
    EXPECT_EQ(mole->tag(), "new");
    EXPECT_FALSE(mole->objectDeleted()); // absent "is_deleted" leaves it
    // Cases in order. ssid 5 matches the first mole even though the uuid differs. The record with
    // uuid "L" and ssid -1 is adopted and takes ssid 7. Uuid "O" is held by a record whose
    // platform id is 9, so no match. An empty uuid matches nothing.
    const std::pair<const char*, ManagedObject*> cases[] = {
        {R"({"ssid": 5, "sync_uuid": "B"})", mole},       // the platform id decides
        {R"({"ssid": 7, "sync_uuid": "L"})", unanswered}, // the local id it was sent with
        {R"({"ssid": 8, "sync_uuid": "O"})", nullptr},    // that local id has another platform id
        {R"({"ssid": 10, "sync_uuid": ""})", nullptr},
    };
    for (const auto& [record, expected] : cases) {
        // The count taken before each record shows that a matched record inserts nothing.
        const qint64 before = t.context().count(FetchRequest::all("Mole"));
        ManagedObject* found = WireMapping::applyResponse(t.context(), "Mole", json(record));
        ASSERT_NE(found, nullptr) << record;
        if (expected != nullptr) {
            EXPECT_EQ(found, expected) << record;
            EXPECT_EQ(t.context().count(FetchRequest::all("Mole")), before) << record;
        } else {
            // A null expectation means a new record was inserted, distinct from all three existing
            // moles.
            EXPECT_TRUE(found != mole && found != unanswered && found != another) << record;
        }
    }
    EXPECT_EQ(unanswered->ssid(), 7);
    // 3 moles created here plus the 2 inserted for the unmatched cases gives 5.
    EXPECT_EQ(t.context().count(FetchRequest::all("Mole")), 5);

    // A doctor is matched by its platform id and uuid, not by e-mail. This is why the second
    // record, which carries a changed address, still updates the same doctor.
    auto* doctor = t.context().insert<Doctor>();
    doctor->setEmail("dr@x.org");
    doctor->setSsid(1);
    doctor->setUuid("U");
    EXPECT_EQ(WireMapping::applyResponse(t.context(), "Doctor",
                                         json(R"({"email": "dr@x.org", "ssid": 1, "sync_uuid": "U",
                                                  "total_body": true, "first_name": "Ada"})")),
              doctor);
    EXPECT_TRUE(doctor->totalBodyAvailable());
    // A new address on the platform is the same account.
    EXPECT_EQ(
        WireMapping::applyResponse(t.context(), "Doctor",
                                   json(R"({"email": "new@x.org", "ssid": 1, "sync_uuid": "U"})")),
        doctor);
    EXPECT_EQ(doctor->email(), "new@x.org");
}

// The answer carries the platform's values for the whole record. A field still equal to what was
// sent takes the platform's value. A field edited locally since the request was built keeps the
// local value.
TEST(WireMapping, AnUploadAnswerKeepsWhatWasEditedSinceTheRequestWasBuilt) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("p@x.org", "", t.context());
    patient->setSsid(12);
    auto* mole = Mole::moleWithBodySite("Left Arm", "as sent", patient, t.context());
    mole->setUuid("UUID-1");
    mole->setLocationX(0.25);
    mole->setLocationY(0.5);
    const QJsonObject sent = WireMapping::requestJson(*mole);
    // While the upload travels the doctor moves the mole and deletes it.
    mole->setLocationX(0.75);
    mole->setObjectDeleted(true);
    // Here x (0.25 sent, now 0.75) and the deletion flag changed locally after sending. The tag
    // and y did not change locally.
    WireMapping::applyUploadAnswer(
        *mole, sent, json(R"({"ssid": 42, "sync_uuid": "UUID-1", "tag": "as stored", "x": 0.25,
                                            "y": 0.5000001, "is_deleted": false})"));
    EXPECT_EQ(mole->ssid(), 42);         // the platform's own
    EXPECT_EQ(mole->tag(), "as stored"); // unchanged here: the platform's form
    // y was still 0.5 locally, as sent, so the platform's slightly different value replaces it.
    EXPECT_DOUBLE_EQ(mole->locationY(), 0.5000001);
    EXPECT_DOUBLE_EQ(mole->locationX(), 0.75); // edited in flight
    // The deletion made after the request was built survives the platform's "is_deleted": false.
    EXPECT_TRUE(mole->objectDeleted());
}

// Pulling the same checkup twice matches it again by ssid 8 and uuid "C". Its answer list is
// replaced, not appended to.
TEST(WireMapping, CheckupAnswersAreReplacedByEachPull) {
    TestStore t;
    const char* record = R"({"ssid": 8, "sync_uuid": "C", "is_diagnosis_requested": 1,
        "question_answers": [{"question_text": "Q1", "answer_text": "A1", "ssid": 1},
                             {"question_text": "Q2", "answer_text": "A2", "ssid": 2}]})";
    auto* checkup = static_cast<Checkup*>(WireMapping::applyResponse(t.context(), "Checkup", json(record)));
    ASSERT_EQ(checkup->questionAnswers().size(), 2);
    EXPECT_EQ(checkup->diagnosisRequestStatus(), 1);
    WireMapping::applyResponse(t.context(), "Checkup", json(record));
    const auto answers = checkup->questionAnswers();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[1]->answerText(), "A2");
    // Two pulls of two answers each leave 4 QuestionAnswer records in the store, while the checkup
    // lists only the latest 2.
    EXPECT_EQ(t.context().count(FetchRequest::all("QuestionAnswer")), 4);
}

// A patient's permission is set from the response as a plain member. The invitation flag is sent
// only when true and never appears in the received-key table.
TEST(WireMapping, PatientTransientsAndTheReceivedKeyTable) {
    TestStore t;
    auto* patient = static_cast<Patient*>(WireMapping::applyResponse(
        t.context(), "Patient",
        json(R"({"ssid": 3, "sync_uuid": "P", "permission": 1, "health_no": "H-7", "dob": "1980-05-17T00:00:00+02:00"})")));
    EXPECT_EQ(patient->permission, 1);
    EXPECT_EQ(patient->healthNo(), "H-7");
    // The +02:00 offset is converted, so midnight on 17 May becomes 22:00 UTC on 16 May.
    EXPECT_EQ(patient->birthDate(), QDateTime(QDate(1980, 5, 16), QTime(22, 0), QTimeZone::utc()));
    EXPECT_FALSE(WireMapping::requestJson(*patient).contains("send_invitation_email"));
    patient->sendInviteEmail = true;
    EXPECT_TRUE(WireMapping::requestJson(*patient).value("send_invitation_email").toBool());
    // The table maps received wire keys to attribute names.
    const auto dictionary = WireMapping::responseMappingDictionary();
    EXPECT_EQ(dictionary.value("first_name"), "firstName");
    EXPECT_EQ(dictionary.value("is_deleted"), "objectDeleted");
    EXPECT_FALSE(dictionary.contains("send_invitation_email"));
}

// A landmark's upload carries its mole's platform id (44) as mole_id. forEntity gives the mapping
// for an entity name, or null when the name has none.
TEST(WireMapping, LandmarksSendTheirParentsIdsAndChangeDetectionSeesTheTables) {
    TestStore t;
    auto* landmark = t.context().insert<Landmark>();
    auto* mole = t.context().insert<Mole>();
    mole->setSsid(44);
    landmark->setMole(mole);
    EXPECT_EQ(WireMapping::requestJson(*landmark).value("mole_id").toInt(), 44);
    // requestAttributes lists the attributes that are uploaded. totalBodyAvailable is only
    // received, so it is absent for Doctor.
    EXPECT_TRUE(WireMapping::forEntity("Mole")->requestAttributes().contains("locationX"));
    EXPECT_FALSE(WireMapping::forEntity("Doctor")->requestAttributes().contains("totalBodyAvailable"));
    EXPECT_EQ(WireMapping::forEntity("SyncEntity"), nullptr);
}

// readDate accepts ISO dates with Z, with an offset, with milliseconds, or with a space instead of
// "T", and a number taken as Unix seconds. Unparsable text and an undefined value give an invalid
// QDateTime.
TEST(WireMapping, ReceivedDateForms) {
    const QDateTime expected(QDate(2017, 3, 9), QTime(14, 5), QTimeZone::utc());
    for (const char* text : {"2017-03-09T14:05:00Z", "2017-03-09T15:05:00+01:00",
                             "2017-03-09T14:05:00.000Z", "2017-03-09 14:05:00+00:00"}) {
        EXPECT_EQ(WireMapping::readDate(QJsonValue(text)), expected) << text;
    }
    EXPECT_EQ(WireMapping::readDate(QJsonValue(1489068300.0)), expected);
    EXPECT_FALSE(WireMapping::readDate(QJsonValue("not a date")).isValid());
    EXPECT_FALSE(WireMapping::readDate(QJsonValue()).isValid());
}

} // namespace
} // namespace cutivo
