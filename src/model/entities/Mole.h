#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class Checkup;
class Image;
class Landmark;
class ManagedObjectContext;
class Patient;
class QuestionAnswer;

// Where a mole sits on the 3D body and the 2D map.
struct MolePlacement {
    double x = 0, y = 0, z = 0;
    double nx = 0, ny = 0, nz = 0;
    double locationX = 0, locationY = 0;
};

// A lesion on a patient's body.
class Mole : public SyncEntity {
public:
    static constexpr const char* kEntityName = "Mole";

    CUTIVO_ATTR_TEXT(tag, setTag)
    CUTIVO_ATTR_TEXT(bodySite, setBodySite)
    CUTIVO_ATTR_REAL(locationX, setLocationX)
    CUTIVO_ATTR_REAL(locationY, setLocationY)
    CUTIVO_ATTR_INT(facing, setFacing, 0)
    CUTIVO_ATTR_REAL(x3d, setX3d)
    CUTIVO_ATTR_REAL(y3d, setY3d)
    CUTIVO_ATTR_REAL(z3d, setZ3d)
    CUTIVO_ATTR_REAL(xn, setXn)
    CUTIVO_ATTR_REAL(yn, setYn)
    CUTIVO_ATTR_REAL(zn, setZn)
    CUTIVO_ATTR_PICTURE(bodySiteImage, setBodySiteImage)
    CUTIVO_ATTR_PICTURE(bodySiteThumbnail, setBodySiteThumbnail)
    CUTIVO_TO_ONE(Patient, patient, setPatient)

    // Derived from the body site on first read when absent, and stored.
    QString bodySiteMain() const;
    void setBodySiteMain(const QString& v) { setValue(QStringLiteral("bodySiteMain"), v); }

    QList<Checkup*> checkups() const;
    QList<Landmark*> landmarks() const;

    static Mole* moleWithBodySite(const QString& bodySite, const QString& tag, Patient* patient,
                                  ManagedObjectContext& context);
    void updateWithMarker(const MolePlacement& placement);

    // Not-deleted images of all checkups, newest first; optionally of one type.
    QList<Image*> imagesWithAllTypes() const;
    QList<Image*> imagesWithType(qint64 imageType) const;
    Checkup* lastCheckup() const;
    Checkup* lastCheckupWithMicroImage() const;
    QList<QuestionAnswer*> questionAnswersBasedOnPendingDiagnosis() const;
};

} // namespace cutivo
