#pragma once

#include <QList>

namespace cutivo {

class BodyPartImage;
class Checkup;
class LandmarkItem;
class ManagedObjectContext;
class Mole;
class Patient;
class User;

// The fixed list queries the screens read through. Each gives an empty list on error.
class CoreDataFetches {
public:
    // Patients the doctor holds a grant on (of the given type; 2 for any), not deleted,
    // newest change first.
    static QList<Patient*> fetchPatientsFromCoreData(ManagedObjectContext& context,
                                                     const User* doctor, int permissionType);
    // Whether the doctor holds such a grant on at least one patient that is not deleted (the
    // first-screen decision): reads one row at most.
    static bool hasPatientsInCoreData(ManagedObjectContext& context, const User* doctor,
                                      int permissionType);
    // The open patient's moles, grouped by main body site, then left to right.
    static QList<Mole*> fetchMolesFromCoreData(ManagedObjectContext& context,
                                               const Patient* patient);
    static QList<Checkup*> fetchCheckupsFromCoreDataForMole(ManagedObjectContext& context,
                                                            const Mole* mole);
    // The open patient's body-part photographs, newest first.
    static QList<BodyPartImage*> fetchBodyPartImages(ManagedObjectContext& context,
                                                     const Patient* patient);
    static QList<LandmarkItem*> fetchSideLandmarkItems(ManagedObjectContext& context, int side);
};

} // namespace cutivo
