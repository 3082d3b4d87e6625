// Values of one store session share a salt pair yet stay in the published format; many values
// read at once give what reading them one by one gives, old values included.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>
#include <thread>

#include "TestStore.h"
#include "archive/KeyedArchiver.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Patient.h"
#include "model/store/SqliteDatabase.h"
#include "model/transform/ImageToDataTransformer.h"
#include "model/transform/SecureTransformer.h"
#include "security/EncryptedData.h"

namespace cutivo {
namespace {

using test::kTestPassword;
using test::TestStore;

// Draws a small RGB32 test picture whose fill, brush colour and ellipse position all depend on n,
// so different n usually give different pixels; because every term is taken modulo 40 or 200, n
// and n + 40 draw exactly the same picture (50 matches 10, for example).
QImage pictureNumber(int n) {
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(200, 170 + n % 40, 150));
    QPainter painter(&picture);
    painter.setBrush(QColor(40 + n * 5 % 200, 30, 20));
    painter.drawEllipse(QPoint(10 + n % 40, 20), 6, 5);
    return picture;
}

// Opens a second connection to the store's file and collects the first column of every row the
// query returns, so the tests see the bytes exactly as written to disk. If prepare fails, rows is
// empty and an empty list comes back.
QList<QByteArray> storedValues(TestStore& t, const QString& sql) {
    SqliteDatabase db;
    EXPECT_TRUE(db.open(t.store->storePath(), false));
    QList<QByteArray> values;
    auto rows = db.prepare(sql);
    while (rows && rows->step()) {
        values << rows->blob(0);
    }
    return values;
}

// Five images, each with a data value and a thumbnail, plus one patient health number, are saved
// in one session. The stored bytes are then checked directly.
TEST(BatchedDecryption, ASessionWritesOneSaltPairWithFreshVectorsInTheFormat) {
    TestStore t;
    auto* checkup = t.context().insert<Checkup>();
    for (int i = 0; i < 5; ++i) {
        Image::imageWithNSImage(pictureNumber(i), QDateTime::currentDateTimeUtc(), "", "", checkup,
                                Image::Clinical, t.context())
            ->createThumbnail();
    }
    auto* patient = Patient::patientWithEmail("a@b.org", "", t.context());
    patient->setHealthNo("HN-1234");
    ASSERT_TRUE(t.context().save());
    QList<QByteArray> values = storedValues(t, "SELECT data FROM \"Z_JPGImageData\"");
    values << storedValues(t, "SELECT thumbnail FROM \"Z_Image\"");
    values << storedValues(t, "SELECT healthNo FROM \"Z_Patient\"");
    // 5 JPGImageData data values, then 5 thumbnails, then 1 health number make 11, in that order.
    ASSERT_EQ(values.size(), 11);
    QSet<QByteArray> salts;
    QSet<QByteArray> vectors;
    for (const QByteArray& value : values) {
        // The test reads bytes 2 to 17 as the session's salts and bytes 18 to 33 as the per-value
        // vector. One shared salt value across all 11, with 11 distinct vectors, is what the two
        // checks below require.
        salts.insert(value.mid(2, 16));
        vectors.insert(value.mid(18, 16));
        // Read by the format's own path, which derives both keys from scratch.
        const auto plain = EncryptedData::decrypt(value, kTestPassword, 1000);
        ASSERT_TRUE(plain.has_value());
    }
    EXPECT_EQ(salts.size(), 1);
    EXPECT_EQ(vectors.size(), values.size());
    // Index 5 is the first thumbnail, because the five data values come first.
    const auto thumbnail =
        EncryptedData::decrypt(values.at(5), kTestPassword, 1000).value_or(QByteArray());
    // Thumbnails must decrypt to TIFF bytes: "II*" and "MM" are the two byte-order marks a TIFF
    // file starts with.
    EXPECT_TRUE(thumbnail.startsWith("II*") || thumbnail.startsWith("MM"));

    // The next session draws its own pair.
    const QByteArray firstPair = values.first().mid(2, 16);
    // Reopening starts a new session. The new image's data must carry a different salt slice,
    // while the five old values keep firstPair, which makes two distinct slices in all.
    t.reopen();
    Image::imageWithNSImage(pictureNumber(9), QDateTime::currentDateTimeUtc(), "", "",
                            t.context().insert<Checkup>(), Image::Clinical, t.context());
    ASSERT_TRUE(t.context().save());
    QSet<QByteArray> pairs;
    for (const QByteArray& value : storedValues(t, "SELECT data FROM \"Z_JPGImageData\"")) {
        pairs.insert(value.mid(2, 16));
    }
    EXPECT_EQ(pairs.size(), 2);
    EXPECT_TRUE(pairs.contains(firstPair));
}

// Thumbnails written now, written the old way (own salts, 1,000 or 10,000 iterations),
// damaged, or absent: read together they come back exactly as read one by one.
TEST(BatchedDecryption, ReadingManyAtOnceEqualsReadingEachAlone) {
    TestStore t;
    auto* checkup = t.context().insert<Checkup>();
    // Thirteen images get a thumbnail. Image 13 is left without one, so it covers the absent case.
    for (int i = 0; i < 14; ++i) {
        auto* image = Image::imageWithNSImage(pictureNumber(i), QDateTime::currentDateTimeUtc(), "",
                                              "", checkup, Image::Clinical, t.context());
        if (i != 13) {
            image->createThumbnail();
        }
    }
    ASSERT_TRUE(t.context().save());
    // Sorting the object ids gives a fixed index order that the raw rewrites and both read passes
    // share.
    QList<qint64> ids;
    for (ManagedObject* image : t.context().fetch(FetchRequest::all("Image"))) {
        ids << image->objectId();
    }
    std::sort(ids.begin(), ids.end());
    {
        // The connection sits in its own scope, so it is closed before the store is reopened to
        // read.
        SqliteDatabase db;
        ASSERT_TRUE(db.open(t.store->storePath(), false));
        auto rewrite = [&](qint64 id, const QByteArray& bytes) {
            ASSERT_TRUE(
                db.execute("UPDATE \"Z_Image\" SET thumbnail = ? WHERE id = ?", {bytes, id}));
        };
        const QByteArray tiff = ImageToDataTransformer::tiffRepresentation(pictureNumber(50));
        // Indices 2 to 4 get values from EncryptedData::encrypt at 1,000 iterations, each drawing
        // its own salts rather than the session pair. Index 5 gets one at 10,000 iterations.
        for (int i : {2, 3, 4}) {
            rewrite(ids.at(i), *EncryptedData::encrypt(tiff, kTestPassword, 1000));
        }
        rewrite(ids.at(5), *EncryptedData::encrypt(tiff, kTestPassword, 10000));
        QByteArray damaged = *EncryptedData::encrypt(tiff, kTestPassword, 1000);
        // Flipping one bit at byte 40, past the salt and vector slices, damages index 6 so that it
        // must read back as a null picture, both alone and in the batch.
        damaged[40] = char(damaged.at(40) ^ 0x10);
        rewrite(ids.at(6), damaged);
    }
    // Each pass reopens the store so that nothing cached by an earlier pass is reused. When
    // together is true, every thumbnail is decrypted in one prefetch before any single read.
    auto readAll = [&](bool together) {
        t.reopen();
        QList<ManagedObject*> images;
        for (qint64 id : ids) {
            images << t.context().existingObject(id);
        }
        if (together) {
            t.context().prefetchTransformed(images, "thumbnail");
            // Fourteen thumbnails, minus the damaged one and the absent one, leave at least 12
            // entries that the prefetch must have cached.
            EXPECT_GE(t.context().transformedCache().count(), 12);
        }
        QList<QImage> read;
        for (ManagedObject* image : images) {
            // Converting to one pixel format lets pictures be compared pixel for pixel, whatever
            // format decoding produced.
            read << static_cast<Image*>(image)->thumbnail().convertToFormat(QImage::Format_RGB32);
        }
        return read;
    };
    const QList<QImage> alone = readAll(false);
    const QList<QImage> together = readAll(true);
    ASSERT_EQ(alone.size(), 14);
    // Batched reading must give the same result as single reading for every index, including the
    // null results.
    EXPECT_EQ(alone, together);
    const QImage oldThumbnail = pictureNumber(50).convertToFormat(QImage::Format_RGB32);
    for (int i : {2, 3, 4, 5}) {
        EXPECT_EQ(together.at(i), oldThumbnail) << i;
    }
    EXPECT_TRUE(together.at(6).isNull());
    EXPECT_TRUE(together.at(13).isNull());
    // Samples of the session-written thumbnails must decode to real pictures that differ from the
    // rewritten one.
    for (int i : {0, 1, 7, 12}) {
        EXPECT_FALSE(together.at(i).isNull()) << i;
        EXPECT_NE(together.at(i), oldThumbnail) << i;
    }
}

TEST(BatchedDecryption, SecureValuesReadTogetherToo) {
    // The password source is a callable that yields the test password, which is what both
    // transformers are built from.
    const AtRestPassword password = [] { return std::optional<QString>(kTestPassword); };
    SecureTransformer transformer(password);
    QList<QByteArray> values;
    for (int i = 0; i < 6; ++i) {
        values << *transformer.transformedValue(QStringLiteral("value %1").arg(i));
    }
    // A value in the older form: an archived string encrypted by EncryptedData with its own salts
    // and its default iteration count. Index 7 is bytes that are not an encrypted value at all.
    values << *EncryptedData::encrypt(KeyedArchiver::archive(QStringLiteral("old")), kTestPassword);
    values << QByteArray("not a value");
    // A second transformer reads all eight values in one call and must return one result per
    // input, in the same order. Unreadable input yields an invalid QVariant rather than a shorter
    // list.
    const QList<QVariant> read = SecureTransformer(password).reverseTransformedValues(values);
    ASSERT_EQ(read.size(), values.size());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(read.at(i).toString(), QStringLiteral("value %1").arg(i));
    }
    EXPECT_EQ(read.at(6).toString(), "old");
    EXPECT_FALSE(read.at(7).isValid());
}

// A picture prepared on a worker thread is stored from the prepared bytes; a picture changed
// since (a new cache key) is never stored from them.
TEST(BatchedDecryption, PreparedPicturesAreStoredOnlyForTheVeryPicture) {
    const AtRestPassword password = [] { return std::optional<QString>(kTestPassword); };
    ImageToDataTransformer transformer(password);
    const QImage picture = pictureNumber(3);
    transformer.prepare(picture); // no password used on the store's thread yet: nothing kept
    ASSERT_TRUE(
        transformer.reverseTransformedValue(*transformer.transformedValue(picture)).isValid());
    // changed starts as a copy sharing picture's data. The worker edits it only after preparing
    // picture, so the edit detaches it and gives it a new cache key.
    QImage changed = picture;
    std::thread worker([&] {
        transformer.prepare(picture);
        changed.setPixel(0, 0, qRgb(1, 2, 3));
    });
    worker.join();
    // The edited copy must be stored with its own pixels rather than picture's prepared bytes, and
    // picture must be stored correctly both the first time and the second time.
    for (const QImage& stored : {changed, picture, picture}) {
        const auto bytes = transformer.transformedValue(stored);
        ASSERT_TRUE(bytes.has_value());
        const auto plain = EncryptedData::decrypt(*bytes, kTestPassword, 1000);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(QImage::fromData(*plain).convertToFormat(QImage::Format_RGB32),
                  stored.convertToFormat(QImage::Format_RGB32));
    }
}

// A picture stored twice (a checkup's thumbnail is its picture's) reuses the prepared encoding
// but each stored value is encrypted with its own IV, in the published format.
TEST(BatchedDecryption, APreparedPictureStoredTwiceIsEncryptedAnewEachTime) {
    const AtRestPassword password = [] { return std::optional<QString>(kTestPassword); };
    ImageToDataTransformer transformer(password);
    // A first transformedValue call on the test thread is what lets a later prepare keep its
    // result.
    ASSERT_TRUE(transformer.transformedValue(pictureNumber(1)).has_value()); // password noted
    const QImage picture = pictureNumber(5);
    std::thread worker([&] { transformer.prepare(picture); });
    worker.join();
    QList<QByteArray> stored;
    for (int i = 0; i < 3; ++i) {
        const auto bytes = transformer.transformedValue(picture);
        ASSERT_TRUE(bytes.has_value());
        stored << *bytes;
        const auto plain = EncryptedData::decrypt(*bytes, kTestPassword, 1000);
        ASSERT_TRUE(plain.has_value()) << i;
        EXPECT_EQ(QImage::fromData(*plain).convertToFormat(QImage::Format_RGB32),
                  picture.convertToFormat(QImage::Format_RGB32))
            << i;
    }
    // Three stores of one prepared picture must give three distinct byte strings, so no encrypted
    // value is handed out twice.
    EXPECT_EQ(QSet<QByteArray>(stored.begin(), stored.end()).size(), 3) << "a value was reused";
}

// Many pictures prepared ahead (a burst of downloads) are all kept for their saves, which
// take the kept bytes; large pictures are kept only within the byte budget.
TEST(BatchedDecryption, ABurstOfPreparedPicturesIsKeptWithinTheBudget) {
    const AtRestPassword password = [] { return std::optional<QString>(kTestPassword); };
    ImageToDataTransformer transformer(password);
    // As above, the password is used once on the test thread so that later prepares are kept.
    ASSERT_TRUE(transformer.transformedValue(pictureNumber(1)).has_value());
    QList<QImage> pictures;
    for (int i = 0; i < 200; ++i) {
        pictures << pictureNumber(i);
        transformer.prepare(pictures.last());
    }
    // All 200 small pictures must be kept. Each save below must consume its entry, leaving none
    // waiting at the end.
    EXPECT_EQ(transformer.preparedWaiting(), 200);
    for (const QImage& picture : pictures) {
        const auto bytes = transformer.transformedValue(picture);
        ASSERT_TRUE(bytes.has_value());
        const auto plain = EncryptedData::decrypt(*bytes, kTestPassword, 1000);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(QImage::fromData(*plain).convertToFormat(QImage::Format_RGB32),
                  picture.convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_EQ(transformer.preparedWaiting(), 0);

    // Noise does not compress: each of these is about 16 MB once encoded.
    QImage noise(2048, 2048, QImage::Format_RGB32);
    // Each pixel is opaque, with a colour mixed from x and y and shifted right by 8, so
    // neighbouring pixels differ and the picture does not compress. 2048 × 2048 × 4 bytes is about
    // 16 MB.
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            line[x] = 0xff000000u | (static_cast<quint32>(x * 2654435761u + y * 40503u) >> 8);
        }
    }
    // Each copy is a deep copy with its own first pixel, so the four pictures are distinct and
    // each is prepared on its own.
    for (int i = 0; i < 4; ++i) {
        QImage copy = noise.copy();
        copy.setPixel(0, 0, qRgb(i, i, i));
        transformer.prepare(copy);
    }
    // The byte budget must refuse at least one of the four large pictures, yet keep at least one.
    EXPECT_LT(transformer.preparedWaiting(), 4);
    EXPECT_GE(transformer.preparedWaiting(), 1);
}

// Received TIFF bytes are stored as they came (encrypted, not encoded again); bytes in another
// form are stored as the picture's TIFF representation. Either way they read back as the picture.
TEST(BatchedDecryption, PicturesAlreadyInTheStoredFormAreKeptAsTheyCame) {
    const AtRestPassword password = [] { return std::optional<QString>(kTestPassword); };
    ImageToDataTransformer transformer(password);
    ASSERT_TRUE(transformer.transformedValue(pictureNumber(0))); // the store's thread used it
    for (const char* format : {"tiff", "png"}) {
        QByteArray received;
        QBuffer buffer(&received);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        // Compression 0 writes the picture without compression.
        writer.setCompression(0);
        ASSERT_TRUE(writer.write(pictureNumber(7)));
        const QImage picture = QImage::fromData(received);
        // prepareStoredForm gets both the decoded picture and the bytes as received, on a worker
        // thread.
        std::thread worker([&] { transformer.prepareStoredForm(picture, received); });
        worker.join();
        const auto bytes = transformer.transformedValue(picture);
        ASSERT_TRUE(bytes.has_value()) << format;
        const auto plain = EncryptedData::decrypt(*bytes, kTestPassword, 1000);
        ASSERT_TRUE(plain.has_value()) << format;
        // The decrypted bytes must equal the received bytes only for TIFF input. PNG input must
        // instead be re-encoded as TIFF, as the next check requires.
        EXPECT_EQ(*plain == received, QByteArray(format) == "tiff") << format;
        EXPECT_TRUE(plain->startsWith("II*") || plain->startsWith("MM")) << format;
        // Reading back must give pictureNumber(7) in both cases, so storing the received TIFF
        // bytes loses no pixels.
        EXPECT_EQ(transformer.reverseTransformedValue(*bytes).value<QImage>().convertToFormat(
                      QImage::Format_RGB32),
                  pictureNumber(7))
            << format;
    }
}

} // namespace
} // namespace cutivo
