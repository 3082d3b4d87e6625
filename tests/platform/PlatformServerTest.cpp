// End-to-end tests: the real cutivo-platform as a child process, spoken to over HTTP.
#include <thread>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>
#include <httplib.h>

#include "PlatformClient.h"
#include "PlatformProcess.h"

namespace cutivo::platform::testing {
namespace {

// Reference cut-off sent as last_date when a test wants every record listed. The unit test shows
// this exact text parses to midnight UTC on 2001-01-01. The "+" in it must be percent-encoded when
// written into a URL by hand.
const std::string kReferenceDate = "2001-01-01 00:00:00 +00:00";

// Every answer wraps its status in a "response" object. A missing key yields an empty string, so a
// malformed answer simply fails a comparison with "success" instead of throwing.
QString resultOf(const QJsonObject& answer) {
    return answer.value("response").toObject().value("result").toString();
}

QString messageOf(const QJsonObject& answer) {
    return answer.value("response").toObject().value("message").toString();
}

// JSON numbers arrive as doubles and are narrowed back to ids. An answer without an ssid gives -1,
// the same value the tests send as ssid when they ask for a new record.
qint64 ssidOf(const QJsonObject& answer) {
    return qint64(answer.value("response").toObject().value("ssid").toDouble(-1));
}

// The list of records returned by a pull, or an empty array if the answer has none.
QJsonArray objects(const QJsonObject& answer) {
    return answer.value("object").toArray();
}

// Linear search by ssid that returns the first match, or nullopt. Tests use it to pick their own
// record out of a list that may also hold demo records, in any order.
std::optional<QJsonObject> withSsid(const QJsonArray& records, qint64 ssid) {
    for (const QJsonValue& record : records) {
        if (qint64(record.toObject().value("ssid").toDouble()) == ssid) {
            return record.toObject();
        }
    }
    return std::nullopt;
}

// Builds a JPEG in memory: a light fill with a darker square over the middle third, at quality 95.
// The sizes the tests ask for (1600x1200, 300x200) let the server's scaled versions be checked by
// their dimensions.
std::string jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(220, 180, 150));
    for (int y = height / 3; y < 2 * height / 3; ++y) {
        for (int x = width / 3; x < 2 * width / 3; ++x) {
            image.setPixel(x, y, qRgb(90, 60, 40));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes.toStdString();
}

// Empty filename and content type make this a plain form field rather than a file part.
httplib::MultipartFormData field(const std::string& name, const std::string& value) {
    return {name, value, "", ""};
}

// Each test gets its own child server with a fresh data folder, and a client on its port. Tests
// call login() themselves, so a test can check anonymous requests first.
class PlatformServerTest : public ::testing::Test {
protected:
    // The server is started when the fixture is constructed. If it never reported a port, the test
    // stops here and its first output lines are printed to explain why.
    void SetUp() override {
        ASSERT_TRUE(platform.started()) << platform.firstLines().toStdString();
        client = std::make_unique<PlatformClient>(platform.port());
    }

    // Logs in with the demo account and keeps the doctor's ssid. Later requests send that ssid as
    // user_id.
    void login() {
        const QJsonObject answer = client->login(platform.demoEmail(), platform.demoPassword());
        ASSERT_EQ(resultOf(answer), "success") << messageOf(answer).toStdString();
        doctorSsid = ssidOf(answer);
    }

    std::string doctorId() const { return std::to_string(doctorSsid); }

    // Copies the caller's fields and appends user_id, so callers pass only record fields.
    QJsonObject postPatient(const std::vector<httplib::MultipartFormData>& fields) {
        std::vector<httplib::MultipartFormData> parts = fields;
        parts.push_back(field("user_id", doctorId()));
        return client->postMultipart("/account/patient", parts);
    }

    // Pulls the logged-in doctor's patients changed after lastDate.
    QJsonArray patients(const std::string& lastDate) {
        return objects(
            client->get("/account/patient", {{"user_id", doctorId()}, {"last_date", lastDate}}));
    }

    // An ssid of -1 asks for a new record, and a fresh sync_uuid keeps the server from matching an
    // earlier upload. On failure EXPECT records the error without stopping the test, and the
    // returned ssid is -1.
    qint64 createPatient(const std::string& firstName) {
        const QJsonObject answer =
            postPatient({field("first_name", firstName), field("last_name", "Test"),
                         field("ssid", "-1"), field("gender", "1"),
                         field("sync_uuid", QUuid::createUuid().toString().toStdString())});
        EXPECT_EQ(resultOf(answer), "success") << messageOf(answer).toStdString();
        return ssidOf(answer);
    }

    // Creates a mole on the given patient and checks that the answer echoes patient_id back as a
    // number.
    qint64 createMole(qint64 patient) {
        const QJsonObject answer =
            client->postJson("/archive/mole", {{"user_id", doctorSsid},
                                               {"patient_id", patient},
                                               {"tag", "T1"},
                                               {"body_site", "Back"},
                                               {"x", 10.5},
                                               {"y", 20.0},
                                               {"facing", 1},
                                               {"sync_uuid", QUuid::createUuid().toString()}});
        EXPECT_EQ(resultOf(answer), "success") << messageOf(answer).toStdString();
        EXPECT_EQ(answer.value("object").toObject().value("patient_id").toDouble(), patient);
        return ssidOf(answer);
    }

    // Creates a checkup on the given mole with a fixed ISO date and no diagnosis requested.
    // Returns its ssid.
    qint64 createCheckup(qint64 mole) {
        const QJsonObject answer =
            client->postJson("/archive/checkup", {{"user_id", doctorSsid},
                                                  {"mole_id", mole},
                                                  {"date", "2024-03-09T14:05:00Z"},
                                                  {"is_diagnosis_requested", 0},
                                                  {"sync_uuid", QUuid::createUuid().toString()}});
        EXPECT_EQ(resultOf(answer), "success") << messageOf(answer).toStdString();
        return ssidOf(answer);
    }

    PlatformProcess platform;
    std::unique_ptr<PlatformClient> client;
    qint64 doctorSsid = -1;
};

// After login the client holds a 64-character CSRF token and a separate session id. The doctor
// record comes back without any password field.
TEST_F(PlatformServerTest, LoginSetsCsrfAndSessionCookiesAndAnswersTheDoctor) {
    const QJsonObject answer = client->login(platform.demoEmail(), platform.demoPassword());
    EXPECT_EQ(resultOf(answer), "success");
    EXPECT_EQ(client->csrfToken().size(), 64);
    EXPECT_FALSE(client->sessionId().isEmpty());
    EXPECT_NE(client->csrfToken(), client->sessionId());
    const QJsonObject doctor = answer.value("object").toObject();
    EXPECT_EQ(doctor.value("email").toString(), platform.demoEmail());
    EXPECT_EQ(doctor.value("ssid").toDouble(), ssidOf(answer));
    EXPECT_TRUE(doctor.value("total_body").toBool());
    EXPECT_FALSE(doctor.contains("password"));

    // The client then fetches its own record by e-mail, as a JSON body of parameters.
    const QJsonObject own = client->postJson(
        "/account/get_doctor",
        {{"email", platform.demoEmail()}, {"last_date", QString::fromStdString(kReferenceDate)}});
    EXPECT_EQ(resultOf(own), "success");
    EXPECT_EQ(own.value("object").toObject().value("ssid").toDouble(), ssidOf(answer));
    // With a last_date far in the future the pull still succeeds but the object is null: nothing
    // changed after that date.
    const QJsonObject unchanged =
        client->postJson("/account/get_doctor", {{"email", platform.demoEmail()},
                                                 {"last_date", "2999-01-01 00:00:00 +00:00"}});
    EXPECT_EQ(resultOf(unchanged), "success");
    EXPECT_TRUE(unchanged.value("object").isNull());
}

// A fresh client per case keeps cookies from one attempt out of the next. Each refusal must leave
// both the token and the session empty, including for an empty e-mail and password.
TEST_F(PlatformServerTest, LoginRefusesWrongCredentialsWithoutCookies) {
    const std::pair<QString, QString> cases[] = {
        {platform.demoEmail(), "wrong password"},
        {platform.demoEmail(), ""},
        {"nobody@demo.cutivo.test", platform.demoPassword()},
        {"", ""},
    };
    for (const auto& [email, password] : cases) {
        PlatformClient fresh(platform.port());
        const QJsonObject answer = fresh.login(email, password);
        EXPECT_EQ(resultOf(answer), "failure") << email.toStdString();
        EXPECT_TRUE(fresh.csrfToken().isEmpty());
        EXPECT_TRUE(fresh.sessionId().isEmpty());
    }
}

// A request without a session is answered with HTTP 200 and a failure envelope, not an HTTP error
// status. This holds for GET, JSON and multipart requests alike.
TEST_F(PlatformServerTest, RequestsWithoutSessionAskToLoginFirst) {
    auto expectLoginFirst = [](const QJsonObject& answer, const char* what) {
        EXPECT_EQ(answer.value("http_status").toInt(), 200) << what;
        EXPECT_EQ(resultOf(answer), "failure") << what;
        EXPECT_EQ(messageOf(answer), "please login first") << what;
    };
    expectLoginFirst(client->get("/account/patient", {{"last_date", kReferenceDate}}), "patients");
    expectLoginFirst(client->get("/archive/mole", {{"patient_id", "1"}}), "moles");
    expectLoginFirst(client->get("/settings/v1/templates"), "templates");
    expectLoginFirst(client->postJson("/archive/mole", {{"patient_id", 1}}), "mole upload");
    expectLoginFirst(client->postMultipart("/account/patient", {field("first_name", "X")}),
                     "patient upload");

    // After logout the same request is refused again, so logout ends the session on the server and
    // not only in the client.
    login();
    EXPECT_EQ(resultOf(client->get("/settings/v1/templates")), "success");
    EXPECT_EQ(resultOf(client->get("/account/logout")), "success");
    expectLoginFirst(client->get("/settings/v1/templates"), "after logout");
}

// First a made-up 16-character token, then an empty header value. Both cases get the error "csrf"
// for a GET and for a JSON upload alike.
TEST_F(PlatformServerTest, WrongCsrfHeaderIsAnsweredWithTheCsrfError) {
    login();
    const std::optional<QString> headers[] = {QString("0123456789abcdef"), QString()};
    for (const std::optional<QString>& header : headers) {
        client->overrideCsrfHeader(header);
        const QJsonObject answer = client->get("/account/patient", {{"user_id", doctorId()}});
        EXPECT_EQ(resultOf(answer), "failure");
        EXPECT_EQ(answer.value("object").toObject().value("error").toString(), "csrf");
        const QJsonObject upload =
            client->postJson("/archive/mole", {{"user_id", doctorSsid}, {"patient_id", 1}});
        EXPECT_EQ(upload.value("object").toObject().value("error").toString(), "csrf");
    }
    // std::nullopt ends the override, and the client's own token is accepted again.
    client->overrideCsrfHeader(std::nullopt);
    EXPECT_EQ(resultOf(client->get("/account/patient", {{"user_id", doctorId()}})), "success");
}

// Only a server started with --test-hooks has this endpoint. The hooks client never logs in, so
// the hook itself needs no session.
TEST(PlatformServerHookTest, TestHookInvalidatesTokensAndSessionsUntilTheNextLogin) {
    PlatformProcess platform({"--test-hooks"});
    ASSERT_TRUE(platform.started());
    PlatformClient client(platform.port());
    auto login = [&] {
        ASSERT_EQ(resultOf(client.login(platform.demoEmail(), platform.demoPassword())), "success");
    };
    login();
    PlatformClient hooks(platform.port());
    // Dropping CSRF tokens keeps the session alive but fails the next request with the "csrf"
    // error. The login at the following step issues a new token that works.
    EXPECT_EQ(resultOf(hooks.postJson("/test-hooks/invalidate?what=csrf", {})), "success");
    QJsonObject answer = client.get("/settings/v1/templates");
    EXPECT_EQ(answer.value("object").toObject().value("error").toString(), "csrf");

    login();
    EXPECT_EQ(resultOf(client.get("/settings/v1/templates")), "success");
    // Dropping sessions instead gives the "please login first" answer, until the final login.
    EXPECT_EQ(resultOf(hooks.postJson("/test-hooks/invalidate?what=sessions", {})), "success");
    EXPECT_EQ(messageOf(client.get("/settings/v1/templates")), "please login first");

    login();
    EXPECT_EQ(resultOf(client.get("/settings/v1/templates")), "success");
}

// Explicit --demo-email and --demo-password are reported back by the process and accepted at
// login.
TEST(PlatformServerOptionsTest, DemoAccountAndTestHooksFollowTheOptions) {
    PlatformProcess plain({"--demo-email", "dr.given@demo.test", "--demo-password", "given-pw"});
    ASSERT_TRUE(plain.started()) << plain.firstLines().toStdString();
    EXPECT_EQ(plain.demoEmail(), "dr.given@demo.test");
    EXPECT_EQ(plain.demoPassword(), "given-pw");
    PlatformClient client(plain.port());
    EXPECT_EQ(resultOf(client.login("dr.given@demo.test", "given-pw")), "success");
    // A raw httplib client sees the HTTP status itself. Without --test-hooks the hook path is a
    // plain 404, and the logged-in session is unaffected.
    httplib::Client http("127.0.0.1", plain.port());
    const auto hook = http.Post("/test-hooks/invalidate", "", "application/json");
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook->status, 404);
    EXPECT_EQ(resultOf(client.get("/settings/v1/templates")), "success");
}

TEST_F(PlatformServerTest, PatientIsCreatedUpdatedAndListedAfterLastDate) {
    login();
    const std::string uuid = QUuid::createUuid().toString().toStdString();
    // The password part is sent on purpose. The listing must not contain it, and username is taken
    // from the e-mail.
    const QJsonObject created =
        postPatient({field("ssid", "-1"), field("sync_uuid", uuid), field("first_name", "Ada"),
                     field("last_name", "Lovelace"), field("email", "ada@example.test"),
                     field("health_no", "HN-42"), field("gender", "2"),
                     field("password", "not kept"), field("dob", "1815-12-10")});
    ASSERT_EQ(resultOf(created), "success") << messageOf(created).toStdString();
    const qint64 ada = ssidOf(created);
    EXPECT_EQ(created.value("object").toObject().value("username").toString(), "ada@example.test");
    const qint64 other = createPatient("Other");

    // A retried upload without an ssid finds the record by its sync_uuid.
    EXPECT_EQ(ssidOf(postPatient(
                  {field("ssid", "-1"), field("sync_uuid", uuid), field("first_name", "Ada")})),
              ada);

    const QJsonArray all = patients(kReferenceDate);
    const auto listed = withSsid(all, ada);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->value("last_name").toString(), "Lovelace");
    EXPECT_EQ(listed->value("gender").toDouble(), 2);
    // Permission 0 marks a patient the doctor created; the demo test counts 1 as shared.
    EXPECT_EQ(listed->value("permission").toDouble(), 0);
    EXPECT_EQ(listed->value("sync_uuid").toString().toStdString(), uuid);
    EXPECT_FALSE(listed->value("is_deleted").toBool());
    EXPECT_FALSE(listed->contains("password"));
    EXPECT_TRUE(withSsid(all, other));

    // Wire dates carry whole seconds, so waiting over a second puts the cutoff in a later second
    // than the creations. Only the update then falls after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const std::string cutoff = PlatformClient::lastDate(QDateTime::currentMSecsSinceEpoch());
    const QJsonObject updated =
        postPatient({field("ssid", std::to_string(ada)), field("first_name", "Augusta")});
    EXPECT_EQ(ssidOf(updated), ada);

    // Exactly one record changed after the cutoff. The update sent only first_name, yet last_name
    // is still there, so an upload by ssid merges into the stored fields.
    const QJsonArray changed = patients(cutoff);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].toObject().value("first_name").toString(), "Augusta");
    EXPECT_EQ(changed[0].toObject().value("last_name").toString(), "Lovelace");
    EXPECT_EQ(changed[0].toObject().value("ssid").toDouble(), ada);

    // A last_date the server cannot parse fails the whole pull rather than listing everything.
    const QJsonObject bad =
        client->get("/account/patient", {{"user_id", doctorId()}, {"last_date", "yesterday"}});
    EXPECT_EQ(resultOf(bad), "failure");
}

TEST_F(PlatformServerTest, UploadedImageIsStoredWithThumbAndMediumVersions) {
    login();
    // Builds the patient, mole and checkup chain an image needs.
    const qint64 checkup = createCheckup(createMole(createPatient("Imaged")));
    // Every value in a multipart upload is text. The answer shows the server types them by key:
    // zoom_ratio comes back as 1.5 and has_parent as true. The uploaded file name is not reused in
    // the stored path.
    const QJsonObject answer = client->postMultipart(
        "/archive/image", {field("user_id", doctorId()),
                           field("checkup_id", std::to_string(checkup)),
                           field("mole_id", "0"),
                           field("image_type", "1"),
                           field("zoom_ratio", "1.5"),
                           field("has_parent", "true"),
                           field("comment", "left shoulder"),
                           field("sync_uuid", "IMG-1"),
                           {"mole_image", jpeg(1600, 1200), "image.jpg", "image/jpg"}});
    ASSERT_EQ(resultOf(answer), "success") << messageOf(answer).toStdString();
    const QJsonObject image = answer.value("object").toObject();
    const QString path = image.value("image").toString();
    ASSERT_TRUE(path.startsWith("/media/") && path.endsWith(".jpg")) << path.toStdString();
    EXPECT_FALSE(path.contains("image.jpg"));
    EXPECT_EQ(image.value("zoom_ratio").toDouble(), 1.5);
    EXPECT_TRUE(image.value("has_parent").toBool());

    // Thumb and medium keep the 4:3 shape: 1600x1200 gives 200x150 and 800x600.
    const std::pair<const char*, QSize> versions[] = {
        {"", QSize(1600, 1200)}, {"_thumb", QSize(200, 150)}, {"_medium", QSize(800, 600)}};
    for (const auto& [suffix, size] : versions) {
        // The suffix goes in before ".jpg"; the empty suffix fetches the original.
        const QString versionPath = QString(path).replace(".jpg", QString(suffix) + ".jpg");
        const RawAnswer file = client->getRaw(versionPath.toStdString());
        ASSERT_EQ(file.status, 200) << versionPath.toStdString();
        EXPECT_EQ(file.contentType, "image/jpeg");
        const QImage decoded = QImage::fromData(QByteArray::fromStdString(file.body));
        EXPECT_EQ(decoded.size(), size) << suffix;
    }
    // Media needs a session: a client without one gets 403. A path climbing out of the media
    // folder to the database file gets 404.
    PlatformClient stranger(platform.port());
    EXPECT_EQ(stranger.getRaw(path.toStdString()).status, 403);
    EXPECT_EQ(client->getRaw("/media/images/../platform.sqlite").status, 404);

    // Plain text labelled as a JPEG is refused, with show_message set so the message is meant for
    // display.
    const QJsonObject notPicture = client->postMultipart(
        "/archive/image", {field("user_id", doctorId()),
                           field("checkup_id", std::to_string(checkup)),
                           {"mole_image", "plain text", "image.jpg", "image/jpg"}});
    EXPECT_EQ(resultOf(notPicture), "failure");
    EXPECT_TRUE(notPicture.value("response").toObject().value("show_message").toBool());
}

TEST_F(PlatformServerTest, ImagePullFiltersByImageType) {
    login();
    const qint64 patient = createPatient("Typed");
    const qint64 checkup = createCheckup(createMole(patient));
    // Uploads one image of type 0 and one of type 1 to the same checkup.
    for (const char* type : {"0", "1"}) {
        const QJsonObject answer = client->postMultipart(
            "/archive/image", {field("user_id", doctorId()),
                               field("checkup_id", std::to_string(checkup)),
                               field("image_type", type),
                               {"mole_image", jpeg(300, 200), "image.jpg", "image/jpg"}});
        ASSERT_EQ(resultOf(answer), "success");
    }
    // Each filtered pull must return exactly the one image of its type, tied to the checkup.
    for (const int type : {0, 1}) {
        const QJsonArray images =
            objects(client->get("/archive/image", {{"user_id", doctorId()},
                                                   {"patient_id", std::to_string(patient)},
                                                   {"image_type", std::to_string(type)},
                                                   {"last_date", kReferenceDate}}));
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0].toObject().value("image_type").toDouble(), type);
        EXPECT_EQ(images[0].toObject().value("checkup_id").toDouble(), checkup);
    }
}

TEST_F(PlatformServerTest, DeletedRecordsAreListedWithIsDeleted) {
    login();
    const qint64 patient = createPatient("Deleted");
    const qint64 mole = createMole(patient);
    const qint64 checkup = createCheckup(mole);
    // Only the mole is deleted here, yet its checkup is also listed as deleted. Deleted records
    // stay in pulls, flagged with is_deleted.
    const QJsonObject deleted = client->postJson(
        "/archive/delete", {{"user_id", doctorSsid}, {"ssid", mole}, {"type", "Mole"}});
    ASSERT_EQ(resultOf(deleted), "success") << messageOf(deleted).toStdString();

    const std::vector<std::pair<std::string, std::string>> query = {
        {"user_id", doctorId()},
        {"patient_id", std::to_string(patient)},
        {"last_date", kReferenceDate}};
    const auto listedMole = withSsid(objects(client->get("/archive/mole", query)), mole);
    ASSERT_TRUE(listedMole);
    EXPECT_TRUE(listedMole->value("is_deleted").toBool());
    const auto listedCheckup = withSsid(objects(client->get("/archive/checkup", query)), checkup);
    ASSERT_TRUE(listedCheckup);
    EXPECT_TRUE(listedCheckup->value("is_deleted").toBool());
    // A checkup cannot be added under a deleted mole.
    EXPECT_EQ(resultOf(client->postJson("/archive/checkup",
                                        {{"user_id", doctorSsid}, {"mole_id", mole}})),
              "failure");

    // A patient is deleted only with the doctor's own credentials.
    const QJsonObject refused =
        client->postJson("/archive/delete", {{"ssid", patient},
                                             {"type", "Patient"},
                                             {"username", platform.demoEmail()},
                                             {"password", "wrong"}});
    // A wrong password refuses the patient deletion with a message meant for display.
    EXPECT_EQ(resultOf(refused), "failure");
    EXPECT_TRUE(refused.value("response").toObject().value("show_message").toBool());
    const QJsonObject confirmed =
        client->postJson("/archive/delete", {{"ssid", patient},
                                             {"type", "Patient"},
                                             {"username", platform.demoEmail()},
                                             {"password", platform.demoPassword()}});
    EXPECT_EQ(resultOf(confirmed), "success");
    const auto listedPatient = withSsid(patients(kReferenceDate), patient);
    ASSERT_TRUE(listedPatient);
    EXPECT_TRUE(listedPatient->value("is_deleted").toBool());

    // Doctor records cannot be deleted through this route.
    EXPECT_EQ(
        resultOf(client->postJson("/archive/delete", {{"ssid", patient}, {"type", "Doctor"}})),
        "failure");
}

// The nested "diagnosis" object is flattened into primary_diagnosis_id and primary_diagnosis_name.
// question_answers is not echoed back. Type 1 comes back with is_on_site true; the unit test shows
// false for type 0.
TEST_F(PlatformServerTest, DiagnosisUploadIsAnsweredFlatWithItsReport) {
    login();
    const qint64 checkup = createCheckup(createMole(createPatient("Diagnosed")));
    const QJsonObject answer = client->postJson(
        "/archive/v2/diagnosis",
        {{"user_id", doctorSsid},
         {"checkup_id", checkup},
         {"diagnosis_type", 1},
         {"status_id", 5},
         {"notes", "Excise (soon)"},
         {"doctor", "Dr. Test"},
         {"diagnosis", QJsonObject{{"primary_id", 201}, {"primary", "Dysplastic naevus"}}},
         {"question_answers", QJsonArray{QJsonObject{{"question_id", 1}}}}});
    ASSERT_EQ(resultOf(answer), "success") << messageOf(answer).toStdString();
    const QJsonObject diagnosis = answer.value("object").toObject();
    EXPECT_EQ(diagnosis.value("type").toDouble(), 1);
    EXPECT_TRUE(diagnosis.value("is_on_site").toBool());
    EXPECT_EQ(diagnosis.value("primary_diagnosis_id").toDouble(), 201);
    EXPECT_EQ(diagnosis.value("primary_diagnosis_name").toString(), "Dysplastic naevus");
    EXPECT_FALSE(diagnosis.contains("diagnosis"));
    EXPECT_FALSE(diagnosis.contains("question_answers"));
    // The access token is what lets the report be fetched without a session.
    const QString token = diagnosis.value("access_token").toString();
    ASSERT_FALSE(token.isEmpty());

    PlatformClient browser(platform.port()); // the report opens in a browser without a session
    const RawAnswer report = browser.getRaw("/archive/v1/report/pdf/" + token.toStdString());
    EXPECT_EQ(report.status, 200);
    EXPECT_EQ(report.contentType, "application/pdf");
    // rfind at position 0 is a prefix test. The parentheses in the notes must appear escaped, as
    // PDF text strings need.
    EXPECT_EQ(report.body.rfind("%PDF-", 0), 0u);
    EXPECT_NE(report.body.find("Dysplastic naevus"), std::string::npos);
    EXPECT_NE(report.body.find("Excise \\(soon\\)"), std::string::npos);
    // An unknown token gets 404.
    EXPECT_EQ(browser.getRaw("/archive/v1/report/pdf/0123abcd").status, 404);
}

TEST_F(PlatformServerTest, ReferralSharesThePatientAndLeavesAPendingDiagnosis) {
    login();
    const qint64 patient = createPatient("Referred");
    const qint64 checkup = createCheckup(createMole(patient));
    // The demo practice has exactly one referral connection; its doctor_b is the colleague
    // referred to.
    const QJsonArray connections = objects(client->get("/network/referral_connections"));
    ASSERT_EQ(connections.size(), 1);
    const double colleague = connections[0].toObject().value("doctor_b").toDouble();
    const QJsonObject referral =
        client->postJson("/archive/v2/diagnosis", {{"user_id", doctorSsid},
                                                   {"checkup_id", checkup},
                                                   {"diagnosis_type", 0},
                                                   {"status_id", 4},
                                                   {"referred_doctor_id", colleague},
                                                   {"notes", "Second opinion"}});
    ASSERT_EQ(resultOf(referral), "success") << messageOf(referral).toStdString();

    const QJsonArray diagnoses =
        objects(client->get("/archive/v2/diagnosis", {{"user_id", doctorId()},
                                                      {"patient_id", std::to_string(patient)},
                                                      {"last_date", kReferenceDate}}));
    // The referral leaves two diagnoses on the checkup. The test expects the pending one to take
    // the next ssid, with status -1, owned by the colleague, and pointing back at the referral as
    // its parent.
    ASSERT_EQ(diagnoses.size(), 2);
    const auto pending = withSsid(diagnoses, ssidOf(referral) + 1);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->value("status_id").toDouble(), -1);
    EXPECT_EQ(pending->value("doctor_id").toDouble(), colleague);
    EXPECT_EQ(pending->value("parent_diagnosis_id").toDouble(), ssidOf(referral));
    EXPECT_EQ(pending->value("checkup_id").toDouble(), checkup);

    // Answering the referral names the referring diagnosis; an unknown one is refused.
    const QJsonObject unknownParent = client->postJson(
        "/archive/v2/diagnosis",
        {{"checkup_id", checkup}, {"parent_diagnosis_id", 999999}, {"status_id", 3}});
    EXPECT_EQ(resultOf(unknownParent), "failure");
}

// JSON answers are deflated at a fast level for a client that accepts it (the desktop's network
// layer offers brotli, gzip and deflate), never with brotli, and sent plain to anyone else.
TEST_F(PlatformServerTest, JsonAnswersAreDeflatedForClientsThatAcceptItAndPlainOtherwise) {
    // Twelve extra patients give a body large enough for deflate to make it smaller.
    login();
    for (int i = 0; i < 12; ++i) {
        createPatient("Compressed" + std::to_string(i)); // a list long enough to compress
    }
    // The cut-off date is encoded by hand, with "+" as %2B. An unencoded "+" would decode to a
    // blank, and the unit test shows that form is refused.
    const std::string path =
        "/account/patient?user_id=" + doctorId() + "&last_date=2001-01-01%2000:00:00%20%2B00:00";
    // The session cookie and CSRF header are copied from the logged-in client, so the raw httplib
    // client is logged in too.
    const httplib::Headers session{
        {"Cookie", "sessionid=" + client->sessionId().toStdString() +
                       "; csrftoken=" + client->csrfToken().toStdString()},
        {"X-CSRFToken", client->csrfToken().toStdString()}};
    httplib::Client http("127.0.0.1", platform.port());
    // Automatic decompression is off, so the Content-Encoding header and the compressed bytes are
    // seen as sent.
    http.set_decompress(false);
    const auto fetch = [&](const std::string& acceptEncoding) {
        httplib::Headers headers = session;
        if (!acceptEncoding.empty()) {
            headers.emplace("Accept-Encoding", acceptEncoding);
        }
        return http.Get(path, headers);
    };

    // No Accept-Encoding: the body is plain, and it is the reference list for every later
    // comparison.
    const auto plain = fetch("");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    const QJsonObject expected =
        QJsonDocument::fromJson(QByteArray::fromStdString(plain->body)).object();
    ASSERT_EQ(resultOf(expected), "success");
    ASSERT_GE(objects(expected).size(), 12);

    // Deflate is chosen both when offered alongside gzip and br and when offered alone. The body
    // must also shrink.
    for (const char* offered : {"gzip, deflate, br", "deflate"}) {
        const auto deflated = fetch(offered);
        ASSERT_TRUE(deflated);
        EXPECT_EQ(deflated->get_header_value("Content-Encoding"), "deflate") << offered;
        EXPECT_LT(deflated->body.size(), plain->body.size());
        // The zlib stream qUncompress reads, after the (generous) size it expects.
        QByteArray zlib(4, '\0');
        // qUncompress reads a 4-byte big-endian length before the zlib stream. A top byte of 0x01
        // claims 16777216 bytes. The HTTP deflate body is then appended unchanged as the zlib
        // stream.
        zlib[0] = char(0x01);
        zlib.append(QByteArray::fromStdString(deflated->body));
        const QJsonObject answer = QJsonDocument::fromJson(qUncompress(zlib)).object();
        EXPECT_EQ(objects(answer), objects(expected)) << offered;
    }
    // br alone, gzip alone, or deflate with q=0 all get the plain body, with the same records.
    for (const char* refused : {"br", "gzip", "deflate;q=0"}) {
        const auto answer = fetch(refused);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->has_header("Content-Encoding")) << refused;
        EXPECT_EQ(
            objects(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object()),
            objects(expected))
            << refused;
    }
}

TEST_F(PlatformServerTest, DemoPracticeListsTheDoctorsPatientsAndTheirRecords) {
    login();
    const QJsonArray listed = patients(kReferenceDate);
    // The demo practice lists five patients: four with permission 0 and one with permission 1.
    ASSERT_EQ(listed.size(), 5);
    int own = 0;
    int shared = 0;
    for (const QJsonValue& patient : listed) {
        const int permission = patient.toObject().value("permission").toInt(-1);
        own += permission == 0;
        shared += permission == 1;
    }
    EXPECT_EQ(own, 4);
    EXPECT_EQ(shared, 1);

    // The counts below are lower bounds for the first listed patient's moles, checkups and
    // diagnoses.
    const std::string first = std::to_string(qint64(listed[0].toObject().value("ssid").toDouble()));
    const std::vector<std::pair<std::string, std::string>> query = {
        {"user_id", doctorId()}, {"patient_id", first}, {"last_date", kReferenceDate}};
    EXPECT_GE(objects(client->get("/archive/mole", query)).size(), 3);
    EXPECT_GE(objects(client->get("/archive/checkup", query)).size(), 6);
    EXPECT_GE(objects(client->get("/archive/v2/diagnosis", query)).size(), 6);
    const QJsonArray photographs = objects(client->get("/totalbody/v1/body_image", query));
    // Exactly two body photographs are expected for that patient.
    ASSERT_EQ(photographs.size(), 2);
    // The back-view torso (site 12, facing back), where the body-part screen looks for it.
    EXPECT_EQ(photographs[0].toObject().value("body_site").toDouble(), 12);
    EXPECT_EQ(photographs[0].toObject().value("facing").toDouble(), 1);
    EXPECT_GE(objects(client->get("/totalbody/v1/mole_map", query)).size(), 2);

    const QJsonObject templates = client->get("/settings/v1/templates");
    // At least seven report templates are present.
    EXPECT_GE(templates.value("object").toObject().value("templates").toArray().size(), 7);
    const QJsonArray connections = objects(client->get(
        "/network/referral_connections", {{"user_id", doctorId()}, {"last_date", kReferenceDate}}));
    ASSERT_EQ(connections.size(), 1);
    const double colleague = connections[0].toObject().value("doctor_b").toDouble();
    // ssids travels as compact JSON text in the query: the colleague's id with an old
    // last_modified, so the colleague's record counts as changed and is returned.
    const QJsonArray ssids{
        QJsonObject{{"ssid", colleague}, {"last_modified", "2001-01-01 00:00:00 +00:00"}}};
    const QJsonArray doctors = objects(client->get(
        "/account/doctor",
        {{"user_id", doctorId()},
         {"ssids", QJsonDocument(ssids).toJson(QJsonDocument::Compact).toStdString()}}));
    ASSERT_EQ(doctors.size(), 1);
    EXPECT_EQ(doctors[0].toObject().value("last_name").toString(), "Ortiz");

    // A two-word search matches a single patient. The exact, healthNo-only search for a shorter
    // prefix of that health number matches nobody.
    const QJsonArray found = objects(client->get("/account/patient/search", {{"q", "olivia ben"}}));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].toObject().value("health_no").toString(), "HN-100-201");
    EXPECT_EQ(objects(client->get("/account/patient/search",
                                  {{"q", "HN-100-20"}, {"fields", "healthNo"}, {"exact", "1"}}))
                  .size(),
              0);
    // A text search over diagnosis types returns entries that carry a category.
    const QJsonArray types =
        objects(client->get("/archive/v1/app/diagnosis/types", {{"q", "naevus"}}));
    ASSERT_FALSE(types.isEmpty());
    EXPECT_TRUE(types[0].toObject().contains("category"));
}

} // namespace
} // namespace cutivo::platform::testing
