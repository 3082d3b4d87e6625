#pragma once

#include <QList>
#include <QWidget>

#include "ui/BodyPartImageViewerController.h"

#include <QLabel>

namespace cutivo {

class BodyPartImageViewerDelegate;
class BusyIndicator;
class CircleView;
class CircleViewDelegate;
class ManagedObject;

// A total-body photograph scaled to the viewer's width, its date below, and circle marks over
// detected moles. Decisions live in BodyPartImageViewerController.
class BodyPartImageViewerVC : public QWidget, private BodyPartImageViewerSurface {
    Q_OBJECT
public:
    explicit BodyPartImageViewerVC(
        QWidget* parent = nullptr,
        FullSizeImageDownload::Downloader downloader = FullSizeImageDownload::platform());

    void setDelegate(BodyPartImageViewerDelegate* delegate) { delegate_ = delegate; }

    void setBodyPartImageForViewer(ManagedObject* photograph);
    ManagedObject* bodyPartImage() const { return controller_.bodyPartImage(); }
    // The shown photograph's picture (upright, full size).
    QImage nsImageOfBodyPartImage() const { return controller_.shownPicture(); }
    QString dateLabelText() const { return controller_.dateLabel(); }

    // A hidden mark over the picture, in the picture view's coordinates.
    CircleView* addCircleViewAtRect(const QRect& frame, double score, CircleViewDelegate* delegate);
    void showCirclesAboveCount(double count);
    void showCirclesAtIndices(const QList<int>& indices);
    // Removes every mark.
    void removeAllCircleViews();
    void toggleCircleViews();
    void setCircleViewsHidden(bool hidden);
    // The mark's position in `circleViews`, -1 when it is not this viewer's.
    int indexOfCircleView(const CircleView* circle) const;
    CircleView* circleViewAtIndex(int index) const;
    const QList<CircleView*>& circleViews() const { return circleViews_; }
    QList<CircleView*> displayedCircleViews() const;
    bool hideCircles() const { return controller_.circles().hideCircles(); }

    int imageViewHeight() const;
    // The date label's height plus its vertical position plus 10 points.
    int labelHeight() const;
    QWidget* pictureView() const { return picture_; }
    QLabel* dateLabel() const { return dateLabel_; }
    BusyIndicator* progressIndicator() const { return progress_; }
    const BodyPartImageViewerController& controller() const { return controller_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void clearPicture() override;
    void showProgress() override;
    void showPicture(const QImage& picture, const QString& dateLabel) override;
    void applyCircleVisibility();
    void fitPicture();

    BodyPartImageViewerController controller_;
    BodyPartImageViewerDelegate* delegate_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* dateLabel_ = nullptr;
    BusyIndicator* progress_ = nullptr;
    QList<CircleView*> circleViews_;
};

} // namespace cutivo
