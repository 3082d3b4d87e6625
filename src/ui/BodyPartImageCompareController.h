#pragma once

#include <QCoreApplication>

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <vector>

#include "bridge/MatchedMolePair.h"

namespace cutivo {

// The two photographs of the compare screen: the left one is the engine's reference, the right
// one its moving photograph.
enum class CompareSide { Left = 0, Right = 1 };

// Which pairs the screen shows: the best ones up to the slider, or only new moles, only gone
// moles, or only moles grown beyond the threshold.
enum class ChangeFilter { All, New, Gone, Grown };

// A circle mark as the screen finds it: its position among each viewer's marks, -1 where that
// viewer does not know it.
struct CircleRef {
    int leftIndex = -1;
    int rightIndex = -1;
};

// What the compare screen draws, as its controller decides it.
class BodyPartImageCompareSurface {
public:
    virtual ~BodyPartImageCompareSurface() = default;
    // Running: the "Mole Match" button hides and the progress indicator turns; done: the reverse.
    virtual void setMatchRunning(bool running) = 0;
    // After a finished match the button's container gives way to the match controls.
    virtual void showMatchControls(bool shown) = 0;
    virtual void removeAllCircles() = 0;
    // A hidden mark over the mole of pair `index` (fractions of the photograph).
    virtual void addCircle(CompareSide side, int index, QPointF fraction, MolePairKind kind) = 0;
    // Exactly these marks are visible on both photographs.
    virtual void showCircles(const QList<int>& indices) = 0;
    virtual void setCircleSelected(CompareSide side, int index, bool selected) = 0;
    virtual void setSlider(double maximum, double value) = 0;
    virtual void reloadTable() = 0;
    virtual void scrollToRow(int row) = 0;
    // The floating view with the crops of pair `index`, beside that side's mark of the pair.
    virtual void showFloatingView(int index, CompareSide side) = 0;
    virtual void hideFloatingView() = 0;
};

// The decisions of the body-part compare screen, free of widgets: the run of a mole match and
// its result, the slider and the rows, the circle marks, selection and partner highlighting,
// and the change filter. Nothing of a match is kept beyond the screen (and its crop cache).
class BodyPartImageCompareController {
    Q_DECLARE_TR_FUNCTIONS(BodyPartImageCompareController)

public:
    static constexpr double kDefaultGrowthThreshold = 0.25;

    explicit BodyPartImageCompareController(BodyPartImageCompareSurface& surface);

    // Starts a run when both photographs are shown; the previous match is cleared first. The
    // run's number is what its result must come back with; 0 when nothing starts.
    quint64 beginMoleMatch(bool leftShown, bool rightShown);
    bool isRunning() const { return runningId_ != 0; }
    // Applies the result of the current run; a result of an earlier or abandoned run is
    // dropped (false).
    bool applyResult(quint64 runId, MoleMatchResult result);
    // A photograph was replaced or the screen is closing: any running match is abandoned and the
    // shown one cleared.
    void abandonMatch();

    // The slider: range 0 ... number of pairs; its value shows the pairs before it.
    void moleSliderAction(double value);
    double sliderValue() const { return sliderValue_; }
    double sliderMaximum() const { return double(pairs_.size()); }
    // "Show Lesions": hides every mark, or shows them again as the slider and filter say.
    void toggleLesions();
    bool lesionsHidden() const { return lesionsHidden_; }
    void setFilter(ChangeFilter filter);
    ChangeFilter filter() const { return filter_; }
    // Relative area growth (0.25: a quarter larger) from which a mole counts as grown.
    void setGrowthThreshold(double threshold);
    double growthThreshold() const { return growthThreshold_; }
    bool passesFilter(int index) const;

    // The pairs shown, in order; the table has one row per pair shown and the marks follow it.
    QList<int> shownPairs() const;
    QList<int> shownCircles() const;
    int numberOfRows() const { return int(shownPairs().size()); }
    int pairIndexForRow(int row) const;
    int rowForPair(int index) const;
    bool isRowHighlighted(int row) const;

    void selectMoleMatchRow(int row);
    // The mark was clicked: it and its partner are selected, its row too; the pair's index.
    int didClickCircle(CircleRef circle);
    // Deselects every mark, selects this one and its partner on the other photograph; the
    // pair's index (0 for a mark neither viewer knows).
    int highlightCircleView(CircleRef circle);
    // True when the left viewer knows the mark, or neither does.
    static bool isCircleViewFromLeft(CircleRef circle);
    // The selected pair, -1 for none.
    int masterSelectedRow() const { return masterSelectedRow_; }
    bool isCircleSelected(CompareSide side, int index) const;

    const std::vector<MatchedMolePair>& pairs() const { return pairs_; }
    const QList<QImage>& leftCrops() const { return leftCrops_; }
    const QList<QImage>& rightCrops() const { return rightCrops_; }
    bool hasResult() const { return hasResult_; }

    // The row's words: what the pair is and how it changed.
    QString changeText(int index) const;
    static QString kindText(MolePairKind kind);

private:
    void clearMatch();
    void applyVisibility();
    void selectPair(int index);

    BodyPartImageCompareSurface& surface_;
    std::vector<MatchedMolePair> pairs_;
    QList<QImage> leftCrops_;
    QList<QImage> rightCrops_;
    quint64 nextRunId_ = 1;
    quint64 runningId_ = 0;
    bool hasResult_ = false;
    double sliderValue_ = 0.0;
    bool lesionsHidden_ = false;
    ChangeFilter filter_ = ChangeFilter::All;
    double growthThreshold_ = kDefaultGrowthThreshold;
    int masterSelectedRow_ = -1;
    int selectedPair_ = -1;
};

} // namespace cutivo
