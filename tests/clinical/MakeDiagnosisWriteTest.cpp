/*
 * Drives MakeDiagnosisModel through the editor's setters and checks what writeDiagnosisRecord
 * leaves in the fixture's context. A parameterised suite fixes the order in which validation
 * checks fire, and shows that a rejected composition writes nothing. The other tests cover each
 * visit type and record kind, answering an existing pending request instead of adding one, the
 * extra request made for a referral, and what resetModel restores. Each test builds its own
 * ClinicalFixture, so records never carry over between tests.
 */
#include <gtest/gtest.h>

#include "ClinicalFixture.h"
#include "LogCapture.h"
#include "clinical/MakeDiagnosisModel.h"

namespace cutivo {
namespace {

using test::ClinicalFixture;

// Used before and after a write to tell whether a record was added.
qint64 diagnosisCount(ClinicalFixture& f) {
    return f.context().count(FetchRequest::all("Diagnosis"));
}

// A composition described by its fields; applied in the order the editor sets them.
struct Composition {
    // The defaults describe an acceptable clinical visit: visit type 1, no type and non-blank
    // notes. Because aggregate initialisation fills fields in declaration order, a case lists only
    // the fields up to the last one it changes.
    bool withCheckup = true;
    int visitType = 1;
    // -1 means no type is selected, the same value selectedAction starts with; biopsyType uses -1
    // the same way.
    int type = -1;
    const char* notes = "Looks benign.";
    bool withReferralDoctor = false;
    int biopsyType = -1;
    const char* primaryName = "";
};

struct ValidationCase {
    const char* name;
    Composition composition;
    const char* message; // empty when the composition is accepted
};

class Validation : public ::testing::TestWithParam<ValidationCase> {};

// Checks validationMessage first, then that writeDiagnosisRecord reports the same text through its
// out-parameter. On a rejection the write must return null and leave the Diagnosis count
// unchanged; an accepted composition must return a record.
TEST_P(Validation, ReportsTheFirstFailingCheckAndWritesNothingThen) {
    ClinicalFixture f;
    const Composition& c = GetParam().composition;
    // Without a checkup the model is built with a null one, which is the first check to fail.
    MakeDiagnosisModel model(f.doctor, c.withCheckup ? f.checkup : nullptr);
    model.setVisitType(c.visitType);
    model.setSelectedAction(c.type);
    model.setSavedNotes(c.notes);
    // The referral doctor is set after the type, following the order in which the editor sets
    // fields.
    model.setReferralDoctor(c.withReferralDoctor ? f.addDoctor(90, "Lisa", "Cuddy", "gp")
                                                 : nullptr);
    model.setBiopsySubType(c.biopsyType);
    model.setPrimaryDiagnosis(c.primaryName);
    const std::string expected = GetParam().message;
    EXPECT_EQ(model.validationMessage().toStdString(), expected);

    const qint64 before = diagnosisCount(f);
    QString message;
    Diagnosis* written = model.writeDiagnosisRecord(&message);
    EXPECT_EQ(message.toStdString(), expected);
    if (expected.empty()) {
        EXPECT_NE(written, nullptr);
    } else {
        EXPECT_EQ(written, nullptr);
        EXPECT_EQ(diagnosisCount(f), before);
    }
}

// The cases pin the check order: a missing checkup wins over blank notes, and blank notes win over
// a missing type or doctor. For example, {true, 1, 4, ""} is a clinical referral lacking both
// notes and doctor, and it reports the notes. A tele-consult (0) needs a type but a clinical visit
// (1) does not, and a biopsy type is required only for a clinical biopsy.
INSTANTIATE_TEST_SUITE_P(
    Checks, Validation,
    ::testing::Values(
        ValidationCase{
            "noCheckupComesFirst", {false, 0, -1, ""}, "Please select a mole with images."},
        ValidationCase{
            "blankNotesBeforeMissingType", {true, 0, -1, ""}, "The note field cannot be blank."},
        ValidationCase{
            "blankNotesBeforeMissingDoctor", {true, 1, 4, ""}, "The note field cannot be blank."},
        ValidationCase{"teleConsultNeedsType", {true, 0, -1}, "Please select a diagnosis type"},
        ValidationCase{"pathologyNeedsPrimaryName",
                       {true, 2, -2},
                       "Please enter at least a primary diagnosis"},
        ValidationCase{"referralNeedsDoctor", {true, 0, 4}, "Please select a doctor to refer to."},
        ValidationCase{"clinicalBiopsyNeedsType", {true, 1, 5}, "Please select a biopsy type"},
        ValidationCase{"clinicalNeedsNoType", {true, 1, -1}, ""},
        ValidationCase{"teleConsultBiopsyNeedsNoBiopsyType", {true, 0, 5}, ""},
        ValidationCase{"clinicalBiopsyWithType", {true, 1, 5, "n", false, 0}, ""},
        ValidationCase{"referralWithDoctor", {true, 0, 4, "n", true}, ""},
        ValidationCase{"pathologyWithPrimaryName", {true, 2, -2, "n", false, -1, "Melanoma"}, ""}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

// With the bare fixture's checkup the model starts in visit type 1, so notes alone are enough. The
// record gets status id -2 with empty status text and interval -1. It has no referred-doctor field
// at all, an invalid value rather than zero.
TEST(WriteDiagnosis, ClinicalVisitWithNotesOnly) {
    ClinicalFixture f;
    // Taken before the write so the stamped date can be checked as no earlier than this.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    MakeDiagnosisModel model(f.doctor, f.checkup);
    ASSERT_EQ(model.visitType(), 1);
    model.setSavedNotes("Regular nevus.");
    Diagnosis* d = model.writeDiagnosisRecord();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(f.context().save());

    // The record is attached to the checkup as its only diagnosis.
    EXPECT_EQ(f.checkup->diagnoses(), QList<Diagnosis*>{d});
    EXPECT_EQ(d->statusId(), -2);
    EXPECT_EQ(d->type(), 1);
    EXPECT_EQ(d->interval(), -1);
    EXPECT_EQ(d->notes(), "Regular nevus.");
    EXPECT_EQ(d->status(), "");
    EXPECT_EQ(d->doctor(), "Dr. Gregory House");
    EXPECT_EQ(d->doctorSsid(), ClinicalFixture::kDoctorSsid);
    EXPECT_FALSE(d->value("referredDoctorSsid").isValid());
    EXPECT_FALSE(d->isOfficeVisit());
    EXPECT_FALSE(d->onsite());
    EXPECT_EQ(d->biopsyType(), "");
    EXPECT_EQ(d->referredBy(), nullptr);
    EXPECT_GE(d->date(), before);
    EXPECT_EQ(d->synced(), 0);
    EXPECT_EQ(d->primaryDiagName(), "");
}

// A tele-consult referral writes two records. One is the doctor's answer; the other is a new
// pending request addressed to the chosen colleague, which points back to the answer through
// referredBy.
TEST(WriteDiagnosis, TeleConsultReferralWritesTheAnswerAndTheReferredDoctorsRequest) {
    ClinicalFixture f;
    f.addDiagnosis(Diagnosis::Pending, 30); // the patient's request, not addressed to a doctor
    Doctor* colleague = f.addDoctor(90, "Lisa", "Cuddy", "oncologist");
    MakeDiagnosisModel model(f.doctor, f.checkup);
    // With a pending request on the checkup, the model starts in visit type 0 rather than the 1
    // seen with a bare fixture.
    ASSERT_EQ(model.visitType(), 0);
    model.setReferralDoctor(colleague);
    model.setSelectedAction(4);
    // Interval index 1 is stored as 3 months, as checked below.
    model.setSelectedInterval(1);
    model.setSavedNotes("Please see this patient.");
    model.setPrimaryDiagnosis("Atypical nevus");
    Diagnosis* made = model.writeDiagnosisRecord();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(f.context().save());
    f.store.reopen();

    // Keeps only records with a doctor and sorts them by doctorSsid. The answer comes first as
    // long as kDoctorSsid sorts below 90.
    auto stored = f.context().fetchAs<Diagnosis>(
        FetchRequest{"Diagnosis", "doctorSsid IS NOT NULL", {}, "doctorSsid"});
    ASSERT_EQ(stored.size(), 2);
    Diagnosis* answer = stored.at(0);
    Diagnosis* request = stored.at(1);
    EXPECT_EQ(answer->statusId(), 4);
    EXPECT_EQ(answer->status(), "Referral");
    EXPECT_EQ(answer->type(), 0);
    EXPECT_EQ(answer->interval(), 3);
    EXPECT_EQ(answer->doctorSsid(), ClinicalFixture::kDoctorSsid);
    EXPECT_EQ(answer->referredDoctorSsid(), 90);
    EXPECT_EQ(answer->primaryDiagName(), "Atypical nevus");
    // A free-text primary name is stored with id 0.
    EXPECT_EQ(answer->primaryDiagID(), 0);

    // The request shares the answer's checkup and date but none of its notes, and carries the
    // colleague's name with its title prefix.
    EXPECT_EQ(request->doctorSsid(), 90);
    EXPECT_EQ(request->doctor(), "Dr. Lisa Cuddy");
    EXPECT_EQ(request->referredBy(), answer);
    EXPECT_EQ(answer->referredTos(), QList<Diagnosis*>{request});
    EXPECT_EQ(request->statusId(), Diagnosis::Pending);
    EXPECT_TRUE(request->isReferred());
    EXPECT_EQ(request->type(), 0);
    EXPECT_EQ(request->notes(), "");
    EXPECT_EQ(request->checkup(), answer->checkup());
    EXPECT_EQ(request->date(), answer->date());
}

// A pathology result stores both dates and takes name and id from the dictionary entry, so 341
// becomes primaryDiagID. A free-text secondary name is kept with id 0, the tertiary name stays
// empty, and only one record is added.
TEST(WriteDiagnosis, PathologyResult) {
    ClinicalFixture f;
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setVisitType(2);
    model.setSelectedAction(MakeDiagnosisModel::kPathologyAction);
    const QDateTime biopsy = QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC);
    const QDateTime result = QDateTime(QDate(2024, 3, 8), QTime(14, 0), Qt::UTC);
    model.setBiopsyDate(biopsy);
    model.setResultDate(result);
    model.setSavedNotes("Clear margins.");
    model.setPrimaryDiagnosisDictionary({4, "Melanoma in situ", 341});
    model.setSecondaryDiagnosis("Solar lentigo");
    model.addTakenImage({"slide.jpg", QImage(4, 4, QImage::Format_RGB32)});
    Diagnosis* d = model.writeDiagnosisRecord();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(f.context().save());

    EXPECT_EQ(d->statusId(), -2);
    EXPECT_EQ(d->type(), 2);
    EXPECT_EQ(d->biopsyDate(), biopsy);
    EXPECT_EQ(d->resultDate(), result);
    EXPECT_EQ(d->primaryDiagID(), 341);
    EXPECT_EQ(d->primaryDiagName(), "Melanoma in situ");
    EXPECT_EQ(d->secondaryDiagID(), 0);
    EXPECT_EQ(d->secondaryDiagName(), "Solar lentigo");
    EXPECT_EQ(d->tertiaryDiagName(), "");
    EXPECT_EQ(diagnosisCount(f), 1);
    // The attachments stay with the model for the editor to store.
    EXPECT_EQ(model.takenImages().size(), 1);
}

// Even with no type selected (-1), a pathology write gets status id -2, so it is never read as
// pending.
TEST(WriteDiagnosis, PathologyResultIsNeverWrittenAsPending) {
    ClinicalFixture f;
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setVisitType(2);
    model.setSavedNotes("Result.");
    model.setPrimaryDiagnosis("Dermatofibroma");
    ASSERT_EQ(model.selectedAction(), -1);
    Diagnosis* d = model.writeDiagnosisRecord();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->statusId(), -2);
    EXPECT_FALSE(d->isDiagnosisPending());
}

// Biopsy and interval indices are turned into stored text and months. Biopsy index 3 is stored as
// Exisional and 4 as Curattage. Interval index 3 gives 12 months, 0 gives 1, and 4, past the
// table, gives -1.
TEST(WriteDiagnosis, ClinicalBiopsyStoresTheBiopsyTypeAndInterval) {
    struct Case {
        int biopsy;
        int interval;
        const char* stored;
        qint64 months;
    };
    for (const Case& c : {Case{3, 3, "Exisional", 12}, Case{4, 0, "Curattage", 1},
                          Case{5, 4, "Needle aspiration", -1}}) {
        ClinicalFixture f;
        MakeDiagnosisModel model(f.doctor, f.checkup);
        model.setSelectedAction(5);
        model.setBiopsySubType(c.biopsy);
        model.setSelectedInterval(c.interval);
        model.setSavedNotes("Excise.");
        Diagnosis* d = model.writeDiagnosisRecord();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->statusId(), 5);
        EXPECT_EQ(d->status(), "Biopsy/Excision");
        EXPECT_EQ(d->biopsyType(), c.stored);
        EXPECT_EQ(d->interval(), c.months);
    }
}

// When the checkup holds a pending request addressed to this doctor, the write fills that record
// in place instead of adding one, and keeps its referredBy link. A pending request for doctor 90
// is left untouched.
TEST(WriteDiagnosis, ADoctorAnswersTheirOwnPendingRequest) {
    ClinicalFixture f;
    Diagnosis* referring = f.addDiagnosis(4, 60);
    Diagnosis* request = f.addDiagnosis(Diagnosis::Pending, 50);
    // Addressing the request to the fixture's doctor is what makes it the record to answer.
    request->setDoctorSsid(ClinicalFixture::kDoctorSsid);
    request->setReferredBy(referring);
    request->setPrimaryDiagName("Earlier name");
    request->setPrimaryDiagID(17);
    Diagnosis* someoneElses = f.addDiagnosis(Diagnosis::Pending, 40);
    someoneElses->setDoctorSsid(90);
    ASSERT_TRUE(f.context().save());
    const qint64 before = diagnosisCount(f);

    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setVisitType(0);
    model.setSelectedAction(3);
    model.setSavedNotes("Nothing to worry about.");
    // The secondary name comes with id 55 here, and both name and id are written over the request.
    model.setSecondaryDiagnosis("Seborrheic keratosis", 55);
    Diagnosis* d = model.writeDiagnosisRecord();
    ASSERT_TRUE(f.context().save());

    EXPECT_EQ(d, request);
    EXPECT_EQ(diagnosisCount(f), before);
    EXPECT_EQ(d->statusId(), 3);
    EXPECT_EQ(d->status(), "No Concern Today");
    EXPECT_EQ(d->notes(), "Nothing to worry about.");
    EXPECT_EQ(d->referredBy(), referring);
    // Empty names and ids leave the earlier values.
    EXPECT_EQ(d->primaryDiagName(), "Earlier name");
    EXPECT_EQ(d->primaryDiagID(), 17);
    EXPECT_EQ(d->secondaryDiagName(), "Seborrheic keratosis");
    EXPECT_EQ(d->secondaryDiagID(), 55);
    EXPECT_TRUE(someoneElses->isDiagnosisPending());
}

// Three pending requests are addressed to the same doctor. The deleted one is newest but is
// skipped, and of the two left, the later lastModified wins. Finding more than one candidate logs
// the line checked below exactly once and leaves the others pending.
TEST(WriteDiagnosis, OfTwoPendingRequestsTheLatestModifiedIsAnsweredAndTheDoubleLogged) {
    ClinicalFixture f;
    Diagnosis* older = f.addDiagnosis(Diagnosis::Pending, 10);
    Diagnosis* newer = f.addDiagnosis(Diagnosis::Pending, 20);
    Diagnosis* deleted = f.addDiagnosis(Diagnosis::Pending, 30);
    // The offsets make the order explicit: older at -100 s, newer at -50 s, deleted at now.
    const QDateTime base = QDateTime::currentDateTimeUtc();
    older->setLastModified(base.addSecs(-100));
    newer->setLastModified(base.addSecs(-50));
    deleted->setLastModified(base);
    deleted->setObjectDeleted(true);
    for (Diagnosis* d : {older, newer, deleted}) {
        d->setDoctorSsid(ClinicalFixture::kDoctorSsid);
    }
    test::LogCapture log;
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setSelectedAction(2);
    model.setSavedNotes("Answer.");
    Diagnosis* written = model.writeDiagnosisRecord();
    ASSERT_EQ(written, newer);
    EXPECT_EQ(newer->statusId(), 2);
    EXPECT_TRUE(older->isDiagnosisPending());
    EXPECT_TRUE(deleted->isDiagnosisPending());
    EXPECT_EQ(log.count("********* TWO OBJECTS IN THE filtered array, in writeDiagnosisRecord"), 1);
}

// Choosing Other after Referral drops the doctor picked for the referral. No referred-doctor field
// is written and no request record appears, so the count stays 1.
TEST(WriteDiagnosis, ReferralDoctorLeftFromAnEarlierChoiceIsNotWrittenOnOtherTypes) {
    ClinicalFixture f;
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setReferralDoctor(f.addDoctor(90, "Lisa", "Cuddy", "gp"));
    model.setSelectedAction(4);
    model.setSelectedAction(6);
    model.setSavedNotes("Other finding.");
    Diagnosis* d = model.writeDiagnosisRecord();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->statusId(), 6);
    EXPECT_FALSE(d->value("referredDoctorSsid").isValid());
    EXPECT_EQ(diagnosisCount(f), 1);
}

// With no doctor the write returns null and adds nothing, even though a checkup and notes are
// present.
TEST(WriteDiagnosis, NeedsALoggedInDoctor) {
    ClinicalFixture f;
    MakeDiagnosisModel model(nullptr, f.checkup);
    model.setSavedNotes("Notes.");
    QString message;
    EXPECT_EQ(model.writeDiagnosisRecord(&message), nullptr);
    EXPECT_EQ(diagnosisCount(f), 0);
}

// resetModel clears the action, notes and referral doctor. It picks the visit type again from the
// checkup, which now holds the referral just written, giving 0 instead of the initial 1.
TEST(WriteDiagnosis, ResetAfterSubmitReChoosesTheVisitTypeFromTheNewRecord) {
    ClinicalFixture f;
    Doctor* colleague = f.addDoctor(90, "Lisa", "Cuddy", "gp");
    MakeDiagnosisModel model(f.doctor, f.checkup);
    ASSERT_EQ(model.visitType(), 1);
    model.setVisitType(0);
    model.setReferralDoctor(colleague);
    model.setSelectedAction(4);
    model.setSavedNotes("Refer.");
    ASSERT_NE(model.writeDiagnosisRecord(), nullptr);
    model.resetModel();
    EXPECT_EQ(model.visitType(), 0);
    EXPECT_EQ(model.selectedAction(), -1);
    EXPECT_EQ(model.savedNotes(), "");
    EXPECT_EQ(model.referralDoctor(), nullptr);
}

} // namespace
} // namespace cutivo
