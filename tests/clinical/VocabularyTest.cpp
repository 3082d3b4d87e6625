/*
 * Pins the fixed vocabularies the clinical editor uses: diagnosis types with their icons and the
 * control each visit type offers, follow-up intervals in months, biopsy types, visit types, skin
 * types, ethnicities and specialty title prefixes. Most tables are checked both inside and past
 * their range, where lookups give empty text, -1 or a dash instead of failing. The Localisation
 * tests install a translator that marks every text looked up in the clinical context. This shows
 * which texts are displayed translated and which are stored in English.
 */
#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

#include "ClinicalFixture.h"
#include "clinical/BiopsyTypeVocabulary.h"
#include "clinical/ClinicalText.h"
#include "clinical/DiagnosisTypeVocabulary.h"
#include "clinical/EthnicityVocabulary.h"
#include "clinical/FollowUpIntervalVocabulary.h"
#include "clinical/MakeDiagnosisModel.h"
#include "clinical/SkinTypeVocabulary.h"
#include "clinical/SpecialtyVocabulary.h"
#include "clinical/VisitTypeVocabulary.h"

namespace cutivo {
namespace {

using Control = DiagnosisTypeVocabulary::Control;

struct TypeCase {
    int id;
    const char* text;
    const char* icon;
    Control teleConsult;
    Control clinical;
};

class DiagnosisTypes : public ::testing::TestWithParam<TypeCase> {};

// Every type is checked on all three visit types, and pathology must offer none of them.
TEST_P(DiagnosisTypes, HaveTextIconAndOfferPerVisitType) {
    const TypeCase& c = GetParam();
    EXPECT_EQ(DiagnosisTypeVocabulary::text(c.id), c.text);
    EXPECT_EQ(DiagnosisTypeVocabulary::iconName(c.id), c.icon);
    EXPECT_EQ(DiagnosisTypeVocabulary::control(c.id, VisitTypeVocabulary::TeleConsult),
              c.teleConsult);
    EXPECT_EQ(DiagnosisTypeVocabulary::control(c.id, VisitTypeVocabulary::Clinical), c.clinical);
    EXPECT_EQ(DiagnosisTypeVocabulary::control(c.id, VisitTypeVocabulary::Pathology),
              Control::NotOffered);
}

// Ids 0 to 6 form the table. Follow Up uses the interval drop-down and Referral the doctor
// drop-down on both visit types. Only Biopsy/Excision changes, to a biopsy-type drop-down, on a
// clinical visit, and the tele-consult-only buttons are not offered there.
INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosisTypes,
    ::testing::Values(TypeCase{0, "Follow Up", "icon-diagnosis-followup", Control::IntervalDropDown,
                               Control::IntervalDropDown},
                      TypeCase{1, "Low Image Quality", "icon-diagnosis-retake", Control::Button,
                               Control::NotOffered},
                      TypeCase{2, "Physical Exam", "icon-diagnosis-physicalexam", Control::Button,
                               Control::NotOffered},
                      TypeCase{3, "No Concern Today", "icon-diagnosis-normal", Control::Button,
                               Control::NotOffered},
                      TypeCase{4, "Referral", "icon-diagnosis-referral", Control::DoctorDropDown,
                               Control::DoctorDropDown},
                      TypeCase{5, "Biopsy/Excision", "icon-diagnosis-biopsied", Control::Button,
                               Control::BiopsyTypeDropDown},
                      TypeCase{6, "Other", "icon-diagnosis-other", Control::Button,
                               Control::Button},
                      // Values outside the table have no text, no icon and are never offered.
                      TypeCase{7, "", "", Control::NotOffered, Control::NotOffered},
                      TypeCase{-1, "", "", Control::NotOffered, Control::NotOffered},
                      TypeCase{-2, "", "", Control::NotOffered, Control::NotOffered}));

// The vocabulary and Diagnosis::typeTexts must have the same size and agree entry by entry, with
// each entry's id used as its index into typeTexts.
TEST(DiagnosisTypeTable, UsesTheEntityTypeTexts) {
    const auto& entries = DiagnosisTypeVocabulary::entries();
    ASSERT_EQ(static_cast<qsizetype>(entries.size()), Diagnosis::typeTexts().size());
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.text, Diagnosis::typeTexts().at(entry.id));
    }
}

// Follow Up (0) is absent from both lists even though its control is the interval drop-down. The
// lists give the editor's button order, with Referral first.
TEST(DiagnosisTypeTable, OffersTypesInEditorOrderPerVisitType) {
    EXPECT_EQ(DiagnosisTypeVocabulary::offeredTypes(VisitTypeVocabulary::TeleConsult),
              (QList<int>{4, 1, 2, 3, 5, 6}));
    EXPECT_EQ(DiagnosisTypeVocabulary::offeredTypes(VisitTypeVocabulary::Clinical),
              (QList<int>{4, 5, 6}));
    EXPECT_TRUE(DiagnosisTypeVocabulary::offeredTypes(VisitTypeVocabulary::Pathology).isEmpty());
}

// Only type 0 appends the interval text: index 1 gives 3 Months, 3 gives 1 Year and -1 adds
// nothing. Referral ignores the interval, and types outside the table give empty text.
TEST(DiagnosisTypeTable, StatusTextAddsTheIntervalOnlyToAFollowUp) {
    struct Case {
        int type;
        int interval;
        const char* status;
    };
    for (const Case& c : {Case{4, -1, "Referral"}, Case{4, 2, "Referral"},
                          Case{0, 1, "Follow Up 3 Months"}, Case{0, 3, "Follow Up 1 Year"},
                          Case{0, -1, "Follow Up"}, Case{7, 1, ""}, Case{-2, 1, ""}}) {
        EXPECT_EQ(DiagnosisTypeVocabulary::statusText(c.type, c.interval), c.status)
            << c.type << "/" << c.interval;
    }
}

// Pending state is checked before type. A pending record referred by another shows the referral
// icon, and a pending one without referredBy shows the submit icon. A typeless record gets the
// referral icon only from its status text, accented as written here.
TEST(DiagnosisIcons, FollowPendingStateThenType) {
    test::ClinicalFixture f;
    auto* referring = f.addDiagnosis(4);
    auto* referred = f.addDiagnosis(Diagnosis::Pending);
    referred->setReferredBy(referring);
    auto* requested = f.addDiagnosis(Diagnosis::Pending);
    auto* byStatusText = f.addDiagnosis(Diagnosis::NoType);
    byStatusText->setStatus(QString::fromUtf8("r\u00e9f\u00e9rral sent"));
    auto* untyped = f.addDiagnosis(Diagnosis::NoType);
    auto* unknownType = f.addDiagnosis(9);

    EXPECT_EQ(DiagnosisTypeVocabulary::iconName(*referring), "icon-diagnosis-referral");
    EXPECT_EQ(DiagnosisTypeVocabulary::iconName(*referred), "icon-diagnosis-referral");
    EXPECT_EQ(DiagnosisTypeVocabulary::iconName(*requested), "icon-submit-mole");
    EXPECT_EQ(DiagnosisTypeVocabulary::iconName(*byStatusText), "icon-diagnosis-referral");
    EXPECT_EQ(DiagnosisTypeVocabulary::iconName(*untyped), "");
    EXPECT_EQ(DiagnosisTypeVocabulary::iconName(*unknownType), "");
}

// Indices 0 to 3 map to 1, 3, 6 and 12 months. The other indices here, negative or past the end,
// give empty text and -1 months.
TEST(FollowUpIntervals, TextAndStoredMonths) {
    struct Case {
        int index;
        const char* text;
        int months;
    };
    for (const Case& c :
         {Case{0, "1 Month", 1}, Case{1, "3 Months", 3}, Case{2, "6 Months", 6},
          Case{3, "1 Year", 12}, Case{-1, "", -1}, Case{4, "", -1}, Case{-7, "", -1}}) {
        EXPECT_EQ(FollowUpIntervalVocabulary::text(c.index), c.text) << c.index;
        EXPECT_EQ(FollowUpIntervalVocabulary::months(c.index), c.months) << c.index;
        // The entity's own conversion agrees with the table.
        EXPECT_EQ(Diagnosis::monthsInFollowupInterval(c.index), c.months) << c.index;
    }
}

// Stored values are compared letter for letter, the spellings Exisional and Curattage included,
// since they go into records as they stand. Indices -1 and 7 fall outside the seven entries.
TEST(BiopsyTypes, AreStoredExactlyAsWritten) {
    const QStringList expected{"Punch",        "Shave",     "Incisional",
                               "Exisional",    "Curattage", "Needle aspiration",
                               "Saucerization"};
    EXPECT_EQ(BiopsyTypeVocabulary::values(), expected);
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(BiopsyTypeVocabulary::storedValue(i), expected.at(i));
    }
    EXPECT_EQ(BiopsyTypeVocabulary::storedValue(-1), "");
    EXPECT_EQ(BiopsyTypeVocabulary::storedValue(7), "");
}

// Index 3 is past the three visit types and gives empty text.
TEST(VisitTypes, NameTheEditorChoices) {
    EXPECT_EQ(VisitTypeVocabulary::choiceText(0), "Tele-Consult (eTriage)");
    EXPECT_EQ(VisitTypeVocabulary::choiceText(1), "Clinical Diagnosis (In-Office)");
    EXPECT_EQ(VisitTypeVocabulary::choiceText(2), "Pathology");
    EXPECT_EQ(VisitTypeVocabulary::choiceText(3), "");
}

TEST(SkinTypes, LabelAndDescriptionOrDash) {
    struct Case {
        int value;
        const char* label;
        const char* description;
    };
    for (const Case& c :
         {Case{0, "I", "Pale white skin, Celtic-type, very light Caucasian, Scandinavian"},
          Case{1, "II", "White skin, Caucasian, light-skinned European"},
          Case{2, "III", "Medium-light skin, light Hispanic, dark-skinned European"},
          Case{3, "IV", "Medium-dark skin, Hispanic, East Asian, South Mediterranean"},
          Case{4, "V", "Brown skin, Native American, Light African-American"},
          Case{5, "VI", "Dark brown or black skin, African, Afro-American"}, Case{-1, "-", ""},
          Case{-5, "-", ""}, Case{6, "-", ""}}) {
        EXPECT_EQ(SkinTypeVocabulary::label(c.value), c.label) << c.value;
        EXPECT_EQ(SkinTypeVocabulary::description(c.value), c.description) << c.value;
    }
}

// Nine texts are indexed from zero with Other at the end. kOther displays as Other, while -1 and 9
// give empty text.
TEST(Ethnicities, AreIndexedFromZeroWithOtherLast) {
    const QStringList expected{
        "Caucasian",       "Mixed",   "South Asian",      "East Asian", "Middle Eastern",
        "Native American", "African", "Latino, Hispanic", "Other"};
    EXPECT_EQ(EthnicityVocabulary::texts(), expected);
    EXPECT_EQ(EthnicityVocabulary::displayText(EthnicityVocabulary::kOther), "Other");
    EXPECT_EQ(EthnicityVocabulary::displayText(-1), "");
    EXPECT_EQ(EthnicityVocabulary::displayText(9), "");
}

// The vocabulary and Doctor::prefix must agree for every code. Nurse, scs and the empty code get
// no prefix, while the other codes here get "Dr. ", even dentist, which is not in the table. The
// table itself holds eight entries, with scs at index 5.
TEST(Specialties, TitlePrefixAgreesWithTheDoctorsOwn) {
    struct Case {
        const char* code;
        const char* prefix;
    };
    test::ClinicalFixture f;
    for (const Case& c :
         {Case{"gp", "Dr. "}, Case{"nurse", ""}, Case{"specialist", "Dr. "},
          Case{"pathologist", "Dr. "}, Case{"oncologist", "Dr. "}, Case{"scs", ""},
          Case{"sg", "Dr. "}, Case{"other", "Dr. "}, Case{"", ""}, Case{"dentist", "Dr. "}}) {
        EXPECT_EQ(SpecialtyVocabulary::titlePrefix(c.code), c.prefix) << c.code;
        // Reuses the fixture doctor with a changed specialty, so Doctor::prefix is checked against
        // the same code.
        f.doctor->setSpecialty(c.code);
        EXPECT_EQ(f.doctor->prefix(), c.prefix) << c.code;
    }
    ASSERT_EQ(SpecialtyVocabulary::entries().size(), 8u);
    EXPECT_EQ(SpecialtyVocabulary::entries()[5].code, "scs");
}

// Marks every text it is asked for, so a test sees which texts went through the lookup.
class MarkingTranslator : public QTranslator {
public:
    // Reports itself non-empty, since it loads no translation file and answers every lookup in
    // code.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        // Texts from other contexts get an empty answer, which Qt treats as no translation, so
        // only clinical texts are marked.
        if (QByteArray(context) != ClinicalText::kContext) {
            return {};
        }
        return QStringLiteral("<") + QString::fromUtf8(sourceText) + QStringLiteral(">");
    }
};

class Localisation : public ::testing::Test {
protected:
    // Installed before each test and removed after it, so tests outside this fixture see unmarked
    // texts.
    void SetUp() override { ASSERT_TRUE(QCoreApplication::installTranslator(&translator)); }
    void TearDown() override { QCoreApplication::removeTranslator(&translator); }
    MarkingTranslator translator;
};

// Each display text is looked up with its English text as the key, so a mark shows that English
// text inside angle brackets. Skin type labels and descriptions go through the same lookup.
TEST_F(Localisation, DisplayTextsUseTheEnglishTextAsKey) {
    EXPECT_EQ(DiagnosisTypeVocabulary::displayText(4), "<Referral>");
    EXPECT_EQ(FollowUpIntervalVocabulary::displayText(3), "<1 Year>");
    EXPECT_EQ(BiopsyTypeVocabulary::displayText(5), "<Needle aspiration>");
    EXPECT_EQ(VisitTypeVocabulary::displayText(0), "<Tele-Consult (eTriage)>");
    EXPECT_EQ(SkinTypeVocabulary::label(3), "<IV>");
    EXPECT_EQ(SkinTypeVocabulary::description(1),
              "<White skin, Caucasian, light-skinned European>");
    EXPECT_EQ(EthnicityVocabulary::displayText(7), "<Latino, Hispanic>");
}

TEST_F(Localisation, MessagesAndTheNotesDurationAreLocalised) {
    test::ClinicalFixture f;
    f.addTemplate(0, "Back in [follow_up_duration].", true);
    // Built without a checkup, so validation fails on the first check. setCheckup supplies one
    // before the notes are filled from the template.
    MakeDiagnosisModel model(f.doctor);
    EXPECT_EQ(model.validationMessage(), "<Please select a mole with images.>");
    model.setCheckup(f.checkup);
    model.setSelectedInterval(1);
    model.updateSavedNotes();
    // Only the interval text put into the template is translated, not the template's own words:
    // index 1 becomes <3 Months> inside an unmarked sentence.
    EXPECT_EQ(model.savedNotes(), "Back in <3 Months>.");
}

// Values written into records skip the translator even while it is installed.
TEST_F(Localisation, StoredValuesStayEnglish) {
    EXPECT_EQ(DiagnosisTypeVocabulary::statusText(4, -1), "Referral");
    EXPECT_EQ(BiopsyTypeVocabulary::storedValue(3), "Exisional");
    EXPECT_EQ(FollowUpIntervalVocabulary::text(0), "1 Month");
}

} // namespace
} // namespace cutivo
