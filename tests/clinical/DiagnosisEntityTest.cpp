/*
 * Checks the derived texts and flags of Diagnosis and Doctor. A status code found in the table
 * fixes status, short status and type regardless of the stored text. Negative codes keep the
 * stored text and take the type from its first word, matched whole while ignoring case and
 * diacritics. Pending and referred depend on the code and on referredBy, and a doctor's name gets
 * the "Dr. " prefix only for some specialties.
 */
#include <gtest/gtest.h>

#include "ClinicalFixture.h"
#include "clinical/DiagnosisTypeVocabulary.h"

namespace cutivo {
namespace {

// statusId and the stored text go in, and the three derived values are expected out.
struct StatusCase {
    qint64 statusId;
    const char* storedStatus; // UTF-8
    const char* status;
    const char* shortStatus;
    qint64 type;
};

class DiagnosisStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DiagnosisStatus, FollowsStatusIdThenFirstWordOfTheText) {
    test::ClinicalFixture f;
    const StatusCase& c = GetParam();
    auto* diagnosis = f.addDiagnosis(c.statusId);
    // The text is stored after the diagnosis is created, so the derived values must be worked out
    // on read.
    diagnosis->setStatus(QString::fromUtf8(c.storedStatus));
    EXPECT_EQ(diagnosis->status(), QString::fromUtf8(c.status));
    EXPECT_EQ(diagnosis->shortStatus(), QString::fromUtf8(c.shortStatus));
    EXPECT_EQ(diagnosis->diagnosisType(), c.type);
}

// The short status is the first word, with leading spaces skipped, its first letter upper case and
// the rest lower case. "Biopsy/Excision done" gives "Biopsy/excision", and "RÉFÉRRAL" gives
// "Référral". A slash does not split the word, so "Biopsy/Excision" still matches type 5. Codes -1
// and -2 behave alike here.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosisStatus,
    ::testing::Values(
        // A type code overrides whatever text was stored.
        StatusCase{4, "Other", "Referral", "Referral", 4},
        StatusCase{0, "", "Follow Up", "Follow", 0}, StatusCase{6, "x", "Other", "Other", 6},
        // Without a type code the first word is matched whole, ignoring case and diacritics.
        StatusCase{-2, "referral", "referral", "Referral", 4},
        StatusCase{-1, "  OTHER notes", "  OTHER notes", "Other", 6},
        StatusCase{-2, "R\u00c9F\u00c9RRAL", "R\u00c9F\u00c9RRAL", "R\u00e9f\u00e9rral", 4},
        StatusCase{-2, "\u00d6ther", "\u00d6ther", "\u00d6ther", 6},
        StatusCase{-2, "Biopsy/Excision done", "Biopsy/Excision done", "Biopsy/excision", 5},
        // Only the first word counts, so two-word texts never match from a status text.
        StatusCase{-2, "Physical Exam", "Physical Exam", "Physical", -1},
        StatusCase{-2, "Follow Up 3 Months", "Follow Up 3 Months", "Follow", -1},
        StatusCase{-2, "Referrals", "Referrals", "Referrals", -1}, StatusCase{-2, "", "", "", -1},
        // A code outside the table keeps the stored text and is its own type.
        StatusCase{9, "kept", "kept", "Kept", 9}));

// The status text follows the code current at read time, and that still holds after a save and
// reopen of the store.
TEST(DiagnosisStatusText, FollowsACodeChangedAfterwards) {
    test::ClinicalFixture f;
    auto* diagnosis = f.addDiagnosis(Diagnosis::Pending);
    diagnosis->setStatus("Referral");
    EXPECT_EQ(diagnosis->status(), "Referral");
    diagnosis->setStatusId(3);
    EXPECT_EQ(diagnosis->status(), "No Concern Today");
    ASSERT_TRUE(f.context().save());
    // Reopening forces the status to be read back from storage rather than from the object in
    // memory.
    f.store.reopen();
    auto reread = f.context().fetchAs<Diagnosis>(FetchRequest{"Diagnosis"});
    ASSERT_EQ(reread.size(), 1);
    EXPECT_EQ(reread.first()->status(), "No Concern Today");
}

// Only code -1 is pending. Referred additionally needs referredBy, so -2 or 4 with a referrer
// count as neither.
TEST(DiagnosisPending, PendingAndReferredFollowStatusIdAndReferredBy) {
    struct Case {
        qint64 statusId;
        bool hasReferredBy;
        bool pending;
        bool referred;
    };
    test::ClinicalFixture f;
    auto* referring = f.addDiagnosis(4);
    // One referring diagnosis serves every case. Each case adds a new diagnosis to the same
    // checkup.
    for (const Case& c :
         {Case{-1, false, true, false}, Case{-1, true, true, true}, Case{-2, true, false, false},
          Case{4, true, false, false}, Case{0, false, false, false}}) {
        auto* diagnosis = f.addDiagnosis(c.statusId);
        diagnosis->setReferredBy(c.hasReferredBy ? referring : nullptr);
        EXPECT_EQ(diagnosis->isDiagnosisPending(), c.pending) << c.statusId;
        EXPECT_EQ(diagnosis->isReferred(), c.referred) << c.statusId;
    }
}

// The name is the optional prefix, the first name, a blank and the last name.
TEST(DoctorName, IsPrefixFirstNameBlankLastName) {
    struct Case {
        const char* specialty;
        const char* name;
    };
    test::ClinicalFixture f;
    // "gp" and "pathologist" get the "Dr. " prefix, while "nurse", "scs" and an empty specialty
    // get none.
    for (const Case& c : {Case{"gp", "Dr. Gregory House"}, Case{"nurse", "Gregory House"},
                          Case{"scs", "Gregory House"}, Case{"", "Gregory House"},
                          Case{"pathologist", "Dr. Gregory House"}}) {
        f.doctor->setSpecialty(c.specialty);
        EXPECT_EQ(f.doctor->name(), c.name) << c.specialty;
    }
    f.doctor->setSpecialty("gp");
    f.doctor->setFirstName("");
    // The blank between the names is kept even when the first name is empty, giving two spaces.
    EXPECT_EQ(f.doctor->name(), "Dr.  House");
}

} // namespace
} // namespace cutivo
