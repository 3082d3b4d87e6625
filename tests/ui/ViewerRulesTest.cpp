// The carousel's arrows and labels, and the circle marks of the body-part viewer.
#include <gtest/gtest.h>

#include "../model/TestStore.h"
#include "ViewerFixtures.h"
#include "core/ServerDates.h"
#include "ui/CircleMarkRules.h"
#include "ui/ImageCarouselController.h"

namespace cutivo {
namespace {

// One row per list: presses holds one 'R' or 'L' per arrow click, and scrollCounts the index each
// click must return, in order.
struct ArrowCase {
    const char* name;
    int items;
    const char* presses; // 'R' right, 'L' left
    std::vector<int> scrollCounts;
};

class CarouselArrowTest : public ::testing::TestWithParam<ArrowCase> {
protected:
    test::TestStore store;
};

// Every click must return an index equal to the controller's scrollCount and within 0 to items-1.
TEST_P(CarouselArrowTest, ArrowsMoveScrollCountByTheRules) {
    const ArrowCase& c = GetParam();
    test::PhotographRecords records(store.context());
    QList<ManagedObject*> images;
    for (int i = 0; i < c.items; ++i) {
        images << records.image(test::twoTonePicture({8, 6}));
    }
    ImageCarouselController carousel;
    carousel.setImageList(images);
    ASSERT_EQ(carousel.count(), c.items);
    std::vector<int> seen;
    for (const char* press = c.presses; *press != '\0'; ++press) {
        const auto index = *press == 'R' ? carousel.scrollRight() : carousel.scrollLeft();
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(*index, carousel.scrollCount());
        EXPECT_GE(*index, 0);
        EXPECT_LT(*index, c.items) << "an arrow scrolled past the last item";
        seen.push_back(*index);
    }
    EXPECT_EQ(seen, c.scrollCounts);
}

// In the Twelve row the first Right lands on 9, Right again stops at 11, the last index, and Left
// goes from 11 to 7 to 4 and then stays at 4; a Left first also gives 4. In the shorter lists of
// four, three and one items, every click gives the last index. Each row's name becomes its test
// name.
INSTANTIATE_TEST_SUITE_P(
    Lists, CarouselArrowTest,
    ::testing::Values(ArrowCase{"Twelve", 12, "RRLLLR", {9, 11, 7, 4, 4, 8}},
                      ArrowCase{"TwelveLeftFirst", 12, "LR", {4, 8}},
                      // Item 4 does not exist in a list of four: the last item stands in.
                      ArrowCase{"Four", 4, "LRL", {3, 3, 3}},
                      ArrowCase{"Three", 3, "LRL", {2, 2, 2}}, ArrowCase{"One", 1, "RL", {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no items neither arrow yields an index, and scrollCount keeps its starting value.
TEST(CarouselTest, EmptyListArrowsDoNothing) {
    ImageCarouselController carousel;
    EXPECT_FALSE(carousel.scrollRight().has_value());
    EXPECT_FALSE(carousel.scrollLeft().has_value());
    EXPECT_EQ(carousel.scrollCount(), ImageCarouselController::kFirstScrollCount);
}

// reloadDataIfForImageID answers true only for IDs of records in the list, whether Image or
// BodyPartImage; imageAt past the end gives nullptr.
TEST(CarouselTest, ReloadOnlyForAnImageOfTheListAndLabelsByKind) {
    test::TestStore store;
    test::PhotographRecords records(store.context());
    Image* image = records.image(test::twoTonePicture({8, 6}));
    BodyPartImage* photograph = records.photograph(test::twoTonePicture({8, 6}));
    Image* other = records.image(test::twoTonePicture({8, 6}));
    ImageCarouselController carousel;
    carousel.setImageList({image, photograph});
    EXPECT_TRUE(carousel.reloadDataIfForImageID(image->objectId()));
    EXPECT_TRUE(carousel.reloadDataIfForImageID(photograph->objectId()));
    EXPECT_FALSE(carousel.reloadDataIfForImageID(other->objectId()));
    EXPECT_EQ(carousel.imageAt(1), photograph);
    EXPECT_EQ(carousel.imageAt(2), nullptr);

    // An Image's label is the date alone; a BodyPartImage's label adds the time on a second line.
    const QDateTime date = test::fixtureDate();
    EXPECT_EQ(ImageCarouselController::labelText(image),
              ServerDates::friendlyStringDateFromDate(date));
    EXPECT_EQ(ImageCarouselController::labelText(photograph),
              ServerDates::friendlyStringDateFromDate(date) + "\n" +
                  ServerDates::friendlyStringTimeFromDate(date));
}

// Indices of the marks whose isVisible is true, in ascending order.
QList<int> visibleMarks(const CircleMarkRules& rules) {
    QList<int> visible;
    for (int i = 0; i < rules.count(); ++i) {
        if (rules.isVisible(i)) {
            visible << i;
        }
    }
    return visible;
}

// addMark hands out indices 0, 1, 2 and so on, in order, and each new mark starts hidden; a count
// of 2.5 shows marks 0, 1 and 2, the ones below it, and a count of 0 shows none.
TEST(CircleMarkRulesTest, MarksStartHiddenAndTheCountShowsThoseBeforeIt) {
    CircleMarkRules rules;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rules.addMark(), i);
    }
    EXPECT_TRUE(visibleMarks(rules).isEmpty());
    rules.showCirclesAboveCount(2.5);
    EXPECT_EQ(visibleMarks(rules), (QList<int>{0, 1, 2}));
    EXPECT_EQ(rules.displayed(), (QList<int>{0, 1, 2}));
    rules.showCirclesAboveCount(0);
    EXPECT_TRUE(visibleMarks(rules).isEmpty());
    EXPECT_TRUE(rules.displayed().isEmpty());
}

// Toggling hides all marks, and toggling back restores what the count of 3 showed;
// setCircleViewsHidden(false) then shows all seven regardless of the count, and true hides them.
TEST(CircleMarkRulesTest, TogglingTwiceRestoresTheCount) {
    CircleMarkRules rules;
    for (int i = 0; i < 7; ++i) {
        rules.addMark();
    }
    rules.showCirclesAboveCount(3);
    rules.toggleCircleViews();
    EXPECT_TRUE(rules.hideCircles());
    EXPECT_TRUE(visibleMarks(rules).isEmpty());
    rules.toggleCircleViews();
    EXPECT_FALSE(rules.hideCircles());
    EXPECT_EQ(visibleMarks(rules), (QList<int>{0, 1, 2}));
    rules.setCircleViewsHidden(false);
    EXPECT_EQ(visibleMarks(rules).size(), 7);
    rules.setCircleViewsHidden(true);
    EXPECT_TRUE(visibleMarks(rules).isEmpty());
}

} // namespace
} // namespace cutivo
