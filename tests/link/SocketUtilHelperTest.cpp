/*
 * Tests SocketUtilHelper's message helpers. handleImageValues converts picture fields between
 * QImage and bytes and drops some of them. strippedForLog, followed by describe, keeps bulky and
 * health fields out of log text. withoutNulls drops only null values, and summaryForLog names a
 * message by type, class and ids.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "link/SocketUtilHelper.h"
#include "model/transform/ImageToDataTransformer.h"

namespace cutivo {
namespace {

// An 8 x 6 red picture, whose size shows that a conversion round trip worked.
QImage picture() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

TEST(SocketUtilHelperTest, HandleImageValuesConvertsPicturesBothWays) {
    const QVariantMap converted = SocketUtilHelper::handleImageValues(
        {{"thumbnail", picture()}, {"bodySiteImage", picture()}, {"name", "x"}});
    // The thumbnail QImage becomes bytes and bodySiteImage is dropped, while the text field passes
    // through.
    EXPECT_EQ(converted.value("thumbnail").typeId(), QMetaType::QByteArray);
    EXPECT_FALSE(converted.contains("bodySiteImage"));
    // With no uuid given, uuid reads back as empty text.
    EXPECT_EQ(converted.value("uuid"), QString());
    EXPECT_EQ(converted.value("name"), "x");

    const QVariantMap back = SocketUtilHelper::handleImageValues(
        {{"data", ImageToDataTransformer::tiffRepresentation(picture())},
         {"pictureThumbnail", QByteArray("not a picture")},
         {"uuid", "U-1"}});
    EXPECT_EQ(back.value("data").value<QImage>().size(), QSize(8, 6));
    EXPECT_FALSE(back.contains("pictureThumbnail"));
    EXPECT_EQ(back.value("uuid"), "U-1");
}

TEST(SocketUtilHelperTest, StrippedForLogDropsBulkyAndSecretValues) {
    const QVariantMap message{
        {"socketDataType", "searchResultsPatient"},
        {"data", QVariantMap{{"ssid", 1}}},
        {"imageData", QVariantMap{}},
        {"object", QVariantList{QVariantMap{{"firstName", "Ada"},
                                            {"healthNo", "HN-123"},
                                            {"pictureThumbnail", QByteArray("x")}},
                                QString("not a dictionary")}}};
    // The first name remains, while healthNo, picture bytes, imageData, the data map and list
    // entries that are not maps are all removed.
    const QString text = SocketUtilHelper::describe(SocketUtilHelper::strippedForLog(message));
    EXPECT_TRUE(text.contains("Ada"));
    EXPECT_FALSE(text.contains("HN-123"));
    EXPECT_FALSE(text.contains("pictureThumbnail"));
    EXPECT_FALSE(text.contains("imageData"));
    EXPECT_FALSE(text.contains("\"data\""));
    EXPECT_FALSE(text.contains("not a dictionary"));
}

TEST(SocketUtilHelperTest, WithoutNullsKeepsEmptyTextAndDropsNulls) {
    // Only the null QVariant goes; an empty QString and the number 0 are kept.
    const QVariantMap kept =
        SocketUtilHelper::withoutNulls({{"a", QVariant()}, {"b", QString()}, {"c", 0}});
    EXPECT_FALSE(kept.contains("a"));
    EXPECT_TRUE(kept.contains("b"));
    EXPECT_TRUE(kept.contains("c"));
}

// Log lines name a message by type, class and ids; names, e-mails and dates stay out.
TEST(SocketUtilHelperTest, SummaryForLogNamesRecordsByKindAndId) {
    const QVariantMap message{{"type", "sync"},
                              {"class", "Patient"},
                              {"object_ssid", 41},
                              {"firstName", "Ada"},
                              {"email", "ada@x.org"},
                              {"birthDate", "1980-02-03"},
                              {"object", QVariantList{QVariantMap{{"lastName", "Lovelace"}}}}};
    const QString text = SocketUtilHelper::summaryForLog(message);
    EXPECT_TRUE(text.contains("class=Patient")) << text.toStdString();
    EXPECT_TRUE(text.contains("object_ssid=41")) << text.toStdString();
    // A list is shown only by its item count.
    EXPECT_TRUE(text.contains("object=[1 items]")) << text.toStdString();
    for (const char* secret : {"Ada", "ada@x.org", "1980", "Lovelace"}) {
        EXPECT_FALSE(text.contains(secret)) << secret;
    }
}

} // namespace
} // namespace cutivo
