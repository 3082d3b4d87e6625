/*
 * Runs a scripted phone against the desktop over a loopback link, then checks the phone's answers
 * and the desktop store. A script is a list of send steps and wait steps. Records go parent first
 * (Patient, Mole, Checkup, Image), and each names its parent by owner ssid and owner uuid. The
 * tests cover storing records and resending them, refusals with their reason text, encrypted
 * picture bytes, patient search, and the limit at which the dispatcher pauses reading a phone.
 * Pictures come from a size and a seed, so a test can rebuild the exact picture it sent and
 * compare pixels.
 */
#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QTcpSocket>

#include "LinkLoopback.h"
#include "PhoneValueCodec.h"
#include "core/NotificationNames.h"
#include "link/LinkMessageDispatcher.h"
#include "model/CoreDataFetches.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/store/ManagedObjectContext.h"
#include "model/store/SqliteDatabase.h"
#include "security/EncryptedData.h"

namespace cutivo::test {
namespace {

// Decodes the bytes PhoneValueCodec::generatedPicture gives for the same size and seed, so a test
// gets the same picture the phone sent.
QImage generated(int width, int height, int seed) {
    return QImage::fromData(phone::PhoneValueCodec::generatedPicture(width, height, seed));
}

// Encodes a 40x30 picture from seed 5 as JPEG in memory. It is the picture sent in a form other
// than TIFF, which the importer must store as TIFF.
QByteArray jpeg() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    generated(40, 30, 5).save(&buffer, "jpeg");
    return bytes;
}

// The Mole message later finds this patient through ssid 101 and uuid P-1. The sent synced value
// of 2 is checked later to come back as -1, showing the phone's flag is not taken. The owner is
// the doctor's ssid with an empty owner uuid.
QJsonObject patientRecord(const QString& firstName) {
    return record("Patient",
                  {{"ssid", 101},
                   {"uuid", "P-1"},
                   {"firstName", firstName},
                   {"lastName", "Lovelace"},
                   {"healthNo", "HN-77"},
                   {"synced", 2},
                   {"middleName", "ignored"}},
                  {{"owner_ssid", kDoctorSsid}, {"owner_uuid", ""}});
}

// With ssid -1 the image has no platform id and is matched by uuid I-1. Owner ssid 301 and uuid
// C-1 match the checkup sent before it. The thumbnail (10x8) and the picture (64x48) both come
// from the seed, so sending again with seed 9 shows whether the stored bytes change.
QJsonObject imageRecord(int seed) {
    return record("Image",
                  {{"ssid", -1},
                   {"uuid", "I-1"},
                   {"imageType", 0},
                   {"zoomRatio", 2.5},
                   {"thumbnail", picture(10, 8, seed)}},
                  {{"owner_ssid", 301},
                   {"owner_uuid", "C-1"},
                   {"imageData",
                    QJsonObject{{"ssid", -1}, {"uuid", "D-1"}, {"data", picture(64, 48, seed)}}}});
}

TEST_F(LinkLoopbackTest, StoresAPatientMoleCheckupAndImageSentByThePhone) {
    // Each send is followed by a wait for the running count of responses. The phone therefore
    // waits for the nth answer before sending the next record, and a parent is stored before the
    // child that names it.
    const PhoneRun run = runPhone({
        sendStep(patientRecord("Ada")),
        waitForStep("response", 1),
        sendStep(record("Mole",
                        {{"ssid", 201}, {"uuid", "M-1"}, {"bodySite", "Back"}, {"tag", "A"}},
                        {{"owner_ssid", 101}, {"owner_uuid", "P-1"}})),
        waitForStep("response", 2),
        sendStep(record("Checkup",
                        {{"ssid", 301},
                         {"uuid", "C-1"},
                         {"date", QJsonObject{{"$date", "2024-03-01T10:00:00Z"}}}},
                        {{"owner_ssid", 201}, {"owner_uuid", "M-1"}})),
        waitForStep("response", 3),
        sendStep(imageRecord(3)),
        waitForStep("response", 4),
        // Sent again: the patient is updated, the image keeps its stored bytes.
        sendStep(patientRecord("Augusta")),
        waitForStep("response", 5),
        sendStep(imageRecord(9)),
        waitForStep("response", 6),
    });
    // A nonzero exit code fails at once and prints the phone's error text.
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const auto responses = run.ofType("response");
    ASSERT_EQ(responses.size(), 6);
    for (const auto& response : responses) {
        EXPECT_TRUE(response.value("success").toBool())
            << response.value("reason").toString().toStdString();
        // Every answer, success or not, echoes app version 3100 and the doctor's ssid.
        EXPECT_EQ(response.value("app_version").toInt(), 3100);
        EXPECT_EQ(response.value("doctor_ssid").toInt(), kDoctorSsid);
    }
    // Index 3 is the answer to the fourth message, the first image.
    EXPECT_EQ(responses[3].value("class").toString(), "Image");
    EXPECT_EQ(responses[3].value("object_uuid").toString(), "I-1");

    // P-1 was sent twice but counts once: the second send found it by uuid and updated the first
    // name to Augusta.
    EXPECT_EQ(countOf("Patient"), 1);
    auto* patient = recordWithUuid<Patient>("P-1");
    ASSERT_NE(patient, nullptr);
    EXPECT_EQ(patient->firstName(), "Augusta");
    EXPECT_EQ(patient->healthNo(), "HN-77");
    // The phone's platform id and sync flags are not taken: the record is the desktop's own.
    EXPECT_EQ(patient->ssid(), -1);
    // The phone's synced value of 2 is dropped. The desktop sets its own marks: synced -1 and
    // offlineSynced 1.
    EXPECT_EQ(patient->synced(), -1);
    EXPECT_EQ(patient->offlineSynced(), 1);
    // The fetch with Permission::Own finds the imported patient, so the import granted it to the
    // doctor as Own.
    EXPECT_EQ(
        CoreDataFetches::fetchPatientsFromCoreData(store.context(), doctor, Permission::Own).size(),
        1);

    auto* mole = recordWithUuid<Mole>("M-1");
    auto* checkup = recordWithUuid<Checkup>("C-1");
    auto* image = recordWithUuid<Image>("I-1");
    ASSERT_TRUE(mole && checkup && image);
    EXPECT_EQ(mole->patient(), patient);
    EXPECT_EQ(checkup->mole(), mole);
    // The {"$date": ISO text} form in the message is decoded to this UTC time.
    EXPECT_EQ(checkup->date(), QDateTime::fromString("2024-03-01T10:00:00Z", Qt::ISODate));
    EXPECT_EQ(image->checkup(), checkup);
    EXPECT_DOUBLE_EQ(image->zoomRatio(), 2.5);
    // I-1 was sent twice and there is still one Image.
    EXPECT_EQ(countOf("Image"), 1);
    ASSERT_NE(image->image(), nullptr);
    // The stored pixels equal the seed 3 picture, not the seed 9 one, so the resend left the
    // stored bytes alone. Both sides are converted to RGB32 so a difference in pixel format cannot
    // fail the compare.
    EXPECT_EQ(image->image()->data().convertToFormat(QImage::Format_RGB32),
              generated(64, 48, 3).convertToFormat(QImage::Format_RGB32));

    // The picture is stored encrypted, not as TIFF bytes.
    auto statement = store.context().store().database().prepare(
        "SELECT data FROM \"Z_JPGImageData\" WHERE uuid = 'D-1'");
    // The column is read with raw SQL below the model, to see the bytes exactly as written to the
    // file.
    ASSERT_TRUE(statement && statement->step());
    const QByteArray stored = statement->blob(0);
    EXPECT_FALSE(stored.isEmpty());
    // The blob is neither plain TIFF (no II* or MM byte-order start) nor does it contain a 32-byte
    // run taken from offset 8 of the sent picture, so the picture bytes are not stored in the
    // clear.
    EXPECT_FALSE(stored.startsWith("II*") || stored.startsWith("MM"));
    EXPECT_FALSE(stored.contains(phone::PhoneValueCodec::generatedPicture(64, 48, 3).mid(8, 32)));
}

// The phone's TIFF bytes are checked by decoding them, then stored as they came (encrypted), not
// encoded again; a picture in another form is stored as TIFF. Both read back as sent.
TEST_F(LinkLoopbackTest, PictureBytesSentAsTiffAreStoredAsTheyCame) {
    // The checkup gets ssid 301 and uuid C-1 so that imageRecord's owner fields find it.
    auto* patient = grantedPatient("P-1", 101);
    auto* mole = Mole::moleWithBodySite("Back", "A", patient, store.context());
    mole->setSsid(201);
    auto* checkup =
        Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, store.context());
    checkup->setSsid(301);
    checkup->setUuid("C-1");
    // The store has written a picture before, as it has once the doctor has seen any.
    Image::imageWithNSImage(generated(8, 8, 1), QDateTime::currentDateTimeUtc(), "", "", checkup,
                            Image::Clinical, store.context());
    ASSERT_TRUE(CoreDataUtil::saveContext(store.context()));

    // The picture goes as a {"$base64": ...} object holding JPEG bytes, so the importer has to
    // decode it and encode it as TIFF.
    QJsonObject jpegRecord =
        record("Image", {{"ssid", -1}, {"uuid", "I-2"}, {"imageType", 0}},
               {{"owner_ssid", 301},
                {"owner_uuid", "C-1"},
                {"imageData",
                 QJsonObject{
                     {"ssid", -1},
                     {"uuid", "D-2"},
                     {"data", QJsonObject{{"$base64", QString::fromLatin1(jpeg().toBase64())}}}}}});
    // Both images are sent before a single wait for two answers, so the second arrives while the
    // first may still be handled.
    const PhoneRun run =
        runPhone({sendStep(imageRecord(3)), sendStep(jpegRecord), waitForStep("response", 2)});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    for (const auto& response : run.ofType("response")) {
        ASSERT_TRUE(response.value("success").toBool())
            << response.value("reason").toString().toStdString();
    }
    // Reads one blob by raw SQL and decrypts it with the test password and 1000. A missing row or
    // a failed decrypt gives an empty array, so the compare below fails instead of dereferencing
    // nothing.
    const auto plainOf = [this](const char* sql) -> QByteArray {
        auto statement = store.context().store().database().prepare(sql);
        if (!statement || !statement->step()) {
            return {};
        }
        return EncryptedData::decrypt(statement->blob(0), kTestPassword, 1000).value_or("");
    };
    // D-1 decrypts byte for byte to the sent TIFF: it was stored as it came, not encoded again.
    EXPECT_EQ(plainOf("SELECT data FROM \"Z_JPGImageData\" WHERE uuid = 'D-1'"),
              phone::PhoneValueCodec::generatedPicture(64, 48, 3));
    EXPECT_EQ(plainOf("SELECT thumbnail FROM \"Z_Image\" WHERE uuid = 'I-1'"),
              phone::PhoneValueCodec::generatedPicture(10, 8, 3));
    const QByteArray fromJpeg = plainOf("SELECT data FROM \"Z_JPGImageData\" WHERE uuid = 'D-2'");
    // The JPEG was stored as TIFF. On failure the first four bytes are printed in hex.
    EXPECT_TRUE(fromJpeg.startsWith("II*") || fromJpeg.startsWith("MM"))
        << fromJpeg.left(4).toHex().toStdString();
    // The TIFF holds the decoded JPEG pixels without loss, so decoding both gives equal images.
    EXPECT_EQ(QImage::fromData(fromJpeg).convertToFormat(QImage::Format_RGB32),
              QImage::fromData(jpeg()).convertToFormat(QImage::Format_RGB32));
}

TEST_F(LinkLoopbackTest, ReferralDiagnosisWithoutReferrerAsksForDiagnoses) {
    auto* patient = grantedPatient("P-2", 102);
    auto* mole = Mole::moleWithBodySite("Back", "A", patient, store.context());
    auto* checkup =
        Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, store.context());
    checkup->setUuid("C-2");
    CoreDataUtil::saveContext(store.context());
    // With owner ssid -1 the checkup is found by uuid C-2 alone. Status 4 is sent with no
    // referredby fields.
    const PhoneRun run =
        runPhone({sendStep(record("Diagnosis", {{"ssid", 601}, {"uuid", "G-1"}, {"statusId", 4}},
                                  {{"owner_ssid", -1}, {"owner_uuid", "C-2"}})),
                  waitForStep("response", 1)});
    const auto responses = run.ofType("response");
    ASSERT_EQ(responses.size(), 1);
    EXPECT_TRUE(responses[0].value("success").toBool());
    // The record is stored and the answer also sets sendDiagnosis, asking the phone for diagnoses.
    EXPECT_TRUE(responses[0].value("sendDiagnosis").toBool());
    auto* diagnosis = recordWithUuid<Diagnosis>("G-1");
    ASSERT_NE(diagnosis, nullptr);
    EXPECT_EQ(diagnosis->checkup(), checkup);
}

// One refused message: a name for SCOPED_TRACE, the message, and the exact reason text expected in
// the answer.
struct Refusal {
    const char* name;
    QJsonObject message;
    const char* reason;
};

TEST_F(LinkLoopbackTest, RefusesRecordsThatFailTheCheckWithTheirReason) {
    auto* patient = grantedPatient("P-3", 103);
    auto* mole = Mole::moleWithBodySite("Arm", "B", patient, store.context());
    mole->setUuid("M-3");
    auto* checkup =
        Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, store.context());
    checkup->setUuid("C-3");
    CoreDataUtil::saveContext(store.context());
    // An owner that exists (checkup C-3 by uuid), so a refusal that uses it comes from the record
    // itself.
    const QJsonObject atChecked{{"owner_ssid", -1}, {"owner_uuid", "C-3"}};
    // An owner matching no stored record, so the parent lookup fails.
    const QJsonObject nowhere{{"owner_ssid", 999}, {"owner_uuid", "missing"}};
    const std::vector<Refusal> cases{
        {"NoIdentifiers",
         record("Patient", {{"ssid", -1}, {"uuid", ""}}, {{"owner_ssid", kDoctorSsid}}),
         "Socket data is missing ssid and uuid"},
        {"PatientWithoutDoctor",
         record("Patient", {{"ssid", 5}, {"uuid", "X-1"}}, {{"owner_ssid", 0}}),
         "Socket data is missing a doctor SSID to add a patient"},
        {"MoleWithoutPatient", record("Mole", {{"ssid", 6}, {"uuid", "X-2"}}, nowhere),
         "Patient doesn't exist in database, so we cannot add mole."},
        {"CheckupWithoutMole", record("Checkup", {{"ssid", 7}, {"uuid", "X-3"}}, nowhere),
         "Mole doesn't exist in database, so we cannot add checkup."},
        {"CheckupWithUnknownClinicalImage",
         record("Checkup", {{"ssid", 8}, {"uuid", "X-4"}},
                {{"owner_ssid", -1},
                 {"owner_uuid", "M-3"},
                 {"clinical_ssid", 55},
                 {"clinical_uuid", "nope"}}),
         "Clinical image doesn't exist in database"},
        {"ImageWithoutCheckup", record("Image", {{"ssid", 9}, {"uuid", "X-5"}}, nowhere),
         "Checkup doesn't exist in database, so we cannot add image."},
        {"ImageWithoutBytes", record("Image", {{"ssid", 10}, {"uuid", "X-6"}}, atChecked),
         "Image data is not present"},
        {"BodyPartImageWithoutPatient",
         record("BodyPartImage", {{"ssid", 11}, {"uuid", "X-7"}}, nowhere),
         "Patient doesn't exist in database, so we cannot add body part image."},
        {"DiagnosisWithoutCheckup", record("Diagnosis", {{"ssid", 12}, {"uuid", "X-8"}}, nowhere),
         "Checkup doesn't exist in database, so we cannot add diagnosis."},
        {"DiagnosisWithUnknownReferrer",
         record("Diagnosis", {{"ssid", 13}, {"uuid", "X-9"}},
                {{"owner_ssid", -1},
                 {"owner_uuid", "C-3"},
                 {"referredby_ssid", 77},
                 {"referredby_uuid", "nope"}}),
         "Referral diagnosis doesn't exist in database, so we cannot add diagnosis."},
        {"ClassNotAccepted", record("Permission", {{"ssid", 14}, {"uuid", "X-10"}}, atChecked),
         "Records of this class are not accepted"},
    };
    // A wait after each send keeps the answers in case order, so answer i belongs to case i.
    QJsonArray steps;
    for (size_t i = 0; i < cases.size(); ++i) {
        steps.append(sendStep(cases[i].message));
        steps.append(waitForStep("response", int(i) + 1));
    }
    // Counts kSyncNoPatient posts during the run. Exactly one of the refused cases posts it.
    int noPatientPosts = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(notification::kSyncNoPatient, &owner,
                                                    [&](const Notification&) { ++noPatientPosts; });
    // Permission rows are counted too, so a refusal that left a stray grant behind would show.
    const qint64 recordsBefore = countOf("SyncEntity") + countOf("Permission");

    const auto responses = runPhone(steps).ofType("response");
    ASSERT_EQ(responses.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(responses[i].value("success").toBool());
        EXPECT_EQ(responses[i].value("reason").toString().toStdString(), cases[i].reason);
        // Each answer, refused or not, echoes the uuid from its message's data, including the
        // empty uuid of the first case.
        EXPECT_EQ(responses[i].value("object_uuid"), cases[i].message["data"].toObject()["uuid"]);
    }
    EXPECT_EQ(noPatientPosts, 1);
    EXPECT_EQ(countOf("SyncEntity") + countOf("Permission"), recordsBefore);
}

TEST_F(LinkLoopbackTest, AnswersASearchWithTheDoctorsMatchingPatients) {
    auto* ada = grantedPatient("P-4", 104);
    ada->setFirstName("Ada");
    ada->setLastName("Lovelace");
    ada->setHealthNo("HN-SECRET-1");
    auto* grace = grantedPatient("P-5", 105);
    grace->setFirstName("Grace");
    // This patient also has first name Ada but is inserted with no grant to the doctor, so search
    // must leave it out.
    auto* stranger = store.context().insert<Patient>();
    stranger->setFirstName("Ada");
    stranger->setUuid("P-6");
    CoreDataUtil::saveContext(store.context());
    LogCapture log;
    // The keyword mixes case and spans first and last name. It matches only Ada Lovelace: Grace
    // fails on the name, and the stranger is not the doctor's.
    const PhoneRun run = runPhone(
        {sendStep(
             {{"socketDataType", "query"}, {"data", "searchPatient"}, {"keyword", "ada LOVE"}}),
         waitForStep("searchResultsPatient", 1)});
    const auto results = run.ofType("searchResultsPatient");
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].value("keyword").toString(), "ada LOVE");
    const QJsonArray objects = results[0].value("object").toArray();
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0].toObject().value("uuid").toString(), "P-4");
    // The log reports the number found but never the health number.
    EXPECT_EQ(log.count("I found: 1"), 1);
    EXPECT_EQ(log.count("HN-SECRET-1"), 0);
}

// Record messages wait while their pictures are decoded; a phone's reading pauses once enough
// of them wait, counted in messages or in picture bytes, so a phone sending large pictures
// faster than they are decoded holds a bounded amount of memory.
TEST_F(LinkLoopbackTest, ReadingPausesAtTheBoundOfMessagesOrPictureBytesWaiting) {
    // A raw TCP client stands in for the phone. The test then polls up to 100 times, 10 ms apart,
    // until the server has registered the connection.
    QTcpSocket phone;
    phone.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(phone.waitForConnected(5000));
    for (int i = 0; i < 100 && server->connections().isEmpty(); ++i) {
        spin(10);
    }
    ASSERT_EQ(server->connections().size(), 1);
    const auto connection = server->connections().first();
    // An Image message whose thumbnail is pictureBytes filler bytes, so the size of the queued
    // picture data is chosen by the case.
    const auto message = [](qsizetype pictureBytes) {
        return QVariantMap{
            {"socketDataType", "object"},
            {"class", "Image"},
            {"app_version", 3100},
            {"doctor_ssid", kDoctorSsid},
            {"data", QVariantMap{{"uuid", "U"}, {"thumbnail", QByteArray(pictureBytes, 'x')}}}};
    };
    struct Case {
        qsizetype pictureBytes;
        int acceptedBeforePause;
    };
    // Three of these exceed the byte limit: for example, a limit of 30 gives 11 each, and three
    // make 33. Reading therefore pauses after the third, before the count limit is reached. With
    // 16-byte thumbnails the count limit, kMaxQueued, is reached first.
    const qint64 large = LinkMessageDispatcher::kMaxQueuedPictureBytes / 3 + 1;
    for (const Case& c : {Case{16, LinkMessageDispatcher::kMaxQueued}, Case{large, 3}}) {
        SCOPED_TRACE(c.pictureBytes);
        LinkMessageDispatcher& dispatcher = server->dispatcher();
        // Decoding finishes on a worker but is taken in only by this thread's event loop, which
        // does not run while the messages are handed over.
        int accepted = 0;
        // The cap of 100 ends the loop if the dispatcher never pauses, so the test fails instead
        // of hanging.
        while (dispatcher.readyForMore(connection) && accepted < 100) {
            dispatcher.handle(connection, true, message(c.pictureBytes));
            ++accepted;
        }
        EXPECT_EQ(accepted, c.acceptedBeforePause);
        // Spinning the event loop lets finished decodes be taken in and leave the queue. Reading
        // must resume before the next case starts on the same connection.
        for (int i = 0; i < 500 && !dispatcher.readyForMore(connection); ++i) {
            spin(10);
        }
        EXPECT_TRUE(dispatcher.readyForMore(connection));
    }
}

} // namespace
} // namespace cutivo::test
