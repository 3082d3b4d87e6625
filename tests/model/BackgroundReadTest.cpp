// Pictures read on a worker thread: the value arrives later on the store's thread and is the
// stored one; a value changed or written meanwhile is not overtaken by the older bytes; nothing
// arrives once the store is gone; whether a value is stored is known without decrypting it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>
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
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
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

} // namespace
} // namespace cutivo
