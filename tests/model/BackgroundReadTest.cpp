// Pictures read on a worker thread: the value arrives later on the store's thread and is the
// stored one; a value changed or written meanwhile is not overtaken by the older bytes; nothing
// arrives once the store is gone; whether a value is stored is known without decrypting it;
// reads of one stored value in flight together share one decryption.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>

#include "TestStore.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {
namespace {

QImage filled(int width, QRgb colour) {
    QImage image(width, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What a background read hands back, and on which thread.
// Lets whatever is on its way arrive for `milliseconds`.
void turnEventLoopFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

struct Arrival {
    std::optional<QImage> picture;
    QThread* thread = nullptr;
    ManagedObjectContext::TransformedValueDone done() {
        return [this](const QVariant& value) {
            picture = value.value<QImage>();
            thread = QThread::currentThread();
        };
    }
    bool wait() {
        QElapsedTimer timer;
        timer.start();
        while (!picture && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return picture.has_value();
    }
};

// The store's picture transformer, counting the values decrypted on worker threads.
class CountingTransformer : public ValueTransformer {
public:
    explicit CountingTransformer(std::shared_ptr<const ValueTransformer> inner)
        : inner_(std::move(inner)) {}
    std::optional<QByteArray> transformedValue(const QVariant& value) const override {
        return inner_->transformedValue(value);
    }
    QVariant reverseTransformedValue(const QByteArray& bytes) const override {
        return inner_->reverseTransformedValue(bytes);
    }
    DetachedReader detachedReader() const override {
        DetachedReader reader = inner_->detachedReader();
        if (!reader) {
            return {};
        }
        return [reader, count = count_](const QByteArray& bytes) {
            ++*count;
            return reader(bytes);
        };
    }
    void prepare(const QVariant& value) const override { inner_->prepare(value); }
    bool hasKey() const override { return inner_->hasKey(); }
    int decrypted() const { return count_->load(); }

private:
    std::shared_ptr<const ValueTransformer> inner_;
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
};

class BackgroundRead : public ::testing::Test {
protected:
    // A stored photograph, read back by a fresh session with nothing decrypted yet.
    void SetUp() override {
        auto* photograph = t.context().insert<BodyPartImage>();
        photograph->setPatient(Patient::patientWithEmail("p@x.org", "", t.context()));
        photograph->setThumbnail(filled(40, qRgb(200, 10, 10)));
        id = photograph->objectId();
        ASSERT_TRUE(t.context().save());
        t.reopen();
    }
    BodyPartImage* photograph() {
        return static_cast<BodyPartImage*>(t.context().existingObject(id));
    }
    // Counts the decryptions of this session's context from now on.
    std::shared_ptr<CountingTransformer> countDecryptions() {
        auto counting =
            std::make_shared<CountingTransformer>(t.context().transformer(AttributeType::Picture));
        t.context().setTransformer(AttributeType::Picture, counting);
        return counting;
    }
    test::TestStore t;
    qint64 id = 0;
};

TEST_F(BackgroundRead, TheStoredPictureArrivesLaterOnTheStoresThreadAndIsKept) {
    BodyPartImage* stored = photograph();
    EXPECT_TRUE(t.context().hasTransformedValue(stored, "thumbnail"));
    EXPECT_EQ(t.context().transformedCache().count(), 0); // known without decrypting

    Arrival arrival;
    t.context().readTransformedInBackground(stored, "thumbnail", arrival.done());
    EXPECT_FALSE(arrival.picture.has_value()); // not inside the call
    ASSERT_TRUE(arrival.wait());
    EXPECT_EQ(arrival.thread, QThread::currentThread());
    ASSERT_EQ(arrival.picture->width(), 40);
    EXPECT_EQ(arrival.picture->pixel(0, 0), qRgb(200, 10, 10));

    // Kept like a read: the next one is handed at once.
    Arrival again;
    t.context().readTransformedInBackground(stored, "thumbnail", again.done());
    ASSERT_TRUE(again.picture.has_value());
    EXPECT_EQ(again.picture->width(), 40);
}

TEST_F(BackgroundRead, AValueChangedOrWrittenMeanwhileWinsOverTheOlderBytes) {
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "written" : "changed in memory");
        t.reopen();
        BodyPartImage* stored = photograph();
        Arrival arrival;
        t.context().readTransformedInBackground(stored, "thumbnail", arrival.done());
        stored->setThumbnail(filled(60, qRgb(10, 200, 10)));
        if (save) {
            ASSERT_TRUE(t.context().save());
            t.context().transformedCache().clear(); // only the store holds the new bytes now
        }
        ASSERT_TRUE(arrival.wait());
        EXPECT_EQ(arrival.picture->width(), 60);
        EXPECT_EQ(photograph()->thumbnail().width(), 60);
        if (save) {
            // Put back for the next round.
            stored->setThumbnail(filled(40, qRgb(200, 10, 10)));
            ASSERT_TRUE(t.context().save());
        }
    }
}

TEST_F(BackgroundRead, NothingArrivesOnceTheStoreIsClosed) {
    Arrival arrival;
    t.context().readTransformedInBackground(photograph(), "thumbnail", arrival.done());
    t.store.reset();
    turnEventLoopFor(300);
    EXPECT_FALSE(arrival.picture.has_value());
}

TEST_F(BackgroundRead, AbsentValuesAndNonPicturesAreHandedAtOnceAsAbsent) {
    auto* empty = t.context().insert<BodyPartImage>();
    ASSERT_TRUE(t.context().save());
    EXPECT_FALSE(t.context().hasTransformedValue(empty, "thumbnail"));
    EXPECT_FALSE(t.context().hasTransformedValue(photograph(), "date"));
    EXPECT_FALSE(t.context().hasTransformedValue(nullptr, "thumbnail"));
    for (const char* attribute : {"thumbnail", "date", "noSuchAttribute"}) {
        SCOPED_TRACE(attribute);
        Arrival arrival;
        t.context().readTransformedInBackground(empty, attribute, arrival.done());
        ASSERT_TRUE(arrival.picture.has_value());
        EXPECT_TRUE(arrival.picture->isNull());
    }
}

TEST_F(BackgroundRead, ReadsOfOneStoredValueInFlightTogetherShareOneDecryption) {
    auto* other = t.context().insert<BodyPartImage>();
    other->setThumbnail(filled(50, qRgb(10, 10, 200)));
    const qint64 otherId = other->objectId();
    ASSERT_TRUE(t.context().save());
    t.reopen();
    const auto counting = countDecryptions();

    // Three callers of one value, two of another: every caller gets its own object's picture.
    struct Case {
        qint64 objectId;
        int width;
        QRgb colour;
    };
    const Case cases[] = {{id, 40, qRgb(200, 10, 10)},
                          {otherId, 50, qRgb(10, 10, 200)},
                          {id, 40, qRgb(200, 10, 10)},
                          {otherId, 50, qRgb(10, 10, 200)},
                          {id, 40, qRgb(200, 10, 10)}};
    Arrival arrivals[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        t.context().readTransformedInBackground(t.context().existingObject(cases[i].objectId),
                                                "thumbnail", arrivals[i].done());
        EXPECT_FALSE(arrivals[i].picture.has_value());
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(arrivals[i].wait());
        EXPECT_EQ(arrivals[i].thread, QThread::currentThread());
        ASSERT_EQ(arrivals[i].picture->width(), cases[i].width);
        EXPECT_EQ(arrivals[i].picture->pixel(0, 0), cases[i].colour);
    }
    EXPECT_EQ(counting->decrypted(), 2);

    // Once answered, the value is no longer in flight: after the cache lets it go, the next read
    // decrypts again.
    t.context().transformedCache().clear();
    Arrival later;
    t.context().readTransformedInBackground(photograph(), "thumbnail", later.done());
    ASSERT_TRUE(later.wait());
    EXPECT_EQ(later.picture->width(), 40);
    EXPECT_EQ(counting->decrypted(), 3);
}

TEST_F(BackgroundRead, AReadAfterAWriteDoesNotWaitForTheOlderBytes) {
    const auto counting = countDecryptions();
    BodyPartImage* stored = photograph();
    Arrival before;
    t.context().readTransformedInBackground(stored, "thumbnail", before.done());
    stored->setThumbnail(filled(60, qRgb(10, 200, 10)));
    ASSERT_TRUE(t.context().save());
    t.context().transformedCache().clear(); // only the store holds the new bytes now
    Arrival after;
    t.context().readTransformedInBackground(stored, "thumbnail", after.done());
    ASSERT_TRUE(before.wait());
    ASSERT_TRUE(after.wait());
    EXPECT_EQ(before.picture->width(), 60);
    EXPECT_EQ(after.picture->width(), 60);
    EXPECT_EQ(after.picture->pixel(0, 0), qRgb(10, 200, 10));
    EXPECT_EQ(counting->decrypted(), 2); // the older bytes, then the newer ones
}

TEST_F(BackgroundRead, ASharedReadOfADeletedObjectAnswersEveryCallerAsAbsent) {
    BodyPartImage* stored = photograph();
    Arrival first;
    Arrival second;
    t.context().readTransformedInBackground(stored, "thumbnail", first.done());
    t.context().readTransformedInBackground(stored, "thumbnail", second.done());
    t.context().deleteObject(stored);
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_TRUE(first.picture->isNull());
    EXPECT_TRUE(second.picture->isNull());
}

TEST_F(BackgroundRead, NoWaitingCallerIsAnsweredOnceTheStoreIsClosed) {
    // Closed before the value arrives, or by the first caller to be answered.
    for (const bool byFirstCaller : {false, true}) {
        SCOPED_TRACE(byFirstCaller ? "closed by the first caller" : "closed before");
        t.reopen();
        int answered = 0;
        auto done = [&](const QVariant&) {
            ++answered;
            if (byFirstCaller) {
                t.store.reset();
            }
        };
        for (int i = 0; i < 3; ++i) {
            t.context().readTransformedInBackground(photograph(), "thumbnail", done);
        }
        if (!byFirstCaller) {
            t.store.reset();
        }
        turnEventLoopFor(300);
        EXPECT_EQ(answered, byFirstCaller ? 1 : 0);
    }
}

} // namespace
} // namespace cutivo
