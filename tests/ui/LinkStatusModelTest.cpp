/*
 * Checks LinkStatusModel, a state holder behind the link badge whose calls each rewrite the
 * state() snapshot that the tests read back. Server status and device-name reports expand the
 * state. shrink() collapses it without touching the indicator. serverSocketChanged also returns
 * whether the caller should ask the phone for its name.
 */
#include <gtest/gtest.h>

#include "ui/LinkStatusModel.h"

namespace cutivo {
namespace {

using Indicator = LinkStatusModel::Indicator;

// A fresh model is shown but has nothing to say yet.
TEST(LinkStatusModelTest, StartsEmptyVisibleAndShrunk) {
    LinkStatusModel model;
    EXPECT_TRUE(model.state().visible);
    EXPECT_FALSE(model.state().expanded);
    EXPECT_TRUE(model.state().text.isEmpty());
    EXPECT_EQ(model.state().indicator, Indicator::None);
}

TEST(LinkStatusModelTest, ServerStatusSetsTextIndicatorAndNameQuery) {
    struct Case {
        int status;
        const char* text;
        Indicator indicator;
        bool askName;
    };
    // Only status 1 counts as connected, and only then does the return value ask for the device
    // name; 0 and 2 both read as no device.
    for (const Case& c : {Case{0, "No Device Connected", Indicator::NotConnected, false},
                          Case{2, "No Device Connected", Indicator::NotConnected, false},
                          Case{1, "Device Connected", Indicator::Connected, true}}) {
        LinkStatusModel model;
        // Shrinking first makes the expanded check prove that the status report expanded the model
        // again.
        model.shrink();
        EXPECT_EQ(model.serverSocketChanged(c.status), c.askName) << c.status;
        EXPECT_TRUE(model.state().expanded);
        EXPECT_EQ(model.state().text, c.text);
        EXPECT_EQ(model.state().indicator, c.indicator);
    }
}

TEST(LinkStatusModelTest, DeviceNameShowsIdentityOnlyForTheSameDoctor) {
    struct Case {
        const char* phoneUser;
        const char* doctor;
        const char* text;
    };
    // The phone's name and user are added only when the phone's user equals the doctor. Two empty
    // users are equal, yet they still give the bare text, so an empty match never shows an
    // identity.
    for (const Case& c :
         {Case{"dr@clinic.test", "dr@clinic.test", "Device Connected\nExam iPhone\ndr@clinic.test"},
          Case{"other@clinic.test", "dr@clinic.test", "Device Connected"},
          Case{"", "", "Device Connected"}}) {
        LinkStatusModel model;
        model.deviceNamed("Exam iPhone", c.phoneUser, c.doctor);
        EXPECT_TRUE(model.state().expanded);
        EXPECT_EQ(model.state().text, c.text) << c.phoneUser;
    }
}

TEST(LinkStatusModelTest, OverrideAndShrinkAndVisibility) {
    LinkStatusModel model;
    model.serverSocketChanged(1);
    model.shrink();
    EXPECT_FALSE(model.state().expanded);
    EXPECT_EQ(model.state().indicator, Indicator::Connected);
    // An override replaces the text and expands the model again, even after shrink().
    model.statusOverride("Please update the phone app");
    EXPECT_TRUE(model.state().expanded);
    EXPECT_EQ(model.state().text, "Please update the phone app");
    // Visibility is independent of the expanded flag and the text.
    model.setVisible(false);
    EXPECT_FALSE(model.state().visible);
}

} // namespace
} // namespace cutivo
