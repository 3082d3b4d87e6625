#pragma once

#include <QList>

namespace cutivo {

class Checkup;
class Doctor;
class ManagedObjectContext;
class QuestionAnswer;

// The store look-ups of the diagnosis editor.
class MakeDiagnosisQueries {
public:
    // The doctors `current` has an accepted connection to (status 1), not deleted, by last name.
    static QList<Doctor*> networkDoctors(ManagedObjectContext& context, const Doctor* current);
    // The questionnaire answers of the checkups with a pending request, dated on or after the
    // earliest pending request.
    static QList<QuestionAnswer*> pendingAnswers(const QList<Checkup*>& checkups);
};

} // namespace cutivo
