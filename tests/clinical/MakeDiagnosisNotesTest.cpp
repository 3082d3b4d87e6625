/*
 * Exercises MakeDiagnosisModel. It covers the default visit type chosen from the checkup's
 * diagnosis history, notes pre-filled from the doctor's templates when a type and interval are
 * chosen, placeholder substitution, detection of edited notes, and the resets. Templates are
 * looked up by option; option 0 is the follow-up text, appended after a blank line when an
 * interval is set. Intervals 0 to 3 read as "1 Month", "3 Months", "6 Months" and "1 Year", and
 * any other value counts as no interval.
 */
#include <gtest/gtest.h>

#include "ClinicalFixture.h"
#include "clinical/MakeDiagnosisModel.h"

namespace cutivo {
namespace {

// One diagnosis of a checkup's history.
struct Past {
    // Code and age of the diagnosis, its office-visit flag, and whether it points at a referring
    // diagnosis.
    qint64 statusId;
    int minutesAgo;
    bool officeVisit = false;
    bool referred = false; // has a `referredBy` (on another checkup)
};

// A named history and the visit type the model must pick for it.
struct VisitCase {
    const char* name;
    std::vector<Past> history;
    int visitType;
};

class VisitTypeChoice : public ::testing::TestWithParam<VisitCase> {};

// The referring diagnosis sits on a second checkup of the same mole, so it never counts as part of
// the history under test.
TEST_P(VisitTypeChoice, FollowsTheCheckupsHistory) {
    test::ClinicalFixture f;
    Checkup* elsewhere =
        Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), f.mole, f.context());
    Diagnosis* referring = Diagnosis::onlineDiagnosisWithCheckup(elsewhere);
    referring->setStatusId(6);
    for (const Past& past : GetParam().history) {
        Diagnosis* diagnosis = f.addDiagnosis(past.statusId, past.minutesAgo, past.officeVisit);
        if (past.referred) {
            diagnosis->setReferredBy(referring);
        }
    }
    // The visit type is chosen when the model is built, from the checkup given here.
    MakeDiagnosisModel model(f.doctor, f.checkup);
    EXPECT_EQ(model.visitType(), GetParam().visitType);
    // A switch of visit type is undone by a full reset.
    model.setVisitType(2);
    model.resetModel();
    EXPECT_EQ(model.visitType(), GetParam().visitType);
}

// The expected values read as follows. A pending request (-1) that is neither for an office visit
// nor referred gives 0, even when a newer diagnosis exists. Otherwise the newest diagnosis
// decides, giving 0 for an online referral (4) and 1 for anything else. An empty history gives 1.
INSTANTIATE_TEST_SUITE_P(
    Histories, VisitTypeChoice,
    ::testing::Values(VisitCase{"none", {}, 1}, VisitCase{"referralMadeOnline", {{4, 5}}, 0},
                      VisitCase{"referralWithOfficeVisit", {{4, 5, true}}, 1},
                      VisitCase{"referralThenOther", {{4, 10}, {6, 5}}, 1},
                      VisitCase{"otherThenReferral", {{6, 10}, {4, 5}}, 0},
                      VisitCase{"pendingRequest", {{-1, 5}}, 0},
                      VisitCase{"pendingRequestForOfficeVisit", {{-1, 5, true}}, 1},
                      VisitCase{"referredRequestOnly", {{-1, 5, false, true}}, 1},
                      VisitCase{"officeReferralButPendingRequest", {{4, 5, true}, {-1, 10}}, 0},
                      VisitCase{"madeWithoutType", {{-2, 5}}, 1}),
    [](const ::testing::TestParamInfo<VisitCase>& info) { return info.param.name; });

// With no checkup there is no history, and the default is 1.
TEST(VisitTypeChoiceWithoutCheckup, IsClinical) {
    test::ClinicalFixture f;
    MakeDiagnosisModel model(f.doctor);
    EXPECT_EQ(model.checkup(), nullptr);
    EXPECT_EQ(model.visitType(), 1);
}

// The doctor's templates used by the composition cases.
struct Templates {
    // referralActive sets the option 4 template's flag, followUp says whether an option 0 template
    // exists, and followUpActive sets that template's flag.
    bool referralActive = true;
    bool followUp = true;
    bool followUpActive = true;
};

// The templates to add, the type and interval to choose, and the expected notes.
struct NotesCase {
    const char* name;
    Templates templates;
    int type;
    int interval;
    const char* notes; // expected after choosing the type; the notes start as "typed"
};

class NotesComposition : public ::testing::TestWithParam<NotesCase> {};

// The option 6 template is always inactive. The option 0 template is added only when the case asks
// for it.
TEST_P(NotesComposition, PrefillsFromTheTemplateOfTheChosenType) {
    test::ClinicalFixture f;
    const NotesCase& c = GetParam();
    f.addTemplate(4, "Referring [first_name] [last_name] in [follow_up_duration].",
                  c.templates.referralActive);
    f.addTemplate(6, "Other findings.", false);
    if (c.templates.followUp) {
        f.addTemplate(0, "See [first_name] again in [follow_up_duration].",
                      c.templates.followUpActive);
    }
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setSavedNotes("typed");
    // The interval is set before the action, because choosing the action is the step that composes
    // the notes.
    model.setSelectedInterval(c.interval);
    model.setSelectedAction(c.type);
    EXPECT_EQ(model.savedNotes().toStdString(), c.notes);
}

// A referral with no interval keeps its [follow_up_duration] placeholder and gets no follow-up.
// With an interval, the main text, a blank line and the follow-up text are joined, and both are
// substituted. Without a follow-up template a trailing blank line remains. An inactive main
// template leaves the typed notes alone. A type with no template, the -2 tab, and a missing or
// out-of-range interval all clear the notes. Type -1 with an interval gives the follow-up text on
// its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotesComposition,
    ::testing::Values(
        NotesCase{
            "templateWithoutInterval", {}, 4, -1, "Referring Ana Lopez in [follow_up_duration]."},
        NotesCase{"templateWithInterval",
                  {},
                  4,
                  1,
                  "Referring Ana Lopez in 3 Months.\n\nSee Ana again in 3 Months."},
        NotesCase{"inactiveFollowUpTemplateStillFollows",
                  {true, true, false},
                  4,
                  3,
                  "Referring Ana Lopez in 1 Year.\n\nSee Ana again in 1 Year."},
        NotesCase{"noFollowUpTemplate",
                  {true, false, false},
                  4,
                  0,
                  "Referring Ana Lopez in 1 Month.\n\n"},
        NotesCase{"inactiveTemplateKeepsNotes", {false, true, true}, 4, 1, "typed"},
        NotesCase{"otherInactiveTemplateKeepsNotes", {}, 6, 2, "typed"},
        NotesCase{"noTypeWithInterval", {}, -1, 2, "See Ana again in 6 Months."},
        NotesCase{"noTypeNoInterval", {}, -1, -1, ""},
        NotesCase{"typeWithoutTemplate", {}, 3, 1, ""},
        NotesCase{"pathologyWithInterval", {}, -2, 1, ""},
        NotesCase{"intervalOutOfRangeIsNone", {}, -1, 4, ""}),
    [](const ::testing::TestParamInfo<NotesCase>& info) { return info.param.name; });

// The follow-up template here is inactive and is still used once notes are composed.
TEST(NotesComposition, ChoosingAnIntervalRecomposesThroughUpdateSavedNotes) {
    test::ClinicalFixture f;
    f.addTemplate(0, "Back in [follow_up_duration].", false);
    MakeDiagnosisModel model(f.doctor, f.checkup);
    // Setting an interval alone does not touch the notes; only updateSavedNotes composes them.
    model.setSelectedInterval(0);
    EXPECT_EQ(model.savedNotes(), "");
    model.updateSavedNotes();
    EXPECT_EQ(model.savedNotes(), "Back in 1 Month.");
    model.setSelectedInterval(2);
    model.updateSavedNotes();
    EXPECT_EQ(model.savedNotes(), "Back in 6 Months.");
}

// Without a checkup, choosing a type has nothing to fill from. After setCheckup the same choice
// fills the template.
TEST(NotesComposition, WithoutACheckupChoosingATypeLeavesTheNotes) {
    test::ClinicalFixture f;
    f.addTemplate(4, "Referral note.", true);
    MakeDiagnosisModel model(f.doctor);
    model.setSavedNotes("typed");
    model.setSelectedAction(4);
    EXPECT_EQ(model.savedNotes(), "typed");
    model.setCheckup(f.checkup);
    model.setSelectedAction(4);
    EXPECT_EQ(model.savedNotes(), "Referral note.");
}

// Templates flagged as deleted are ignored for the main text and for the follow-up text alike.
TEST(NotesComposition, DeletedTemplatesAreIgnored) {
    test::ClinicalFixture f;
    f.addTemplate(4, "Gone.", true)->setObjectDeleted(true);
    f.addTemplate(0, "Gone too.", true)->setObjectDeleted(true);
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setSelectedInterval(1);
    model.setSelectedAction(4);
    EXPECT_EQ(model.savedNotes(), "");
    EXPECT_EQ(model.followUpDiagnosisTemplate(), "");
}

// The patient's names, the interval, the template text and the expected result.
struct PlaceholderCase {
    const char* name;
    const char* firstName;
    const char* lastName;
    int interval;
    const char* text;
    const char* result;
};

class PlaceholderReplacement : public ::testing::TestWithParam<PlaceholderCase> {};

// Each placeholder is replaced at every occurrence, one kind after another. Text inserted by an
// earlier step can be replaced again by a later one. For durationLast, "[last_name]" becomes the
// last name "[follow_up_duration]", which interval 3 then turns into "1 Year".
TEST_P(PlaceholderReplacement, ReplacesFirstNameThenLastNameThenDuration) {
    test::ClinicalFixture f;
    const PlaceholderCase& c = GetParam();
    f.patient->setFirstName(c.firstName);
    f.patient->setLastName(c.lastName);
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setSelectedInterval(c.interval);
    EXPECT_EQ(model.templatePlaceholderReplacement(c.text).toStdString(), c.result);
}

// Matching is case-sensitive, so "[FIRST_NAME]" stays as written, and unknown tags such as "[age]"
// are left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholderReplacement,
    ::testing::Values(
        PlaceholderCase{"everyOccurrence", "Ana", "Lopez", 0,
                        "[first_name] [last_name], [first_name]: [follow_up_duration]",
                        "Ana Lopez, Ana: 1 Month"},
        PlaceholderCase{"durationStaysWithoutInterval", "Ana", "Lopez", -1,
                        "[first_name] in [follow_up_duration]", "Ana in [follow_up_duration]"},
        // A name that looks like a later placeholder is replaced again; an earlier one is not.
        PlaceholderCase{"firstNameBeforeLastName", "[last_name]", "Lopez", -1, "[first_name]",
                        "Lopez"},
        PlaceholderCase{"lastNameAfterFirstName", "Ana", "[first_name]", -1, "[last_name]",
                        "[first_name]"},
        PlaceholderCase{"durationLast", "Ana", "[follow_up_duration]", 3, "[last_name]", "1 Year"},
        PlaceholderCase{"missingNamesAreEmpty", "", "", -1, "Hi [first_name][last_name]!", "Hi !"},
        PlaceholderCase{"unknownPlaceholderKept", "Ana", "Lopez", 1, "[FIRST_NAME] [age]",
                        "[FIRST_NAME] [age]"}),
    [](const ::testing::TestParamInfo<PlaceholderCase>& info) { return info.param.name; });

// The model has no checkup and so no patient, and both names are replaced by empty text, which
// leaves two spaces.
TEST(PlaceholderReplacementWithoutPatient, NamesAreEmpty) {
    test::ClinicalFixture f;
    MakeDiagnosisModel model(f.doctor);
    EXPECT_EQ(model.templatePlaceholderReplacement("Dear [first_name] [last_name]."), "Dear  .");
}

// The type, interval and notes to set, and whether the notes count as edited.
struct ModifiedCase {
    const char* name;
    int type;
    int interval;
    const char* notes;
    bool modified;
};

class ModifiedNotes : public ::testing::TestWithParam<ModifiedCase> {};

// The notes are overwritten after the action has composed them, so the check compares c.notes with
// the composed text.
TEST_P(ModifiedNotes, ComparesWithTheComposedText) {
    test::ClinicalFixture f;
    f.addTemplate(4, "Refer [first_name].", true);
    f.addTemplate(6, "Other.", false);
    f.addTemplate(0, "Again in [follow_up_duration].", true);
    const ModifiedCase& c = GetParam();
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setSelectedInterval(c.interval);
    model.setSelectedAction(c.type);
    model.setSavedNotes(c.notes);
    EXPECT_EQ(model.isSavedNotesModifiedForCurrentAction(), c.modified);
}

// Empty notes are never edited. Notes equal to the composed text are not edited, and any
// difference is, including a missing follow-up or a change in case. An inactive template's type,
// type -1 without an interval, and the -2 tab never count as edited. A type with no template
// counts any non-empty notes as edited.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModifiedNotes,
    ::testing::Values(ModifiedCase{"emptyNotes", 3, 1, "", false},
                      ModifiedCase{"emptyNotesWithTemplate", 4, -1, "", false},
                      ModifiedCase{"templateUntouched", 4, -1, "Refer Ana.", false},
                      ModifiedCase{"templateOneCharacterChanged", 4, -1, "Refer Ana!", true},
                      ModifiedCase{"templateWithFollowUpUntouched", 4, 1,
                                   "Refer Ana.\n\nAgain in 3 Months.", false},
                      ModifiedCase{"templateWithoutItsFollowUp", 4, 1, "Refer Ana.", true},
                      ModifiedCase{"inactiveTemplate", 6, -1, "Anything at all", false},
                      ModifiedCase{"noTemplateForType", 3, -1, "x", true},
                      ModifiedCase{"noTypeNoInterval", -1, -1, "x", false},
                      ModifiedCase{"noTypeFollowUpUntouched", -1, 2, "Again in 6 Months.", false},
                      ModifiedCase{"noTypeFollowUpEdited", -1, 2, "Again in 6 months.", true},
                      ModifiedCase{"pathologyTab", -2, 2, "x", false}),
    [](const ::testing::TestParamInfo<ModifiedCase>& info) { return info.param.name; });

// The notes filled in by choosing type 5 count as unedited until they change. A single trailing
// space is already an edit.
TEST(ModifiedNotes, ATemplateFilledByChoosingATypeIsNotModified) {
    test::ClinicalFixture f;
    f.addTemplate(5, "Biopsy for [first_name] [last_name].", true);
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setSelectedAction(5);
    EXPECT_EQ(model.savedNotes(), "Biopsy for Ana Lopez.");
    EXPECT_FALSE(model.isSavedNotesModifiedForCurrentAction());
    model.setSavedNotes(model.savedNotes() + " ");
    EXPECT_TRUE(model.isSavedNotesModifiedForCurrentAction());
}

// Every field of the composition is set to a non-default value first, so each expectation shows a
// field that the reset actually cleared.
TEST(ResetForVisitTypeChange, ClearsTheCompositionAndKeepsTheVisitType) {
    test::ClinicalFixture f;
    Doctor* colleague = f.addDoctor(90, "Lisa", "Cuddy", "gp");
    MakeDiagnosisModel model(f.doctor, f.checkup);
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-3);
    model.setVisitType(0);
    model.setSelectedInterval(2);
    model.setSelectedAction(4);
    model.setBiopsySubType(3);
    model.setReferralDoctor(colleague);
    model.setRequiresVisit(true);
    model.setSavedNotes("notes");
    model.setBiopsyDate(past);
    model.setResultDate(past);
    model.setPrimaryDiagnosis("Melanoma", 12);
    model.setSecondaryDiagnosisDictionary(NamedDiagnosis{3, "Nevus", 8});
    model.setTertiaryDiagnosis("Keratosis");
    model.addTakenImage({"scan.png", QImage(2, 2, QImage::Format_RGB32)});

    // Only the visit type survives this reset.
    model.resetModelForVisitTypeChange();
    EXPECT_EQ(model.visitType(), 0);
    EXPECT_EQ(model.selectedInterval(), -1);
    EXPECT_EQ(model.selectedAction(), -1);
    EXPECT_EQ(model.biopsySubType(), -1);
    EXPECT_EQ(model.referralDoctor(), nullptr);
    EXPECT_FALSE(model.requiresVisit());
    EXPECT_EQ(model.savedNotes(), "");
    // past plus 2 days is one day ago, so both dates must have been reset to something more recent
    // than that.
    EXPECT_GT(model.biopsyDate(), past.addDays(2));
    EXPECT_GT(model.resultDate(), past.addDays(2));
    EXPECT_TRUE(model.primaryDiagnosisDictionary().isEmpty());
    EXPECT_TRUE(model.secondaryDiagnosisDictionary().isEmpty());
    EXPECT_TRUE(model.tertiaryDiagnosisDictionary().isEmpty());
    EXPECT_TRUE(model.takenImages().isEmpty());
}

// A typed name gets category 0 and id 0, while a search result keeps its category, name and id.
TEST(NamedDiagnoses, TypedNamesHaveCategoryZeroAndSearchResultsAreKept) {
    test::ClinicalFixture f;
    MakeDiagnosisModel model(f.doctor, f.checkup);
    model.setPrimaryDiagnosis("mel");
    EXPECT_EQ(model.primaryDiagnosisDictionary(), (NamedDiagnosis{0, "mel", 0}));
    const QVariantMap result{{"category", 2}, {"name", "Melanoma in situ"}, {"id", 341}};
    // The search result map is read through the keys "category", "name" and "id".
    model.setPrimaryDiagnosisDictionary(NamedDiagnosis::fromSearchResult(result));
    EXPECT_EQ(model.primaryDiagnosisDictionary(), (NamedDiagnosis{2, "Melanoma in situ", 341}));
}

} // namespace
} // namespace cutivo
