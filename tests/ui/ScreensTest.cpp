// Pieces of the screens on their own: the navigation stack, the licences screen, the styles.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "GuiTestSupport.h"
#include "ui/LicenseVC.h"
#include "ui/NavigationStack.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"

namespace cutivo::testing {
namespace {

// Every screen test needs a display; without one the test is skipped rather than failed.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the display of scripts/with-test-services.sh";
        }
    }
};

TEST_F(ScreensTest, NavigationStackShowsOnlyItsTopAndDeletesWhatItPops) {
    NavigationStack stack;
    stack.resize(800, 600);
    stack.show();
    auto* root = new QLabel("root");
    stack.setRoot(root);
    QPointer<QWidget> second = new QLabel("second");
    QPointer<QWidget> third = new QLabel("third");

    // An unanimated push hides the screen below at once and lays the new top over the stack's
    // whole rectangle.
    stack.push(second, false);
    EXPECT_EQ(stack.topScreen(), second);
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(second->geometry(), stack.rect());

    // During an animated push both screens are shown; the new one starts at or right of the left
    // edge and ends at the origin, after which the one below is hidden.
    stack.push(third, true);
    EXPECT_TRUE(stack.isAnimating());
    EXPECT_TRUE(second->isVisible()) << "the screen below stays while the new one slides in";
    EXPECT_GT(third->x(), -1);
    ASSERT_TRUE(waitFor([&] { return !stack.isAnimating(); }));
    EXPECT_EQ(third->pos(), QPoint(0, 0));
    EXPECT_FALSE(second->isVisible());

    // An animated pop shows the screen below at once but deletes the popped one only later, which
    // the guarded pointer turns null to reveal.
    stack.pop(true);
    EXPECT_EQ(stack.topScreen(), second);
    EXPECT_TRUE(second->isVisible());
    ASSERT_TRUE(waitFor([&] { return third.isNull(); }));

    // popToRoot deletes every screen above the root, here the fourth and the second, leaving a
    // depth of 1.
    stack.push(new QLabel("fourth"), false);
    stack.popToRoot(false);
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_TRUE(root->isVisible());
    ASSERT_TRUE(waitFor([&] { return second.isNull(); }));

    stack.pop(true);
    EXPECT_EQ(stack.topScreen(), root) << "the root is never popped";

    // The stack keeps its current screen filling its own size when resized.
    stack.resize(1000, 700);
    EXPECT_EQ(root->size(), QSize(1000, 700));
}

// A second animated push finishes the first slide at once, so the first screen sits at the origin;
// depth 3 counts the root. Once the second slide ends, the first is hidden like any covered
// screen.
TEST_F(ScreensTest, ANewPushEndsARunningSlide) {
    NavigationStack stack;
    stack.resize(400, 300);
    stack.show();
    stack.setRoot(new QLabel("root"));
    auto* first = new QLabel("first");
    stack.push(first, true);
    stack.push(new QLabel("second"), true);
    EXPECT_EQ(first->pos(), QPoint(0, 0));
    EXPECT_EQ(stack.depth(), 3);
    ASSERT_TRUE(waitFor([&] { return !stack.isAnimating(); }));
    EXPECT_FALSE(first->isVisible());
}

// Only pops are counted; pushed screens are deleted because no window shows them.
struct RecordingNavigator : ScreenNavigator {
    int pops = 0;
    void pushViewControllerInMain(QWidget* screen, bool) override { delete screen; }
    void popCurrentVCAnimated(bool) override { ++pops; }
    void popToRootVC(bool) override {}
    void openMolebox(Patient*) override {}
    void openBodyPartSelection(Patient*) override {}
    void openBodyPartCompare(Patient*, const BodySite&) override {}
};

TEST_F(ScreensTest, LicenceScreenReadsItsTextAndIsEmptyWithoutIt) {
    RecordingNavigator navigator;
    // A file that cannot be read leaves an empty text view, still read-only.
    LicenseVC missing(navigator, "/nonexistent/Licenses.txt");
    EXPECT_TRUE(missing.textView()->toPlainText().isEmpty());
    EXPECT_TRUE(missing.textView()->isReadOnly());

    // Read from the application's Qt resources, so the check holds wherever the test runs; the
    // back button asks the navigator for exactly one pop.
    LicenseVC shipped(navigator, ":/ui/Licenses.txt");
    shipped.resize(1000, 700);
    shipped.show();
    EXPECT_TRUE(shipped.textView()->toPlainText().startsWith("Cutivo - third-party components"));
    click(shipped.backButton());
    EXPECT_EQ(navigator.pops, 1);
}

TEST_F(ScreensTest, TextStyles) {
    EXPECT_EQ(TextStyles::regularFont(18).pointSizeF(), 18);
    EXPECT_EQ(TextStyles::boldFont(24).weight(), QFont::Bold);
    EXPECT_EQ(TextStyles::lightFont(12).weight(), QFont::Light);
    EXPECT_EQ(TextStyles::mediumFont(16).weight(), QFont::Medium);
    EXPECT_EQ(TextStyles::regularFont(18).families().first(), "Helvetica Neue");

    // A required label keeps its text plus a space and adds a 24pt asterisk in the red given as
    // the hex colour below.
    const QString required =
        TextStyles::attributedRequiredText("First name", Qt::black, TextStyles::regularFont(18));
    EXPECT_TRUE(required.contains("First name "));
    EXPECT_TRUE(required.contains("#dc685b")) << "the asterisk is red";
    EXPECT_TRUE(required.contains("font-size:24pt"));
    // Plain text is HTML-escaped before styling, so markup in names shows literally; a title and
    // subtitle are joined by a line break.
    EXPECT_TRUE(TextStyles::attributedText("<b>", Qt::black, TextStyles::regularFont(12))
                    .contains("&lt;b&gt;"))
        << "texts are escaped";
    EXPECT_TRUE(TextStyles::attributedTitle("Title", "Sub", Qt::black, Qt::gray,
                                            TextStyles::regularFont(12))
                    .contains("<br/>"));
}

TEST_F(ScreensTest, ErrorAlertHasTitleMessageAndOneOk) {
    QWidget parent;
    // The answerer presses the button labelled OK when the alert appears and records the alert's
    // title, message and buttons for the checks.
    AlertAnswerer alert("OK", "14-error-alert");
    TextStyles::showErrorAlert(&parent, "The e-mail address is not valid.");
    EXPECT_TRUE(alert.seen());
    EXPECT_EQ(alert.text, "Error");
    EXPECT_EQ(alert.informativeText, "The e-mail address is not valid.");
    EXPECT_EQ(alert.buttons, QStringList{"OK"});
}

} // namespace
} // namespace cutivo::testing
