#include <QImage>
#include <gtest/gtest.h>

#include "TestStore.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Patient.h"
#include "model/store/TransformedValueCache.h"

namespace cutivo {
namespace {

QImage filled(int side, QRgb colour) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(TransformedValueCache, KeepsTheMostRecentlyUsedWithinItsBudget) {
    const qint64 one = TransformedValueCache::costOf(filled(32, 1));
    TransformedValueCache cache(3 * one);
    for (int id = 1; id <= 3; ++id) {
        cache.put({id, 0}, filled(32, static_cast<QRgb>(id)));
    }
    EXPECT_TRUE(cache.take({1, 0}).isValid()); // 1 is now the most recent
    cache.put({4, 0}, filled(32, 4));          // 2 is the least recent: out
    EXPECT_FALSE(cache.take({2, 0}).isValid());
    EXPECT_TRUE(cache.take({1, 0}).isValid());
    EXPECT_TRUE(cache.take({3, 0}).isValid());
    EXPECT_EQ(cache.take({4, 0}).value<QImage>().pixel(0, 0), filled(32, 4).pixel(0, 0));
    EXPECT_EQ(cache.bytesHeld(), 3 * one);

    cache.put({5, 0}, filled(200, 5)); // larger than the whole budget: not kept, nothing evicted
    EXPECT_FALSE(cache.take({5, 0}).isValid());
    EXPECT_EQ(cache.count(), 3);
    cache.put({3, 0}, filled(32, 9)); // replacing a value does not count it twice
    EXPECT_EQ(cache.bytesHeld(), 3 * one);
    cache.setBudget(one);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_LE(cache.bytesHeld(), one);
}

// Reading many stored pictures in turn holds at most the cache's budget of decrypted pixels,
// while every picture still reads back whole.
TEST(TransformedValueCache, ReadingTwoThousandPicturesStaysWithinTheBudget) {
    constexpr int kPictures = 2000;
    constexpr int kSide = 64; // 16 KiB of pixels each: 32 MiB if every one were kept
    test::TestStore t;
    ManagedObjectContext& context = t.context();
    const qint64 budget = 40 * TransformedValueCache::costOf(filled(kSide, 0));
    context.transformedCache().setBudget(budget);
    auto* patient = Patient::patientWithEmail("p@x.org", "", context);
    QList<qint64> ids;
    for (int i = 0; i < kPictures; ++i) {
        auto* picture = context.insert<BodyPartImage>();
        picture->setPatient(patient);
        picture->setThumbnail(filled(kSide, qRgb(i % 256, (i / 256) % 256, 7)));
        ids << picture->objectId();
        if (i % 200 == 199) {
            ASSERT_TRUE(context.save());
            // Pictures just saved are the store's now, not each object's.
            EXPECT_LE(context.transformedCache().bytesHeld(), budget);
        }
    }
    ASSERT_TRUE(context.save());
    t.reopen();
    ManagedObjectContext& reopened = t.context();
    reopened.transformedCache().setBudget(budget);
    qint64 highest = 0;
    for (int i = 0; i < kPictures; ++i) {
        auto* picture = static_cast<BodyPartImage*>(reopened.existingObject(ids[i]));
        ASSERT_NE(picture, nullptr);
        const QImage read = picture->thumbnail();
        ASSERT_EQ(read.pixel(3, 3), qRgb(i % 256, (i / 256) % 256, 7)) << "picture " << i;
        highest = std::max(highest, reopened.transformedCache().bytesHeld());
    }
    EXPECT_LE(highest, budget);
    EXPECT_GT(highest, budget / 2) << "the cache is used, not bypassed";
    // A second read of a recent picture comes from the cache.
    auto* last = static_cast<BodyPartImage*>(reopened.existingObject(ids.last()));
    EXPECT_TRUE(reopened.transformedCache()
                    .take({ids.last(), last->entity().attributeIndex("thumbnail")})
                    .isValid());
}

TEST(TransformedValueCache, AnEditReplacesTheCachedValue) {
    test::TestStore t;
    auto* patient = Patient::patientWithEmail("p@x.org", "", t.context());
    auto* picture = t.context().insert<BodyPartImage>();
    picture->setPatient(patient);
    picture->setThumbnail(filled(16, qRgb(1, 2, 3)));
    ASSERT_TRUE(t.context().save());
    EXPECT_EQ(picture->thumbnail().pixel(0, 0), qRgb(1, 2, 3));
    picture->setThumbnail(filled(16, qRgb(4, 5, 6)));
    EXPECT_EQ(picture->thumbnail().pixel(0, 0), qRgb(4, 5, 6));
    ASSERT_TRUE(t.context().save());
    EXPECT_EQ(picture->thumbnail().pixel(0, 0), qRgb(4, 5, 6));
    const qint64 id = picture->objectId();
    t.reopen();
    EXPECT_EQ(static_cast<BodyPartImage*>(t.context().existingObject(id))->thumbnail().pixel(0, 0),
              qRgb(4, 5, 6));
}

} // namespace
} // namespace cutivo
