#pragma once

#include <QImage>
#include <QList>

namespace cutivo {

class BodySite;
class BodyPartImage;
class LandmarkItem;
class ManagedObjectContext;
class Patient;

// The compare screen's store-side pieces: the crops of a mole match kept as `LandmarkItem`
// records (encrypted like every stored picture, never uploaded) and the photographs of one
// body site.
class LandmarkItemCache {
public:
    // Deletes every cached crop; false (and a log line) when the store refuses.
    static bool clear(ManagedObjectContext& context);
    // Stores the crops of one side with their pair order starting at `firstOrder`, then saves.
    static bool store(ManagedObjectContext& context, int side, int firstOrder,
                      const QList<QImage>& crops);
    // One side's crops by ascending pair order.
    static QList<LandmarkItem*> side(ManagedObjectContext& context, int side);

    // The patient's photographs of that site (its three codes), not deleted, newest first.
    static QList<BodyPartImage*> bodySiteImages(ManagedObjectContext& context,
                                                const Patient* patient, const BodySite& site);
};

} // namespace cutivo
