/*
 * Joins the texts from Diagnosis::typeTexts() with a per-type row of icon and editor controls, in
 * one table built on first use. Every lookup goes through entry, which bounds-checks the type.
 * control picks the column for the visit type, and offeredTypes filters the editor order by it.
 */
#include "clinical/DiagnosisTypeVocabulary.h"

#include <algorithm>
#include <iterator>

#include "clinical/ClinicalText.h"
#include "clinical/FollowUpIntervalVocabulary.h"
#include "clinical/VisitTypeVocabulary.h"
#include "model/entities/Diagnosis.h"

namespace cutivo {

namespace {

using Control = DiagnosisTypeVocabulary::Control;

// One row per type number: its icon name and how tele-consult and clinical visits offer it.
struct Row {
    const char* icon;
    Control teleConsult;
    Control clinical;
};

// Indexed by type number; the texts come from `Diagnosis::typeTexts()`.
constexpr Row kRows[] = {
    {"icon-diagnosis-followup", Control::IntervalDropDown, Control::IntervalDropDown},
    {"icon-diagnosis-retake", Control::Button, Control::NotOffered},
    {"icon-diagnosis-physicalexam", Control::Button, Control::NotOffered},
    {"icon-diagnosis-normal", Control::Button, Control::NotOffered},
    {"icon-diagnosis-referral", Control::DoctorDropDown, Control::DoctorDropDown},
    {"icon-diagnosis-biopsied", Control::Button, Control::BiopsyTypeDropDown},
    {"icon-diagnosis-other", Control::Button, Control::Button},
};

// The order in which the editor lays out the types it offers.
constexpr int kEditorOrder[] = {
    DiagnosisTypeVocabulary::Referral,       DiagnosisTypeVocabulary::LowImageQuality,
    DiagnosisTypeVocabulary::PhysicalExam,   DiagnosisTypeVocabulary::NoConcernToday,
    DiagnosisTypeVocabulary::BiopsyExcision, DiagnosisTypeVocabulary::Other};

// The table is as long as the shorter of the text list and kRows. A type beyond either gets no
// entry, so it reads as not offered, with empty text and icon.
std::vector<DiagnosisTypeVocabulary::Entry> buildEntries() {
    const QStringList& texts = Diagnosis::typeTexts();
    std::vector<DiagnosisTypeVocabulary::Entry> entries;
    const int count = std::min<int>(texts.size(), static_cast<int>(std::size(kRows)));
    entries.reserve(count);
    for (int id = 0; id < count; ++id) {
        const Row& row = kRows[id];
        entries.push_back(
            {id, texts.at(id), QString::fromLatin1(row.icon), row.teleConsult, row.clinical});
    }
    return entries;
}

} // namespace

const std::vector<DiagnosisTypeVocabulary::Entry>& DiagnosisTypeVocabulary::entries() {
    static const std::vector<Entry> table = buildEntries();
    return table;
}

const DiagnosisTypeVocabulary::Entry* DiagnosisTypeVocabulary::entry(qint64 type) {
    const auto& table = entries();
    // The range is checked in qint64 before the size_t cast, so a negative type never wraps to a
    // huge index.
    if (type < 0 || type >= static_cast<qint64>(table.size())) {
        return nullptr;
    }
    return &table[static_cast<size_t>(type)];
}

QString DiagnosisTypeVocabulary::text(qint64 type) {
    const Entry* found = entry(type);
    return found ? found->text : QString();
}

QString DiagnosisTypeVocabulary::displayText(qint64 type) {
    return ClinicalText::localized(text(type));
}

QString DiagnosisTypeVocabulary::iconName(qint64 type) {
    const Entry* found = entry(type);
    return found ? found->iconName : QString();
}

DiagnosisTypeVocabulary::Control DiagnosisTypeVocabulary::control(qint64 type, qint64 visitType) {
    const Entry* found = entry(type);
    if (found == nullptr) {
        return Control::NotOffered;
    }
    // Any other visit type, pathology included, offers nothing, so offeredTypes returns an empty
    // list for it.
    switch (visitType) {
    case VisitTypeVocabulary::TeleConsult:
        return found->teleConsult;
    case VisitTypeVocabulary::Clinical:
        return found->clinical;
    default:
        return Control::NotOffered;
    }
}

QList<int> DiagnosisTypeVocabulary::offeredTypes(qint64 visitType) {
    QList<int> offered;
    // FollowUp is not in the editor order, so it never appears here. Clinical yields Referral,
    // BiopsyExcision and Other; tele-consult yields all six listed types.
    for (int type : kEditorOrder) {
        if (control(type, visitType) != Control::NotOffered) {
            offered.append(type);
        }
    }
    return offered;
}

QString DiagnosisTypeVocabulary::statusText(qint64 type, qint64 intervalIndex) {
    QString status = text(type);
    // The English interval text is appended only for FollowUp with a valid interval index. With
    // index 1, the follow-up text is followed by a blank and "3 Months".
    if (type == FollowUp && FollowUpIntervalVocabulary::isInterval(intervalIndex)) {
        status += QLatin1Char(' ') + FollowUpIntervalVocabulary::text(intervalIndex);
    }
    return status;
}

QString DiagnosisTypeVocabulary::iconName(const Diagnosis& diagnosis) {
    // A pending record's type is not consulted: it shows the referral icon when referredBy() is
    // set, else the submit icon.
    if (diagnosis.isDiagnosisPending()) {
        return QString::fromLatin1(diagnosis.referredBy() ? kReferredIcon : kPendingIcon);
    }
    return iconName(diagnosis.diagnosisType());
}

} // namespace cutivo
