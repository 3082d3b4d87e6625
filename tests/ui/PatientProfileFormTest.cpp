// The profile editor's form rules and its store writes, without a window.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <time.h>

#include "../model/TestStore.h"
#include "app/PatientProfileWriter.h"
#include "core/DataStorage.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/PatientProfileForm.h"

namespace cutivo {
namespace {

using Form = PatientProfileForm;

// An empty Fields value must map every text to empty and every choice to -1, the "not chosen"
// value, with no birth date; the writer test below shows the same -1 values surviving a store
// round trip.
TEST(PatientProfileForm, EmptyFormGivesAnEmptyProfile) {
    const Patient::Profile profile = Form::profileFrom({});
    EXPECT_TRUE(profile.firstName.isEmpty());
    EXPECT_TRUE(profile.lastName.isEmpty());
    EXPECT_TRUE(profile.email.isEmpty());
    EXPECT_TRUE(profile.healthNo.isEmpty());
    EXPECT_EQ(profile.gender, -1);
    EXPECT_FALSE(profile.birthDate.isValid());
    EXPECT_EQ(profile.ethnicity, -1);
    EXPECT_EQ(profile.skinType, -1);
    EXPECT_EQ(profile.cancerHistory, -1);
    EXPECT_EQ(profile.familyCancerHistory, -1);
    EXPECT_EQ(profile.nonMelanomaCancerHistory, -1);
}

TEST(PatientProfileForm, BirthDateNeedsAllThreeFields) {
    struct Case {
        const char *year, *month, *day;
        QDate expected; // invalid: no birth date
    };
    // Only the first case yields a date: a missing part gives none, month "13" gives none, and "4"
    // and "7" without leading zeros also give none, so the form expects two-digit month and day.
    const Case cases[] = {
        {"1980", "04", "07", QDate(1980, 4, 7)},
        {"1980", "04", "", {}},
        {"1980", "", "07", {}},
        {"", "04", "07", {}},
        {"1980", "13", "07", {}},
        {"1980", "4", "7", {}},
    };
    for (const Case& c : cases) {
        // Validity is compared first, and the streamed year-month-day names the failing case in
        // the output.
        const QDateTime date = Form::birthDateFrom(c.year, c.month, c.day);
        EXPECT_EQ(date.isValid(), c.expected.isValid()) << c.year << "-" << c.month << "-" << c.day;
        if (c.expected.isValid()) {
            // The result is read in local time at midnight, so 1980-04-07 must come back as that
            // day at 00:00 in the machine's zone, whatever zone the datetime carries.
            EXPECT_EQ(date.toLocalTime().date(), c.expected);
            EXPECT_EQ(date.toLocalTime().time(), QTime(0, 0));
        }
    }
}

TEST(PatientProfileForm, OtherEthnicityKeepsItsTextOnlyWhileChosen) {
    // Other is the last ethnicity text, so its index is the list size minus one; index 0 is the
    // "-" placeholder.
    const int otherIndex = static_cast<int>(Form::ethnicityTexts().size()) - 1;
    EXPECT_EQ(Form::ethnicityTexts().constLast(), "Other");
    EXPECT_EQ(Form::ethnicityTexts().constFirst(), "-");
    EXPECT_TRUE(Form::isOtherEthnicityIndex(otherIndex));
    // The typed text survives only for the Other index and comes back empty for every other index,
    // which is how leaving Other clears the text.
    EXPECT_EQ(Form::ethnicityOtherAfterChoice(otherIndex, "Basque"), "Basque");
    for (int index = 0; index < otherIndex; ++index) {
        EXPECT_FALSE(Form::isOtherEthnicityIndex(index)) << index;
        EXPECT_TRUE(Form::ethnicityOtherAfterChoice(index, "Basque").isEmpty()) << index;
    }
    Form::Fields fields;
    fields.ethnicityIndex = otherIndex;
    fields.ethnicityOther = "Basque";
    const Patient::Profile profile = Form::profileFrom(fields);
    // The last combo index is stored as 8: stored values are the combo index minus one, so the "-"
    // entry at index 0 maps to -1.
    EXPECT_EQ(profile.ethnicity, 8);
    EXPECT_EQ(profile.ethnicityOther, "Basque");
}

// Each mode's title, save button text and email label; DoctorProfile has an empty save text, and
// that mode hides its save button in the window test.
TEST(PatientProfileForm, ModeTextsAndRequiredMarks) {
    struct Case {
        Form::Mode mode;
        const char *title, *save, *email;
    };
    const Case cases[] = {
        {Form::Mode::NewPatient, "Add New Patient", "Add Patient", "Patient Email"},
        {Form::Mode::EditPatient, "Edit Profile", "Update Patient", "Patient Email"},
        {Form::Mode::DoctorProfile, "Profile", "", "Email"},
    };
    for (const Case& c : cases) {
        const Form::Texts texts = Form::textsFor(c.mode);
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.saveButton, c.save);
        EXPECT_EQ(texts.emailLabel, c.email);
    }
    EXPECT_EQ(Form::formTypeTexts(),
              QStringList({"Create a Patient Account", "Create a Patient Account with Health ID"}));
    // The two form types move the required mark: a plain account requires the names, an account
    // with Health ID requires the health number and not the names.
    const auto account = Form::requiredMarksFor(Form::FormType::Account);
    EXPECT_TRUE(account.names);
    EXPECT_FALSE(account.healthId);
    const auto withHealthId = Form::requiredMarksFor(Form::FormType::AccountWithHealthId);
    EXPECT_FALSE(withHealthId.names);
    EXPECT_TRUE(withHealthId.healthId);
}

// The store side: a doctor in a test store, the preference file and the recorded uploads.
class PatientProfileWriterTest : public ::testing::Test {
protected:
    // The test store supplies the context that SetUp and every writer share; reopen() reloads it
    // so a test reads what reached disk.
    test::TestStore t;
    // The preference file lives in a temporary directory, so the reload flag starts fresh in each
    // test.
    QTemporaryDir preferencesDir;
    DataStorage preferences{preferencesDir.filePath("preferences.ini")};
    Doctor* doctor = nullptr;
    // What the writer's two callbacks record: each patient passed for upload, and how many phone
    // syncs were asked for.
    QList<Patient*> uploaded;
    int phoneSyncs = 0;

    void SetUp() override {
        // The doctor is saved before any writer call, so a later hasChanges() reflects only what
        // the writer left pending.
        doctor = t.context().insert<Doctor>();
        doctor->setEmail("dr.hale@clinic.test");
        ASSERT_TRUE(t.context().save());
    }
    // A fresh writer per call; both callbacks capture this fixture, so the fixture must outlive
    // the writer.
    PatientProfileWriter writer() {
        return PatientProfileWriter(
            t.context(), preferences,
            {[this](Patient* p) { uploaded << p; }, [this] { ++phoneSyncs; }});
    }
    // The doctor's own patients as the app fetches them; a save must add the patient here and a
    // remove must take it out.
    QList<Patient*> ownPatients() {
        return CoreDataFetches::fetchPatientsFromCoreData(t.context(), doctor, Permission::Own);
    }
    // Every field holds a non-default value; ethnicity index 3 and skin type index 2 let the round
    // trip see the one-lower stored values.
    static Form::Fields fullFields() {
        Form::Fields f;
        f.email = "ada@example.org";
        f.firstName = "Ada";
        f.lastName = "Lovelace";
        f.healthId = "HN-1815";
        f.phone = "+44 20 7946 0000";
        f.year = "1980";
        f.month = "04";
        f.day = "07";
        f.gender = 0;
        f.ethnicityIndex = 3;
        f.skinTypeIndex = 2;
        f.cancerHistory = 1;
        f.familyCancerHistory = 0;
        f.nonMelanomaCancerHistory = 1;
        return f;
    }
};

TEST_F(PatientProfileWriterTest, EmptyFormCreatesAnOwnPatientAndStartsItsUploads) {
    // A null patient makes the writer create one; with the invite argument left at its default,
    // sendInviteEmail ends false.
    Patient* patient = writer().save(nullptr, Form::profileFrom({}), doctor);
    ASSERT_NE(patient, nullptr);
    EXPECT_EQ(ownPatients(), QList<Patient*>{patient});
    // One save calls the upload callback once with the new patient, asks for one phone sync and
    // sets the reload flag.
    EXPECT_EQ(uploaded, QList<Patient*>{patient});
    EXPECT_EQ(phoneSyncs, 1);
    EXPECT_TRUE(preferences.reloadPatientList());
    EXPECT_FALSE(t.context().hasChanges()) << "the store is saved";
    EXPECT_FALSE(patient->sendInviteEmail);

    // After reopen the patient is read from disk, and the writer must also have stamped
    // lastModified.
    t.reopen();
    auto patients = t.context().fetchAs<Patient>(FetchRequest::all("Patient"));
    ASSERT_EQ(patients.size(), 1);
    const Patient* stored = patients.constFirst();
    EXPECT_TRUE(stored->firstName().isEmpty());
    EXPECT_TRUE(stored->lastName().isEmpty());
    EXPECT_TRUE(stored->email().isEmpty());
    EXPECT_EQ(stored->gender(), -1);
    EXPECT_FALSE(stored->birthDate().isValid());
    EXPECT_EQ(stored->ethnicity(), -1);
    EXPECT_EQ(stored->skinType(), -1);
    EXPECT_EQ(stored->cancerHistory(), -1);
    EXPECT_EQ(stored->familyCancerHistory(), -1);
    EXPECT_EQ(stored->nonMelanomaCancerHistory(), -1);
    EXPECT_TRUE(stored->lastModified().isValid());
}

// With the key store locked, an edit that touches the health number fails as a save: nothing is
// uploaded (an upload would carry a number the store does not hold), the edit stays pending, and
// the stored number is the old one.
TEST(PatientProfileWriterLocked, ALockedKeyStoreFailsTheSaveAndUploadsNothing) {
    QTemporaryDir dir;
    // The store asks this shared optional for its key on every call; reset() below makes it return
    // no key, which the writer reports as KeyStoreLocked.
    auto key = std::make_shared<std::optional<QString>>(QStringLiteral("key"));
    LocalStore store(dir.path(), [key] { return *key; });
    ASSERT_TRUE(store.open());
    ManagedObjectContext& context = *store.context();
    auto* doctor = context.insert<Doctor>();
    QTemporaryDir preferencesDir;
    DataStorage preferences{preferencesDir.filePath("preferences.ini")};
    QList<Patient*> uploaded;
    PatientProfileWriter writer(context, preferences,
                                {[&](Patient* p) { uploaded << p; }, [] {}});
    Form::Fields fields;
    fields.firstName = "Ada";
    fields.healthId = "HN-1815";
    // failure starts at a non-None value, so the assertion below proves the writer sets None on
    // success.
    SaveFailure failure = SaveFailure::StoreError;
    Patient* patient = writer.save(nullptr, Form::profileFrom(fields), doctor, false, &failure);
    ASSERT_EQ(failure, SaveFailure::None);
    ASSERT_EQ(uploaded.size(), 1);

    // The second save renames the patient and empties the health number; without a key the writer
    // still returns the patient but leaves the edit unsaved in the context.
    key->reset(); // the key store locks
    fields.firstName = "Adele";
    fields.healthId = "";
    EXPECT_EQ(writer.save(patient, Form::profileFrom(fields), doctor, false, &failure), patient);
    EXPECT_EQ(failure, SaveFailure::KeyStoreLocked);
    EXPECT_EQ(uploaded.size(), 1) << "nothing reaches the platform";
    EXPECT_TRUE(context.hasChanges());

    *key = QStringLiteral("key");
    // With the key back the pending edit saves, so the failed save kept the edit in the context
    // rather than dropping it.
    ASSERT_TRUE(context.save());
    EXPECT_EQ(patient->firstName(), "Adele");
}

TEST_F(PatientProfileWriterTest, EditedFieldsRoundTripThroughTheForm) {
    // The true fourth argument sets sendInviteEmail; fieldsFrom then turns the saved patient back
    // into form fields.
    Patient* patient = writer().save(nullptr, Form::profileFrom(fullFields()), doctor, true);
    EXPECT_TRUE(patient->sendInviteEmail);
    const Form::Fields shown = Form::fieldsFrom(*patient);
    const Form::Fields expected = fullFields();
    EXPECT_EQ(shown.email, expected.email);
    EXPECT_EQ(shown.firstName, expected.firstName);
    EXPECT_EQ(shown.lastName, expected.lastName);
    EXPECT_EQ(shown.healthId, expected.healthId);
    EXPECT_EQ(shown.phone, expected.phone);
    // The birth date splits back into zero-padded text, matching the "04" and "07" that were
    // typed.
    EXPECT_EQ(QStringList({shown.year, shown.month, shown.day}), QStringList({"1980", "04", "07"}));
    EXPECT_EQ(shown.gender, 0);
    EXPECT_EQ(shown.ethnicityIndex, 3);
    EXPECT_EQ(shown.skinTypeIndex, 2);
    EXPECT_EQ(shown.cancerHistory, 1);
    EXPECT_EQ(shown.familyCancerHistory, 0);
    EXPECT_EQ(shown.nonMelanomaCancerHistory, 1);
    // Form indices 3 and 2 are stored one lower, since index 0 of each combo is the "-" entry
    // standing for -1.
    EXPECT_EQ(patient->ethnicity(), 2);
    EXPECT_EQ(patient->skinType(), 1);
}

TEST_F(PatientProfileWriterTest, BirthDateSplitsIntoTheDayItWasEnteredEastOfGreenwich) {
    const QByteArray zone = qgetenv("TZ");
    // Tokyo is UTC+9: local midnight on 1980-04-07 is 15:00 on 1980-04-06 in UTC, so a split done
    // in UTC would show day 06.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    Patient* patient = writer().save(nullptr, Form::profileFrom(fullFields()), doctor);
    const Form::Fields shown = Form::fieldsFrom(*patient);
    // TZ is restored before the check, so the later tests run in the machine's own zone.
    qputenv("TZ", zone);
    tzset();
    EXPECT_EQ(QStringList({shown.year, shown.month, shown.day}), QStringList({"1980", "04", "07"}));
}

TEST_F(PatientProfileWriterTest, AnEmptyDayClearsAnExistingBirthDate) {
    Patient* patient = writer().save(nullptr, Form::profileFrom(fullFields()), doctor);
    ASSERT_TRUE(patient->birthDate().isValid());
    Form::Fields edited = Form::fieldsFrom(*patient);
    // Only the day is cleared; year and month alone give no date, so the edit must remove the
    // stored birth date.
    edited.day.clear();
    EXPECT_EQ(writer().save(patient, Form::profileFrom(edited), doctor), patient);
    EXPECT_FALSE(patient->birthDate().isValid());
    EXPECT_EQ(t.context().fetchAs<Patient>(FetchRequest::all("Patient")).size(), 1)
        << "editing creates no second patient";
    // Each save, whether new or an edit, uploads the patient once.
    EXPECT_EQ(uploaded, QList<Patient*>({patient, patient}));
    t.reopen();
    EXPECT_FALSE(t.context()
                     .fetchAs<Patient>(FetchRequest::all("Patient"))
                     .constFirst()
                     ->birthDate()
                     .isValid());
}

TEST_F(PatientProfileWriterTest, DeletionMarksThePatientForTheNextPass) {
    Patient* patient = writer().save(nullptr, Form::profileFrom(fullFields()), doctor);
    // Both sync flags are set to 1 so their reset can be seen, and the reload flag is cleared so
    // its return to true comes from remove.
    patient->setPrimitiveValue("synced", 1);
    patient->setPrimitiveValue("offlineSynced", 1);
    ASSERT_TRUE(t.context().save());
    preferences.setReloadPatientList(false);

    // remove marks the patient deleted, zeroes both sync flags and saves; the record stays on
    // disk, so the reopened fetch finds it while ownPatients leaves it out.
    EXPECT_TRUE(writer().remove(patient));
    EXPECT_TRUE(ownPatients().isEmpty());
    EXPECT_TRUE(preferences.reloadPatientList());
    EXPECT_FALSE(t.context().hasChanges());
    t.reopen();
    const Patient* stored = t.context().fetchAs<Patient>(FetchRequest::all("Patient")).constFirst();
    EXPECT_TRUE(stored->objectDeleted());
    EXPECT_EQ(stored->synced(), 0);
    EXPECT_EQ(stored->offlineSynced(), 0);
    // remove returns false when given no patient.
    EXPECT_FALSE(writer().remove(nullptr));
}

} // namespace
} // namespace cutivo
