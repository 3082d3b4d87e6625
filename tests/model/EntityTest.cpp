/*
 * Tests of the values that entities derive from their stored fields: patient name, title, initials
 * and age; doctor prefix; diagnosis status and type; checkup, mole and image relations and
 * thumbnails; sync identifiers; and the update-or-create helpers for permissions and connections.
 * Each test builds its objects in a fresh TestStore context, and most never save. The patient name
 * cases run as one parameterised suite over the NameCase table.
 */
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "TestStore.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Connection.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Doctor.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"

namespace cutivo {
namespace {

using test::TestStore;

// One row of expected patient outputs: the inputs first, last, email and healthNo, then the
// expected name, title and initials, compared exactly, spaces included.
struct NameCase {
    const char* first;
    const char* last;
    const char* email;
    const char* healthNo;
    const char* name;
    const char* title;
    const char* initials;
};

class PatientNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PatientNames, DeriveNameTitleAndInitials) {
    TestStore t;
    const NameCase& c = GetParam();
    auto* patient = Patient::patientWithEmail(c.email, "", t.context());
    patient->setFirstName(c.first);
    patient->setLastName(c.last);
    patient->setHealthNo(c.healthNo);
    EXPECT_EQ(patient->name(), c.name);
    EXPECT_EQ(patient->title(), c.title);
    EXPECT_EQ(patient->initials(), c.initials);
}

// The rows pin exact spacing. name joins first and last with one space and keeps blanks, or falls
// back to the email when both are empty. title drops the surrounding spaces and uses the health
// number for an empty, at-sign-less or one-character name. Initials keep the odd spaces shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatientNames,
    ::testing::Values(NameCase{"Ana", "Lopez", "ana@x.org", "H1", "Ana Lopez", "Ana Lopez", "A L"},
                      NameCase{"Ana", "", "ana@x.org", "H1", "Ana ", "Ana", "A"},
                      NameCase{"", "Lopez", "ana@x.org", "H1", " Lopez", "Lopez", " L"},
                      NameCase{"Ana", " ", "ana@x.org", "H1", "Ana  ", "Ana", "A  "},
                      NameCase{"", "", "ana@x.org", "H1", "ana@x.org", "ana@x.org", "a"},
                      NameCase{"", "", "no-at-sign", "H1", "no-at-sign", "H1", "n"},
                      NameCase{"", "", "", "H1", "", "H1", "H1"},
                      // A one-character name never shows as the title.
                      NameCase{"", "", "x", "H9", "x", "H9", "x"}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        // Cases are named by index, since the field values are not valid test-name characters.
        return "case" + std::to_string(info.index);
    });

TEST(PatientAge, IsWholeYearsOrTheDefault) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    // With no birth date set, the default text is returned.
    EXPECT_EQ(patient->ageStringWithDefault("-"), "-");
    patient->setBirthDate(QDateTime::currentDateTimeUtc());
    // A birth date of now gives age 0, which also shows the default.
    EXPECT_EQ(patient->ageStringWithDefault("-"), "-");
    const QDate today = QDate::currentDate();
    patient->setBirthDate(QDateTime(today.addYears(-30), QTime(12, 0)));
    EXPECT_EQ(patient->ageStringWithDefault("-"), "30");
    patient->setBirthDate(QDateTime(today.addYears(-30).addDays(1), QTime(12, 0)));
    // Born one day after the date 30 years ago means the birthday is still to come, so only 29
    // whole years count.
    EXPECT_EQ(patient->ageStringWithDefault("-"), "29");
}

TEST(PatientFactory, StartsFreshWithUnansweredCodes) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    EXPECT_EQ(patient->synced(), 0);
    EXPECT_EQ(patient->offlineSynced(), 0);
    EXPECT_TRUE(patient->lastModified().isValid());
    for (qint64 code : {patient->gender(), patient->skinType(), patient->ethnicity(),
                        patient->cancerHistory(), patient->familyCancerHistory()}) {
        // Each coded answer starts at -1, which these tests treat as unanswered.
        EXPECT_EQ(code, -1);
    }
    EXPECT_EQ(patient->firstName(), "");
    EXPECT_EQ(patient->healthNo(), "");
    // Only two fields of this aggregate are checked: the last one sets the work phone, and the
    // tenth sets the skin type.
    patient->updateWithFirstName({"A", "B", "H", "e@x.org", 1, {}, 2, "", 3, 0, 1, 0, "555"});
    EXPECT_EQ(patient->workPhone(), "555");
    EXPECT_EQ(patient->skinType(), 3);
}

TEST(DoctorPrefix, DependsOnSpecialty) {
    TestStore t;
    auto* doctor = t.context().insert<Doctor>();
    doctor->setFirstName("Ada");
    doctor->setLastName("Moreau");
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"nurse", ""}, {"scs", ""}, {"gp", "Dr. "}, {"specialist", "Dr. "}, {"other", "Dr. "}};
    for (const auto& [specialty, prefix] : cases) {
        doctor->setSpecialty(specialty);
        EXPECT_EQ(doctor->prefix(), prefix) << specialty;
        EXPECT_EQ(doctor->name(), QString(prefix) + "Ada Moreau");
    }
}

TEST(DiagnosisStatus, FollowsItsCodeAndMatchesWords) {
    TestStore t;
    auto* diagnosis = t.context().insert<Diagnosis>();
    diagnosis->setStatus("stale text");
    // A status id takes precedence over the stored status text: id 4 gives "Referral" and type 4,
    // while the stale text is ignored.
    diagnosis->setStatusId(4);
    EXPECT_EQ(diagnosis->status(), "Referral");
    EXPECT_EQ(diagnosis->diagnosisType(), 4);

    // With id -2, the type comes from words in the text, matched regardless of case and an accent
    // on e: referral gives 4, other 6 and biopsy 5, while unmatched or empty text gives -1.
    diagnosis->setStatusId(-2);
    const std::pair<const char*, qint64> words[] = {{"réferral to Dr. X", 4},
                                                    {"OTHER", 6},
                                                    {"biopsy/excision done", 5},
                                                    {"Follow Up 3 Months", -1},
                                                    {"", -1}};
    for (const auto& [status, type] : words) {
        diagnosis->setStatus(status);
        EXPECT_EQ(diagnosis->diagnosisType(), type) << status;
    }
    diagnosis->setStatus("pending request");
    EXPECT_EQ(diagnosis->shortStatus(), "Pending");
}

TEST(DiagnosisInterval, MapsIndexToMonths) {
    // Indices 0 to 3 map to 1, 3, 6 and 12 months; any other index maps to -1.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 3}, {2, 6}, {3, 12}, {4, -1}, {-1, -1}};
    for (const auto& [index, months] : cases) {
        EXPECT_EQ(Diagnosis::monthsInFollowupInterval(index), months) << index;
    }
}

TEST(CheckupDiagnoses, LastMadeAndLastPending) {
    TestStore t;
    auto* checkup = t.context().insert<Checkup>();
    // Each helper call adds an online diagnosis to the same checkup, dated on the given day of
    // January 2024 and optionally referred by an earlier diagnosis.
    auto make = [&](qint64 statusId, qint64 type, int day, Diagnosis* referredBy = nullptr) {
        auto* d = Diagnosis::onlineDiagnosisWithCheckup(checkup);
        d->setStatusId(statusId);
        d->setType(type);
        d->setDate(QDateTime(QDate(2024, 1, day), QTime(8, 0), QTimeZone::utc()));
        d->setReferredBy(referredBy);
        return d;
    };
    EXPECT_EQ(checkup->lastDiagnosis(), nullptr);
    auto* made = make(3, 0, 2);
    auto* pending = make(-1, 0, 3);
    make(-1, 0, 9, made); // referred requests are not the checkup's own pending request
    auto* pathology = make(-2, 2, 5);
    // The diagnosis on day 9 is newer but still pending (status -1), so the last made diagnosis is
    // the day 5 pathology rather than it.
    EXPECT_EQ(checkup->lastDiagnosis(), pathology);
    // The referred request on day 9 is skipped, so the day 3 request is the checkup's last pending
    // one.
    EXPECT_EQ(checkup->lastPendingDiagnosis(), pending);
    // Index 2 is the referred request, because diagnoses keep their insertion order here.
    EXPECT_TRUE(checkup->diagnoses().at(2)->isReferred());
    EXPECT_FALSE(pending->isReferred());
}

TEST(MoleDerived, ImagesCheckupsAndMainSite) {
    TestStore t;
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    auto* mole = Mole::moleWithBodySite("Left Shoulder (Back)", "m", patient, t.context());
    auto* early = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, t.context());
    auto* late = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, t.context());
    auto day = [](int d) { return QDateTime(QDate(2024, 2, d), QTime(9, 0), QTimeZone::utc()); };
    auto* a = Image::imageWithNSImage(QImage(), day(1), "", "", early, Image::Dermoscopic, t.context());
    auto* b = Image::imageWithNSImage(QImage(), day(3), "", "", late, Image::Clinical, t.context());
    auto* gone = Image::imageWithNSImage(QImage(), day(4), "", "", late, Image::Clinical, t.context());
    gone->setObjectDeleted(true);
    // Images are listed newest first (b on day 3, then a on day 1), and the deleted image is left
    // out.
    EXPECT_EQ(mole->imagesWithAllTypes(), (QList<Image*>{b, a}));
    EXPECT_EQ(mole->imagesWithType(Image::Clinical), QList<Image*>{b});
    EXPECT_EQ(mole->lastCheckup(), late);
    late->setObjectDeleted(true);
    // Deleting the later checkup makes the earlier one last. It is also the last with a micro
    // image, because its image is dermoscopic.
    EXPECT_EQ(mole->lastCheckup(), early);
    EXPECT_EQ(mole->lastCheckupWithMicroImage(), early);

    EXPECT_FALSE(mole->bodySiteMain().isEmpty());
    EXPECT_NE(mole->bodySiteMain(), mole->bodySite());
    ASSERT_TRUE(t.context().save());
    t.reopen();
    // After saving and reopening, the derived main site must be stored as a non-null column that a
    // fetch predicate can match.
    const auto stored = t.context().fetch({"Mole", "bodySiteMain IS NOT NULL", {}});
    EXPECT_EQ(stored.size(), 1);
}

TEST(MoleMarker, SetsPositionNormalAndFacing) {
    TestStore t;
    auto* mole = t.context().insert<Mole>();
    mole->updateWithMarker({0.1, 0.5, 0.2, 0, 0, -0.3, 0.4, 0.6});
    EXPECT_EQ(mole->facing(), 1);
    // locationY is taken from the last of the eight marker values.
    EXPECT_DOUBLE_EQ(mole->locationY(), 0.6);
    mole->updateWithMarker({0.1, 0.5, 0.2, 0, 1, 0.0, 0.4, 0.6});
    // Between the two calls, the fifth and sixth values change, and facing goes from 1 to 0.
    EXPECT_EQ(mole->facing(), 0);
}

TEST(ImageFactory, NeedsACheckupAndMakesThumbnails) {
    TestStore t;
    // Without a checkup, no image is made.
    EXPECT_EQ(Image::imageWithNSImage(QImage(10, 10, QImage::Format_RGB32), {}, "", "", nullptr, 0,
                                      t.context()),
              nullptr);
    auto* checkup = t.context().insert<Checkup>();
    auto* image = Image::imageWithNSImage(QImage(400, 200, QImage::Format_RGB32),
                                          QDateTime::currentDateTimeUtc(), "spec", "note", checkup,
                                          Image::Clinical, t.context());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->hasParent());
    EXPECT_EQ(image->fullSizeImageSynced(), 0);
    EXPECT_EQ(image->image()->synced(), 0);
    image->createThumbnail();
    // A 400 × 200 picture gets a 100 × 50 thumbnail, keeping its aspect ratio.
    EXPECT_EQ(image->thumbnail().size(), QSize(100, 50));
    // Creating the thumbnail does not record it as a changed value.
    EXPECT_FALSE(image->changedValues().contains("thumbnail"));

    auto* photograph = BodyPartImage::bodyPartImageForPatient(
        Patient::patientWithEmail("a@b.org", "", t.context()), {4, -1, 1, "Back"});
    photograph->createThumbnail();
    // A body part photograph gets a square 100 × 100 thumbnail.
    EXPECT_EQ(photograph->thumbnail().size(), QSize(100, 100));
    EXPECT_EQ(photograph->bodySiteString(), "Back");
}

TEST(SyncIdentity, NewUuidHasTheUpperCaseGroupedForm) {
    const QString uuid = SyncEntity::newUuid();
    // Upper-case hexadecimal in groups of 8, 4, 4, 4 and 12, and two calls must differ.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(uuid)
                    .hasMatch())
        << uuid.toStdString();
    EXPECT_NE(uuid, SyncEntity::newUuid());
}

TEST(Grants, AreUpdatedOrCreatedForTheStoredOwner) {
    TestStore t;
    auto* doctor = t.context().insert<Doctor>();
    doctor->setSsid(7);
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    auto* grant = patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Shared, doctor);
    EXPECT_EQ(grant->permUser(), doctor);
    EXPECT_EQ(grant->syncEntityType(), "Patient");
    // A second call for the same user returns the same grant and updates its type, so the patient
    // still holds one permission.
    EXPECT_EQ(patient->addOrUpdatePermissionWithUserOwner(doctor, Permission::Own, doctor), grant);
    EXPECT_EQ(grant->permissionType(), Permission::Own);
    EXPECT_EQ(patient->syncEntityPerms().size(), 1);
}

TEST(Connections, AreUpdatedOrCreated) {
    TestStore t;
    auto* me = t.context().insert<Doctor>();
    auto* colleague = t.context().insert<Doctor>();
    auto* link = me->addOrUpdateConnectionToUser(colleague, 1);
    EXPECT_EQ(link->fromUser(), me);
    // The same link is reused and its status updated. The colleague sees it as the only connection
    // made to them.
    EXPECT_EQ(me->addOrUpdateConnectionToUser(colleague, 2), link);
    EXPECT_EQ(link->status(), 2);
    EXPECT_EQ(colleague->connectionsTo(), QList<Connection*>{link});
}

TEST(ProfilePicture, ThumbnailIsComputedOnFirstRead) {
    TestStore t;
    auto* doctor = t.context().insert<Doctor>();
    auto* bytes = t.context().insert<JPGImageData>();
    bytes->setData(QImage(300, 150, QImage::Format_RGB32));
    doctor->setPicture(bytes);
    // A 300 × 150 picture gives a 100 × 100 thumbnail the first time it is read.
    EXPECT_EQ(doctor->pictureThumbnail().size(), QSize(100, 100));
}

} // namespace
} // namespace cutivo
