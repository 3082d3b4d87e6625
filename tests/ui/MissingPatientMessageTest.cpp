/*
 * Checks the message shown when a request names a patient that is not in the store. The tests
 * cover whether a download is asked for, which text and colour appear, and how download outcomes
 * and dismissal change that state. show returns the platform id to download, or -1 when there is
 * no usable id or no download is wanted. downloadFinished then updates the same visible state.
 */
#include <gtest/gtest.h>

#include "ui/MissingPatientMessage.h"

namespace cutivo {
namespace {

const QString kMissing = "The patient you are trying to view is missing.";
const QString kTrying =
    "The patient you are trying to view is missing. Trying to get patient from server...";

struct RequestCase {
    const char* name;
    QVariant ssid; // invalid: absent
    qint64 expectedDownload;
};

class MissingPatientRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(MissingPatientRequest, DownloadsOnlyAUsablePlatformId) {
    const RequestCase& c = GetParam();
    QVariantMap request{{"class", "Patient"}};
    if (c.ssid.isValid()) {
        request.insert("object_ssid", c.ssid);
    }
    MissingPatientMessage message;
    EXPECT_EQ(message.show(request, true), c.expectedDownload);
    EXPECT_TRUE(message.state().visible);
    EXPECT_FALSE(message.state().viewPatientVisible);
    EXPECT_FALSE(message.state().success);
    EXPECT_EQ(message.state().text, c.expectedDownload > 0 ? kTrying : kMissing);
    EXPECT_EQ(message.state().color(), QColor(237, 67, 55));
}

// Only positive ids are downloaded, and numeric text such as "17" is read as a number. Zero,
// negatives, non-numeric text and an absent key give -1 and the plain missing text.
INSTANTIATE_TEST_SUITE_P(
    Ids, MissingPatientRequest,
    ::testing::Values(RequestCase{"Absent", QVariant(), -1}, RequestCase{"Zero", 0, -1},
                      RequestCase{"Negative", -4, -1}, RequestCase{"NotANumber", "abc", -1},
                      RequestCase{"One", 1, 1}, RequestCase{"NumberAsText", "17", 17}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissingPatientMessageTest, WithoutADownloadOnlyTheMissingTextShows) {
    MissingPatientMessage message;
    // With downloads off, even a valid id gives -1 and the text has no trying suffix.
    EXPECT_EQ(message.show({{"object_ssid", 12}}, false), -1);
    EXPECT_EQ(message.state().text, kMissing);
}

TEST(MissingPatientMessageTest, DownloadOutcomes) {
    MissingPatientMessage message;
    message.show({{"object_ssid", 5}}, true);
    // A failed download keeps the missing message's colour and offers no way to view the patient.
    message.downloadFinished(false, std::nullopt);
    EXPECT_EQ(message.state().text, "The patient could not be downloaded. Please try again.");
    EXPECT_FALSE(message.state().viewPatientVisible);
    EXPECT_TRUE(message.state().visible);
    EXPECT_EQ(message.state().color(), QColor(237, 67, 55));

    message.show({{"object_ssid", 5}}, true);
    // A success without a name changes the colour but keeps the view button hidden; with a name,
    // the name shows in parentheses and the button appears.
    message.downloadFinished(true, std::nullopt);
    EXPECT_EQ(message.state().text, "The patient was downloaded and added successfully.");
    EXPECT_FALSE(message.state().viewPatientVisible);
    EXPECT_EQ(message.state().color(), QColor(121, 200, 121));

    message.show({{"object_ssid", 5}}, true);
    message.downloadFinished(true, QString("Ada Lovelace"));
    EXPECT_EQ(message.state().text,
              "The patient (Ada Lovelace) was downloaded and added successfully.");
    EXPECT_TRUE(message.state().viewPatientVisible);
}

TEST(MissingPatientMessageTest, DismissHidesAndALateDownloadDoesNotReopen) {
    MissingPatientMessage message;
    message.show({{"object_ssid", 5}}, true);
    // After dismiss, a download that finishes later shows neither the message nor the view button.
    message.dismiss();
    EXPECT_FALSE(message.state().visible);
    message.downloadFinished(true, QString("Ada"));
    EXPECT_FALSE(message.state().visible);
    EXPECT_FALSE(message.state().viewPatientVisible);
}

} // namespace
} // namespace cutivo
