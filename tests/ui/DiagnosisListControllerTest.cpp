/*
 * Checks how DiagnosisListController words, orders and sizes diagnosis entries. A parameterised
 * table builds one diagnosis per case, optionally linked by a referral to a second diagnosis, and
 * compares entryFor's title, subtitle, content and report link as seen by the fixture's logged-in
 * doctor. Further tests check which diagnoses of several checkups are listed and in what order,
 * and the height rules for single entries and the whole list.
 */
#include <gtest/gtest.h>

#include "ClinicalFixture.h"
#include "ui/DiagnosisListController.h"

namespace cutivo {
namespace {

using test::ClinicalFixture;

// Report links are built on this base, as base + "archive/v1/report/pdf/" + hash.
const QUrl kBase(QStringLiteral("https://platform.example.test/"));
// Any ssid other than the fixture doctor's, so this doctor counts as someone else.
constexpr qint64 kOtherDoctorSsid = 90;

// One diagnosis to word: its fields, and whether a referral links it to another one.
struct SentenceCase {
    const char* name;
    int visitType;
    qint64 statusId;
    const char* reportHash;
    // Which referral, if any, ties the diagnosis to another one, seen from the fixture's doctor.
    enum Link { None, ReferralByMe, ReferralToMe, AnswerToMyReferral, AnswerToOthersReferral } link;
    const char* title;
    const char* subtitle;
};

// Makes gtest print a case by its name.
void PrintTo(const SentenceCase& c, std::ostream* out) {
    *out << c.name;
}

class DiagnosisSentences : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(DiagnosisSentences, WordTheEntryFromTheLoggedInDoctor) {
    const SentenceCase& c = GetParam();
    ClinicalFixture f;
    Doctor* wilson = f.addDoctor(kOtherDoctorSsid, "James", "Wilson", "dermatology");
    Diagnosis* d = f.addDiagnosis(c.statusId);
    d->setType(c.visitType);
    d->setPrimaryDiagName("Nevus");
    d->setNotes("Regular pigment network.");
    d->setReportHash(c.reportHash);
    // Diagnoses without a link, and referrals the fixture's doctor made, are written by that
    // doctor; the other three kinds are written by the second doctor.
    const bool madeByMe = c.link != SentenceCase::ReferralToMe &&
                          c.link != SentenceCase::AnswerToMyReferral &&
                          c.link != SentenceCase::AnswerToOthersReferral;
    d->setDoctor(madeByMe ? f.doctor->name() : wilson->name());
    d->setDoctorSsid(madeByMe ? f.doctor->ssid() : wilson->ssid());

    // A referral sets the referred doctor's ssid on the diagnosis and adds a pending diagnosis by
    // the referred doctor that points back to it.
    if (c.link == SentenceCase::ReferralByMe || c.link == SentenceCase::ReferralToMe) {
        Doctor* referred = c.link == SentenceCase::ReferralByMe ? wilson : f.doctor;
        d->setReferredDoctorSsid(referred->ssid());
        Diagnosis* request = f.addDiagnosis(Diagnosis::Pending);
        request->setDoctor(referred->name());
        request->setDoctorSsid(referred->ssid());
        request->setReferredBy(d);
    } else if (c.link != SentenceCase::None) {
        Diagnosis* referring = f.addDiagnosis(4, 10);
        const bool mine = c.link == SentenceCase::AnswerToMyReferral;
        referring->setDoctor(mine ? f.doctor->name() : "Lisa Cuddy");
        referring->setDoctorSsid(mine ? f.doctor->ssid() : 555);
        d->setReferredBy(referring);
    }

    // Entries are worded from the point of view of the ssid passed in.
    const DiagnosisListEntry entry = DiagnosisListController::entryFor(*d, f.doctor->ssid(), kBase);
    EXPECT_EQ(entry.title.toStdString(), c.title);
    EXPECT_EQ(entry.subtitle.toStdString(), c.subtitle);
    EXPECT_EQ(entry.content, "Notes: Regular pigment network.");
    // Only the plain hash "ab12CD" shows a report; an empty hash and the path-like hash both show
    // none.
    EXPECT_EQ(entry.showsReport(), std::string(c.reportHash) == "ab12CD");
    if (entry.showsReport()) {
        EXPECT_EQ(entry.reportUrl.toString(),
                  "https://platform.example.test/archive/v1/report/pdf/ab12CD");
    }
}

// Visit types 0, 1 and 2 give comment, clinical and pathology wording with Recommendation, Action
// and Recommendation subtitles; type 7 gives an empty title and subtitle. Referral cases show N/A
// whatever their status, and an answer to another doctor's referral is worded as a plain comment.
INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosisSentences,
    ::testing::Values(
        SentenceCase{"TeleConsult", 0, 3, "", SentenceCase::None,
                     "Dr. Gregory House made the following comment: Nevus",
                     "Recommendation: No Concern Today"},
        SentenceCase{"ClinicalWithStatus", 1, 5, "ab12CD", SentenceCase::None,
                     "Dr. Gregory House made the following clinical diagnosis: Nevus",
                     "Action: Biopsy/Excision"},
        SentenceCase{"ClinicalWithoutStatus", 1, Diagnosis::NoType, "", SentenceCase::None,
                     "Dr. Gregory House made the following clinical diagnosis: Nevus",
                     "Action: N/A"},
        SentenceCase{"Pathology", 2, Diagnosis::NoType, "ab12CD", SentenceCase::None,
                     "Dr. Gregory House added the following pathology diagnosis: Nevus",
                     "Recommendation: N/A"},
        SentenceCase{"ReferralByMe", 0, 4, "", SentenceCase::ReferralByMe,
                     "Dr. Gregory House referred the case to Dr. James Wilson",
                     "Recommendation: N/A"},
        SentenceCase{"ReferralToMe", 0, 4, "", SentenceCase::ReferralToMe,
                     "Dr. James Wilson referred the case to Dr. Gregory House",
                     "Recommendation: N/A"},
        SentenceCase{"AnswerToMyReferral", 0, 3, "ab12CD", SentenceCase::AnswerToMyReferral,
                     "Dr. James Wilson responded to Dr. Gregory House. Diagnosis: Nevus",
                     "Recommendation: N/A"},
        SentenceCase{"AnswerToAnotherDoctorsReferral", 0, 3, "",
                     SentenceCase::AnswerToOthersReferral,
                     "Dr. James Wilson made the following comment: Nevus",
                     "Recommendation: No Concern Today"},
        SentenceCase{"UnknownVisitType", 7, 3, "ab12CD", SentenceCase::None, "", ""},
        SentenceCase{"HashThatIsNoPlainToken", 1, 3, "../../account/x?y", SentenceCase::None,
                     "Dr. Gregory House made the following clinical diagnosis: Nevus",
                     "Action: No Concern Today"}),
    [](const auto& info) { return std::string(info.param.name); });

// Diagnoses are gathered from both checkups, newest first, leaving out the pending one and the
// undated one; a is expected after b, so it is dated earlier.
TEST(DiagnosisListOrder, ListsMadeDiagnosesOfAllCheckupsNewestFirstWithoutPendingOnes) {
    ClinicalFixture f;
    Checkup* older =
        Checkup::checkupWithDate(QDateTime::currentDateTimeUtc().addDays(-30), f.mole, f.context());
    Diagnosis* a = f.addDiagnosis(3, 60);
    Diagnosis* pending = f.addDiagnosis(Diagnosis::Pending, 5);
    Diagnosis* b = Diagnosis::onlineDiagnosisWithCheckup(older);
    b->setStatusId(0);
    b->setDate(QDateTime::currentDateTimeUtc().addSecs(-30 * 60));
    Diagnosis* undated = f.addDiagnosis(3);
    undated->setDate({});

    const QList<Diagnosis*> listed = DiagnosisListController::diagnosesOf({f.checkup, older});
    EXPECT_EQ(listed, (QList<Diagnosis*>{b, a}));

    // Once its status changes it is listed, and first, as the newest of the three.
    pending->setStatusId(6); // answered
    EXPECT_EQ(DiagnosisListController::diagnosesOf({f.checkup, older}),
              (QList<Diagnosis*>{pending, b, a}));
}

TEST(DiagnosisListHeight, EntriesAreAtLeast150AndTheListAddsEachEntry) {
    // An entry is never shorter than 150: content 10 stays at the floor, while content 80 gives 60
    // + 25 + 80 = 165.
    EXPECT_EQ(DiagnosisListController::entryHeight(20, 10), 150);
    EXPECT_EQ(DiagnosisListController::entryHeight(20, 80), 60 + 25 + 80);
    EXPECT_EQ(DiagnosisListController::listHeight(20, {}), 400);
    // An empty list is 400 high; entries with content 10 and 40 add 70 and 100, not their floored
    // entry heights of 150.
    EXPECT_EQ(DiagnosisListController::listHeight(20, {10, 40}), 400 + 70 + 100);
}

} // namespace
} // namespace cutivo
