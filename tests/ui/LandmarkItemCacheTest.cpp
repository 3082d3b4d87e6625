// The crops of a mole match in the store, and the photographs of one body site.
#include <QImage>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "../model/TestStore.h"
#include "bodymap/BodySite.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/LandmarkItem.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/LandmarkItemCache.h"

namespace cutivo {
namespace {

// One grey shade over all 32×32 pixels, so any pixel tells which crop came back.
QImage crop(int shade) {
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(shade, shade, shade));
    return picture;
}

TEST(LandmarkItemCacheTest, CropsAreKeptPerSideInPairOrderAndClearedTogether) {
    test::TestStore store;
    ManagedObjectContext& context = store.context();
    // The second argument is the side and the third is the order of the first crop. The reads
    // below show side 0 holding 40 and 50 at orders 0 and 1, then 30 at order 2.
    ASSERT_TRUE(LandmarkItemCache::store(context, 1, 0, {crop(10), crop(20)}));
    ASSERT_TRUE(LandmarkItemCache::store(context, 0, 2, {crop(30)}));
    ASSERT_TRUE(LandmarkItemCache::store(context, 0, 0, {crop(40), crop(50)}));

    // Reopening makes the crops come from the saved store, not from memory.
    store.reopen();
    ManagedObjectContext& reopened = store.context();
    const QList<LandmarkItem*> left = LandmarkItemCache::side(reopened, 0);
    ASSERT_EQ(left.size(), 3);
    const int shades[] = {40, 50, 30};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(left[i]->order(), i);
        EXPECT_EQ(left[i]->side(), 0);
        EXPECT_EQ(left[i]->data().pixelColor(5, 5), QColor(shades[i], shades[i], shades[i]));
    }
    EXPECT_EQ(LandmarkItemCache::side(reopened, 1).size(), 2);

    ASSERT_TRUE(LandmarkItemCache::clear(reopened));
    EXPECT_TRUE(LandmarkItemCache::side(reopened, 0).isEmpty());
    EXPECT_TRUE(LandmarkItemCache::side(reopened, 1).isEmpty());
    // Clearing a cache that is already empty still succeeds.
    EXPECT_TRUE(LandmarkItemCache::clear(reopened)) << "an empty cache clears too";
}

TEST(LandmarkItemCacheTest, ASitesPhotographsAreThePatientsOwnWithAllThreeCodesNewestFirst) {
    test::TestStore store;
    ManagedObjectContext& context = store.context();
    auto* patient = context.insert<Patient>();
    auto* other = context.insert<Patient>();
    const BodySite back =
        BodySite::initWithBodySite(BodySite::kBack, BodySite::kSideNone, BodySite::kFacingBack);
    // A fixed UTC day, so the newest-first order does not depend on the local time zone.
    const QDateTime day(QDate(2025, 5, 1), QTime(9, 0), QTimeZone::utc());
    auto add = [&](Patient* owner, BodyPartSite site, int daysLater) {
        BodyPartImage* photograph = BodyPartImage::bodyPartImageForPatient(owner, site);
        photograph->setDate(day.addDays(daysLater));
        return photograph;
    };
    BodyPartImage* older = add(patient, {4, -1, 1, "Back"}, 0);
    BodyPartImage* newer = add(patient, {4, -1, 1, "Back"}, 30);
    add(patient, {4, -1, 0, "Back"}, 10);  // the other facing
    add(patient, {4, 0, 1, "Back"}, 10);   // a side given
    add(patient, {5, -1, 1, "Chest"}, 10); // another site
    add(other, {4, -1, 1, "Back"}, 10);    // another patient
    // The newest of all, but marked deleted, so it must be left out.
    add(patient, {4, -1, 1, "Back"}, 40)->setObjectDeleted(true);
    ASSERT_TRUE(context.save());

    // Only the two photographs sharing all three codes with back and owned by this patient match,
    // newest first.
    EXPECT_EQ(LandmarkItemCache::bodySiteImages(context, patient, back),
              (QList<BodyPartImage*>{newer, older}));
    // A null patient gives an empty list.
    EXPECT_TRUE(LandmarkItemCache::bodySiteImages(context, nullptr, back).isEmpty());
}

} // namespace
} // namespace cutivo
