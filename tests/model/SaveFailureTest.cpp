/*
 * Checks how a save fails when the encryption key is unavailable or the disk is full.
 * SwitchableKeyStore opens a LocalStore whose password callable reads a shared optional, so lock
 * and unlock change the key the open store sees without reopening it. Its column method reads the
 * file through a second connection to show what actually reached disk. The tests expect a failed
 * save to report a SaveFailure reason, write nothing, keep every edit pending and succeed once the
 * key or the space returns; values and pictures that cannot be encrypted must never be stored as
 * empty or absent.
 */
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "model/LocalStore.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Patient.h"
#include "model/store/SqliteDatabase.h"
#include "security/EncryptedData.h"

namespace cutivo {
namespace {

// A store whose key can be taken away and given back, as a key store that locks and unlocks.
struct SwitchableKeyStore {
    QTemporaryDir dir;
    // Shared with the password callable built in reopen, so changes to it reach the open store; an
    // empty optional stands for a locked key store.
    std::shared_ptr<std::optional<QString>> key =
        std::make_shared<std::optional<QString>>(QStringLiteral("switchable-key"));
    std::unique_ptr<LocalStore> store;

    SwitchableKeyStore() { reopen(); }
    void reopen() {
        // The old store is destroyed before the new one opens the same folder, so two stores never
        // hold it at once.
        store.reset();
        store = std::make_unique<LocalStore>(dir.path(), [k = key] { return *k; });
        EXPECT_TRUE(store->open());
    }
    void lock() { key->reset(); }
    void unlock() { *key = QStringLiteral("switchable-key"); }
    ManagedObjectContext& context() { return *store->context(); }

    // What the file holds, read past the context.
    QVariant column(const char* table, const char* column, qint64 id) {
        SqliteDatabase db;
        EXPECT_TRUE(db.open(store->storePath(), false));
        // A missing row returns the text <no row>, which tells it apart from a row whose column is
        // null.
        return db
            .scalar(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE id = ?")
                        .arg(QLatin1String(column), QLatin1String(table)),
                    {id})
            .value_or(QVariant(QStringLiteral("<no row>")));
    }
};

QImage picture(QRgb colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(SaveWithoutKey, ANewSecureValueFailsTheSaveAndStaysPending) {
    SwitchableKeyStore t;
    t.lock();
    auto* patient = Patient::patientWithEmail("p@x.org", "", t.context());
    patient->setHealthNo("HN-1234");
    QString error;
    EXPECT_FALSE(t.context().save(&error));
    EXPECT_EQ(t.context().lastSaveFailure(), SaveFailure::KeyStoreLocked);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(t.context().hasChanges());
    EXPECT_EQ(patient->healthNo(), "HN-1234");
    // The insert as a whole never reached the file: the row is missing, rather than present with
    // an empty healthNo.
    EXPECT_EQ(t.column("Z_Patient", "healthNo", patient->objectId()).toString(), "<no row>")
        << "nothing, and above all no empty value, may reach the file";

    // Queries keep working while the value waits for the key.
    EXPECT_EQ(t.context().fetch(FetchRequest::all("Patient")).size(), 1);

    t.unlock();
    // This save writes the edits that stayed pending since the failed save.
    ASSERT_TRUE(t.context().save());
    EXPECT_EQ(t.context().lastSaveFailure(), SaveFailure::None);
    const qint64 id = patient->objectId();
    t.reopen();
    auto* back = static_cast<Patient*>(t.context().existingObject(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->healthNo(), "HN-1234");
}

TEST(SaveWithoutKey, AnEditedValueKeepsItsStoredBytesUntilItCanBeEncrypted) {
    SwitchableKeyStore t;
    auto* patient = Patient::patientWithEmail("p@x.org", "", t.context());
    patient->setHealthNo("HN-OLD");
    patient->setFirstName("Ada");
    ASSERT_TRUE(t.context().save());
    const qint64 id = patient->objectId();
    const QByteArray before = t.column("Z_Patient", "healthNo", id).toByteArray();
    // The stored health number is non-empty bytes, which are compared below to show that the
    // locked saves left them alone.
    ASSERT_FALSE(before.isEmpty());

    t.lock();
    patient->setHealthNo(""); // a form that read nothing writes an empty number back
    patient->setFirstName("Adele");
    EXPECT_FALSE(t.context().save());
    EXPECT_EQ(t.context().lastSaveFailure(), SaveFailure::KeyStoreLocked);
    EXPECT_EQ(t.column("Z_Patient", "healthNo", id).toByteArray(), before);
    EXPECT_EQ(t.column("Z_Patient", "firstName", id).toString(), "Ada")
        << "the whole save fails, not only the value";
    // A second attempt while still locked fails the same way and changes nothing.
    EXPECT_FALSE(t.context().save());
    EXPECT_EQ(t.column("Z_Patient", "healthNo", id).toByteArray(), before);

    t.unlock();
    // After unlocking, both the new number and the firstName edit kept from the failed saves are
    // written.
    patient->setHealthNo("HN-NEW");
    ASSERT_TRUE(t.context().save());
    t.reopen();
    auto* back = static_cast<Patient*>(t.context().existingObject(id));
    EXPECT_EQ(back->healthNo(), "HN-NEW");
    EXPECT_EQ(back->firstName(), "Adele");
}

// A form that could not read the number (no key) writes "nothing" back: that must not clear it.
TEST(SaveWithoutKey, AValueUnreadWithoutTheKeyIsNotClearedByAnAbsentOne) {
    SwitchableKeyStore t;
    auto* patient = Patient::patientWithEmail("p@x.org", "", t.context());
    patient->setHealthNo("HN-KEEP");
    ASSERT_TRUE(t.context().save());
    const qint64 id = patient->objectId();
    const QByteArray before = t.column("Z_Patient", "healthNo", id).toByteArray();
    t.lock();
    t.reopen();
    // The context is rebuilt while the key is locked, so the object is read back with no key
    // available.
    auto* reread = static_cast<Patient*>(t.context().existingObject(id));
    EXPECT_FALSE(t.context().canEncrypt());
    EXPECT_TRUE(reread->healthNo().isEmpty()) << "unreadable without the key";
    // Writing an absent value over a stored number still needs the key, so the save fails and the
    // stored bytes stay.
    reread->setValue("healthNo", QVariant());
    EXPECT_FALSE(t.context().save());
    EXPECT_EQ(t.context().lastSaveFailure(), SaveFailure::KeyStoreLocked);
    EXPECT_EQ(t.column("Z_Patient", "healthNo", id).toByteArray(), before);
    t.unlock();
    EXPECT_TRUE(t.context().canEncrypt());
    // A new record's absent values are fine without the key: there is nothing to clear.
    t.lock();
    t.reopen();
    t.context().insert<Checkup>();
    EXPECT_TRUE(t.context().save());
}

// A full disk is told apart from other store errors, and the edits wait for space.
TEST(SaveOnAFullDisk, FailsAsDiskFullAndKeepsTheEdits) {
    SwitchableKeyStore t;
    // A first save is made so that the page count reflects the store before the cap is set.
    ASSERT_TRUE(t.context().save());
    SqliteDatabase& db = t.context().store().database();
    const auto pages = db.scalar(QStringLiteral("PRAGMA page_count"));
    ASSERT_TRUE(pages.has_value());
    // The file may not grow: as a disk with no room left.
    ASSERT_TRUE(db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages->toLongLong())));
    auto* patient = Patient::patientWithEmail("p@x.org", "", t.context());
    // 200000 characters need more pages than the capped file can take, so this save must grow the
    // file and fail.
    patient->setFirstName(QString(200000, QLatin1Char('a')));
    QString error;
    EXPECT_FALSE(t.context().save(&error));
    EXPECT_EQ(t.context().lastSaveFailure(), SaveFailure::DiskFull) << error.toStdString();
    EXPECT_TRUE(t.context().hasChanges());
    // Lifting the cap lets the same pending edits save.
    ASSERT_TRUE(db.execute(QStringLiteral("PRAGMA max_page_count = 1073741823")));
    EXPECT_TRUE(t.context().save());
    EXPECT_EQ(t.context().lastSaveFailure(), SaveFailure::None);
}

TEST(SaveWithoutKey, APictureIsNeverStoredAsAbsent) {
    SwitchableKeyStore t;
    auto* checkup = t.context().insert<Checkup>();
    // The checkup is saved first, so only the new picture is pending when the key is locked.
    ASSERT_TRUE(t.context().save());
    t.lock();
    auto* image =
        Image::imageWithNSImage(picture(qRgb(200, 10, 10)), QDateTime::currentDateTimeUtc(), "", "",
                                checkup, Image::Clinical, t.context());
    EXPECT_FALSE(t.context().save());
    EXPECT_EQ(t.context().lastSaveFailure(), SaveFailure::KeyStoreLocked);
    std::optional<SaveFailure> reported;
    // The handler is connected after the first failure, so reported records only the second
    // attempt, which must also be reported through the saveFailed signal.
    QObject::connect(&t.context(), &ManagedObjectContext::saveFailed,
                     [&](SaveFailure failure, const QString&) { reported = failure; });
    EXPECT_FALSE(t.context().save());
    EXPECT_EQ(reported, SaveFailure::KeyStoreLocked);

    t.unlock();
    ASSERT_TRUE(t.context().save());
    const qint64 id = image->objectId();
    t.reopen();
    auto* back = static_cast<Image*>(t.context().existingObject(id));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->image(), nullptr);
    // The pixel is compared after converting to the format the picture was made in, so only the
    // colour decides.
    EXPECT_EQ(back->image()->data().convertToFormat(QImage::Format_RGB32).pixel(5, 5),
              qRgb(200, 10, 10));
}

} // namespace
} // namespace cutivo
