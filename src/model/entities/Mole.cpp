/*
 * Implements a mole's derived values and its queries over related records. It fills the main body
 * site lazily, creates moles with fresh sync flags and copies a 3D marker placement onto the mole.
 * It also answers lookups over its checkups: images, the latest checkups, and questionnaire
 * answers tied to pending diagnoses. The last-checkup lookups walk the checkups list from its end,
 * so they depend on the order that relationship returns.
 */
#include "model/entities/Mole.h"

#include <algorithm>

#include "bodymap/BodySite.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/Landmark.h"
#include "model/entities/Patient.h"
#include "model/entities/QuestionAnswer.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(Mole, Patient, patient, setPatient)

QString Mole::bodySiteMain() const {
    const QString stored = textValue(QStringLiteral("bodySiteMain"));
    const QString site = bodySite();
    // A stored value wins. With no stored value and no body site, the empty stored text is
    // returned and nothing is derived.
    if (!stored.isEmpty() || site.isEmpty()) {
        return stored;
    }
    const QString derived =
        QString::fromStdString(BodySite::bodySiteMainFromBodySite(site.toStdString()));
    // The derived value is cached in the record, so later reads return it directly; const_cast
    // lets this getter write it.
    const_cast<Mole*>(this)->setPrimitiveValue(QStringLiteral("bodySiteMain"), derived);
    return derived;
}

QList<Checkup*> Mole::checkups() const {
    return castObjects<Checkup>(objects(QStringLiteral("checkups")));
}

QList<Landmark*> Mole::landmarks() const {
    return castObjects<Landmark>(objects(QStringLiteral("landmarks")));
}

Mole* Mole::moleWithBodySite(const QString& bodySite, const QString& tag, Patient* patient,
                             ManagedObjectContext& context) {
    auto* mole = context.insert<Mole>();
    mole->setTag(tag);
    mole->setBodySite(bodySite);
    mole->setPatient(patient);
    // A new mole starts due for sync. The patient's lastModified is touched as well, so the
    // patient also reads as changed.
    mole->setSynced(Due);
    mole->setOfflineSynced(0);
    if (patient != nullptr) {
        patient->setLastModified(QDateTime::currentDateTimeUtc());
    }
    return mole;
}

void Mole::updateWithMarker(const MolePlacement& placement) {
    setX3d(placement.x);
    setY3d(placement.y);
    setZ3d(placement.z);
    setXn(placement.nx);
    setYn(placement.ny);
    setZn(placement.nz);
    setLocationX(placement.locationX);
    setLocationY(placement.locationY);
    // facing is 0 when the normal's z is zero or positive and 1 when it is negative; e.g. nz =
    // -0.3 gives 1.
    setFacing(placement.nz >= 0 ? 0 : 1);
}

QList<Image*> Mole::imagesWithAllTypes() const {
    QList<Image*> images;
    for (Checkup* checkup : checkups()) {
        // Only each checkup's micro images are gathered, and deleted ones are skipped.
        for (Image* image : checkup->microImages()) {
            if (!image->objectDeleted()) {
                images.append(image);
            }
        }
    }
    // Sorted newest date first; stable_sort keeps checkup order among images with equal dates.
    std::stable_sort(images.begin(), images.end(),
                     [](const Image* a, const Image* b) { return a->date() > b->date(); });
    return images;
}

QList<Image*> Mole::imagesWithType(qint64 imageType) const {
    QList<Image*> images = imagesWithAllTypes();
    // Filters the already sorted list, so newest-first order is kept.
    images.removeIf([imageType](const Image* image) { return image->imageType() != imageType; });
    return images;
}

Checkup* Mole::lastCheckup() const {
    const QList<Checkup*> all = checkups();
    // Returns the last checkup not deleted; null when there are no checkups or every one is
    // deleted.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (!(*it)->objectDeleted()) {
            return *it;
        }
    }
    return nullptr;
}

Checkup* Mole::lastCheckupWithMicroImage() const {
    const QList<Checkup*> all = checkups();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if ((*it)->objectDeleted()) {
            continue;
        }
        const QList<Image*> images = (*it)->microImages();
        // Only the first micro image's date is checked, so a checkup whose first image has an
        // invalid date is passed over.
        if (!images.isEmpty() && images.first()->date().isValid()) {
            return *it;
        }
    }
    return nullptr;
}

QList<QuestionAnswer*> Mole::questionAnswersBasedOnPendingDiagnosis() const {
    // earliest starts at now and only moves back. With no valid pending-diagnosis date it stays
    // now, and only answers dated from now on are kept.
    QDateTime earliest = QDateTime::currentDateTimeUtc();
    QList<Checkup*> pendingCheckups;
    for (Checkup* checkup : checkups()) {
        bool pending = false;
        for (Diagnosis* diagnosis : checkup->diagnoses()) {
            if (diagnosis->isDiagnosisPending()) {
                pending = true;
                if (diagnosis->date().isValid() && diagnosis->date() < earliest) {
                    earliest = diagnosis->date();
                }
            }
        }
        if (pending) {
            pendingCheckups.append(checkup);
        }
    }
    QList<QuestionAnswer*> answers;
    for (Checkup* checkup : pendingCheckups) {
        for (QuestionAnswer* answer : checkup->questionAnswers()) {
            // Keeps answers of every pending checkup dated at or after the earliest pending
            // diagnosis; e.g. pending diagnoses on days 3 and 5 keep answers from day 3 on.
            if (answer->date().isValid() && answer->date() >= earliest) {
                answers.append(answer);
            }
        }
    }
    return answers;
}

} // namespace cutivo
