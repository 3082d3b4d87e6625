/*
 * Implements Checkup's links to its mole, self exam, micro images, diagnoses and answers, and a
 * factory for a dated checkup of a mole. Two searches for the latest diagnosis that meets a rule
 * share latest(), which skips deleted diagnoses and keeps the accepted one with the greatest date.
 */
#include "model/entities/Checkup.h"

#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/QuestionAnswer.h"
#include "model/entities/SelfExam.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(Checkup, Mole, mole, setMole)
CUTIVO_TO_ONE_IMPL(Checkup, SelfExam, selfExam, setSelfExam)

QList<Image*> Checkup::microImages() const {
    return castObjects<Image>(objects(QStringLiteral("microImages")));
}

void Checkup::addMicroImage(Image* image) { addObject(QStringLiteral("microImages"), image); }

void Checkup::removeMicroImage(Image* image) { removeObject(QStringLiteral("microImages"), image); }

QList<Diagnosis*> Checkup::diagnoses() const {
    return castObjects<Diagnosis>(objects(QStringLiteral("diagnoses")));
}

QList<QuestionAnswer*> Checkup::questionAnswers() const {
    return castObjects<QuestionAnswer>(objects(QStringLiteral("questionAnswers")));
}

Checkup* Checkup::checkupWithDate(const QDateTime& date, Mole* mole, ManagedObjectContext& context) {
    auto* checkup = context.insert<Checkup>();
    checkup->setDate(date);
    checkup->setMole(mole);
    checkup->markFresh();
    return checkup;
}

namespace {

// The comparison is strict, so on a tie the first in list order wins: accepted dates 3, 5, 5 yield
// the first 5. With no accepted diagnosis the result is null.
Diagnosis* latest(const QList<Diagnosis*>& diagnoses, bool (*accept)(const Diagnosis*)) {
    Diagnosis* best = nullptr;
    for (Diagnosis* diagnosis : diagnoses) {
        if (!diagnosis->objectDeleted() && accept(diagnosis) && (best == nullptr || diagnosis->date() > best->date())) {
            best = diagnosis;
        }
    }
    return best;
}

} // namespace

Diagnosis* Checkup::lastDiagnosis() const {
    // Accepted when status() is non-empty, the type is Pathology, or statusId is NoType (-2);
    // status() can also write the status text back as it reads it.
    return latest(diagnoses(), [](const Diagnosis* d) {
        return !d->status().isEmpty() || d->type() == Diagnosis::Pathology ||
               d->statusId() == Diagnosis::NoType;
    });
}

Diagnosis* Checkup::lastPendingDiagnosis() const {
    return latest(diagnoses(), [](const Diagnosis* d) {
        // A pending request (statusId -1) counts only while no referredBy link is set, so referred
        // requests are left out.
        return d->statusId() == Diagnosis::Pending && d->referredBy() == nullptr;
    });
}

} // namespace cutivo
