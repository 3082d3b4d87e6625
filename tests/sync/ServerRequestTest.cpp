/*
 * Tests of ServerRequest and PlatformClient. Most run against the test platform after login:
 * session setup, refusals that send nothing, uploads with image versions, pictures whose record or
 * store goes away while a request is in flight, alerts for refusals, CSRF renewal, a diagnosis
 * round trip, and search, templates and connections. Local loopback servers are used to check
 * query encoding, which headers reach other hosts, the download size limit and network release:
 * CapturingServer records request heads, and BulkyServer sends bodies of a chosen size. The
 * remaining tests check URL acceptance, image path mapping, base URLs and CSRF cookie parsing
 * directly, and PictureInFlightTest supplies an uploaded picture and a store close/reopen that
 * poisons freed memory.
 */
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <malloc.h>

#include "../model/LogCapture.h"
#include "../support/ProcessInfo.h"
#include "PlatformFixture.h"
#include "core/KeychainCredentials.h"
#include "core/ServerDates.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Permission.h"
#include "sync/ErrorAlert.h"

namespace cutivo {
namespace {

using test::Outcome;
using test::PlatformTest;

// QVariant::value yields an empty list when the content holds something else, such as an error
// message, so a failed outcome gives no records here.
QList<ManagedObject*> recordsOf(const Outcome& outcome) {
    return outcome.content.value<QList<ManagedObject*>>();
}

// A 320 by 240 picture with a plain background and one darker ellipse at the centre, gives the
// upload and thumbnail code real pixels to encode.
QImage photograph() {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(225, 190, 170));
    QPainter painter(&picture);
    painter.setBrush(QColor(70, 40, 30));
    painter.drawEllipse(QPoint(160, 120), 20, 16);
    return picture;
}

// A successful login must produce a CSRF token, a synced doctor matching the email, the email
// stored in the keychain, and a user ssid.
TEST_F(PlatformTest, LoginSetsUpTheSessionAndFindsTheDoctor) {
    login();
    EXPECT_TRUE(ServerRequest::isLoggedIn());
    EXPECT_FALSE(PlatformClient::shared().csrfToken().isEmpty());
    ASSERT_NE(session->currentDoctor(), nullptr);
    EXPECT_EQ(session->currentDoctor()->email(), email);
    EXPECT_EQ(session->currentDoctor()->synced(), 1);
    EXPECT_EQ(KeychainCredentials::getUsernameFromKeychain(), email);
    EXPECT_TRUE(ServerRequest::userSsid().has_value());
}

TEST_F(PlatformTest, AWrongPasswordFailsWithThePlatformsMessage) {
    Outcome outcome;
    ServerRequest::authenticateUsingEmail(email, "wrong", false, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.content.toString().isEmpty());
    EXPECT_FALSE(ServerRequest::isLoggedIn());
}

// Each returned record must be a stored Patient with an ssid, and the store holds exactly as many
// patients as the answer, so nothing extra was inserted.
TEST_F(PlatformTest, PatientListArrivesAsStoredRecords) {
    login();
    Outcome outcome;
    ServerRequest::getUsersWithRole(1, std::nullopt, {}, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(outcome.success) << outcome.content.toString().toStdString();
    const auto patients = recordsOf(outcome);
    ASSERT_FALSE(patients.isEmpty());
    for (ManagedObject* patient : patients) {
        EXPECT_EQ(patient->entityName(), "Patient");
        EXPECT_NE(patient->integerValue("ssid", -1), -1);
    }
    EXPECT_EQ(context().count(FetchRequest::all("Patient")), patients.size());
}

// Before login, every call completes at once, without waiting on the event loop, with its own
// message, and the request counter shows that nothing was sent. After login, a mole whose patient
// has no ssid marks both records for resync, and a mole without a patient is refused.
TEST_F(PlatformTest, PreconditionsRefuseWithoutSending) {
    auto* patient = Patient::patientWithEmail("p@x.org", "", context());
    auto* mole = Mole::moleWithBodySite("Back", "m", patient, context());
    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    const quint64 before = PlatformClient::shared().requestsSent();
    struct Case {
        const char* expected;
        std::function<void(ServerRequest::Completion)> call;
    };
    const Case notLoggedIn[] = {
        {"User not logged in for mole sync", [&](auto c) { ServerRequest::postMole(mole, c); }},
        {"User not logged in or object has no parent",
         [&](auto c) { ServerRequest::postCheckup(checkup, c); }},
        {"User not logged in or patient not selected",
         [&](auto c) { ServerRequest::getMolesForPatient(patient, {}, c); }},
        {"User not logged in",
         [&](auto c) { ServerRequest::getUsersWithRole(1, std::nullopt, {}, c); }},
        {"User not logged in", [&](auto c) { ServerRequest::deleteObject(mole, c); }},
        {"User not logged in", [&](auto c) { ServerRequest::getUserWithEmail("a@b", 2, {}, c); }},
        {"User not logged in",
         [&](auto c) { ServerRequest::getDiagnosisTemplatesWithCompletion(c); }},
    };
    // outcome.called is checked with no wait, so each refusal must reach the completion
    // synchronously.
    for (const Case& c : notLoggedIn) {
        Outcome outcome;
        c.call(outcome.completion());
        EXPECT_TRUE(outcome.called) << c.expected;
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.content.toString(), c.expected);
    }
    EXPECT_EQ(PlatformClient::shared().requestsSent(), before);

    login();
    mole->setSynced(1);
    patient->setSynced(1);
    Outcome outcome;
    ServerRequest::postMole(mole, outcome.completion());
    // The patient was never uploaded, so its ssid is still -1; both records drop back to synced 0
    // and get sent again.
    EXPECT_EQ(outcome.content.toString(), "Patient SSID is -1, Going to try to resync");
    EXPECT_EQ(mole->synced(), 0);
    EXPECT_EQ(patient->synced(), 0);
    mole->setPatient(nullptr);
    Outcome orphan;
    ServerRequest::postMole(mole, orphan.completion());
    EXPECT_EQ(orphan.content.toString(), "Mole has no patient");
}

// Uploads a mole, a checkup and a dermoscopic picture in turn, then downloads the picture's
// thumbnail and medium versions from the returned path.
TEST_F(PlatformTest, UploadsReturnTheNewPlatformIdAndImagesHaveTheirVersions) {
    login();
    Outcome patients;
    ServerRequest::getUsersWithRole(1, std::nullopt, {}, patients.completion());
    ASSERT_TRUE(patients.wait());
    auto* patient = static_cast<Patient*>(recordsOf(patients).first());

    auto* mole = Mole::moleWithBodySite("Left Arm", "upload", patient, context());
    mole->setUuid(SyncEntity::newUuid());
    Outcome moleUpload;
    ServerRequest::postMole(mole, moleUpload.completion());
    ASSERT_TRUE(moleUpload.wait());
    ASSERT_TRUE(moleUpload.success) << moleUpload.content.toString().toStdString();
    EXPECT_GT(moleUpload.content.toLongLong(), 0);
    EXPECT_EQ(mole->ssid(), moleUpload.content.toLongLong()); // read back from the answer

    auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
    checkup->setUuid(SyncEntity::newUuid());
    Outcome checkupUpload;
    ServerRequest::postCheckup(checkup, checkupUpload.completion());
    ASSERT_TRUE(checkupUpload.wait());
    ASSERT_TRUE(checkupUpload.success) << checkupUpload.content.toString().toStdString();
    // The checkup's ssid is copied here from the answer, whereas postMole writes the mole's ssid
    // itself.
    checkup->setSsid(checkupUpload.content.toLongLong());

    auto* image = Image::imageWithNSImage(photograph(), QDateTime::currentDateTimeUtc(), "spec", "",
                                          checkup, Image::Dermoscopic, context());
    image->setUuid(SyncEntity::newUuid());
    Outcome imageUpload;
    ServerRequest::postImage(image, imageUpload.completion());
    ASSERT_TRUE(imageUpload.wait());
    ASSERT_TRUE(imageUpload.success) << imageUpload.content.toString().toStdString();
    EXPECT_EQ(image->fullSizeImageSynced(), 1);
    const QString path = image->image()->url();
    ASSERT_FALSE(path.isEmpty());

    Outcome thumb;
    ServerRequest::downloadImageWithPath(path, ServerRequest::ImageVersion::Thumbnail, image,
                                         thumb.completion());
    ASSERT_TRUE(thumb.wait());
    ASSERT_TRUE(thumb.success);
    EXPECT_FALSE(image->thumbnail().isNull());
    // The thumbnail is no wider than the 320-pixel original, and the checkup shows a thumbnail of
    // the same size.
    EXPECT_LE(image->thumbnail().width(), 320);
    EXPECT_EQ(checkup->thumbnail().size(), image->thumbnail().size());

    Outcome medium;
    // The data is cleared first so that the medium download is what fills it; the picture's
    // thumbnail is expected to be null afterwards.
    image->image()->setData(QImage());
    ServerRequest::downloadImageWithPath(path, ServerRequest::ImageVersion::Medium, image,
                                         medium.completion());
    ASSERT_TRUE(medium.wait());
    EXPECT_TRUE(medium.success);
    EXPECT_FALSE(image->image()->data().isNull());
    EXPECT_TRUE(image->thumbnail().isNull());
}

// Pictures on the platform whose records change while their downloads are in flight.
class PictureInFlightTest : public PlatformTest {
protected:
    Patient* patient = nullptr;

    // SetUp ends early when the platform fixture skipped or failed, so login is not attempted
    // without a platform; ASSERTs here end SetUp only.
    void SetUp() override {
        PlatformTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        login();
        Outcome patients;
        ServerRequest::getUsersWithRole(1, std::nullopt, {}, patients.completion());
        ASSERT_TRUE(patients.wait());
        ASSERT_FALSE(recordsOf(patients).isEmpty());
        patient = static_cast<Patient*>(recordsOf(patients).first());
    }

    // A dermoscopic picture uploaded with its mole and checkup, saved in the store.
    Image* uploadedImage() {
        auto* mole = Mole::moleWithBodySite("Left Arm", "in flight", patient, context());
        mole->setUuid(SyncEntity::newUuid());
        Outcome moleUpload;
        ServerRequest::postMole(mole, moleUpload.completion());
        EXPECT_TRUE(moleUpload.wait() && moleUpload.success);
        auto* checkup = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc(), mole, context());
        checkup->setUuid(SyncEntity::newUuid());
        Outcome checkupUpload;
        ServerRequest::postCheckup(checkup, checkupUpload.completion());
        EXPECT_TRUE(checkupUpload.wait() && checkupUpload.success);
        checkup->setSsid(checkupUpload.content.toLongLong());
        auto* image = Image::imageWithNSImage(photograph(), QDateTime::currentDateTimeUtc(), "spec",
                                              "", checkup, Image::Dermoscopic, context());
        image->setUuid(SyncEntity::newUuid());
        Outcome imageUpload;
        ServerRequest::postImage(image, imageUpload.completion());
        EXPECT_TRUE(imageUpload.wait() && imageUpload.success);
        EXPECT_FALSE(image->image()->url().isEmpty());
        EXPECT_TRUE(context().save());
        return image;
    }

    // Closes the store as the application does when it sets a store aside, with freed memory
    // overwritten so that a completion still holding a record's address fails loudly.
    void closeStoreWhileFreedMemoryIsPoisoned() {
        // The session is dropped first, so nothing started later finds a session bound to the
        // closing store.
        ServerRequest::setSession(nullptr);
        // With M_PERTURB set, glibc fills freed blocks with a pattern derived from the given byte,
        // so a stale record pointer reads garbage instead of plausible values.
        mallopt(M_PERTURB, 0xa5);
        store->store->close();
    }

    void reopenStore() {
        // Poisoning is switched off before the store is reopened and a new session is bound.
        mallopt(M_PERTURB, 0);
        store->reopen();
        session = std::make_unique<test::TestSession>(store->context());
        ServerRequest::setSession(session.get());
    }
};

// The answer can only arrive once the event loop runs, so whatever happens between the call and
// the wait happens while the picture is in flight.
TEST_F(PictureInFlightTest, AThumbnailForARecordGoneMeanwhileIsDroppedUnwritten) {
    // Each case runs its act after the download has been started and before the wait, so the act
    // happens while the thumbnail is in flight; a deleted record, saved or not, must get a failed
    // completion and no thumbnail on either the picture or its checkup.
    struct Case {
        const char* meanwhile;
        std::function<void(Image*)> act;
        bool arrives;
    };
    const Case cases[] = {
        {"nothing", [](Image*) {}, true},
        {"record deleted and saved",
         [this](Image* image) {
             context().deleteObject(image);
             ASSERT_TRUE(context().save());
         },
         false},
        {"record deleted, not saved yet", [this](Image* image) { context().deleteObject(image); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        Image* image = uploadedImage();
        Checkup* checkup = image->checkup();
        ASSERT_TRUE(checkup->thumbnail().isNull());
        Outcome thumb;
        ServerRequest::downloadImageWithPath(image->image()->url(),
                                             ServerRequest::ImageVersion::Thumbnail, image,
                                             thumb.completion());
        c.act(image);
        ASSERT_TRUE(thumb.wait());
        EXPECT_EQ(thumb.success, c.arrives);
        // Exactly one completion call in every case, including the dropped ones.
        EXPECT_EQ(thumb.calls, 1);
        EXPECT_EQ(checkup->thumbnail().isNull(), !c.arrives);
        EXPECT_EQ(image->thumbnail().isNull(), !c.arrives);
        // The store must still save after each case, so a dropped thumbnail leaves no half-written
        // state.
        EXPECT_TRUE(context().save());
    }
}

// Pulls ask for the platform's thumbnail while the full-size picture may already be on its
// way: a record holding its full picture keeps the thumbnail made from it, whichever lands last.
TEST_F(PictureInFlightTest, APlatformThumbnailReplacesNoThumbnailOfAFullPictureHeld) {
    struct Case {
        const char* record;
        qint64 fullSizeImageSynced;
        bool kept;
    };
    // An 8 by 8 thumbnail the platform's thumbnail cannot equal, so the comparison shows which one
    // remains.
    QImage own(8, 8, QImage::Format_ARGB32);
    own.fill(QColor(20, 160, 60));
    for (const Case& c :
         {Case{"full picture held", 1, true}, Case{"full picture not downloaded", 0, false}}) {
        SCOPED_TRACE(c.record);
        Image* image = uploadedImage();
        // With 1 the record holds its full picture and must keep its own thumbnail; with 0 the
        // platform's thumbnail must replace it.
        image->setFullSizeImageSynced(c.fullSizeImageSynced);
        image->setPrimitiveValue(QStringLiteral("thumbnail"), own);
        ASSERT_TRUE(context().save());
        Outcome thumb;
        ServerRequest::downloadImageWithPath(image->image()->url(),
                                             ServerRequest::ImageVersion::Thumbnail, image,
                                             thumb.completion());
        ASSERT_TRUE(thumb.wait());
        EXPECT_TRUE(thumb.success);
        ASSERT_TRUE(context().save());
        const QImage now = image->thumbnail();
        ASSERT_FALSE(now.isNull());
        // Converted to the original format first, since the stored thumbnail may come back in
        // another pixel format.
        EXPECT_EQ(now.convertToFormat(QImage::Format_ARGB32) == own, c.kept);
    }
}

TEST_F(PictureInFlightTest, AThumbnailArrivingAfterTheStoreClosedIsDroppedUnwritten) {
    Image* image = uploadedImage();
    const qint64 imageId = image->objectId();
    Outcome thumb;
    ServerRequest::downloadImageWithPath(
        image->image()->url(), ServerRequest::ImageVersion::Thumbnail, image, thumb.completion());
    // The store closes after the request has left but before the event loop can deliver the
    // answer.
    closeStoreWhileFreedMemoryIsPoisoned();
    const bool answered = thumb.wait();
    // Reopened before the ASSERT so that an early return still leaves the fixture with an open
    // store and a session.
    reopenStore();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(thumb.success);
    auto* stored = static_cast<Image*>(context().existingObject(imageId));
    ASSERT_NE(stored, nullptr);
    // The record read from the reopened store has no thumbnail, so the late answer wrote nothing.
    EXPECT_TRUE(stored->thumbnail().isNull());
}

// The picture is set back to not uploaded and saved; the store is closed as the upload request is
// sent, and after reopening the record must still show no upload and no url.
TEST_F(PictureInFlightTest, AnUploadAnsweredAfterTheStoreClosedReadsNothingBack) {
    Image* image = uploadedImage();
    const qint64 imageId = image->objectId();
    image->setFullSizeImageSynced(0);
    image->image()->setUrl(QString());
    ASSERT_TRUE(context().save());
    // The picture is encoded on a worker before the request leaves; the store closes as it
    // leaves.
    bool closed = false;
    PlatformClient::shared().setRequestObserver(
        [this, &closed](const PlatformClient::SentRequest&) {
            // std::exchange makes the observer close the store only for the first request it sees.
            if (!std::exchange(closed, true)) {
                closeStoreWhileFreedMemoryIsPoisoned();
            }
        });
    Outcome upload;
    ServerRequest::postImage(image, upload.completion());
    const bool answered = upload.wait();
    // The observer is removed before reopening so that later requests do not trigger it.
    PlatformClient::shared().setRequestObserver({});
    reopenStore();
    ASSERT_TRUE(closed);
    ASSERT_TRUE(answered);
    auto* stored = static_cast<Image*>(context().existingObject(imageId));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->fullSizeImageSynced(), 0);
    EXPECT_TRUE(stored->image()->url().isEmpty());
}

// A refusal that the platform does not ask to show reaches only the completion; a refused patient
// deletion with a stored password that no longer matches is also shown once through the presenter,
// with the completion's message.
TEST_F(PlatformTest, RefusalsReportTheMessageAndAlertOnlyWhenAsked) {
    login();
    QStringList shown;
    ErrorAlert::setPresenter([&shown](const QString& message) { shown << message; });

    // A refusal the platform does not ask to show: only the completion hears of it.
    auto* stranger = context().insert<Mole>();
    // A mole with an ssid the platform does not hold, so the delete is refused.
    stranger->setSsid(987654);
    Outcome quiet;
    ServerRequest::deleteObject(stranger, quiet.completion());
    ASSERT_TRUE(quiet.wait());
    EXPECT_FALSE(quiet.success);
    EXPECT_FALSE(quiet.content.toString().isEmpty());
    EXPECT_TRUE(shown.isEmpty());

    // Deleting a patient with a stored password that no longer matches: shown to the user.
    Outcome patients;
    ServerRequest::getUsersWithRole(1, std::nullopt, {}, patients.completion());
    ASSERT_TRUE(patients.wait());
    ASSERT_TRUE(KeychainCredentials::storeLogin(email, "not-the-password"));
    Outcome refused;
    ServerRequest::deleteObject(recordsOf(patients).first(), refused.completion());
    ASSERT_TRUE(refused.wait());
    EXPECT_FALSE(refused.success);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), refused.content.toString());
    // The presenter captures a local list, so it is removed before the list goes out of scope.
    ErrorAlert::setPresenter({});
}

// After the platform's token is invalidated through a test hook, two concurrent requests must
// together cause exactly one renewal, logged once, and a request after it succeeds with the new
// token.
TEST_F(PlatformTest, AnInvalidCsrfTokenIsRenewedOnceInTheBackground) {
    login();
    const QString firstToken = PlatformClient::shared().csrfToken();
    // A separate network manager, so the hook request does not go through PlatformClient's session
    // or counters.
    QNetworkAccessManager hook;
    QNetworkReply* reply =
        hook.post(QNetworkRequest(QUrl(baseUrl + "test-hooks/invalidate?what=csrf")), QByteArray());
    ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
    test::LogCapture capture;
    Outcome first;
    Outcome second;
    ServerRequest::getUsersWithRole(1, std::nullopt, {}, first.completion());
    ServerRequest::getUsersWithRole(1, std::nullopt, {}, second.completion());
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    // Renewal runs in the background after the completions, so its log line is polled for.
    ASSERT_TRUE(test::waitUntil([&] { return capture.count("Result of renewing CSRF = 1") == 1; }))
        << "no renewal";
    EXPECT_EQ(capture.count("MyError: CSRF is invalid. going to renew"), 1);

    EXPECT_NE(PlatformClient::shared().csrfToken(), firstToken);
    Outcome after;
    ServerRequest::getUsersWithRole(1, std::nullopt, {}, after.completion());
    ASSERT_TRUE(after.wait());
    EXPECT_TRUE(after.success);
}

// Uploads a diagnosis on a pulled checkup, and then pulls the patient's diagnoses: the pulled
// record must carry the same fields and be the very object uploaded.
TEST_F(PlatformTest, DiagnosesTravelNestedAndComeBackFlat) {
    login();
    Outcome patients;
    ServerRequest::getUsersWithRole(1, std::nullopt, {}, patients.completion());
    ASSERT_TRUE(patients.wait());
    auto* patient = static_cast<Patient*>(recordsOf(patients).first());
    Outcome moles;
    ServerRequest::getMolesForPatient(patient, {}, moles.completion());
    ASSERT_TRUE(moles.wait());
    Outcome checkups;
    ServerRequest::getCheckupsForPatient(patient, {}, checkups.completion());
    ASSERT_TRUE(checkups.wait());
    ASSERT_TRUE(checkups.success);
    auto* checkup = static_cast<Checkup*>(recordsOf(checkups).first());

    auto* diagnosis = Diagnosis::onlineDiagnosisWithCheckup(checkup);
    diagnosis->setUuid(SyncEntity::newUuid());
    diagnosis->setStatusId(3);
    diagnosis->setType(Diagnosis::TeleConsult);
    diagnosis->setPrimaryDiagID(11);
    diagnosis->setPrimaryDiagName("Seborrheic keratosis");
    diagnosis->setNotes("Stable.");
    Outcome upload;
    ServerRequest::postDiagnosis(diagnosis, upload.completion());
    ASSERT_TRUE(upload.wait());
    ASSERT_TRUE(upload.success) << upload.content.toString().toStdString();
    // The upload is expected to store a report hash on the diagnosis.
    EXPECT_FALSE(diagnosis->reportHash().isEmpty());
    const qint64 ssid = upload.content.toLongLong();
    diagnosis->setSsid(ssid); // as the upload pass records it

    Outcome pulled;
    ServerRequest::getDiagnosesForPatient(patient, {}, pulled.completion());
    ASSERT_TRUE(pulled.wait());
    bool found = false;
    for (ManagedObject* record : recordsOf(pulled)) {
        if (record->integerValue("ssid", -1) == ssid) {
            found = true;
            EXPECT_EQ(record->textValue("primaryDiagName"), "Seborrheic keratosis");
            EXPECT_EQ(record->integerValue("primaryDiagID"), 11);
            EXPECT_EQ(record, diagnosis); // matched by ssid and uuid
        }
    }
    EXPECT_TRUE(found);
}

// Searching by a patient's last name finds results, while a name that matches nothing still
// succeeds with an empty list. Templates are stored for the current doctor, and network
// connections arrive as maps holding a doctor_b key.
TEST_F(PlatformTest, SearchTemplatesAndConnections) {
    login();
    Outcome patients;
    ServerRequest::getUsersWithRole(1, std::nullopt, {}, patients.completion());
    ASSERT_TRUE(patients.wait());
    const QString lastName = recordsOf(patients).first()->textValue("lastName");
    ASSERT_FALSE(lastName.isEmpty());

    Outcome search;
    ServerRequest::searchForPatientWithKeyword(lastName, false, false, search.completion());
    ASSERT_TRUE(search.wait());
    EXPECT_TRUE(search.success);
    EXPECT_FALSE(search.content.toList().isEmpty());
    Outcome nothing;
    ServerRequest::searchForPatientWithKeyword("zz-no-such-name", false, false,
                                               nothing.completion());
    ASSERT_TRUE(nothing.wait());
    EXPECT_TRUE(nothing.success);
    EXPECT_TRUE(nothing.content.toList().isEmpty());

    Outcome templates;
    ServerRequest::getDiagnosisTemplatesWithCompletion(templates.completion());
    ASSERT_TRUE(templates.wait());
    ASSERT_TRUE(templates.success) << templates.content.toString().toStdString();
    const auto stored = context().fetch(FetchRequest::all("DiagnosisTemplate"));
    ASSERT_FALSE(stored.isEmpty());
    for (ManagedObject* record : stored) {
        EXPECT_EQ(record->object("doctor"), session->currentDoctor());
    }

    Outcome connections;
    ServerRequest::getNetworkConnectionsAfterDate({}, connections.completion());
    ASSERT_TRUE(connections.wait());
    ASSERT_TRUE(connections.success);
    const QVariantList entries = connections.content.toList();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.first().toMap().contains("doctor_b"));
}

// A loopback server that keeps the head of every request and answers 404.
class CapturingServer {
public:
    // Port 0 lets the system choose a free port, which url() then reads back.
    CapturingServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // Takes every connection queued so far, since one newConnection signal may stand for
            // several.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    // Keeps the text before the first blank line; without one, QByteArray::left
                    // with -1 keeps everything read.
                    heads.append(QString::fromLatin1(head.left(head.indexOf("\r\n\r\n"))));
                    // Every request gets an empty 404 and a closed connection, so each client call
                    // completes, with a failure, soon after sending.
                    socket->write(
                        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char* host) const {
        return QStringLiteral("http://%1:%2/").arg(host).arg(server_.serverPort());
    }
    // Waits up to 10 s until at least count heads have arrived.
    bool waitFor(int count) {
        return test::waitUntil([&] { return heads.size() >= count; }, 10000);
    }
    QStringList heads;

private:
    QTcpServer server_;
};

// The query of a request head, read as a standard form decoder reads it ("+" is a blank).
QMap<QString, QString> formDecodedQuery(const QString& head) {
    // In a request line such as "GET /path?a=1 HTTP/1.1", the second space-separated field is the
    // target; the query is everything after its first question mark.
    const QString target = head.section(' ', 1, 1);
    QMap<QString, QString> values;
    for (const QString& pair : target.section('?', 1).split('&', Qt::SkipEmptyParts)) {
        // Plus signs become blanks before percent-decoding, as form decoders do, so "a%2Bb"
        // decodes to "a+b" but "a+b" decodes to "a b".
        auto decode = [](QString text) {
            return QUrl::fromPercentEncoding(text.replace('+', ' ').toLatin1());
        };
        // The key is the text before the first equals sign and the value all text after it, so an
        // equals sign inside a value is kept.
        values.insert(decode(pair.section('=', 0, 0)), decode(pair.section('=', 1)));
    }
    return values;
}

// The chosen time's wire string contains a plus sign, so it survives a form decoder only if the
// client percent-encoded it; the 404 answer makes the call fail, but the head is captured first.
TEST_F(PlatformTest, QueryValuesReachAStandardFormDecoderIntact) {
    login();
    CapturingServer capture;
    PlatformClient::shared().setBaseUrl(QUrl(capture.url("127.0.0.1")));
    auto* patient = context().insert<Patient>();
    patient->setSsid(5);
    const QDateTime after(QDate(2024, 2, 29), QTime(23, 5, 9), Qt::UTC);
    Outcome outcome;
    ServerRequest::getMolesForPatient(patient, after, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(capture.waitFor(1));
    const auto query = formDecodedQuery(capture.heads.first());
    EXPECT_EQ(query.value("last_date"), ServerDates::stringDateTimeFromDate(after));
    EXPECT_TRUE(query.value("last_date").contains('+')) << capture.heads.first().toStdString();
    EXPECT_EQ(query.value("patient_id"), "5");
}

TEST_F(PlatformTest, TheSessionAndTokenGoOnlyToThePlatformsHost) {
    login();
    ASSERT_FALSE(PlatformClient::shared().csrfToken().isEmpty());
    CapturingServer capture;
    // The same server under the platform's name and under another one.
    PlatformClient::shared().setBaseUrl(QUrl(capture.url("127.0.0.1")));
    Outcome own;
    ServerRequest::downloadImageWithPath("/media/own.jpg", own.completion());
    ASSERT_TRUE(own.wait());
    Outcome cloud;
    ServerRequest::downloadImageWithPath("/media/cloud/" + capture.url("localhost") + "cloud.jpg",
                                         cloud.completion());
    ASSERT_TRUE(cloud.wait());
    ASSERT_TRUE(capture.waitFor(2));
    // Lower-cased because header names are case-insensitive.
    const QString ownHead = capture.heads.at(0).toLower();
    const QString cloudHead = capture.heads.at(1).toLower();
    EXPECT_TRUE(ownHead.contains("x-csrftoken:")) << ownHead.toStdString();
    EXPECT_FALSE(cloudHead.contains("x-csrftoken")) << cloudHead.toStdString();
    EXPECT_FALSE(cloudHead.contains("cookie:")) << cloudHead.toStdString();
    EXPECT_FALSE(cloudHead.contains("referer:")) << cloudHead.toStdString();
}

// Answers every request with `bodyBytes` bytes, announcing the length or not (then the end of
// the connection ends the body).
class BulkyServer {
public:
    // Without a Content-Length the body ends when the connection closes, so the client can only
    // find out the size while reading.
    BulkyServer(qint64 bodyBytes, bool announced) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, bodyBytes, announced] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Captures by value because the slot runs after the constructor's lambda has
                // returned.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
                    socket->readAll();
                    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n";
                    head += announced ? "Content-Length: " + QByteArray::number(bodyBytes) + "\r\n"
                                      : QByteArray();
                    socket->write(head + "Connection: close\r\n\r\n");
                    socket->write(QByteArray(static_cast<qsizetype>(bodyBytes), 'x'));
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/media/big.jpg").arg(server_.serverPort());
    }

private:
    QTcpServer server_;
};

TEST(PictureDownloads, AnAnswerLargerThanTheLimitIsAbandonedAnnouncedOrNot) {
    struct Case {
        qint64 bodyBytes;
        bool announced;
        bool accepted;
    };
    // The limit is 200 KiB, 204800 bytes. A body of exactly that size must be accepted whether
    // announced or not, and eight times that, 1638400 bytes, must be refused with a "too large"
    // message and no data.
    constexpr qint64 kLimit = 200 * 1024;
    PlatformClient::shared().setMaxDownloadBytes(kLimit);
    for (const Case& c : {Case{kLimit, true, true}, Case{kLimit, false, true},
                          Case{kLimit * 8, true, false}, Case{kLimit * 8, false, false}}) {
        BulkyServer server(c.bodyBytes, c.announced);
        // The base URL is the server's root, so the picture URL is on the platform's own host.
        PlatformClient::shared().setBaseUrl(QUrl(server.url()).adjusted(QUrl::RemovePath));
        bool done = false;
        bool ok = false;
        QByteArray received;
        QString error;
        PlatformClient::shared().get(QUrl(server.url()),
                                     [&](bool success, const QByteArray& data, const QString& why) {
                                         done = true;
                                         ok = success;
                                         received = data;
                                         error = why;
                                     });
        // Up to 20 s per case, since the large bodies are written in one go over loopback.
        ASSERT_TRUE(test::waitUntil([&] { return done; }, 20000)) << c.bodyBytes;
        EXPECT_EQ(ok, c.accepted) << c.bodyBytes << " " << c.announced;
        EXPECT_EQ(received.size(), c.accepted ? c.bodyBytes : 0) << c.bodyBytes;
        if (!c.accepted) {
            EXPECT_TRUE(error.contains("too large")) << error.toStdString();
        }
    }
    // Restores the default limit for later tests.
    PlatformClient::shared().setMaxDownloadBytes(PlatformClient::kMaxDownloadBytes);
}

bool networkThreadRuns() {
    // Linux keeps thread names to 15 characters, so this prefix is what the name of Qt's network
    // access thread can show.
    return test::threadsNamed(QStringLiteral("QNetworkAccessM")) > 0;
}

// Qt's network thread must be gone before the application object is: the application's end
// releases the network, abandoning what is in flight, and a later request starts afresh.
TEST(PlatformNetwork, ReleasingEndsTheNetworkThreadAndAbandonsRequestsInFlight) {
    // The connection stays open without an answer, so the request stays in flight until the
    // network is released.
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QUrl silentUrl(
        QStringLiteral("http://127.0.0.1:%1/media/a.jpg").arg(silent.serverPort()));
    PlatformClient::shared().setBaseUrl(silentUrl.adjusted(QUrl::RemovePath));
    int answered = 0;
    PlatformClient::shared().get(silentUrl,
                                 [&](bool, const QByteArray&, const QString&) { ++answered; });
    // Waits for the connection to reach the server, so the request has really been sent before the
    // release.
    ASSERT_TRUE(test::waitUntil([&] { return silent.hasPendingConnections(); }, 10000));
    ASSERT_TRUE(networkThreadRuns());

    PlatformClient::shared().releaseNetwork();
    EXPECT_TRUE(test::waitUntil([] { return !networkThreadRuns(); }, 5000));
    // An extra 300 ms of event loop gives an abandoned request time to call back, which must not
    // happen.
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(answered, 0);

    // A new request after the release must start the network again and succeed.
    BulkyServer answering(1000, true);
    bool ok = false;
    bool done = false;
    PlatformClient::shared().get(QUrl(answering.url()),
                                 [&](bool success, const QByteArray&, const QString&) {
                                     ok = success;
                                     done = true;
                                 });
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 20000));
    EXPECT_TRUE(ok);
}

// Picture links are accepted over https to any host and over plain http only for loopback hosts;
// other schemes are refused. A refused cloud link fails without any request being counted.
TEST(PictureLinks, PlainHttpOnlyOnThisMachine) {
    PlatformClient::shared().setBaseUrl(QUrl("https://platform.example.org/"));
    const std::pair<const char*, bool> cases[] = {
        {"https://bucket.example.org/a.jpg", true},
        {"http://bucket.example.org/a.jpg", false},
        {"https://platform.example.org/media/a.jpg", true},
        {"http://platform.example.org/media/a.jpg", false},
        {"http://127.0.0.1:9/a.jpg", true},
        {"http://localhost/a.jpg", true},
        {"ftp://127.0.0.1/a.jpg", false}};
    for (const auto& [url, accepted] : cases) {
        EXPECT_EQ(PlatformClient::shared().isAcceptablePictureUrl(QUrl(url)), accepted) << url;
    }
    const quint64 sent = PlatformClient::shared().requestsSent();
    Outcome refused;
    ServerRequest::downloadImageWithPath("/media/cloud/http://bucket.example.org/a.jpg",
                                         refused.completion());
    ASSERT_TRUE(refused.wait());
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(PlatformClient::shared().requestsSent(), sent);
}

// A path starting with "/media/cloud/" yields the URL that follows it, but only an http or https
// one; file and javascript links yield an empty URL. Other paths, with or without a leading slash,
// are resolved against the base URL, so the cloud marker further inside a path is just part of
// that path, and an empty path gives an empty URL.
TEST(ImagePaths, CloudReferencesAndRelativePaths) {
    PlatformClient::shared().setBaseUrl(QUrl("http://127.0.0.1:9/"));
    const std::pair<const char*, const char*> cases[] = {
        {"/media/cloud/https://bucket.example.org/a/b.jpg", "https://bucket.example.org/a/b.jpg"},
        {"/media/cloud/file:///etc/passwd", ""},
        {"/media/cloud/javascript:alert(1)", ""},
        {"/media/uploads/a.jpg", "http://127.0.0.1:9/media/uploads/a.jpg"},
        {"media/uploads/a.jpg", "http://127.0.0.1:9/media/uploads/a.jpg"},
        {"/files/x/media/cloud/https://e.org/a.jpg",
         "http://127.0.0.1:9/files/x/media/cloud/https://e.org/a.jpg"},
        {"", ""}};
    for (const auto& [path, url] : cases) {
        EXPECT_EQ(ServerRequest::imageUrlForPath(path).toString(), url) << path;
    }
}

// A base URL must be https, or plain http to a loopback host including IPv6 ::1; unparseable input
// and other schemes are refused.
TEST(BaseUrls, PlainHttpOnlyForLoopback) {
    const std::pair<const char*, bool> cases[] = {{"https://platform.example.org/", true},
                                                  {"http://127.0.0.1:8080/", true},
                                                  {"http://localhost:8080/", true},
                                                  {"http://[::1]:8080/", true},
                                                  {"http://platform.example.org/", false},
                                                  {"ftp://127.0.0.1/", false},
                                                  {"not a url", false}};
    for (const auto& [url, accepted] : cases) {
        EXPECT_EQ(PlatformClient::isAcceptableBaseUrl(QUrl(url), false), accepted) << url;
    }
    // With the second argument true, plain http to a non-loopback host is accepted as well.
    EXPECT_TRUE(PlatformClient::isAcceptableBaseUrl(QUrl("http://platform.example.org/"), true));
}

// The token is the value after "csrftoken=" up to the next semicolon, found on any line of the
// header; a header without that cookie, or an empty one, gives an empty string.
TEST(CsrfCookie, TokenIsTakenFromTheCookieHeaderOnly) {
    EXPECT_EQ(PlatformClient::csrfTokenFromCookieHeader("csrftoken=abc123; Path=/; HttpOnly"),
              "abc123");
    EXPECT_EQ(
        PlatformClient::csrfTokenFromCookieHeader("sessionid=x; Path=/\ncsrftoken=tok; Path=/"),
        "tok");
    EXPECT_EQ(PlatformClient::csrfTokenFromCookieHeader("sessionid=x; Path=/"), "");
    EXPECT_EQ(PlatformClient::csrfTokenFromCookieHeader(""), "");
}

} // namespace
} // namespace cutivo
