// The platform's pieces that need no running server.
#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/CaseReportPdf.h"
#include "platform/MediaStore.h"
#include "platform/PasswordHasher.h"
#include "platform/WireRecord.h"

namespace cutivo::platform {
namespace {

qint64 utcMs(int year, int month, int day, int hour, int minute, int second) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC)
        .toMSecsSinceEpoch();
}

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
    const qint64 ms = utcMs(2017, 3, 9, 14, 5, 0) + 999;
    EXPECT_EQ(WireRecord::isoDate(ms), "2017-03-09T14:05:00Z");
    EXPECT_EQ(WireRecord::connectionDate(ms), "2017-03-09 14:05:00+00:00");
}

TEST(WireRecordTest, UploadFieldsLoseBookkeepingAndSecrets) {
    const QJsonObject body{{"ssid", 5},         {"sync_uuid", "U"}, {"user_id", 1},
                           {"patient_id", 2},   {"password", "pw"}, {"last_modified", "x"},
                           {"first_name", "A"}, {"health_no", "H"}, {"email", QJsonValue::Null}};
    const QJsonObject fields = WireRecord::fieldsFromUpload("Patient", body);
    EXPECT_EQ(fields, (QJsonObject{{"first_name", "A"}, {"health_no", "H"}}));
}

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

TEST(WireRecordTest, MultipartTextFieldsGetTheirKeysTypes) {
    EXPECT_EQ(WireRecord::typedField("image_type", "1"), QJsonValue(1));
    EXPECT_EQ(WireRecord::typedField("zoom_ratio", "2.5"), QJsonValue(2.5));
    EXPECT_EQ(WireRecord::typedField("has_parent", "true"), QJsonValue(true));
    EXPECT_EQ(WireRecord::typedField("has_parent", "0"), QJsonValue(false));
    EXPECT_EQ(WireRecord::typedField("comment", "12"), QJsonValue("12"));
    EXPECT_EQ(WireRecord::typedField("gender", "n/a"), QJsonValue("n/a"));
}

TEST(PasswordHasherTest, VerifiesOnlyTheHashedPassword) {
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
    EXPECT_EQ(thumb.size(), QSize(200, 100));
    const QImage medium(media.fileFor(QString(path).replace(".jpg", "_medium.jpg")));
    EXPECT_EQ(medium.size(), QSize(800, 400));
    for (const QString& bad : {QString("/media/images/../../etc/passwd"), QString("/media/x.jpg"),
                               QString(path).replace("/images/", "/other/"),
                               QString(path).replace(".jpg", "_large.jpg")}) {
        EXPECT_TRUE(media.fileFor(bad).isEmpty()) << bad.toStdString();
    }
    EXPECT_TRUE(media.store("images", "not a picture").isEmpty());
    EXPECT_TRUE(media.store("../escape", "x").isEmpty());
}

TEST(CaseReportPdfTest, PageIsAPdfWithEscapedText) {
    const QByteArray pdf = CaseReportPdf::page({"Notes (first)", "back\\slash", "caf\u00e9"});
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(pdf.contains("(Notes \\(first\\)) Tj"));
    EXPECT_TRUE(pdf.contains("(back\\\\slash) Tj"));
    const qsizetype xref = pdf.indexOf("xref\n");
    EXPECT_TRUE(pdf.contains("startxref\n" + QByteArray::number(xref)));
}

} // namespace
} // namespace cutivo::platform
