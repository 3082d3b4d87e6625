/*
 * Picks the made diagnoses out of a mole's checkups, orders them, and turns each into display
 * texts, using only static functions and no widgets. diagnosesOf chooses and sorts the diagnoses.
 * entryFor writes the type's plain sentences, then rewords title and subtitle for referrals that
 * involve the logged-in doctor, and adds an address from reportUrl. The height helpers are plain
 * arithmetic on text heights that the caller measures.
 */
#include "ui/DiagnosisListController.h"

#include <QObject>
#include <QRegularExpression>
#include <algorithm>

#include "clinical/DiagnosisTypeVocabulary.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"

namespace cutivo {

namespace {

// Upper bound on the hash length, so an overlong hash yields no address at all.
constexpr int kMaxReportHashLength = 128;

// Both conditions must hold: a stored value and a positive id. A missing value or an id of zero or
// below counts as no referred doctor.
bool hasReferredDoctor(const Diagnosis& diagnosis) {
    return !diagnosis.value(QStringLiteral("referredDoctorSsid")).isNull() &&
           diagnosis.referredDoctorSsid() > 0;
}

// The diagnosis that `referring` made for the referred doctor.
const Diagnosis* referralMadeBy(const Diagnosis& referring) {
    const QList<Diagnosis*> referred = referring.referredTos();
    // The match is by pointer identity: the referred diagnosis whose referredBy points back at
    // this exact object. The first such diagnosis wins, and none gives nullptr.
    const auto found = std::find_if(referred.cbegin(), referred.cend(), [&referring](Diagnosis* d) {
        return d->referredBy() == &referring;
    });
    return found == referred.cend() ? nullptr : *found;
}

// Referral wording is shown only to the two parties, the referring doctor and the referred one.
// Every other doctor sees the type's plain sentences instead.
bool isReferralSeenBy(const Diagnosis& d, qint64 currentDoctorSsid) {
    return d.diagnosisType() == DiagnosisTypeVocabulary::Referral && hasReferredDoctor(d) &&
           (d.doctorSsid() == currentDoctorSsid || d.referredDoctorSsid() == currentDoctorSsid);
}

// Only the three listed types get a title and subtitle. Any other type leaves both empty, and the
// empty strings go on to the labels.
void writeVisitSentences(const Diagnosis& d, DiagnosisListEntry& entry) {
    const QString doctor = d.doctor();
    const QString name = d.primaryDiagName();
    switch (d.type()) {
    case Diagnosis::TeleConsult:
        entry.title = QObject::tr("%1 made the following comment: %2").arg(doctor, name);
        entry.subtitle = QObject::tr("Recommendation: %1").arg(d.status());
        break;
    case Diagnosis::Clinical: {
        const QString status = d.status();
        entry.title = QObject::tr("%1 made the following clinical diagnosis: %2").arg(doctor, name);
        entry.subtitle =
            QObject::tr("Action: %1").arg(status.isEmpty() ? QObject::tr("N/A") : status);
        break;
    }
    case Diagnosis::Pathology:
        entry.title =
            QObject::tr("%1 added the following pathology diagnosis: %2").arg(doctor, name);
        entry.subtitle = QObject::tr("Recommendation: N/A");
        break;
    default:
        break;
    }
}

} // namespace

// Null checkups are skipped. Undated or still-pending diagnoses never reach the list.
QList<Diagnosis*> DiagnosisListController::diagnosesOf(const QList<Checkup*>& checkups) {
    QList<Diagnosis*> made;
    for (const Checkup* checkup : checkups) {
        if (checkup == nullptr) {
            continue;
        }
        for (Diagnosis* d : checkup->diagnoses()) {
            if (d->date().isValid() && !d->isDiagnosisPending()) {
                made.append(d);
            }
        }
    }
    // The sort is stable, so diagnoses with equal dates keep their checkup-and-insertion order
    // while the newer dates move to the front.
    std::stable_sort(made.begin(), made.end(),
                     [](const Diagnosis* a, const Diagnosis* b) { return a->date() > b->date(); });
    return made;
}

// The order of steps matters: the plain sentences are written first, and the referral branches
// below may overwrite only title and subtitle. Notes, date and report address come out the same
// either way.
DiagnosisListEntry DiagnosisListController::entryFor(const Diagnosis& d, qint64 currentDoctorSsid,
                                                     const QUrl& platformBase) {
    DiagnosisListEntry entry;
    writeVisitSentences(d, entry);
    entry.content = QObject::tr("Notes: %1").arg(d.notes());
    // Converted to local time; the hour has no leading zero and carries an AM/PM marker.
    entry.date = d.date().toLocalTime().toString(QStringLiteral("yyyy-MM-dd H:mm AP"));
    if (isReferralSeenBy(d, currentDoctorSsid)) {
        const Diagnosis* referred = referralMadeBy(d);
        // When no referred diagnosis points back, the referred doctor's name comes out empty.
        entry.title = QObject::tr("%1 referred the case to %2")
                          .arg(d.doctor(), referred ? referred->doctor() : QString());
        entry.subtitle = QObject::tr("Recommendation: N/A");
    } else if (const Diagnosis* by = d.referredBy();
               by != nullptr && by->doctorSsid() == currentDoctorSsid) {
        // This diagnosis answers a referral that the logged-in doctor made.
        entry.title = QObject::tr("%1 responded to %2. Diagnosis: %3")
                          .arg(d.doctor(), by->doctor(), d.primaryDiagName());
        entry.subtitle = QObject::tr("Recommendation: N/A");
    }
    entry.reportUrl = reportUrl(platformBase, d.reportHash());
    return entry;
}

// Any failed check returns an empty QUrl, which makes showsReport false so no button is drawn.
// Because the hash may only hold letters, digits, "-" and "_", it adds exactly one path segment;
// "abc_1" passes, while "a/b" or "a b" yields no address.
QUrl DiagnosisListController::reportUrl(const QUrl& platformBase, const QString& reportHash) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (reportHash.isEmpty() || reportHash.size() > kMaxReportHashLength ||
        !plain.match(reportHash).hasMatch() || !platformBase.isValid()) {
        return {};
    }
    return QUrl(platformBase.toString() + QStringLiteral("archive/v1/report/pdf/") + reportHash);
}

int DiagnosisListController::entryHeight(int lineHeight, int notesHeight) {
    return std::max(kMinEntryHeight, 3 * lineHeight + kEntryPadding + notesHeight);
}

int DiagnosisListController::listHeight(int lineHeight, const QList<int>& notesHeights) {
    int height = kBaseListHeight;
    for (const int notes : notesHeights) {
        height += 3 * lineHeight + notes;
    }
    return height;
}

} // namespace cutivo
