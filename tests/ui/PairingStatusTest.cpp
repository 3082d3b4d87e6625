/*
 * Checks PairingStatus's status texts, with -1 read the same as 0, and the text and icon for a
 * connected phone, which report a user match only when the phone's user equals the doctor.
 */
#include <gtest/gtest.h>

#include "ui/PairingStatus.h"

namespace cutivo {
namespace {

TEST(PairingStatusTest, StatusTexts) {
    EXPECT_EQ(PairingStatus::statusText(0), "Not Published");
    EXPECT_EQ(PairingStatus::statusText(1), "Connected");
    EXPECT_EQ(PairingStatus::statusText(2), "Published, waiting for connection");
    EXPECT_EQ(PairingStatus::statusText(-1), "Not Published");
}

// Each case gives the phone's user and the doctor's login, then the expected match, text and icon
// name for a phone called "Exam iPhone".
TEST(PairingStatusTest, PeerMatchesOnlyTheCurrentDoctor) {
    struct Case {
        const char* phoneUser;
        const char* doctor;
        bool match;
        const char* text;
        const char* image;
    };
    for (const Case& c :
         {Case{"dr@clinic.test", "dr@clinic.test", true,
               "Connected to\nExam iPhone\n\nUsers Match:\ndr@clinic.test",
               "checkmark_circle_icon"},
          Case{"other@clinic.test", "dr@clinic.test", false,
               "Connected to\nExam iPhone\n\nUsers Do Not Match:\nother@clinic.test",
               "cancel_icon"},
          Case{"", "", false, "Connected to\nExam iPhone\n\nUsers Do Not Match:\n",
               "cancel_icon"}}) {
        const PairingStatus::Peer peer =
            PairingStatus::peerText("Exam iPhone", c.phoneUser, c.doctor);
        EXPECT_EQ(peer.usersMatch, c.match) << c.phoneUser;
        EXPECT_EQ(peer.text, c.text);
        // Only part of the image path is checked, so any folder or file extension around the icon
        // name passes.
        EXPECT_TRUE(peer.imagePath.contains(c.image));
    }
}

} // namespace
} // namespace cutivo
