#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "bodymap/BodySite.h"
#include "ui/BodyPartImageCompareController.h"
#include "ui/BodyPartImageViewerDelegate.h"
#include "ui/CircleView.h"
#include "ui/FullSizeImageDownload.h"
#include "ui/ImageCarouselDelegate.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTableWidget;

namespace cutivo {

class BodyPartImageViewerVC;
class BusyIndicator;
class ImageCarouselVC;
class LandmarkItem;
class ManagedObjectContext;
class MoleMatchFloatingView;
class Patient;
class ScreenNavigator;

// The body-part compare screen: the photographs of one body site in a carousel, two viewers to
// drop them into (left: the earlier, reference photograph; right: the moving one), and "Mole
// Match", which pairs their moles off the main thread and marks the pairs on both photographs,
// lists them as crop pairs with their change and lets the doctor filter new, gone and grown
// moles. Decisions live in BodyPartImageCompareController.
class BodyPartImageCompareVC : public QWidget,
                               public ImageCarouselDelegate,
                               public BodyPartImageViewerDelegate,
                               public CircleViewDelegate,
                               private BodyPartImageCompareSurface {
    Q_OBJECT
public:
    BodyPartImageCompareVC(
        Patient* patient, const BodySite& site, ScreenNavigator* navigator,
        QWidget* parent = nullptr,
        FullSizeImageDownload::Downloader downloader = FullSizeImageDownload::platform());
    ~BodyPartImageCompareVC() override;

    void fetchBodySiteImages();
    void beginMoleMatch();
    void moleSliderAction();
    void toggleLesions();
    void selectMoleMatchRow(int row);

    void didDropImageAtFrame(const QRect& frame, Image* image) override;
    void didDropImageAtFrame(const QRect& frame, BodyPartImage* bodyPartImage) override;
    void willSetImageWithSize(const QSizeF& size, BodyPartImageViewerVC& viewer) override;
    void didClickCircle(CircleView& circle) override;
    int highlightCircleView(CircleView& circle);
    bool isCircleViewFromLeft(const CircleView& circle) const;

    const BodyPartImageCompareController& controller() const { return controller_; }
    BodyPartImageCompareController& controller() { return controller_; }
    const BodySite& bodySite() const { return site_; }
    Patient* patient() const { return patient_; }
    BodyPartImageViewerVC* leftImageViewer() const { return leftViewer_; }
    BodyPartImageViewerVC* rightImageViewer() const { return rightViewer_; }
    ImageCarouselVC* imageCarousel() const { return carousel_; }
    QPushButton* moleMatchButton() const { return moleMatchButton_; }
    QPushButton* showMolesButton() const { return showMolesButton_; }
    QPushButton* backButton() const { return back_; }
    BusyIndicator* progressIndicator() const { return progress_; }
    QSlider* molesSlider() const { return slider_; }
    QComboBox* filterBox() const { return filter_; }
    QSpinBox* growthBox() const { return growth_; }
    QTableWidget* tableView() const { return table_; }
    QWidget* moleMatchControlsContainer() const { return controls_; }
    MoleMatchFloatingView* floatingView() const { return floating_; }
    QLabel* statusLabel() const { return status_; }
    const QList<LandmarkItem*>& leftCroppedImages() const { return leftCroppedImages_; }
    const QList<LandmarkItem*>& rightCroppedImages() const { return rightCroppedImages_; }
    // Seconds the last finished run took from the button to circles shown (and the engine's
    // part of it, measured on the worker).
    double lastRunSeconds() const { return lastRunSeconds_; }
    double lastEngineSeconds() const { return lastEngineSeconds_; }
    // The main thread's share: applying the result (circles, slider, rows).
    double lastApplySeconds() const { return lastApplySeconds_; }
    // The crops of the last match have all been written to the cache.
    bool cropsCached() const { return pendingCropWrites_ == 0; }

    static QColor kindColour(MolePairKind kind);

signals:
    // The circles of a finished match are on both photographs.
    void moleMatchFinished();

private:
    QWidget* buildHeader();
    QWidget* buildViewers();
    QWidget* buildSidePanel();
    QWidget* buildControls();
    void finishMoleMatch(quint64 runId, MoleMatchResult result, double workerSeconds);
    void cacheCrops(quint64 runId, int side, int from);
    void cropsCachedForRun(quint64 runId);
    BodyPartImageViewerVC* viewer(CompareSide side) const;
    QRect circleFrame(BodyPartImageViewerVC* viewer, QPointF fraction) const;
    void updateSliderLabel();
    void fillRows();
    void scheduleFill();
    void updateStatus();

    void setMatchRunning(bool running) override;
    void showMatchControls(bool shown) override;
    void removeAllCircles() override;
    void addCircle(CompareSide side, int index, QPointF fraction, MolePairKind kind) override;
    void showCircles(const QList<int>& indices) override;
    void setCircleSelected(CompareSide side, int index, bool selected) override;
    void setSlider(double maximum, double value) override;
    void reloadTable() override;
    void scrollToRow(int row) override;
    void showFloatingView(int index, CompareSide side) override;
    void hideFloatingView() override;

    BodyPartImageCompareController controller_;
    QPointer<ManagedObjectContext> context_;
    Patient* patient_;
    BodySite site_;
    ScreenNavigator* navigator_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* back_ = nullptr;
    ImageCarouselVC* carousel_ = nullptr;
    BodyPartImageViewerVC* leftViewer_ = nullptr;
    BodyPartImageViewerVC* rightViewer_ = nullptr;
    QWidget* buttonContainer_ = nullptr;
    QPushButton* moleMatchButton_ = nullptr;
    BusyIndicator* progress_ = nullptr;
    QWidget* controls_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* sliderLabel_ = nullptr;
    QPushButton* showMolesButton_ = nullptr;
    QComboBox* filter_ = nullptr;
    QSpinBox* growth_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* emptyCarousel_ = nullptr;
    QTableWidget* table_ = nullptr;
    MoleMatchFloatingView* floating_ = nullptr;
    QHash<int, QPixmap> leftRowCrops_;
    QHash<int, QPixmap> rightRowCrops_;
    QList<LandmarkItem*> leftCroppedImages_;
    QList<LandmarkItem*> rightCroppedImages_;
    QElapsedTimer runClock_;
    quint64 runId_ = 0;
    int pendingCropWrites_ = 0;
    bool fillScheduled_ = false;
    double lastRunSeconds_ = 0.0;
    double lastEngineSeconds_ = 0.0;
    double lastApplySeconds_ = 0.0;
};

} // namespace cutivo
