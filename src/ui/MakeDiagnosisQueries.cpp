/*
 * Answers two store questions for the diagnosis editor: which doctors the current doctor can refer
 * to, and which questionnaire answers belong to the checkups that await a diagnosis. Both return
 * plain lists built from objects the caller already holds or the context fetches.
 */
#include "ui/MakeDiagnosisQueries.h"

#include <QDateTime>
#include <algorithm>

#include "model/entities/Checkup.h"
#include "model/entities/Connection.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Doctor.h"
#include "model/entities/QuestionAnswer.h"
#include "model/store/FetchRequest.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

QList<Doctor*> MakeDiagnosisQueries::networkDoctors(ManagedObjectContext& context,
                                                    const Doctor* current) {
    QList<Doctor*> doctors;
    // Without a current doctor there is nothing to match `fromUser` against, so the fetch is
    // skipped.
    if (current == nullptr) {
        return doctors;
    }
    for (Connection* connection : context.fetchAs<Connection>(FetchRequest::all("Connection"))) {
        auto* doctor = dynamic_cast<Doctor*>(connection->toUser());
        // `fromUser` is compared by pointer, so only the same loaded object matches; a doctor
        // reached by two accepted connections is listed once.
        if (connection->status() != 1 || connection->fromUser() != current || doctor == nullptr ||
            doctor->objectDeleted() || doctors.contains(doctor)) {
            continue;
        }
        doctors.append(doctor);
    }
    // The stable sort keeps fetch order among equal last names, and the locale-aware compare
    // orders accented names as the user's locale does.
    std::stable_sort(doctors.begin(), doctors.end(), [](const Doctor* a, const Doctor* b) {
        return a->lastName().localeAwareCompare(b->lastName()) < 0;
    });
    return doctors;
}

QList<QuestionAnswer*> MakeDiagnosisQueries::pendingAnswers(const QList<Checkup*>& checkups) {
    QList<Checkup*> pendingCheckups;
    // Stays invalid until a pending diagnosis with a valid date is seen.
    QDateTime earliest;
    for (Checkup* checkup : checkups) {
        for (const Diagnosis* d : checkup->diagnoses()) {
            if (!d->isDiagnosisPending()) {
                continue;
            }
            if (!pendingCheckups.contains(checkup)) {
                pendingCheckups.append(checkup);
            }
            if (d->date().isValid() && (!earliest.isValid() || d->date() < earliest)) {
                earliest = d->date();
            }
        }
    }
    QList<QuestionAnswer*> answers;
    for (const Checkup* checkup : pendingCheckups) {
        for (QuestionAnswer* answer : checkup->questionAnswers()) {
            // When no pending diagnosis has a valid date, `earliest` stays invalid and every
            // answer of the pending checkups is kept, undated ones included; otherwise undated
            // answers are dropped.
            if (!earliest.isValid() || (answer->date().isValid() && answer->date() >= earliest)) {
                answers.append(answer);
            }
        }
    }
    return answers;
}

} // namespace cutivo
