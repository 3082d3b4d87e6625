// What the importer may touch, and that it answers "success" only for a record stored whole.
#include <QBuffer>
#include <QImageWriter>

#include "LinkLoopback.h"
#include "core/NotificationNames.h"
#include "link/LinkObjectImporter.h"
#include "link/LinkPatientRequests.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/store/ManagedObjectContext.h"
#include "model/store/SqliteDatabase.h"

namespace cutivo::test {
namespace {

// Writes the picture in the named format into a byte array in memory.
QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return bytes;
}

// An 8x6 picture in one color. The import test later checks that the stored picture is 8x6.
QByteArray smallPicture(const char* format) {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return encoded(picture, format);
}

// The bitwise CRC-32 PNG puts on each chunk: start with all bits set, xor in each byte, then shift
// eight times. 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
// polynomial is applied only on a set bit. The result is inverted at the end. A correct CRC makes
// a decoder read the header instead of rejecting the chunk.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Writes the most significant byte first, the order PNG uses for lengths and sizes; 13 becomes 00
// 00 00 0D.
QByteArray bigEndian32(quint32 value) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += char((value >> shift) & 0xFF);
    }
    return bytes;
}

// A PNG announcing 10,000 x 10,000 pixels: its signature, header and an empty first data chunk.
QByteArray hugePngHeader() {
    // The IHDR type is followed by width and height (10000 each) and five fixed bytes, making 13
    // data bytes after the type.
    const QByteArray header =
        "IHDR" + bigEndian32(10000) + bigEndian32(10000) + QByteArray::fromHex("0802000000");
    // Signature, then the IHDR length of 13, its type and data, and a CRC over both. Then an IDAT
    // chunk of length 0 with a CRC over its type alone. 10000 x 10000 = 100,000,000 pixels, so the
    // picture can be refused on its header before any pixel is read.
    return QByteArray::fromHex("89504E470D0A1A0A") + bigEndian32(13) + header +
           bigEndian32(crc32(header)) + bigEndian32(0) + "IDAT" + bigEndian32(crc32("IDAT"));
}

// Fixture with patients inside and outside the doctor's scope. own and second are granted to the
// test doctor. others belongs to otherDoctor, and the test doctor holds NoAccess on it. Each of
// own and others has one mole.
class LinkImporterScopeTest : public LinkLoopbackTest {
protected:
    void SetUp() override {
        LinkLoopbackTest::SetUp();
        otherDoctor = store.context().insert<Doctor>();
        // Ssid 8 is the owner ssid that the "new patient for another doctor" case names.
        otherDoctor->setSsid(8);
        own = grantedPatient("P-OWN", 100);
        ownMole = Mole::moleWithBodySite("Back", "A", own, store.context());
        ownMole->setUuid("M-OWN");
        second = grantedPatient("P-SECOND", 102);
        others = store.context().insert<Patient>();
        others->setUuid("P-OTHER");
        // Ssid 101 is the owner ssid the messages use to reach this patient.
        others->setSsid(101);
        others->setFirstName("Otto");
        others->addOrUpdatePermissionWithUserOwner(otherDoctor, Permission::Own, otherDoctor);
        // The test doctor holds an explicit NoAccess grant, which the scope test checks is never
        // widened.
        others->addOrUpdatePermissionWithUserOwner(doctor, Permission::NoAccess, doctor);
        othersMole = Mole::moleWithBodySite("Arm", "B", others, store.context());
        othersMole->setUuid("M-OTHER");
        ASSERT_TRUE(CoreDataUtil::saveContext(store.context()));
    }

    // Each call imports through a new importer built on the shared session.
    QVariantMap import(const QVariantMap& message) {
        LinkObjectImporter importer(ServerSocketUtil::session());
        return importer.importObject(message);
    }

    // Extra keys such as the owner fields sit at the top level beside data. A duplicate key in
    // extra replaces the base value.
    static QVariantMap message(const QString& className, const QVariantMap& data,
                               const QVariantMap& extra = {}) {
        QVariantMap result{{"socketDataType", "object"}, {"class", className}, {"data", data}};
        result.insert(extra);
        return result;
    }

    // Returns the permission type of the first grant held by user, or -99 when the user holds
    // none.
    int grantOf(const Patient* patient, const User* user) {
        for (const Permission* permission : patient->syncEntityPerms()) {
            if (permission->permUser() == user) {
                return permission->permissionType();
            }
        }
        return -99;
    }

    Doctor* otherDoctor = nullptr;
    Patient* own = nullptr;
    Patient* second = nullptr;
    Patient* others = nullptr;
    Mole* ownMole = nullptr;
    Mole* othersMole = nullptr;
};

// Five tries at another doctor's patient: editing it, creating a patient for that doctor, adding
// or editing a mole on it, and moving the doctor's own mole onto it. The mole cases use ssid -1,
// so they are matched by uuid.
TEST_F(LinkImporterScopeTest, AnotherDoctorsPatientAndItsRecordsAreUntouched) {
    const qint64 recordsBefore = countOf("SyncEntity");
    const struct {
        const char* name;
        QVariantMap message;
    } cases[] = {
        {"edit of the patient",
         message("Patient", {{"ssid", 101}, {"uuid", "P-OTHER"}, {"firstName", "Changed"}},
                 {{"owner_ssid", kDoctorSsid}})},
        {"new patient for another doctor",
         message("Patient", {{"ssid", -1}, {"uuid", "P-FOREIGN"}}, {{"owner_ssid", 8}})},
        {"new mole on the patient", message("Mole", {{"ssid", -1}, {"uuid", "M-NEW"}},
                                            {{"owner_ssid", 101}, {"owner_uuid", "P-OTHER"}})},
        {"edit of the patient's mole",
         message("Mole", {{"ssid", -1}, {"uuid", "M-OTHER"}, {"tag", "Z"}},
                 {{"owner_ssid", 101}, {"owner_uuid", "P-OTHER"}})},
        {"the doctor's mole moved to that patient",
         message("Mole", {{"ssid", -1}, {"uuid", "M-OWN"}},
                 {{"owner_ssid", 101}, {"owner_uuid", "P-OTHER"}})},
    };
    for (const auto& c : cases) {
        const QVariantMap response = import(c.message);
        EXPECT_FALSE(response.value("success").toBool()) << c.name;
        EXPECT_FALSE(response.value("reason").toString().isEmpty()) << c.name;
    }
    // After the refusals, nothing changed: name, tag, parent, grant and record count are as
    // before.
    EXPECT_EQ(others->firstName(), "Otto");
    EXPECT_EQ(othersMole->tag(), "B");
    EXPECT_EQ(ownMole->patient(), own);
    EXPECT_EQ(grantOf(others, doctor), Permission::NoAccess);
    EXPECT_EQ(countOf("SyncEntity"), recordsBefore);
}

TEST_F(LinkImporterScopeTest, PlatformIdsSyncFlagsAndAddressesFromThePhoneAreIgnored) {
    const QVariantMap response = import(message("Patient",
                                                {{"ssid", 555},
                                                 {"uuid", "P-NEW"},
                                                 {"synced", 1},
                                                 {"offlineSynced", 2},
                                                 {"firstName", "Nia"}},
                                                {{"owner_ssid", kDoctorSsid}}));
    ASSERT_TRUE(response.value("success").toBool())
        << response.value("reason").toString().toStdString();
    auto* patient = recordWithUuid<Patient>("P-NEW");
    ASSERT_NE(patient, nullptr);
    // The sent platform id 555 is replaced by -1, and the sync marks are the desktop's own. The
    // grant is Own because the owner ssid is the doctor's.
    EXPECT_EQ(patient->ssid(), -1);
    EXPECT_NE(patient->synced(), 1);
    EXPECT_EQ(patient->offlineSynced(), 1); // the desktop's own mark: the phone has it
    EXPECT_EQ(grantOf(patient, doctor), Permission::Own);

    // An image whose picture bytes record names an address and a platform id.
    auto* checkup =
        Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), ownMole, store.context());
    checkup->setUuid("C-OWN");
    ASSERT_TRUE(CoreDataUtil::saveContext(store.context()));
    // The thumbnail is PNG and the picture is JPEG. The platform ids 77 and 78 and the url field
    // are not taken; the picture record's uuid D-NEW is kept.
    const QVariantMap image = import(
        message("Image", {{"ssid", 77}, {"uuid", "I-NEW"}, {"thumbnail", smallPicture("png")}},
                {{"owner_ssid", -1},
                 {"owner_uuid", "C-OWN"},
                 {"imageData", QVariantMap{{"ssid", 78},
                                           {"uuid", "D-NEW"},
                                           {"url", "https://elsewhere.example/steal"},
                                           {"data", smallPicture("jpeg")}}}}));
    ASSERT_TRUE(image.value("success").toBool()) << image.value("reason").toString().toStdString();
    auto* stored = recordWithUuid<Image>("I-NEW");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->ssid(), -1);
    ASSERT_NE(stored->image(), nullptr);
    EXPECT_EQ(stored->image()->ssid(), -1);
    EXPECT_EQ(stored->image()->url(), "");
    EXPECT_EQ(stored->image()->uuid(), "D-NEW");
    EXPECT_EQ(stored->image()->data().size(), QSize(8, 6));
}

TEST_F(LinkImporterScopeTest, AGrantIsNeverWidenedAndARecordNeverMoved) {
    // Lowering the doctor's own grant to Shared checks that a later edit does not raise it back to
    // Own.
    own->syncEntityPerms().first()->setPermissionType(Permission::Shared);
    ASSERT_TRUE(CoreDataUtil::saveContext(store.context()));
    const QVariantMap edit =
        import(message("Patient", {{"ssid", 100}, {"uuid", "P-OWN"}, {"firstName", "Shared"}},
                       {{"owner_ssid", kDoctorSsid}}));
    EXPECT_TRUE(edit.value("success").toBool()) << edit.value("reason").toString().toStdString();
    EXPECT_EQ(own->firstName(), "Shared");
    EXPECT_EQ(grantOf(own, doctor), Permission::Shared);

    // P-SECOND is also the doctor's patient, yet an existing mole still cannot change parent.
    const QVariantMap move = import(message("Mole", {{"ssid", -1}, {"uuid", "M-OWN"}},
                                            {{"owner_ssid", 102}, {"owner_uuid", "P-SECOND"}}));
    EXPECT_FALSE(move.value("success").toBool());
    EXPECT_EQ(move.value("reason").toString(),
              "The record belongs to another parent; it is not moved");
    EXPECT_EQ(ownMole->patient(), own);
}

TEST_F(LinkImporterScopeTest, FailuresAreAnsweredWithTheirReasonAndStoreNothing) {
    const QVariantMap owner{{"owner_ssid", kDoctorSsid}};
    // A GIF signature followed by zeros is recognized as GIF and refused for its format, not for
    // its content.
    QByteArray gif = QByteArray("GIF89a") + QByteArray(32, '\0');
    QByteArray damagedPng = smallPicture("png");
    // Flips bits of the byte 16 from the end. The signature stays whole, so the file is still
    // taken for a PNG, but it no longer decodes.
    damagedPng[damagedPng.size() - 16] = char(damagedPng.at(damagedPng.size() - 16) ^ 0x5A);
    // A missing uuid key and an empty uuid get different reasons. Picture refusals put the field
    // name in front of the reason.
    const struct {
        const char* name;
        QVariantMap message;
        const char* reason;
    } cases[] = {
        {"wrong type", message("Patient", {{"ssid", -1}, {"uuid", "F-1"}, {"firstName", 5}}, owner),
         "Value of Patient.firstName has the wrong type"},
        {"text for a date",
         message("Patient", {{"ssid", -1}, {"uuid", "F-2"}, {"birthDate", "yesterday"}}, owner),
         "Value of Patient.birthDate has the wrong type"},
        {"no uuid key", message("Patient", {{"ssid", 5}}, owner),
         "Socket data is missing the ssid or uuid key"},
        {"unknown and without uuid", message("Patient", {{"ssid", 5}, {"uuid", ""}}, owner),
         "The desktop does not know this record and it has no uuid"},
        {"picture that is no picture",
         message("Patient",
                 {{"ssid", -1}, {"uuid", "F-3"}, {"pictureThumbnail", QByteArray("junk")}}, owner),
         "pictureThumbnail: The picture is not a JPEG, PNG or TIFF picture"},
        {"GIF picture",
         message("Patient", {{"ssid", -1}, {"uuid", "F-4"}, {"thumbnail", gif}}, owner),
         "thumbnail: The picture is not a JPEG, PNG or TIFF picture"},
        {"PNG with damaged pixels",
         message("Patient", {{"ssid", -1}, {"uuid", "F-5"}, {"thumbnail", damagedPng}}, owner),
         "thumbnail: The picture could not be decoded"},
        {"100 megapixels by its header",
         message("Patient", {{"ssid", -1}, {"uuid", "F-6"}, {"thumbnail", hugePngHeader()}}, owner),
         "thumbnail: The picture has more than 60000000 pixels"},
        {"class not imported", message("User", {{"ssid", -1}, {"uuid", "F-7"}}, owner),
         "Records of this class are not accepted"},
    };
    // Refused records must leave no rows behind.
    const qint64 recordsBefore = countOf("SyncEntity");
    for (const auto& c : cases) {
        const QVariantMap response = import(c.message);
        EXPECT_FALSE(response.value("success").toBool()) << c.name;
        EXPECT_EQ(response.value("reason").toString().toStdString(), c.reason) << c.name;
    }
    EXPECT_EQ(countOf("SyncEntity"), recordsBefore);
}

// Records that arrive together: a Patient, a Mole on it, an edit of a stored patient, a
// patient the checks refuse, a Checkup on the new mole and an Image on that checkup.
QList<LinkObjectImporter::Incoming> mixedBatch(const QVariantMap& imageMessage) {
    const auto message = [](const QString& className, const QVariantMap& data,
                            const QVariantMap& extra) {
        QVariantMap result{{"socketDataType", "object"}, {"class", className}, {"data", data}};
        result.insert(extra);
        return result;
    };
    const QVariantMap owner{{"owner_ssid", kDoctorSsid}};
    return {
        {message("Patient", {{"ssid", -1}, {"uuid", "B-P"}, {"firstName", "Bea"}}, owner), {}},
        {message("Mole", {{"ssid", -1}, {"uuid", "B-M"}, {"bodySite", "Arm"}},
                 {{"owner_ssid", -1}, {"owner_uuid", "B-P"}}),
         {}},
        {message("Patient", {{"ssid", 100}, {"uuid", "P-OWN"}, {"firstName", "Renamed"}}, owner),
         {}},
        {message("Patient", {{"ssid", -1}, {"uuid", "B-X"}}, {{"owner_ssid", 0}}), {}},
        {message("Checkup", {{"ssid", -1}, {"uuid", "B-C"}},
                 {{"owner_ssid", -1}, {"owner_uuid", "B-M"}}),
         {}},
        {imageMessage, LinkObjectImporter::decodePictures(imageMessage)},
    };
}

QVariantMap imageOnBatchCheckup() {
    // Pixel values vary with position (x*7, y*13 and x*y, each mod 256), so a lost or scrambled
    // picture would not compare equal to this one.
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
        }
    }
    // The owner fields sit at the top level of the message, and the picture is sent as TIFF.
    return {{"socketDataType", "object"},
            {"class", "Image"},
            {"owner_ssid", -1},
            {"owner_uuid", "B-C"},
            {"data", QVariantMap{{"ssid", -1}, {"uuid", "B-I"}, {"imageType", 0}}},
            {"imageData",
             QVariantMap{{"ssid", -1}, {"uuid", "B-D"}, {"data", encoded(picture, "tiff")}}}};
}

// The rows of the batch another connection to the store file sees (committed rows only).
int committedBatchRows(const QString& storePath) {
    // A second connection sees only committed rows, so this count shows what reached the file and
    // not what is pending in the context.
    SqliteDatabase reader;
    if (!reader.open(storePath, false)) {
        return -1;
    }
    const auto stored = reader.scalar(
        "SELECT (SELECT count(*) FROM \"Z_Patient\" WHERE uuid = 'B-P') + (SELECT count(*) FROM "
        "\"Z_Mole\" WHERE uuid = 'B-M') + (SELECT count(*) FROM \"Z_Checkup\" WHERE uuid = "
        "'B-C') + (SELECT count(*) FROM \"Z_Image\" WHERE uuid = 'B-I') + (SELECT count(*) "
        "FROM \"Z_JPGImageData\" WHERE uuid = 'B-D')");
    // Returns the summed matches for the five batch uuids, 0 to 5, or -1 when the file cannot be
    // opened or the query gives no value.
    return stored ? stored->toInt() : -1;
}

// A record the store refuses (here by a trigger, as a broken row would be) fails alone: the
// batch is stored again record by record, so the others are stored and answered with success,
// and the records that need the refused one are refused for want of their parent. The screens
// hear of what was stored only.
TEST_F(LinkImporterScopeTest, ARecordTheStoreRefusesFailsAloneInItsBatch) {
    const auto batch = mixedBatch(imageOnBatchCheckup());
    SqliteDatabase& db = store.context().store().database();
    // A temporary trigger aborts the insert of checkup B-C alone, so only that row fails at the
    // store.
    ASSERT_TRUE(db.execute("CREATE TEMP TRIGGER refuse_checkup BEFORE INSERT ON main.\"Z_Checkup\" "
                           "WHEN NEW.uuid = 'B-C' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QStringList told;
    QObject owner;
    for (const char* name : {notification::kLocalPatientList, notification::kLocalMolebox}) {
        NotificationCenter::defaultCenter().addObserver(
            name, &owner, [&told, name](const Notification& note) {
                told << QString::fromLatin1(name) + " " +
                            note.userInfo.value("object_uuid").toString();
            });
    }
    LinkObjectImporter importer(ServerSocketUtil::session());
    const QList<QVariantMap> answers = importer.importBatch(batch);
    ASSERT_EQ(answers.size(), batch.size());
    const struct {
        bool success;
        // Answers by index: the new patient, its mole and the edit are stored. B-X fails its
        // check. The checkup fails at the store, and the image then has no checkup to attach to.
        const char* reason;
    } expected[] = {
        {true, ""},
        {true, ""},
        {true, ""},
        {false, "Socket data is missing a doctor SSID to add a patient"},
        {false, "The record could not be saved"},
        {false, "Checkup doesn't exist in database, so we cannot add image."},
    };
    for (int i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].value("success").toBool(), expected[i].success) << i;
        EXPECT_EQ(answers[i].value("reason").toString(), expected[i].reason) << i;
        EXPECT_EQ(answers[i].value("object_uuid").toString(),
                  batch[i].message.value("data").toMap().value("uuid").toString());
    }
    EXPECT_FALSE(store.context().hasChanges());
    // Only B-P and B-M are batch rows that were stored; the edit of P-OWN is not counted by this
    // query.
    EXPECT_EQ(committedBatchRows(store.store->storePath()), 2);
    EXPECT_EQ(own->firstName(), "Renamed");
    auto* mole = recordWithUuid<Mole>("B-M");
    ASSERT_NE(mole, nullptr);
    ASSERT_NE(mole->patient(), nullptr);
    EXPECT_EQ(mole->patient()->uuid(), "B-P");
    EXPECT_EQ(grantOf(mole->patient(), doctor), Permission::Own);
    EXPECT_EQ(recordWithUuid<Checkup>("B-C"), nullptr);
    EXPECT_TRUE(told.contains(QStringLiteral("%1 B-M").arg(notification::kLocalMolebox)));
    // The patient list notice carries an empty object uuid, and the molebox notice names B-M. No
    // notice names B-C or B-I.
    EXPECT_TRUE(told.contains(QStringLiteral("%1 ").arg(notification::kLocalPatientList)));
    for (const QString& line : std::as_const(told)) {
        EXPECT_FALSE(line.endsWith("B-C") || line.endsWith("B-I")) << line.toStdString();
    }
}

// When the store itself fails (here a full disk), nothing of the batch stays, neither new
// records nor edits of stored ones nor a picture record without its bytes, and every record
// is answered with a failure; the screens hear nothing. Sent again once there is room, the
// same batch is stored whole, children linked to the parents sent before them.
TEST_F(LinkImporterScopeTest, WhenTheStoreIsFullNothingOfTheBatchStays) {
    const auto batch = mixedBatch(imageOnBatchCheckup());
    const QString ownName = own->firstName();
    const qint64 recordsBefore = countOf("SyncEntity");
    SqliteDatabase& db = store.context().store().database();
    const auto pages = db.scalar("PRAGMA page_count");
    ASSERT_TRUE(pages);
    // Capping the page count at the current size makes any write that needs a new page fail, as on
    // a full disk.
    ASSERT_TRUE(db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages->toLongLong())));
    int told = 0;
    QObject owner;
    for (const char* name : {notification::kLocalPatientList, notification::kLocalMolebox}) {
        NotificationCenter::defaultCenter().addObserver(name, &owner,
                                                        [&told](const Notification&) { ++told; });
    }
    LinkObjectImporter importer(ServerSocketUtil::session());
    QList<QVariantMap> answers = importer.importBatch(batch);
    ASSERT_EQ(answers.size(), batch.size());
    // The five records that passed their checks are all answered with the save failure. Index 3
    // keeps the reason from its own check.
    for (int i : {0, 1, 2, 4, 5}) {
        EXPECT_FALSE(answers[i].value("success").toBool()) << i;
        EXPECT_EQ(answers[i].value("reason").toString(), "The record could not be saved") << i;
    }
    EXPECT_EQ(answers[3].value("reason").toString(),
              "Socket data is missing a doctor SSID to add a patient");
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(store.context().hasChanges());
    EXPECT_EQ(countOf("SyncEntity"), recordsBefore);
    // The edit of P-OWN was rolled back in memory as well, not only in the file.
    EXPECT_EQ(own->firstName(), ownName);
    EXPECT_EQ(committedBatchRows(store.store->storePath()), 0);
    for (const char* uuid : {"B-P", "B-M", "B-C", "B-I"}) {
        EXPECT_EQ(store.context().count({"SyncEntity", "uuid = ?", {uuid}}), 0) << uuid;
    }
    EXPECT_EQ(store.context().count({"JPGImageData", "uuid = ?", {"B-D"}}), 0);

    ASSERT_TRUE(db.execute("PRAGMA max_page_count = 1073741823"));
    // The same importer and the same batch, retried after the cap is lifted.
    answers = importer.importBatch(batch);
    for (int i : {0, 1, 2, 4, 5}) {
        EXPECT_TRUE(answers[i].value("success").toBool())
            << i << " " << answers[i].value("reason").toString().toStdString();
    }
    EXPECT_FALSE(answers[3].value("success").toBool());
    EXPECT_GT(told, 0);
    // All five batch rows are now committed, and the chain of image, checkup and mole is linked by
    // the uuids sent.
    EXPECT_EQ(committedBatchRows(store.store->storePath()), 5);
    auto* image = recordWithUuid<Image>("B-I");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->checkup(), nullptr);
    EXPECT_EQ(image->checkup()->uuid(), "B-C");
    ASSERT_NE(image->checkup()->mole(), nullptr);
    EXPECT_EQ(image->checkup()->mole()->uuid(), "B-M");
    ASSERT_NE(image->image(), nullptr);
    EXPECT_FALSE(image->image()->data().isNull());
    EXPECT_EQ(own->firstName(), "Renamed");
    EXPECT_EQ(image->offlineSynced(), 1);
    EXPECT_FALSE(store.context().hasChanges());
}

TEST_F(LinkImporterScopeTest, SearchNeedsTwoCharactersAndShowsHealthNumbersOnlyWhenSearchedFor) {
    own->setFirstName("Ada");
    own->setLastName("Lovelace");
    own->setHealthNo("HN-4711-2");
    ASSERT_TRUE(CoreDataUtil::saveContext(store.context()));
    const LinkSession& session = ServerSocketUtil::session();
    // Empty, blank and one-letter keywords return nothing, and so does " A ", which has only one
    // character besides spaces.
    for (const char* keyword : {"", " ", "a", " A "}) {
        EXPECT_TRUE(
            LinkPatientRequests::searchResults(session, keyword).value("object").toList().isEmpty())
            << "'" << keyword << "'";
    }
    const QVariantList byName =
        LinkPatientRequests::searchResults(session, "ada").value("object").toList();
    ASSERT_EQ(byName.size(), 1);
    // A match on the name leaves out healthNo and password. A match on the health number includes
    // healthNo.
    EXPECT_FALSE(byName[0].toMap().contains("healthNo"));
    EXPECT_FALSE(byName[0].toMap().contains("password"));
    const QVariantList byNumber =
        LinkPatientRequests::searchResults(session, "4711").value("object").toList();
    ASSERT_EQ(byNumber.size(), 1);
    EXPECT_EQ(byNumber[0].toMap().value("healthNo").toString(), "HN-4711-2");
    // The other doctor's patient is not found at all.
    EXPECT_TRUE(
        LinkPatientRequests::searchResults(session, "Otto").value("object").toList().isEmpty());
}

} // namespace
} // namespace cutivo::test
