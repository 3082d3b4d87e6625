// What the importer may touch, and that it answers "success" only for a record stored whole.
#include <QBuffer>
#include <QImageWriter>

#include "LinkLoopback.h"
#include "link/LinkObjectImporter.h"
#include "link/LinkPatientRequests.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"

namespace cutivo::test {
namespace {

QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return bytes;
}

QByteArray smallPicture(const char* format) {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return encoded(picture, format);
}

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

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += char((value >> shift) & 0xFF);
    }
    return bytes;
}

// A PNG announcing 10,000 x 10,000 pixels: its signature, header and an empty first data chunk.
QByteArray hugePngHeader() {
    const QByteArray header =
        "IHDR" + bigEndian32(10000) + bigEndian32(10000) + QByteArray::fromHex("0802000000");
    return QByteArray::fromHex("89504E470D0A1A0A") + bigEndian32(13) + header +
           bigEndian32(crc32(header)) + bigEndian32(0) + "IDAT" + bigEndian32(crc32("IDAT"));
}

class LinkImporterScopeTest : public LinkLoopbackTest {
protected:
    void SetUp() override {
        LinkLoopbackTest::SetUp();
        otherDoctor = store.context().insert<Doctor>();
        otherDoctor->setSsid(8);
        own = grantedPatient("P-OWN", 100);
        ownMole = Mole::moleWithBodySite("Back", "A", own, store.context());
        ownMole->setUuid("M-OWN");
        second = grantedPatient("P-SECOND", 102);
        others = store.context().insert<Patient>();
        others->setUuid("P-OTHER");
        others->setSsid(101);
        others->setFirstName("Otto");
        others->addOrUpdatePermissionWithUserOwner(otherDoctor, Permission::Own, otherDoctor);
        others->addOrUpdatePermissionWithUserOwner(doctor, Permission::NoAccess, doctor);
        othersMole = Mole::moleWithBodySite("Arm", "B", others, store.context());
        othersMole->setUuid("M-OTHER");
        ASSERT_TRUE(CoreDataUtil::saveContext(store.context()));
    }

    QVariantMap import(const QVariantMap& message) {
        LinkObjectImporter importer(ServerSocketUtil::session());
        return importer.importObject(message);
    }

    static QVariantMap message(const QString& className, const QVariantMap& data,
                               const QVariantMap& extra = {}) {
        QVariantMap result{{"socketDataType", "object"}, {"class", className}, {"data", data}};
        result.insert(extra);
        return result;
    }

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
    EXPECT_EQ(patient->ssid(), -1);
    EXPECT_NE(patient->synced(), 1);
    EXPECT_EQ(patient->offlineSynced(), 1); // the desktop's own mark: the phone has it
    EXPECT_EQ(grantOf(patient, doctor), Permission::Own);

    // An image whose picture bytes record names an address and a platform id.
    auto* checkup =
        Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), ownMole, store.context());
    checkup->setUuid("C-OWN");
    ASSERT_TRUE(CoreDataUtil::saveContext(store.context()));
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
    own->syncEntityPerms().first()->setPermissionType(Permission::Shared);
    ASSERT_TRUE(CoreDataUtil::saveContext(store.context()));
    const QVariantMap edit =
        import(message("Patient", {{"ssid", 100}, {"uuid", "P-OWN"}, {"firstName", "Shared"}},
                       {{"owner_ssid", kDoctorSsid}}));
    EXPECT_TRUE(edit.value("success").toBool()) << edit.value("reason").toString().toStdString();
    EXPECT_EQ(own->firstName(), "Shared");
    EXPECT_EQ(grantOf(own, doctor), Permission::Shared);

    const QVariantMap move = import(message("Mole", {{"ssid", -1}, {"uuid", "M-OWN"}},
                                            {{"owner_ssid", 102}, {"owner_uuid", "P-SECOND"}}));
    EXPECT_FALSE(move.value("success").toBool());
    EXPECT_EQ(move.value("reason").toString(),
              "The record belongs to another parent; it is not moved");
    EXPECT_EQ(ownMole->patient(), own);
}

TEST_F(LinkImporterScopeTest, FailuresAreAnsweredWithTheirReasonAndStoreNothing) {
    const QVariantMap owner{{"owner_ssid", kDoctorSsid}};
    QByteArray gif = QByteArray("GIF89a") + QByteArray(32, '\0');
    QByteArray damagedPng = smallPicture("png");
    damagedPng[damagedPng.size() - 16] = char(damagedPng.at(damagedPng.size() - 16) ^ 0x5A);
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
    const qint64 recordsBefore = countOf("SyncEntity");
    for (const auto& c : cases) {
        const QVariantMap response = import(c.message);
        EXPECT_FALSE(response.value("success").toBool()) << c.name;
        EXPECT_EQ(response.value("reason").toString().toStdString(), c.reason) << c.name;
    }
    EXPECT_EQ(countOf("SyncEntity"), recordsBefore);
}

TEST_F(LinkImporterScopeTest, SearchNeedsTwoCharactersAndShowsHealthNumbersOnlyWhenSearchedFor) {
    own->setFirstName("Ada");
    own->setLastName("Lovelace");
    own->setHealthNo("HN-4711-2");
    ASSERT_TRUE(CoreDataUtil::saveContext(store.context()));
    const LinkSession& session = ServerSocketUtil::session();
    for (const char* keyword : {"", " ", "a", " A "}) {
        EXPECT_TRUE(
            LinkPatientRequests::searchResults(session, keyword).value("object").toList().isEmpty())
            << "'" << keyword << "'";
    }
    const QVariantList byName =
        LinkPatientRequests::searchResults(session, "ada").value("object").toList();
    ASSERT_EQ(byName.size(), 1);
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
