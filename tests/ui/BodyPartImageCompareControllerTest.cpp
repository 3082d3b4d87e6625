// The compare screen's decisions without a window: slider, rows, marks, selection, the change
// filter and the runs.
#include <QList>
#include <cmath>
#include <gtest/gtest.h>

#include "ui/BodyPartImageCompareController.h"
#include "ui/CircleMarkRules.h"

namespace cutivo {
namespace {

// Draws nothing; keeps what a screen would show. Each side keeps its marks in the viewers' own
// visibility rules.
class RecordingSurface : public BodyPartImageCompareSurface {
public:
    // One mark as the screen was told it: its position as fractions of the photograph, its pair
    // kind, and the selection flag the controller sets.
    struct Mark {
        QPointF fraction;
        MolePairKind kind;
        bool selected = false;
    };

    // Each override records its arguments so the tests can read back what a screen would show.
    void setMatchRunning(bool value) override { running = value; }
    void showMatchControls(bool shown) override { controlsShown = shown; }
    // Clears both sides' marks and their visibility rules together, so a later run's indices start
    // again at 0.
    void removeAllCircles() override {
        for (int side = 0; side < 2; ++side) {
            marks[side].clear();
            rules[side].clear();
        }
    }
    // Registers the mark with CircleMarkRules as well, so visibility follows the viewers' own
    // rules. The index check requires marks to arrive in pair order, which makes index i on each
    // side pair i.
    void addCircle(CompareSide side, int index, QPointF fraction, MolePairKind kind) override {
        const int s = int(side);
        EXPECT_EQ(index, marks[s].size()) << "marks are added in pair order";
        marks[s].append({fraction, kind});
        rules[s].addMark();
    }
    // The same index list is applied to both photographs, which keeps left and right visibility
    // identical.
    void showCircles(const QList<int>& indices) override {
        for (CircleMarkRules& side : rules) {
            side.showCirclesAtIndices(indices);
        }
    }
    // Selection is kept per side and per index; the controller is expected to clear stale
    // selections itself.
    void setCircleSelected(CompareSide side, int index, bool selected) override {
        marks[int(side)][index].selected = selected;
    }
    void setSlider(double maximum, double value) override {
        sliderMaximum = maximum;
        sliderValue = value;
    }
    void reloadTable() override { ++reloads; }
    void scrollToRow(int row) override { scrolledTo = row; }
    void showFloatingView(int index, CompareSide side) override {
        floatingIndex = index;
        floatingSide = side;
    }
    void hideFloatingView() override { floatingIndex = -1; }

    // Gives the visible indices in ascending order, so they compare directly with range(n).
    QList<int> visible(CompareSide side) const {
        QList<int> shown;
        for (int i = 0; i < rules[int(side)].count(); ++i) {
            if (rules[int(side)].isVisible(i)) {
                shown.append(i);
            }
        }
        return shown;
    }
    QList<int> selected(CompareSide side) const {
        QList<int> chosen;
        for (int i = 0; i < marks[int(side)].size(); ++i) {
            if (marks[int(side)][i].selected) {
                chosen.append(i);
            }
        }
        return chosen;
    }

    // Index 0 is the left side and index 1 the right, as in int(CompareSide).
    QList<Mark> marks[2];
    CircleMarkRules rules[2];
    bool running = false;
    bool controlsShown = false;
    // The -1 starting values show that setSlider or scrollToRow was never called.
    double sliderMaximum = -1;
    double sliderValue = -1;
    int reloads = 0;
    int scrolledTo = -1;
    // -1 means no floating view; hideFloatingView resets it to this value.
    int floatingIndex = -1;
    CompareSide floatingSide = CompareSide::Left;
};

// Builds n matched pairs. Pair i has reference x = 0.1 + 0.1i and moving x = 0.12 + 0.1i, and
// scores fall from 1.0 by 0.1 per pair. For i = 4 that gives 0.5 and 0.52, as checked below. Each
// pair gets one 8×8 crop per side.
MoleMatchResult resultOf(int pairs) {
    MoleMatchResult result;
    for (int i = 0; i < pairs; ++i) {
        MatchedMolePair pair;
        pair.reference = {0.1 + 0.1 * i, 0.2};
        pair.moving = {0.12 + 0.1 * i, 0.25};
        pair.score = 1.0f - 0.1f * float(i);
        result.pairs.push_back(pair);
        result.leftCrops.append(QImage(8, 8, QImage::Format_RGB32));
        result.rightCrops.append(QImage(8, 8, QImage::Format_RGB32));
    }
    return result;
}

// Gives 0 … count − 1, or an empty list for 0.
QList<int> range(int count) {
    QList<int> values;
    for (int i = 0; i < count; ++i) {
        values.append(i);
    }
    return values;
}

// surface is declared before controller, so it is built first and already exists when the
// controller takes it as a reference.
class CompareControllerTest : public ::testing::Test {
protected:
    // Starts a run and brings back its result.
    void match(MoleMatchResult result) {
        // The two flags say whether each viewer has a photograph. A run id of 0 means the
        // controller refused to start.
        const quint64 run = controller.beginMoleMatch(true, true);
        ASSERT_NE(run, 0u);
        ASSERT_TRUE(surface.running);
        // applyResult succeeds only for the run currently awaited.
        ASSERT_TRUE(controller.applyResult(run, std::move(result)));
    }

    RecordingSurface surface;
    BodyPartImageCompareController controller{surface};
};

// All 7 pairs get marks on both sides, but the slider starts at 3. So only marks 0–2 are visible
// and the table has 3 rows.
TEST_F(CompareControllerTest,
       SevenPairsSetTheSliderToThreeWithThreeMarksPerPhotographAndThreeRows) {
    match(resultOf(7));
    EXPECT_FALSE(surface.running);
    EXPECT_TRUE(surface.controlsShown);
    EXPECT_EQ(surface.sliderMaximum, 7);
    EXPECT_EQ(surface.sliderValue, 3);
    EXPECT_EQ(controller.sliderValue(), 3);
    EXPECT_EQ(surface.marks[0].size(), 7);
    EXPECT_EQ(surface.marks[1].size(), 7);
    EXPECT_EQ(surface.visible(CompareSide::Left), range(3));
    EXPECT_EQ(surface.visible(CompareSide::Right), range(3));
    EXPECT_EQ(controller.numberOfRows(), 3);
    // Index i names the same pair on both photographs.
    EXPECT_DOUBLE_EQ(surface.marks[0][4].fraction.x(), 0.5);
    EXPECT_DOUBLE_EQ(surface.marks[1][4].fraction.x(), 0.52);
}

struct SliderCase {
    double value;
    int rows; // also the marks shown: 0 ... rows - 1
};

class CompareSliderTest : public CompareControllerTest,
                          public ::testing::WithParamInterface<SliderCase> {};

// Mark i is visible exactly when the value is above i. With 2.5, marks 0, 1 and 2 show. With 3,
// mark 3 stays hidden. With 0.01, only mark 0 shows. 12 is capped at the 7 pairs. −4 and NaN show
// nothing, because NaN is never above an index.
TEST_P(CompareSliderTest, AMarkIsHiddenExactlyWhenTheValueIsNotAboveItsIndex) {
    match(resultOf(7));
    controller.moleSliderAction(GetParam().value);
    EXPECT_EQ(controller.numberOfRows(), GetParam().rows);
    EXPECT_EQ(surface.visible(CompareSide::Left), range(GetParam().rows));
    EXPECT_EQ(surface.visible(CompareSide::Right), range(GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(Values, CompareSliderTest,
                         ::testing::Values(SliderCase{2.5, 3}, SliderCase{0, 0},
                                           SliderCase{0.01, 1}, SliderCase{3, 3}, SliderCase{7, 7},
                                           SliderCase{12, 7}, SliderCase{-4, 0},
                                           SliderCase{NAN, 0}));

// A click's index is taken from the viewer that knows the mark, here the right one at index 4. The
// pair is then selected on both sides, and the earlier selection of left mark 1 is cleared.
TEST_F(CompareControllerTest, AMarkClickedOnTheRightSelectsItsLeftPartnerAndTheSameRow) {
    match(resultOf(7));
    controller.moleSliderAction(7);
    surface.marks[0][1].selected = true; // left over from an earlier click

    // In CircleRef, -1 on a side means that viewer does not know the mark.
    EXPECT_EQ(controller.didClickCircle({-1, 4}), 4);
    EXPECT_EQ(surface.selected(CompareSide::Left), QList<int>{4});
    EXPECT_EQ(surface.selected(CompareSide::Right), QList<int>{4});
    EXPECT_EQ(controller.masterSelectedRow(), 4);
    EXPECT_EQ(surface.scrolledTo, 4);
    EXPECT_EQ(surface.floatingIndex, 4);
    EXPECT_EQ(surface.floatingSide, CompareSide::Right);
    // Only the row of the clicked pair is highlighted.
    for (int row = 0; row < controller.numberOfRows(); ++row) {
        EXPECT_EQ(controller.isRowHighlighted(row), row == 4) << row;
    }

    // A row chosen in the table selects the pair on both photographs, the floating view at the
    // left mark.
    controller.selectMoleMatchRow(2);
    EXPECT_EQ(surface.selected(CompareSide::Left), QList<int>{2});
    EXPECT_EQ(surface.selected(CompareSide::Right), QList<int>{2});
    EXPECT_EQ(controller.masterSelectedRow(), 2);
    EXPECT_EQ(surface.floatingIndex, 2);
    EXPECT_EQ(surface.floatingSide, CompareSide::Left);

    // A mark neither viewer knows clears the selection and names pair 0.
    EXPECT_EQ(controller.highlightCircleView({-1, -1}), 0);
    EXPECT_TRUE(surface.selected(CompareSide::Left).isEmpty());
    EXPECT_TRUE(surface.selected(CompareSide::Right).isEmpty());
}

// Only a mark unknown on the left but known on the right counts as the right one. {-1, -1} and {3,
// 3} both count as left.
TEST(CompareCircleSideTest, AMarkIsTheLeftOneUnlessOnlyTheRightViewerKnowsIt) {
    struct Case {
        CircleRef circle;
        bool left;
    };
    for (const Case& c :
         {Case{{0, -1}, true}, Case{{-1, -1}, true}, Case{{-1, 2}, false}, Case{{3, 3}, true}}) {
        EXPECT_EQ(BodyPartImageCompareController::isCircleViewFromLeft(c.circle), c.left)
            << c.circle.leftIndex << "," << c.circle.rightIndex;
    }
}

// A result with no pairs still counts as a result and stops the run. Slider moves, clicks and row
// choices then find no pair, and the selected row stays -1.
TEST_F(CompareControllerTest, AResultWithoutMolesGivesAnEmptySliderAndNoRows) {
    match(resultOf(0));
    EXPECT_EQ(surface.sliderMaximum, 0);
    EXPECT_EQ(surface.sliderValue, 0);
    EXPECT_EQ(controller.numberOfRows(), 0);
    EXPECT_TRUE(surface.marks[0].isEmpty());
    EXPECT_TRUE(controller.hasResult());
    EXPECT_FALSE(surface.running) << "the button comes back";
    controller.moleSliderAction(3);
    EXPECT_EQ(controller.numberOfRows(), 0);
    EXPECT_EQ(controller.didClickCircle({0, -1}), 0) << "no pair to select";
    controller.selectMoleMatchRow(0);
    EXPECT_EQ(controller.masterSelectedRow(), -1);
}

// Starting a run clears marks, rows, selection, floating view and match controls before any result
// arrives.
TEST_F(CompareControllerTest, ASecondRunClearsThePreviousMarksRowsAndSelection) {
    match(resultOf(7));
    controller.didClickCircle({2, -1});
    const quint64 second = controller.beginMoleMatch(true, true);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(surface.marks[0].isEmpty());
    EXPECT_TRUE(surface.marks[1].isEmpty());
    EXPECT_EQ(controller.numberOfRows(), 0);
    EXPECT_EQ(controller.masterSelectedRow(), -1);
    EXPECT_EQ(surface.floatingIndex, -1);
    EXPECT_FALSE(surface.controlsShown);
    ASSERT_TRUE(controller.applyResult(second, resultOf(5)));
    EXPECT_EQ(surface.marks[0].size(), 5) << "not stacked on the first run's marks";
    // With 5 pairs the starting slider value shows marks 0 and 1, where 7 pairs showed 0–2.
    EXPECT_EQ(surface.visible(CompareSide::Right), range(2));
}

// Both photographs are needed to start a run, and only one run may be pending. After abandonMatch
// the old id is rejected, a new run gets a different id, and each result is applied once.
TEST_F(CompareControllerTest, OnlyTheCurrentRunsResultIsApplied) {
    EXPECT_EQ(controller.beginMoleMatch(true, false), 0u) << "a viewer without photograph";
    EXPECT_EQ(controller.beginMoleMatch(false, true), 0u);
    EXPECT_FALSE(surface.running);

    const quint64 first = controller.beginMoleMatch(true, true);
    EXPECT_EQ(controller.beginMoleMatch(true, true), 0u) << "one run at a time";
    // A photograph is replaced while the engine works: that run no longer counts.
    controller.abandonMatch();
    EXPECT_FALSE(surface.running);
    EXPECT_FALSE(controller.applyResult(first, resultOf(7)));
    EXPECT_TRUE(surface.marks[0].isEmpty());
    EXPECT_FALSE(controller.hasResult());

    const quint64 second = controller.beginMoleMatch(true, true);
    EXPECT_NE(second, first);
    EXPECT_FALSE(controller.applyResult(first, resultOf(7)));
    EXPECT_TRUE(controller.applyResult(second, resultOf(4)));
    EXPECT_FALSE(controller.applyResult(second, resultOf(4))) << "applied once";
    EXPECT_EQ(surface.marks[0].size(), 4);
}

// Pairs 5 and 6 are New and Gone. Growth is 0.10 on pair 1, 0.40 on pair 2, −0.5 on pair 3, and
// 0.25 on the matched pair 7.
TEST_F(CompareControllerTest, TheFilterShowsOnlyNewGoneOrGrownMolesAndLesionsToggleTheMarks) {
    MoleMatchResult result = resultOf(8);
    result.pairs[5].kind = MolePairKind::New;
    result.pairs[6].kind = MolePairKind::Gone;
    result.pairs[1].growth = 0.10;
    result.pairs[2].growth = 0.40;
    result.pairs[3].growth = -0.5;
    result.pairs[7].kind = MolePairKind::Mole;
    result.pairs[7].growth = 0.25;
    match(std::move(result));
    // With 8 pairs the slider starts with marks 0–3 visible.
    EXPECT_EQ(surface.visible(CompareSide::Left), range(4));

    struct Case {
        ChangeFilter filter;
        double threshold;
        QList<int> shown;
    };
    // Grown keeps pairs whose growth is at least the threshold: at 0.25, pair 7's 0.25 counts but
    // 0.10 does not, and at 1.0 nothing does. Filtered sets ignore the slider, so pair 5 shows
    // although it lies beyond the slider's 0–3. All returns to the slider's range.
    const Case cases[] = {
        {ChangeFilter::New, 0.25, {5}},      {ChangeFilter::Gone, 0.25, {6}},
        {ChangeFilter::Grown, 0.25, {2, 7}}, {ChangeFilter::Grown, 0.05, {1, 2, 7}},
        {ChangeFilter::Grown, 1.0, {}},      {ChangeFilter::All, 0.25, range(4)},
    };
    for (const Case& c : cases) {
        controller.setGrowthThreshold(c.threshold);
        controller.setFilter(c.filter);
        EXPECT_EQ(controller.shownPairs(), c.shown) << int(c.filter) << " " << c.threshold;
        EXPECT_EQ(surface.visible(CompareSide::Left), c.shown);
        EXPECT_EQ(surface.visible(CompareSide::Right), c.shown);
        EXPECT_EQ(controller.numberOfRows(), c.shown.size());
    }

    // Rows name pairs: under a filter row 0 is the new mole, and clicking it selects pair 5.
    controller.setFilter(ChangeFilter::New);
    EXPECT_EQ(controller.pairIndexForRow(0), 5);
    controller.selectMoleMatchRow(0);
    EXPECT_EQ(controller.masterSelectedRow(), 5);
    EXPECT_EQ(surface.selected(CompareSide::Right), QList<int>{5});
    EXPECT_TRUE(controller.isRowHighlighted(0));

    // Toggling lesions hides every mark but leaves the rows. Toggling again restores exactly the
    // filtered marks.
    controller.toggleLesions();
    EXPECT_TRUE(surface.visible(CompareSide::Left).isEmpty());
    EXPECT_EQ(controller.numberOfRows(), 1) << "the rows stay";
    controller.toggleLesions();
    EXPECT_EQ(surface.visible(CompareSide::Left), QList<int>{5});
}

TEST_F(CompareControllerTest, EachRowSaysWhatThePairIsAndHowItChanged) {
    MoleMatchResult result = resultOf(3);
    result.pairs[0].growth = 0.4;
    result.pairs[0].change = 0.5;
    result.pairs[1].kind = MolePairKind::New;
    result.pairs[2].kind = MolePairKind::Gone;
    match(std::move(result));
    EXPECT_TRUE(controller.changeText(0).contains("Matched"));
    EXPECT_TRUE(controller.changeText(0).contains("change 0.50"));
    EXPECT_TRUE(controller.changeText(0).contains("area +40 %"));
    EXPECT_TRUE(controller.changeText(1).startsWith("New mole"));
    EXPECT_FALSE(controller.changeText(1).contains("area"));
    EXPECT_TRUE(controller.changeText(2).startsWith("Gone"));
    EXPECT_TRUE(controller.changeText(9).isEmpty());
}

} // namespace
} // namespace cutivo
