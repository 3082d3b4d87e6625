// The platform's access rules, sessions, sign-in limits and body checks, spoken to over real
// HTTP on loopback.
#include <atomic>
#include <set>
#include <thread>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include "PlatformClient.h"
#include "PlatformProcess.h"

namespace cutivo::platform::testing {
namespace {

// Sent as "last_date" on every pull in these tests, in the same "yyyy-MM-dd HH:mm:ss +00:00" form
// that PlatformClient::lastDate produces.
const std::string kReferenceDate = "2001-01-01 00:00:00 +00:00";
const QString kOtherEmail = QStringLiteral("dr.other@elsewhere.test");
const QString kOtherPassword = QStringLiteral("other-password");

QString resultOf(const QJsonObject& answer) {
    return answer.value("response").toObject().value("result").toString();
}

QString messageOf(const QJsonObject& answer) {
    return answer.value("response").toObject().value("message").toString();
}

// Yields -1 when "ssid" is missing or not a number. That happens for a failed request, where
// PlatformClient returns an empty object, or when parse received a body that is not JSON. The
// double is cast to qint64.
qint64 ssidOf(const QJsonObject& answer) {
    return qint64(answer.value("response").toObject().value("ssid").toDouble(-1));
}

// Yields an empty array when "object" is absent or not an array, so a refused answer reads as "no
// records".
QJsonArray objects(const QJsonObject& answer) {
    return answer.value("object").toArray();
}

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Encodes a 64×48 single-colour image at quality 90, so an upload carries a real JPEG body. The
// bytes go into a std::string because httplib multipart parts hold their content as std::string.
std::string jpeg() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(200, 160, 140));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.toStdString();
}

// A multipart part with an empty filename and content type, so it is sent as a plain form field
// rather than a file.
httplib::MultipartFormData field(const std::string& name, const std::string& value) {
    return {name, value, "", ""};
}

// Runs one SQL statement on the platform's database, as an operator with sqlite3 would.
// Returns the first column of the first row, if any.
std::optional<QString> sql(const QString& dataDir, const QString& statement) {
    sqlite3* db = nullptr;
    const QByteArray path = (dataDir + "/platform.sqlite").toUtf8();
    // sqlite3_open can hand back a handle even when it fails, so the handle is closed before
    // returning nullopt.
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    // The platform process may hold the database at the same moment, so a lock is retried for up
    // to 5 s instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* prepared = nullptr;
    std::optional<QString> first;
    // A statement that fails to prepare leaves `first` empty, just like one that yields no rows.
    // sqlite3_finalize accepts the null statement in that case.
    if (sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &prepared, nullptr) ==
        SQLITE_OK) {
        // Only the first row is read. An UPDATE with RETURNING yields a row, so the helper returns
        // a value only when a row was changed.
        if (sqlite3_step(prepared) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, 0));
            // A NULL column becomes an empty QString, which keeps "a row with NULL" apart from "no
            // row" (nullopt).
            first = text == nullptr ? QString() : QString::fromUtf8(text);
        }
    }
    sqlite3_finalize(prepared);
    sqlite3_close(db);
    return first;
}

// The demo doctor (A, with a connected colleague and patients) and a second doctor (B) with
// no connection to A, on one platform.
class PlatformAccessTest : public ::testing::Test {
protected:
    // Order matters. Doctor B is created through the test hook before anyone signs in, and A's
    // patient and mole are created only after A's login has stored its cookies. A fatal failure
    // here skips the test body, so the -1 defaults are never used.
    void SetUp() override {
        ASSERT_TRUE(platform.started()) << platform.firstLines().toStdString();
        // A client without a session; the hook route exists because `platform` was started with
        // "--test-hooks".
        PlatformClient hooks(platform.port());
        const RawAnswer added =
            hooks.postRaw("/test-hooks/doctor?email=" + kOtherEmail.toStdString() +
                              "&password=" + kOtherPassword.toStdString(),
                          "", "application/json");
        ASSERT_EQ(added.status, 200) << added.body;
        // Two separate clients, so each keeps its own cookies and CSRF token.
        a = std::make_unique<PlatformClient>(platform.port());
        b = std::make_unique<PlatformClient>(platform.port());
        const QJsonObject loginA = a->login(platform.demoEmail(), platform.demoPassword());
        ASSERT_EQ(resultOf(loginA), "success") << messageOf(loginA).toStdString();
        doctorA = ssidOf(loginA);
        const QJsonObject loginB = b->login(kOtherEmail, kOtherPassword);
        ASSERT_EQ(resultOf(loginB), "success") << messageOf(loginB).toStdString();
        doctorB = ssidOf(loginB);
        // The first name "Private" lets the search checks look the patient up by name.
        patientA = createPatient(*a, "Private");
        moleA = createMole(*a, patientA, newUuid());
    }

    // Sends ssid "-1" with a fresh sync_uuid. It uses EXPECT rather than ASSERT because it returns
    // a value; on failure the test carries on with whatever ssidOf reads, usually -1.
    qint64 createPatient(PlatformClient& client, const std::string& name) {
        const QJsonObject answer = client.postMultipart(
            "/account/patient",
            {field("first_name", name), field("last_name", "Test"), field("ssid", "-1"),
             field("gender", "1"), field("sync_uuid", newUuid().toStdString())});
        EXPECT_EQ(resultOf(answer), "success") << messageOf(answer).toStdString();
        return ssidOf(answer);
    }

    // `extra` is taken by value and merged: patient_id and sync_uuid always overwrite same-named
    // keys from the caller. "tag" is filled with T1 only when absent, which lets the shape test
    // send a wrongly typed tag.
    QJsonObject postMole(PlatformClient& client, qint64 patient, const QString& uuid,
                         QJsonObject extra = {}) {
        extra.insert("patient_id", patient);
        extra.insert("sync_uuid", uuid);
        if (!extra.contains("tag")) {
            extra.insert("tag", "T1");
        }
        return client.postJson("/archive/mole", extra);
    }

    qint64 createMole(PlatformClient& client, qint64 patient, const QString& uuid) {
        const QJsonObject answer = postMole(client, patient, uuid, {{"x", 1.0}, {"y", 2.0}});
        EXPECT_EQ(resultOf(answer), "success") << messageOf(answer).toStdString();
        return ssidOf(answer);
    }

    // Pulls the mole list of one patient as `client` sees it, using the fixed reference last_date.
    QJsonArray moles(PlatformClient& client, qint64 patient) {
        return objects(client.get("/archive/mole", {{"patient_id", std::to_string(patient)},
                                                    {"last_date", kReferenceDate}}));
    }

    // Always pulls through A, so the count reflects what A sees, whoever posted. Each bool
    // comparison adds 0 or 1.
    int molesWithUuid(qint64 patient, const QString& uuid) {
        int count = 0;
        for (const QJsonValue& mole : moles(*a, patient)) {
            count += mole.toObject().value("sync_uuid").toString() == uuid;
        }
        return count;
    }

    // Each call creates a new checkup, with a fixed date and a fresh sync_uuid, under the given
    // mole.
    qint64 createCheckup(PlatformClient& client, qint64 mole) {
        const QJsonObject answer = client.postJson(
            "/archive/checkup",
            {{"mole_id", mole}, {"date", "2024-03-09T14:05:00Z"}, {"sync_uuid", newUuid()}});
        EXPECT_EQ(resultOf(answer), "success") << messageOf(answer).toStdString();
        return ssidOf(answer);
    }

    // Declared before `a` and `b`, so the platform starts before the clients exist and is
    // destroyed after them.
    PlatformProcess platform{{"--test-hooks"}};
    std::unique_ptr<PlatformClient> a;
    std::unique_ptr<PlatformClient> b;
    // These four ids stay -1 until SetUp fills them.
    qint64 doctorA = -1;
    qint64 doctorB = -1;
    qint64 patientA = -1;
    qint64 moleA = -1;
};

TEST_F(PlatformAccessTest, DoctorCannotReadOrChangeAnotherDoctorsRecords) {
    const std::string patient = std::to_string(patientA);
    // The same query is used for all five record kinds below.
    const std::vector<std::pair<std::string, std::string>> pull = {{"patient_id", patient},
                                                                   {"last_date", kReferenceDate}};
    for (const char* path : {"/archive/mole", "/archive/checkup", "/archive/image",
                             "/archive/v2/diagnosis", "/totalbody/v1/body_image"}) {
        // A's successful pull is the baseline, so B's failure shows refusal rather than a broken
        // route.
        EXPECT_EQ(resultOf(a->get(path, pull)), "success") << path;
        const QJsonObject refused = b->get(path, pull);
        EXPECT_EQ(resultOf(refused), "failure") << path;
        EXPECT_TRUE(objects(refused).isEmpty()) << path;
    }
    // For patient lists and search, B just receives no records; only emptiness is checked here.
    EXPECT_TRUE(objects(b->get("/account/patient", {{"last_date", kReferenceDate}})).isEmpty());
    EXPECT_TRUE(objects(b->get("/account/patient/search", {{"q", "Private"}})).isEmpty());

    // Writing under A's records, or changing them by ssid, is refused and changes nothing.
    EXPECT_EQ(resultOf(postMole(*b, patientA, newUuid())), "failure");
    EXPECT_EQ(resultOf(b->postJson("/archive/checkup", {{"mole_id", moleA}, {"date", "x"}})),
              "failure");
    // B posts with A's patient ssid, trying to overwrite that patient's name.
    const QJsonObject patientOfB =
        b->postMultipart("/account/patient",
                         {field("ssid", std::to_string(patientA)), field("first_name", "Hijack")});
    EXPECT_EQ(resultOf(patientOfB), "failure");
    EXPECT_EQ(resultOf(b->postJson("/archive/delete", {{"ssid", moleA}, {"type", "Mole"}})),
              "failure");
    // After every refused write, A still sees exactly SetUp's single mole, not flagged deleted.
    // Neither B's extra mole nor B's delete took effect.
    const QJsonArray stillThere = moles(*a, patientA);
    ASSERT_EQ(stillThere.size(), 1);
    EXPECT_FALSE(stillThere[0].toObject().value("is_deleted").toBool());
}

TEST_F(PlatformAccessTest, DoctorsSeeTheirOwnRecordAndOnlyPublicProfilesOfConnectedDoctors) {
    const QJsonArray seenByA = objects(a->get("/account/doctor", {{"last_date", kReferenceDate}}));
    std::set<qint64> listed;
    for (const QJsonValue& value : seenByA) {
        const QJsonObject doctor = value.toObject();
        const qint64 ssid = qint64(doctor.value("ssid").toDouble());
        listed.insert(ssid);
        // Only one's own record carries the e-mail and "total_body".
        if (ssid == doctorA) {
            EXPECT_EQ(doctor.value("email").toString(), platform.demoEmail());
            EXPECT_TRUE(doctor.contains("total_body"));
            continue;
        }
        // The colleague: name, clinic, specialty and bookkeeping only.
        EXPECT_FALSE(doctor.value("last_name").toString().isEmpty());
        EXPECT_TRUE(doctor.contains("clinic"));
        for (const char* privateKey : {"email", "username", "address", "personal_phone",
                                       "license_id", "dob", "billing_no", "city"}) {
            EXPECT_FALSE(doctor.contains(privateKey)) << privateKey;
        }
    }
    // The demo data connects A to one colleague; B has no connection and so is not listed.
    EXPECT_EQ(listed.size(), 2u); // A and the connected colleague
    EXPECT_TRUE(listed.contains(doctorA));
    EXPECT_FALSE(listed.contains(doctorB));

    // By e-mail: one's own record in full; an unconnected doctor is not found.
    const QJsonObject own =
        a->postJson("/account/get_doctor", {{"email", platform.demoEmail()},
                                            {"last_date", QString::fromStdString(kReferenceDate)}});
    EXPECT_EQ(own.value("object").toObject().value("email").toString(), platform.demoEmail());
    const QJsonObject other =
        a->postJson("/account/get_doctor", {{"email", kOtherEmail},
                                            {"last_date", QString::fromStdString(kReferenceDate)}});
    // Looking up an unconnected doctor by e-mail fails and returns no "object" at all.
    EXPECT_EQ(resultOf(other), "failure");
    EXPECT_FALSE(other.value("object").isObject());
    const QJsonArray seenByB = objects(b->get("/account/doctor", {{"last_date", kReferenceDate}}));
    // B has no connections, so B's list holds only B's own record.
    ASSERT_EQ(seenByB.size(), 1);
    EXPECT_EQ(seenByB[0].toObject().value("ssid").toDouble(), doctorB);
}

TEST_F(PlatformAccessTest, CasesAreReferredOnlyToConnectedDoctors) {
    const qint64 checkup = createCheckup(*a, moleA);
    const QJsonObject refused =
        a->postJson("/archive/v2/diagnosis", {{"checkup_id", checkup},
                                              {"diagnosis_type", 0},
                                              {"status_id", 4},
                                              {"referred_doctor_id", doctorB},
                                              {"sync_uuid", newUuid()},
                                              {"notes", "Please look"}});
    // The refused referral's message must mention "connected".
    EXPECT_EQ(resultOf(refused), "failure");
    EXPECT_TRUE(messageOf(refused).contains("connected")) << messageOf(refused).toStdString();
    // Nothing of the refused referral stays: no diagnosis, no share with B.
    const std::vector<std::pair<std::string, std::string>> pull = {
        {"patient_id", std::to_string(patientA)}, {"last_date", kReferenceDate}};
    EXPECT_TRUE(objects(a->get("/archive/v2/diagnosis", pull)).isEmpty());
    // B still cannot pull A's patient, so the refused referral granted B nothing.
    EXPECT_EQ(resultOf(b->get("/archive/mole", pull)), "failure");

    // A's only referral connection is the demo colleague. Its "doctor_b" field is used as the
    // referral target.
    const QJsonArray connections = objects(a->get("/network/referral_connections"));
    ASSERT_EQ(connections.size(), 1);
    const QJsonObject accepted =
        a->postJson("/archive/v2/diagnosis",
                    {{"checkup_id", checkup},
                     {"diagnosis_type", 0},
                     {"status_id", 4},
                     {"referred_doctor_id", connections[0].toObject().value("doctor_b").toDouble()},
                     {"sync_uuid", newUuid()}});
    EXPECT_EQ(resultOf(accepted), "success") << messageOf(accepted).toStdString();
    // After the single accepted post, two diagnosis records are expected for the patient, while
    // the refused one left none.
    EXPECT_EQ(objects(a->get("/archive/v2/diagnosis", pull)).size(), 2);
}

TEST_F(PlatformAccessTest, PicturesGoOnlyToDoctorsHoldingAGrantOnTheirPatient) {
    const qint64 checkup = createCheckup(*a, moleA);
    const QJsonObject image =
        a->postMultipart("/archive/image", {field("checkup_id", std::to_string(checkup)),
                                            field("image_type", "1"),
                                            field("sync_uuid", newUuid().toStdString()),
                                            {"mole_image", jpeg(), "mole.jpg", "image/jpeg"}});
    ASSERT_EQ(resultOf(image), "success") << messageOf(image).toStdString();
    const std::string path =
        image.value("object").toObject().value("image").toString().toStdString();
    ASSERT_FALSE(path.empty());
    // The thumbnail path drops the last four characters and appends "_thumb.jpg", e.g. "/m/a.jpg"
    // becomes "/m/a_thumb.jpg". This assumes a four-character extension such as ".jpg".
    const std::string thumb = path.substr(0, path.size() - 4) + "_thumb.jpg";

    EXPECT_EQ(a->getRaw(path).status, 200);
    EXPECT_EQ(a->getRaw(thumb).status, 200);
    // B, signed in but without a grant, gets 404 as for a missing file. A client with no session
    // at all gets 403.
    EXPECT_EQ(b->getRaw(path).status, 404);
    EXPECT_EQ(b->getRaw(thumb).status, 404);
    PlatformClient nobody(platform.port());
    EXPECT_EQ(nobody.getRaw(path).status, 403);

    // Revoking A's grant on the patient revokes the pictures too.
    ASSERT_TRUE(sql(platform.dataDir(),
                    QStringLiteral("UPDATE permissions SET permission = -1 WHERE doctor_ssid = %1 "
                                   "AND patient_ssid = %2 RETURNING permission")
                        .arg(doctorA)
                        .arg(patientA)));
    // A is refused right after the database change, so the grant is checked on each picture
    // request, not at upload.
    EXPECT_EQ(a->getRaw(path).status, 404);
    EXPECT_EQ(a->getRaw(thumb).status, 404);
}

TEST_F(PlatformAccessTest, ConcurrentIdenticalUploadsStoreOneRecord) {
    constexpr int kClients = 8;
    const QString uuid = newUuid();
    std::vector<std::unique_ptr<PlatformClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<PlatformClient>(platform.port()));
        // Each client has its own httplib connection but sends A's cookies, so eight requests of
        // one doctor run in parallel.
        clients.back()->useSession(a->sessionId(), a->csrfToken());
    }
    std::vector<qint64> ssids(kClients, -1);
    // Threads spin on this flag until all have been created, so their posts start as close
    // together as possible.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            // Each thread writes only its own slot of a vector sized beforehand, so no lock is
            // needed.
            ssids[i] = ssidOf(postMole(*clients[i], patientA, uuid, {{"tag", "same"}}));
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Every upload must report the same positive ssid, and only one mole with that sync_uuid may
    // exist.
    for (const qint64 ssid : ssids) {
        EXPECT_EQ(ssid, ssids[0]);
    }
    EXPECT_GT(ssids[0], 0);
    EXPECT_EQ(molesWithUuid(patientA, uuid), 1);
}

TEST_F(PlatformAccessTest, ConcurrentFieldChangesToOneRecordAllLand) {
    // Each thread changes a different field of the same mole. The value is 100 + index, e.g. "x3d"
    // at index 2 gets 102.0.
    const QStringList keys = {"x", "y", "x3d", "y3d", "z3d", "xn", "yn", "zn"};
    std::vector<std::thread> threads;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        threads.emplace_back([&, i] {
            PlatformClient client(platform.port());
            client.useSession(a->sessionId(), a->csrfToken());
            // Answers are ignored; only the final state is checked.
            client.postJson("/archive/mole",
                            {{"patient_id", patientA}, {"ssid", moleA}, {keys[i], 100.0 + i}});
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const QJsonArray pulled = moles(*a, patientA);
    ASSERT_EQ(pulled.size(), 1);
    // All eight values must be present, so no concurrent change may overwrite another's field.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(pulled[0].toObject().value(keys[i]).toDouble(), 100.0 + i)
            << keys[i].toStdString();
    }
}

TEST_F(PlatformAccessTest, BodiesOfTheWrongShapeAre400AndStoreNothing) {
    // Forty opening and forty closing brackets: an array nested forty levels deep.
    const QString deep = QString(40, '[') + QString(40, ']');
    struct Case {
        const char* what;
        QJsonObject fields;
    };
    const Case cases[] = {
        {"number as text", {{"x", "ten"}}},
        {"text as number", {{"tag", 5}}},
        {"object for a number", {{"facing", QJsonObject{{"a", 1}}}}},
        {"array for a text", {{"body_site", QJsonArray{"Back"}}}},
        {"text too long", {{"tag", QString(5000, 'a')}}},
        {"id not a number", {{"ssid", "abc"}}},
        {"deep unknown key", {{"extra", QJsonDocument::fromJson(deep.toUtf8()).array()}}},
    };
    // A fresh sync_uuid per case lets a count of 0 show that nothing was stored for that case.
    for (const Case& c : cases) {
        const QString uuid = newUuid();
        const QJsonObject answer = postMole(*a, patientA, uuid, c.fields);
        // "http_status" is the value PlatformClient::parse adds to every answer.
        EXPECT_EQ(answer.value("http_status").toInt(), 400) << c.what;
        EXPECT_EQ(resultOf(answer), "failure") << c.what;
        EXPECT_FALSE(messageOf(answer).isEmpty()) << c.what;
        EXPECT_EQ(molesWithUuid(patientA, uuid), 0) << c.what;
    }
    // These bodies cannot be built as a QJsonObject: truncated JSON, and an array at the top
    // level.
    const std::pair<const char*, std::string> raw[] = {
        {"not JSON", R"({"patient_id": 1, "tag": )"},
        {"not an object", R"([{"patient_id": 1}])"},
    };
    for (const auto& [what, body] : raw) {
        const RawAnswer answer = a->postRaw("/archive/mole", body, "application/json");
        EXPECT_EQ(answer.status, 400) << what;
        // The body is searched as plain text because it is not parsed.
        EXPECT_NE(answer.body.find("\"failure\""), std::string::npos) << what;
    }
    // createCheckup runs while the argument list is built, so a valid checkup exists and only the
    // text "primary_id" is at fault.
    const QJsonObject diagnosis =
        a->postJson("/archive/v2/diagnosis", {{"checkup_id", createCheckup(*a, moleA)},
                                              {"diagnosis", QJsonObject{{"primary_id", "seven"}}}});
    EXPECT_EQ(diagnosis.value("http_status").toInt(), 400);
    // A multipart number that is no number.
    const QJsonObject patient =
        a->postMultipart("/account/patient", {field("first_name", "Typed"), field("gender", "n/a"),
                                              field("sync_uuid", newUuid().toStdString())});
    EXPECT_EQ(patient.value("http_status").toInt(), 400);
    // The refused patient must not be found by name, and A still has only SetUp's mole.
    EXPECT_TRUE(objects(a->get("/account/patient/search", {{"q", "Typed"}})).isEmpty());
    EXPECT_EQ(moles(*a, patientA).size(), 1);

    // Keys outside the wire mapping are not kept.
    const QString uuid = newUuid();
    // Unlike the nested case above, a flat unknown key is accepted, but it is dropped from what is
    // pulled back.
    ASSERT_EQ(resultOf(postMole(*a, patientA, uuid, {{"is_admin", true}, {"tag", "T2"}})),
              "success");
    for (const QJsonValue& mole : moles(*a, patientA)) {
        EXPECT_FALSE(mole.toObject().contains("is_admin"));
    }
}

TEST(PlatformSessionTest, SessionsSurviveARestartAndAreStoredOnlyAsHashes) {
    // One data directory shared by both processes.
    QTemporaryDir data;
    QString sessionId;
    QString csrf;
    {
        PlatformProcess first({}, data.path());
        ASSERT_TRUE(first.started()) << first.firstLines().toStdString();
        PlatformClient client(first.port());
        ASSERT_EQ(resultOf(client.login(first.demoEmail(), first.demoPassword())), "success");
        sessionId = client.sessionId();
        csrf = client.csrfToken();
    }
    PlatformProcess second({}, data.path());
    ASSERT_TRUE(second.started()) << second.firstLines().toStdString();
    PlatformClient client(second.port());
    client.useSession(sessionId, csrf);
    // The second process accepts the first one's cookies, so sessions are kept in the database.
    EXPECT_EQ(resultOf(client.get("/settings/v1/templates")), "success");

    // The hex SHA-256 of the session id must match exactly one stored row.
    const QString idHash = QString::fromLatin1(
        QCryptographicHash::hash(sessionId.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(sql(data.path(), "SELECT COUNT(*) FROM sessions WHERE id_hash = '" + idHash + "'"),
              "1");
    // Neither the raw session id nor the raw CSRF token may appear in either hash column.
    for (const QString& secret : {sessionId, csrf}) {
        EXPECT_EQ(sql(data.path(), "SELECT COUNT(*) FROM sessions WHERE id_hash = '" + secret +
                                       "' OR csrf_hash = '" + secret + "'"),
                  "0");
    }

    // Logging out revokes the session for whoever holds a copy of its cookie.
    PlatformClient copy(second.port());
    // `copy` holds the same cookies; logging out through `client` must refuse `copy` as well.
    copy.useSession(sessionId, csrf);
    EXPECT_EQ(resultOf(client.get("/account/logout")), "success");
    EXPECT_EQ(messageOf(copy.get("/settings/v1/templates")), "please login first");
}

TEST(PlatformSessionTest, IdleAndOldSessionsAreRefused) {
    struct Case {
        const char* what;
        QStringList options;
        int requestEveryMs;
    };
    // Idle: no request for longer than the idle time. Old: busy all along, but past the
    // session's whole lifetime.
    const Case cases[] = {
        {"idle", {"--session-idle-seconds", "1"}, 2500},
        {"old", {"--session-lifetime-seconds", "2"}, 500},
    };
    // With "idle" (1 s idle time, a request every 2500 ms), the loop runs at 0 and 2500 ms: two
    // requests, each after a gap longer than the idle time. With "old" (2 s lifetime, a request
    // every 500 ms), it runs six times, so the session is used every 0.5 s but its last request
    // comes 3 s after login.
    for (const Case& c : cases) {
        PlatformProcess platform(c.options);
        ASSERT_TRUE(platform.started()) << c.what;
        PlatformClient client(platform.port());
        ASSERT_EQ(resultOf(client.login(platform.demoEmail(), platform.demoPassword())), "success");
        EXPECT_EQ(resultOf(client.get("/settings/v1/templates")), "success") << c.what;
        QJsonObject answer;
        for (int waitedMs = 0; waitedMs < 3000; waitedMs += c.requestEveryMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.requestEveryMs));
            answer = client.get("/settings/v1/templates");
        }
        // Only the last answer of the loop is checked.
        EXPECT_EQ(messageOf(answer), "please login first") << c.what;
        // Signing in again works.
        ASSERT_EQ(resultOf(client.login(platform.demoEmail(), platform.demoPassword())), "success");
        EXPECT_EQ(resultOf(client.get("/settings/v1/templates")), "success") << c.what;
    }
}

TEST(PlatformLoginTest, RepeatedFailuresAreLimitedPerAccountAndPerAddress) {
    PlatformProcess platform(
        {"--max-failed-logins-per-account", "3", "--max-failed-logins-per-address", "6"});
    ASSERT_TRUE(platform.started());
    PlatformClient client(platform.port());
    // Three wrong passwords reach the per-account limit of 3.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(resultOf(client.login(platform.demoEmail(), "wrong")), "failure");
    }
    // Even the right password is now turned away, with a clear answer and no session.
    const QJsonObject limited = client.login(platform.demoEmail(), platform.demoPassword());
    EXPECT_EQ(limited.value("http_status").toInt(), 429);
    EXPECT_EQ(resultOf(limited), "failure");
    EXPECT_TRUE(messageOf(limited).contains("Too many")) << messageOf(limited).toStdString();
    EXPECT_EQ(limited.value("object").toObject().value("error").toString(), "too_many_attempts");
    // This client never had a successful login, and login sets cookies only from Set-Cookie, so no
    // session id was stored.
    EXPECT_TRUE(client.sessionId().isEmpty());

    // Unknown e-mails count like known ones; the address reaches its limit too.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(messageOf(client.login(QStringLiteral("nobody%1@x.test").arg(i), "pw")),
                  "Invalid email or password");
    }
    const QJsonObject addressLimited = client.login("someone.else@x.test", "pw");
    EXPECT_EQ(addressLimited.value("http_status").toInt(), 429);
    EXPECT_TRUE(messageOf(addressLimited).contains("Too many"));
}

TEST(PlatformLoginTest, StoredHashesAreUpgradedToTheCurrentIterationCountAtLogin) {
    QTemporaryDir data;
    // Reads the stored hash and takes its second '$'-separated field, which this test compares
    // with the iteration count.
    auto iterationsOfHash = [&] {
        return sql(data.path(),
                   "SELECT password_hash FROM accounts WHERE email = '" + kOtherEmail + "'")
            .value_or(QString())
            .section('$', 1, 1);
    };
    {
        // Extra arguments follow PlatformProcess's default "--test-password-iterations 1000", so a
        // later value passed here is the one the platform sees.
        PlatformProcess older({"--test-hooks", "--test-password-iterations", "1000"}, data.path());
        ASSERT_TRUE(older.started());
        PlatformClient hooks(older.port());
        ASSERT_EQ(hooks
                      .postRaw("/test-hooks/doctor?email=" + kOtherEmail.toStdString() +
                                   "&password=" + kOtherPassword.toStdString(),
                               "", "application/json")
                      .status,
                  200);
    }
    EXPECT_EQ(iterationsOfHash(), "1000");
    // A platform that hashes with more iterations keeps the older hash until the doctor signs
    // in, then replaces it; the password still works afterwards.
    PlatformProcess newer({"--test-password-iterations", "2000"}, data.path());
    ASSERT_TRUE(newer.started());
    // Starting the newer platform alone does not rewrite the stored hash.
    EXPECT_EQ(iterationsOfHash(), "1000");
    PlatformClient client(newer.port());
    ASSERT_EQ(resultOf(client.login(kOtherEmail, kOtherPassword)), "success");
    EXPECT_EQ(iterationsOfHash(), "2000");
    PlatformClient again(newer.port());
    // A new client signs in against the upgraded hash.
    EXPECT_EQ(resultOf(again.login(kOtherEmail, kOtherPassword)), "success");
}

} // namespace
} // namespace cutivo::platform::testing
