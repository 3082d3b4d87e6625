/*
 * Static helpers over a store context. clear deletes every cached crop record, store inserts one
 * record per crop and saves, side fetches one side's crops, and bodySiteImages filters a patient's
 * photographs by site. Store failures are logged and returned as false.
 */
#include "ui/LandmarkItemCache.h"

#include "bodymap/BodySite.h"
#include "log/Log.h"
#include "model/CoreDataFetches.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/LandmarkItem.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

bool LandmarkItemCache::clear(ManagedObjectContext& context) {
    QString error;
    const QList<ManagedObject*> items =
        context.fetch(FetchRequest::all(QString::fromLatin1(LandmarkItem::kEntityName)), &error);
    // A fetch failure is recognised by a non-empty error text, not by the returned list.
    if (!error.isEmpty()) {
        LOG_ERROR("{}", error.toStdString());
        return false;
    }
    for (ManagedObject* item : items) {
        context.deleteObject(item);
    }
    // With nothing deleted there is nothing to save, so an empty cache returns true without a
    // save.
    if (items.isEmpty()) {
        return true;
    }
    if (!context.save(&error)) {
        LOG_ERROR("{}", error.toStdString());
        return false;
    }
    return true;
}

bool LandmarkItemCache::store(ManagedObjectContext& context, int side, int firstOrder,
                              const QList<QImage>& crops) {
    for (int i = 0; i < crops.size(); ++i) {
        auto* item = context.insert<LandmarkItem>();
        item->setData(crops.at(i));
        // Crops get consecutive orders: firstOrder 4 with three crops gives 4, 5 and 6.
        item->setOrder(firstOrder + i);
        item->setSide(side);
    }
    QString error;
    // The save runs even for an empty crop list.
    if (!context.save(&error)) {
        LOG_ERROR("could not keep the crops of a mole match: {}", error.toStdString());
        return false;
    }
    return true;
}

QList<LandmarkItem*> LandmarkItemCache::side(ManagedObjectContext& context, int side) {
    return CoreDataFetches::fetchSideLandmarkItems(context, side);
}

QList<BodyPartImage*> LandmarkItemCache::bodySiteImages(ManagedObjectContext& context,
                                                        const Patient* patient,
                                                        const BodySite& site) {
    QList<BodyPartImage*> images;
    for (BodyPartImage* image : CoreDataFetches::fetchBodyPartImages(context, patient)) {
        // All three site codes must match; images keep the order the fetch returned them in.
        if (image->bodySite() == site.bodySite() && image->bodySide() == site.bodySiteSide() &&
            image->facing() == site.bodySiteFacing()) {
            images.append(image);
        }
    }
    return images;
}

} // namespace cutivo
