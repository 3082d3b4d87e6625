#pragma once

#include <QImage>
#include <QWidget>

#include "ui/FullSizeImageDownload.h"
#include "ui/ImageViewerController.h"
#include "ui/ImageZoomModel.h"

class QSlider;
class QToolButton;

namespace cutivo {

class BusyIndicator;
class ImageViewerDelegate;
class ManagedObject;
class PictureView;

// One image viewer: a picture with zoom out, zoom in, reset and a zoom slider, the
// "drag_drop" placeholder while empty, and a progress indicator while the full-size picture
// is fetched. Decisions live in ImageViewerController and ImageZoomModel.
class ImageViewerVC : public QWidget, private ImageViewerSurface {
    Q_OBJECT
public:
    static constexpr int kSliderSteps = 1000; // slider units per unit of zoom

    explicit ImageViewerVC(QWidget* parent = nullptr, FullSizeImageDownload::Downloader downloader =
                                                          FullSizeImageDownload::platform());
    ~ImageViewerVC() override;

    void setDelegate(ImageViewerDelegate* delegate) { delegate_ = delegate; }

    // An `Image` (or a `BodyPartImage`) or none for the placeholder.
    void setImageForViewer(ManagedObject* image);
    // Stored pictures are read on a worker thread, their thumbnails standing in meanwhile.
    void setReadsPicturesInBackground(bool inBackground) {
        controller_.setReadsInBackground(inBackground);
    }
    void setDefaultImageViewerPlaceholder();
    bool isImageViewerSet() const { return controller_.isImageViewerSet(); }
    QImage imageViewerImage() const { return controller_.imageViewerImage(); }
    ManagedObject* currentImage() const { return controller_.currentImage(); }
    void cleanup();

    void zoomInAction();
    void zoomOutAction();
    void resetZoom();
    void sliderAction(int value);

    // The picture view's operations (also used by the compare overlay).
    QSize imageSize() const;
    void zoomImageToFit();
    void zoomImageToRect(const QRectF& pictureRect);
    QPointF convertViewPointToImagePoint(const QPointF& viewPoint) const;
    void setRotationAngle(double radians);

    const ImageZoomModel& zoom() const { return zoom_; }
    const ImageViewerController& controller() const { return controller_; }
    PictureView* pictureView() const { return view_; }
    BusyIndicator* progressIndicator() const { return progress_; }
    QToolButton* zoomInButton() const { return zoomIn_; }
    QToolButton* zoomOutButton() const { return zoomOut_; }
    QToolButton* zoomResetButton() const { return zoomReset_; }
    QSlider* zoomSlider() const { return slider_; }
    bool isShowingPlaceholder() const { return showingPlaceholder_; }
    bool isShowingPreview() const { return showingPreview_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void clearPicture() override;
    void showPlaceholder() override;
    void showProgress() override;
    void showPicture(const QImage& picture) override;
    void showPreview(const QImage& thumbnail) override;
    void enableControls(bool enabled);

    QWidget* buildToolbar();
    void applyZoom(bool tellDelegate);
    void moveSlider();
    void layoutChanged();
    void placeProgress();

    ImageViewerController controller_;
    ImageZoomModel zoom_;
    ImageViewerDelegate* delegate_ = nullptr;
    PictureView* view_ = nullptr;
    BusyIndicator* progress_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* zoomReset_ = nullptr;
    QSlider* slider_ = nullptr;
    bool showingPlaceholder_ = false;
    bool showingPreview_ = false;
    bool movingSlider_ = false;
};

} // namespace cutivo
