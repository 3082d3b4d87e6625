// The platform's pieces that need no running server.
#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/CaseReportPdf.h"
#include "platform/Envelope.h"
#include "platform/MediaStore.h"
#include "platform/PasswordHasher.h"
#include "platform/PlatformStore.h"
#include "platform/WireRecord.h"
#include "platform/WireSchema.h"

namespace cutivo::platform {
namespace {

// Builds instants in UTC, so expected values do not depend on the machine's time zone.
qint64 utcMs(int year, int month, int day, int hour, int minute, int second) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC)
        .toMSecsSinceEpoch();
}

// Offsets are folded into UTC: 16:05 at +02:00 and 09:05 at -05:00 both equal 14:05Z. Fractional
// seconds are accepted. A bare date, a word and month 13 all give nullopt.
TEST(WireRecordTest, ReadsQueryDatesInTheFormsClientsSend) {
    const qint64 reference = utcMs(2001, 1, 1, 0, 0, 0);
    const qint64 afternoon = utcMs(2017, 3, 9, 14, 5, 0);
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"2001-01-01 00:00:00 +00:00", reference},
        // A "+" decoded as a blank was sent unencoded: refused, not guessed.
        {"2001-01-01 00:00:00  00:00", std::nullopt},
        {"2001-01-01 00:00:00+0000", reference},
        {"2017-03-09T14:05:00Z", afternoon},
        {"2017-03-09T16:05:00+02:00", afternoon},
        {"2017-03-09 09:05:00 -05:00", afternoon},
        {"2017-03-09T14:05:00.250Z", afternoon},
        {"2017-03-09", std::nullopt},
        {"yesterday", std::nullopt},
        {"2017-13-09 14:05:00 +00:00", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(WireRecord::parseQueryDate(text), expected) << text;
    }
}

TEST(WireRecordTest, WritesDatesInTheirWireForms) {
    // The extra 999 ms shows both forms drop milliseconds rather than rounding: 14:05:00.999
    // becomes 14:05:00. The ISO form ends in Z; the connection form uses a blank and +00:00.
    const qint64 ms = utcMs(2017, 3, 9, 14, 5, 0) + 999;
    EXPECT_EQ(WireRecord::isoDate(ms), "2017-03-09T14:05:00Z");
    EXPECT_EQ(WireRecord::connectionDate(ms), "2017-03-09 14:05:00+00:00");
}

// Bookkeeping keys (ssid, sync_uuid, user_id, patient_id, last_modified), the password and null
// values are all dropped. Only the patient's own fields remain.
TEST(WireRecordTest, UploadFieldsLoseBookkeepingAndSecrets) {
    const QJsonObject body{{"ssid", 5},         {"sync_uuid", "U"}, {"user_id", 1},
                           {"patient_id", 2},   {"password", "pw"}, {"last_modified", "x"},
                           {"first_name", "A"}, {"health_no", "H"}, {"email", QJsonValue::Null}};
    const QJsonObject fields = WireRecord::fieldsFromUpload("Patient", body);
    EXPECT_EQ(fields, (QJsonObject{{"first_name", "A"}, {"health_no", "H"}}));
}

// diagnosis_type is renamed type. Each present key of the nested object becomes a *_diagnosis_id
// or *_diagnosis_name field, and absent ones (secondary_id here) are not invented. is_on_site is
// false for type 0.
TEST(WireRecordTest, DiagnosisUploadIsKeptInItsReceivedForm) {
    const QJsonObject body{
        {"diagnosis_type", 0},
        {"status_id", 3},
        {"diagnosis",
         QJsonObject{{"primary_id", 7}, {"primary", "P"}, {"secondary", "S"}, {"tertiary_id", 9}}}};
    const QJsonObject fields = WireRecord::fieldsFromUpload("Diagnosis", body);
    EXPECT_EQ(fields.value("type").toInt(), 0);
    EXPECT_FALSE(fields.contains("diagnosis_type"));
    EXPECT_FALSE(fields.contains("diagnosis"));
    EXPECT_EQ(fields.value("primary_diagnosis_id").toInt(), 7);
    EXPECT_EQ(fields.value("primary_diagnosis_name").toString(), "P");
    EXPECT_EQ(fields.value("secondary_diagnosis_name").toString(), "S");
    EXPECT_EQ(fields.value("tertiary_diagnosis_id").toInt(), 9);
    EXPECT_FALSE(fields.contains("secondary_diagnosis_id"));
    EXPECT_FALSE(fields.value("is_on_site").toBool());
}

TEST(WireRecordTest, RecordsCarryBookkeepingAndParentKeys) {
    // StoredRecord takes ssid, kind, parent, patient, uuid, last_modified, deleted and fields in
    // that order. For a Checkup the parent, 7, goes out as mole_id.
    StoredRecord checkup{12,    "Checkup",
                         7,     3,
                         "U-1", utcMs(2020, 1, 2, 3, 4, 5),
                         true,  QJsonObject{{"date", "2020-01-01T00:00:00Z"}}};
    const QJsonObject wire = WireRecord::toWire(checkup);
    EXPECT_EQ(wire.value("ssid").toInt(), 12);
    EXPECT_EQ(wire.value("mole_id").toInt(), 7);
    EXPECT_EQ(wire.value("sync_uuid").toString(), "U-1");
    EXPECT_EQ(wire.value("last_modified").toString(), "2020-01-02T03:04:05Z");
    EXPECT_TRUE(wire.value("is_deleted").toBool());
    EXPECT_EQ(wire.value("date").toString(), "2020-01-01T00:00:00Z");
}

// Each text is typed by its key. image_type and zoom_ratio become numbers; has_parent becomes a
// bool, with "0" as false. comment stays text even when it looks numeric, and text that does not
// parse ("n/a") stays text.
TEST(WireRecordTest, MultipartTextFieldsGetTheirKeysTypes) {
    EXPECT_EQ(WireRecord::typedField("image_type", "1"), QJsonValue(1));
    EXPECT_EQ(WireRecord::typedField("zoom_ratio", "2.5"), QJsonValue(2.5));
    EXPECT_EQ(WireRecord::typedField("has_parent", "true"), QJsonValue(true));
    EXPECT_EQ(WireRecord::typedField("has_parent", "0"), QJsonValue(false));
    EXPECT_EQ(WireRecord::typedField("comment", "12"), QJsonValue("12"));
    EXPECT_EQ(WireRecord::typedField("gender", "n/a"), QJsonValue("n/a"));
}

// Keeps the test fast; the default count is checked on its own below.
class FewIterations {
public:
    // Sets a low iteration count for its lifetime. The destructor restores the default even when
    // an ASSERT returns from the test early.
    explicit FewIterations(int iterations) { PasswordHasher::setIterations(iterations); }
    ~FewIterations() { PasswordHasher::setIterations(PasswordHasher::kDefaultIterations); }
};

// The token match ignores case and surrounding blanks. A q of 0 or 0.0 counts as refusal, and
// look-alike tokens such as x-deflate or deflatex do not count.
TEST(EnvelopeTest, DeflatesOnlyForClientsThatAcceptIt) {
    const std::pair<const char*, bool> cases[] = {
        {"deflate", true},      {"gzip, deflate, br", true},
        {"gzip,deflate", true}, {"DEFLATE;q=0.5", true},
        {"br", false},          {"", false},
        {"deflate;q=0", false}, {"gzip, deflate; q=0.0", false},
        {"x-deflate", false},   {"deflatex", false},
    };
    for (const auto& [header, accepted] : cases) {
        EXPECT_EQ(Envelope::acceptsDeflate(header), accepted) << header;
    }
}

TEST(PasswordHasherTest, HashesWithTheCurrentGuidanceByDefault) {
    EXPECT_EQ(PasswordHasher::iterations(), 600000);
    // The iteration count is stored as the second $-separated field of the hash.
    EXPECT_EQ(PasswordHasher::hash("pw").section('$', 1, 1), "600000");
}

// A hash made at 1000 iterations is current then. After the count rises to 2000 it still verifies
// but asks for an upgrade. Text not in hash form always needs one.
TEST(PasswordHasherTest, OlderHashesStillVerifyAndAskForAnUpgrade) {
    QString older;
    {
        FewIterations few(1000);
        older = PasswordHasher::hash("pw");
        EXPECT_FALSE(PasswordHasher::needsUpgrade(older));
    }
    FewIterations more(2000);
    EXPECT_TRUE(PasswordHasher::verify("pw", older));
    EXPECT_TRUE(PasswordHasher::needsUpgrade(older));
    EXPECT_FALSE(PasswordHasher::needsUpgrade(PasswordHasher::hash("pw")));
    EXPECT_TRUE(PasswordHasher::needsUpgrade("plain text"));
}

// Two hashes of the same password differ because each is salted. A trailing blank, another case or
// an empty password all fail. So does a stored value that is not a hash, or one claiming 0
// iterations.
TEST(PasswordHasherTest, VerifiesOnlyTheHashedPassword) {
    FewIterations few(1000);
    const QString stored = PasswordHasher::hash("correct horse");
    EXPECT_TRUE(stored.startsWith("pbkdf2_sha256$"));
    EXPECT_FALSE(stored.contains("correct horse"));
    EXPECT_NE(stored, PasswordHasher::hash("correct horse")); // salted
    EXPECT_TRUE(PasswordHasher::verify("correct horse", stored));
    for (const char* wrong : {"correct horse ", "Correct horse", ""}) {
        EXPECT_FALSE(PasswordHasher::verify(wrong, stored)) << wrong;
    }
    EXPECT_FALSE(PasswordHasher::verify("x", "plain text"));
    EXPECT_FALSE(PasswordHasher::verify("x", "pbkdf2_sha256$0$00$00"));
}

TEST(MediaStoreTest, ServesOnlyItsOwnGeneratedNames) {
    QTemporaryDir root;
    MediaStore media(root.path());
    QString error;
    ASSERT_TRUE(media.prepare(&error));
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    const QString path = media.storeJpeg("images", picture);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(media.fileFor(path).isEmpty());
    const QImage thumb(media.fileFor(QString(path).replace(".jpg", "_thumb.jpg")));
    // Both versions keep the 2:1 shape of the 1000x500 original: 200x100 and 800x400.
    EXPECT_EQ(thumb.size(), QSize(200, 100));
    const QImage medium(media.fileFor(QString(path).replace(".jpg", "_medium.jpg")));
    EXPECT_EQ(medium.size(), QSize(800, 400));
    // fileFor resolves only names the store generated itself. Climbing paths, unknown names,
    // another folder and an unknown suffix all give an empty path.
    for (const QString& bad : {QString("/media/images/../../etc/passwd"), QString("/media/x.jpg"),
                               QString(path).replace("/images/", "/other/"),
                               QString(path).replace(".jpg", "_large.jpg")}) {
        EXPECT_TRUE(media.fileFor(bad).isEmpty()) << bad.toStdString();
    }
    // store refuses bytes that are not a picture, and a folder name that climbs out of the root.
    EXPECT_TRUE(media.store("images", "not a picture").isEmpty());
    EXPECT_TRUE(media.store("../escape", "x").isEmpty());
}

TEST(CaseReportPdfTest, PageIsAPdfWithEscapedText) {
    // Parentheses and backslashes are escaped inside PDF text strings. startxref must give the
    // byte offset of the xref keyword, which the test takes from indexOf.
    const QByteArray pdf = CaseReportPdf::page({"Notes (first)", "back\\slash", "caf\u00e9"});
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(pdf.contains("(Notes \\(first\\)) Tj"));
    EXPECT_TRUE(pdf.contains("(back\\\\slash) Tj"));
    const qsizetype xref = pdf.indexOf("xref\n");
    EXPECT_TRUE(pdf.contains("startxref\n" + QByteArray::number(xref)));
}

// check returns nullopt when the body is acceptable, or else the first fault as text. Unknown keys
// are ignored, nulls are accepted, and ids sent as digit strings pass. "4a" is refused as a whole
// number.
TEST(WireSchemaTest, AcceptsWhatTheClientSendsAndNamesTheFirstFault) {
    const WireSchema* diagnosis = WireSchema::named("Diagnosis");
    ASSERT_NE(diagnosis, nullptr);
    const QJsonObject sent{
        {"notes", "n"},
        {"diagnosis_type", 0},
        {"is_office_visit", true},
        {"checkup_id", 4},
        {"user_id", "12"}, // ids may come as text
        {"diagnosis", QJsonObject{{"primary_id", 7}, {"primary", "P"}}},
        {"question_answers",
         QJsonArray{QJsonObject{{"question_description", "Q"}, {"answer_description", "A"}}}},
        {"unknown", "ignored"},
        {"biopsy_date", QJsonValue::Null}};
    EXPECT_EQ(diagnosis->check(sent), std::nullopt);
    const std::pair<QJsonObject, const char*> faults[] = {
        {{{"is_office_visit", 1}}, "is_office_visit must be true or false"},
        {{{"diagnosis", QJsonObject{{"secondary", 2}}}}, "diagnosis.secondary must be a text"},
        {{{"question_answers", QJsonArray{QJsonObject{{"question_id", "x"}}}}},
         "question_answers.question_id must be a number"},
        {{{"checkup_id", "4a"}}, "checkup_id must be a whole number"},
        {{{"notes", QString(WireSchema::kLongTextLength + 1, 'n')}}, "notes is too long"},
        {{{"doctor", QString(2000, 'd')}}, "doctor is longer than 1024 characters"},
    };
    for (const auto& [body, message] : faults) {
        EXPECT_EQ(diagnosis->check(body).value_or(QString()), message);
    }
}

TEST(WireSchemaTest, TypesMultipartTextByTheSchema) {
    const WireSchema* image = WireSchema::named("Image");
    ASSERT_NE(image, nullptr);
    // typed converts text by the schema. A zoom_ratio that does not parse is left as text, so the
    // later check reports it.
    const QJsonObject typed = image->typed(QJsonObject{
        {"image_type", "1"}, {"has_parent", "false"}, {"comment", "12"}, {"zoom_ratio", "big"}});
    EXPECT_EQ(typed.value("image_type"), QJsonValue(1));
    EXPECT_EQ(typed.value("has_parent"), QJsonValue(false));
    EXPECT_EQ(typed.value("comment"), QJsonValue("12"));
    EXPECT_EQ(image->check(typed).value_or(QString()), "zoom_ratio must be a number");
}

// A store at user_version 1 holds two Moles with the same kind, parent and uuid. Opening it
// migrates the data: the earliest (ssid 1) is kept and ssid 2 is marked deleted. The same uuid
// under parent 4, and the two Images without a uuid, are left untouched.
TEST(PlatformStoreTest, OlderDataFolderIsMigratedToOneRecordPerSyncUuid) {
    QTemporaryDir folder;
    const QString path = folder.filePath("platform.sqlite");
    // A store as the first schema left it, with a copy made by two uploads at once.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const char* older = R"sql(
CREATE TABLE records (ssid INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,
    parent_ssid INTEGER NOT NULL DEFAULT -1, patient_ssid INTEGER NOT NULL DEFAULT -1,
    uuid TEXT NOT NULL DEFAULT '', last_modified INTEGER NOT NULL,
    is_deleted INTEGER NOT NULL DEFAULT 0, fields TEXT NOT NULL);
CREATE INDEX records_by_patient ON records (kind, patient_ssid, last_modified);
CREATE INDEX records_by_parent ON records (kind, parent_ssid, last_modified);
CREATE TABLE accounts (ssid INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    role INTEGER NOT NULL, password_hash TEXT NOT NULL);
CREATE TABLE permissions (doctor_ssid INTEGER NOT NULL, patient_ssid INTEGER NOT NULL,
    permission INTEGER NOT NULL, PRIMARY KEY (doctor_ssid, patient_ssid));
CREATE TABLE connections (doctor_a INTEGER NOT NULL, doctor_b INTEGER NOT NULL,
    status INTEGER NOT NULL, last_modified INTEGER NOT NULL, PRIMARY KEY (doctor_a, doctor_b));
CREATE TABLE report_tokens (token TEXT PRIMARY KEY, diagnosis_ssid INTEGER NOT NULL);
INSERT INTO records (kind, parent_ssid, patient_ssid, uuid, last_modified, fields) VALUES
    ('Mole', 3, 3, 'U1', 1000, '{"tag":"first"}'),
    ('Mole', 3, 3, 'U1', 1001, '{"tag":"copy"}'),
    ('Mole', 4, 4, 'U1', 1002, '{"tag":"other patient"}'),
    ('Image', 9, 3, '', 1003, '{}'),
    ('Image', 9, 3, '', 1004, '{}');
PRAGMA user_version = 1;
)sql";
    ASSERT_EQ(sqlite3_exec(db, older, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    PlatformStore store;
    QString error;
    ASSERT_TRUE(store.open(path, &error)) << error.toStdString();
    const std::optional<StoredRecord> kept = store.findByUuid("Mole", "U1", 3);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fields.value("tag").toString(), "first");
    EXPECT_FALSE(kept->deleted);
    const std::optional<StoredRecord> copy = store.find(2);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->deleted);
    EXPECT_FALSE(store.find(3)->deleted); // same uuid under another parent is no copy
    EXPECT_FALSE(store.find(5)->deleted); // records without a uuid are left alone

    // From now on the key holds.
    StoredRecord again{-1, "Mole", 3, 3, "U1", 0, false, QJsonObject{}};
    // After migration, a duplicate (kind, parent, uuid) insert returns 0 or less. The same uuid
    // under another parent gets a new ssid.
    EXPECT_LE(store.insert(again), 0);
    StoredRecord elsewhere{-1, "Mole", 5, 5, "U1", 0, false, QJsonObject{}};
    EXPECT_GT(store.insert(elsewhere), 0);
}

TEST(PlatformStoreTest, FailedTransactionLeavesNothing) {
    QTemporaryDir folder;
    PlatformStore store;
    QString error;
    ASSERT_TRUE(store.open(folder.filePath("platform.sqlite"), &error));
    StoredRecord mole{-1, "Mole", 3, 3, "U1", 0, false, QJsonObject{}};
    // The insert succeeds inside the callback, but returning false rolls it back, so nothing is
    // found afterwards. Returning true commits.
    EXPECT_FALSE(store.inTransaction([&] { return store.insert(mole) > 0 && false; }));
    EXPECT_FALSE(store.findByUuid("Mole", "U1", 3));
    EXPECT_TRUE(store.inTransaction([&] { return store.insert(mole) > 0; }));
    EXPECT_TRUE(store.findByUuid("Mole", "U1", 3));
}

} // namespace
} // namespace cutivo::platform
