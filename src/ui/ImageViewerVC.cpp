/*
 * An image viewer widget that serves as the ImageViewerSurface for its own ImageViewerController
 * and shows pictures in a PictureView. Zoom goes through ImageZoomModel from the toolbar buttons
 * and a slider. The controller calls the private surface methods, which set showingPlaceholder_
 * and showingPreview_. layoutChanged reads these flags to redraw the right content at a new size.
 * Every user zoom change goes through applyZoom, which tells the delegate before and after.
 * movingSlider_ keeps programmatic slider changes from coming back as user input. layoutChanged
 * runs on each view resize and after the widget is shown, and it reports the first real layout to
 * the controller.
 */
#include "ui/ImageViewerVC.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "log/Log.h"
#include "ui/BusyIndicator.h"
#include "ui/CarouselDragData.h"
#include "ui/ImageViewerDelegate.h"
#include "ui/PictureView.h"
#include "ui/ViewerArtwork.h"

namespace cutivo {

ImageViewerVC::ImageViewerVC(QWidget* parent, FullSizeImageDownload::Downloader downloader)
    : QWidget(parent)
    , controller_(*this, std::move(downloader)) {
    setAcceptDrops(true);
    view_ = new PictureView(this);
    view_->setObjectName(QStringLiteral("pictureView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(view_, 1);
    layout->addWidget(buildToolbar());
    // A child of the view, so placeProgress centres it in view coordinates.
    progress_ = new BusyIndicator(40, view_);
    progress_->hide();
    connect(view_, &PictureView::resized, this, &ImageViewerVC::layoutChanged);
    // The view usually has no size yet, so the placeholder is drawn at the 400 by 300 fallback
    // until layoutChanged redraws it.
    showPlaceholder();
}

ImageViewerVC::~ImageViewerVC() = default;

QWidget* ImageViewerVC::buildToolbar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    auto makeButton = [bar](ViewerArtwork::Icon icon, const QString& name, const QString& tip) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setIcon(ViewerArtwork::icon(icon));
        button->setIconSize(QSize(20, 20));
        button->setToolTip(tip);
        button->setAutoRaise(true);
        return button;
    };
    zoomOut_ =
        makeButton(ViewerArtwork::Icon::ZoomOut, QStringLiteral("zoom_out_icon"), tr("Zoom Out"));
    zoomIn_ =
        makeButton(ViewerArtwork::Icon::ZoomIn, QStringLiteral("zoom_in_icon"), tr("Zoom In"));
    zoomReset_ = makeButton(ViewerArtwork::Icon::ZoomReset, QStringLiteral("zoom_reset_icon"),
                            tr("Reset Zoom"));
    slider_ = new QSlider(Qt::Horizontal, bar);
    slider_->setObjectName(QStringLiteral("zoomSlider"));
    row->addWidget(zoomOut_);
    row->addWidget(slider_, 1);
    row->addWidget(zoomIn_);
    row->addWidget(zoomReset_);
    connect(zoomOut_, &QToolButton::clicked, this, &ImageViewerVC::zoomOutAction);
    connect(zoomIn_, &QToolButton::clicked, this, &ImageViewerVC::zoomInAction);
    connect(zoomReset_, &QToolButton::clicked, this, &ImageViewerVC::resetZoom);
    // Values set by moveSlider or resetZoom arrive here with movingSlider_ set and are ignored.
    // This includes a clamp caused by setRange.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!movingSlider_) {
            sliderAction(value);
        }
    });
    return bar;
}

void ImageViewerVC::setImageForViewer(ManagedObject* image) {
    controller_.setImageForViewer(image);
}

void ImageViewerVC::setDefaultImageViewerPlaceholder() {
    controller_.setDefaultImageViewerPlaceholder();
}

void ImageViewerVC::cleanup() {
    controller_.cleanup();
}

// The surface the controller draws on.

void ImageViewerVC::clearPicture() {
    showingPlaceholder_ = false;
    showingPreview_ = false;
    view_->clearPicture();
}

void ImageViewerVC::showPlaceholder() {
    progress_->stopAnimation();
    progress_->hide();
    // Falls back to 400 by 300 while the view has no size.
    const QSize size = view_->size().isEmpty() ? QSize(400, 300) : view_->size();
    view_->setPicture(ViewerArtwork::dragDropPlaceholder(size, devicePixelRatioF()));
    view_->zoomImageToFit();
    showingPlaceholder_ = true;
    showingPreview_ = false;
    enableControls(false);
}

void ImageViewerVC::enableControls(bool enabled) {
    for (QWidget* control : {static_cast<QWidget*>(zoomIn_), static_cast<QWidget*>(zoomOut_),
                             static_cast<QWidget*>(zoomReset_), static_cast<QWidget*>(slider_)}) {
        control->setEnabled(enabled);
    }
}

// The thumbnail fills the view until the picture is read; the zoom waits for the picture.
void ImageViewerVC::showPreview(const QImage& thumbnail) {
    progress_->stopAnimation();
    progress_->hide();
    showingPlaceholder_ = false;
    showingPreview_ = true;
    view_->setPicture(thumbnail);
    view_->zoomImageToFit();
    enableControls(false);
}

void ImageViewerVC::showProgress() {
    // The indicator is laid over whatever the view shows; nothing is cleared.
    placeProgress();
    progress_->startAnimation();
    progress_->raise();
}

void ImageViewerVC::showPicture(const QImage& picture) {
    progress_->stopAnimation();
    progress_->hide();
    showingPlaceholder_ = false;
    showingPreview_ = false;
    view_->setPicture(picture);
    enableControls(true);
    // Called after setPicture because resetZoom needs hasPicture and the new imageSize.
    resetZoom();
}

// Zoom.

void ImageViewerVC::resetZoom() {
    // Does nothing for an empty view or the placeholder. It can also come from the reset button.
    if (!view_->hasPicture() || showingPlaceholder_) {
        return;
    }
    view_->zoomImageToFit();
    // The model is reset from the fitted view: viewport width, picture size and screen ratio.
    zoom_.reset(view_->viewport()->width(), QSizeF(view_->imageSize()), devicePixelRatioF());
    movingSlider_ = true;
    // In slider units: a minimum scale of 0.25 and a maximum of 4 give a range of 250 to 4000.
    slider_->setRange(static_cast<int>(std::lround(zoom_.minZoomScale() * kSliderSteps)),
                      static_cast<int>(std::lround(zoom_.maxZoomScale() * kSliderSteps)));
    movingSlider_ = false;
    // Moved after the range is set, so the value fits the new range.
    moveSlider();
    applyZoom(true);
}

void ImageViewerVC::zoomInAction() {
    // Only a full picture counts, so the buttons do nothing over the preview or placeholder. Their
    // controls are disabled then in any case.
    if (isImageViewerSet()) {
        zoom_.zoomIn();
        applyZoom(true);
        moveSlider();
    }
}

void ImageViewerVC::zoomOutAction() {
    if (isImageViewerSet()) {
        zoom_.zoomOut();
        applyZoom(true);
        moveSlider();
    }
}

void ImageViewerVC::sliderAction(int value) {
    if (!isImageViewerSet()) {
        return;
    }
    // Slider units back to scale: 1500 becomes 1.5.
    zoom_.setSliderValue(static_cast<double>(value) / kSliderSteps);
    LOG_DEBUG("MY ZOOM: {:f}", zoom_.factor());
    applyZoom(true);
}

void ImageViewerVC::moveSlider() {
    movingSlider_ = true;
    // A factor of 1.25 puts the slider at 1250.
    slider_->setValue(static_cast<int>(std::lround(zoom_.factor() * kSliderSteps)));
    movingSlider_ = false;
}

void ImageViewerVC::applyZoom(bool tellDelegate) {
    if (tellDelegate && delegate_ != nullptr) {
        delegate_->willSelectZoom(*this);
    }
    // The image point under the viewport centre, so the same point stays centred as the zoom
    // changes.
    const QPointF centre =
        view_->convertViewPointToImagePoint(QRectF(view_->viewport()->rect()).center());
    view_->zoomImageToRect(zoom_.visibleRect(centre));
    if (tellDelegate && delegate_ != nullptr) {
        delegate_->didSelectZoom(*this);
    }
}

// The picture view's operations.

QSize ImageViewerVC::imageSize() const {
    // Empty while only the placeholder or a preview is shown.
    return isImageViewerSet() ? view_->imageSize() : QSize();
}

void ImageViewerVC::zoomImageToFit() {
    view_->zoomImageToFit();
}

void ImageViewerVC::zoomImageToRect(const QRectF& pictureRect) {
    view_->zoomImageToRect(pictureRect);
}

QPointF ImageViewerVC::convertViewPointToImagePoint(const QPointF& viewPoint) const {
    return view_->convertViewPointToImagePoint(viewPoint);
}

void ImageViewerVC::setRotationAngle(double radians) {
    view_->setRotationAngle(radians);
}

// Layout.

void ImageViewerVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeProgress();
}

// The zero-delay timer lets the pending layout finish before layoutChanged reads the sizes.
void ImageViewerVC::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first layout has happened once the widget is shown with its size.
    QTimer::singleShot(0, this, &ImageViewerVC::layoutChanged);
}

void ImageViewerVC::layoutChanged() {
    placeProgress();
    // The indicator is still centred, but nothing else is done while the widget is hidden or has
    // no viewport.
    if (!isVisible() || view_->viewport()->size().isEmpty()) {
        return;
    }
    if (!controller_.isLaidOut()) {
        // Read before viewDidLayout, because that call may hand the remembered image and change
        // what is shown.
        const bool shownBefore = isImageViewerSet();
        controller_.viewDidLayout();
        if (shownBefore) {
            resetZoom(); // a download finished before the view had its size
        } else if (!controller_.isImageViewerSet() && !controller_.hasFirstImage() &&
                   controller_.currentImage() == nullptr) {
            showPlaceholder(); // drawn again at the view's real size
        }
        return;
    }
    // After the first layout, the current content is refitted to the new size.
    if (showingPlaceholder_) {
        showPlaceholder();
    } else if (showingPreview_) {
        view_->zoomImageToFit();
    } else if (isImageViewerSet()) {
        applyZoom(false); // the same share of the picture at the new size
    }
}

void ImageViewerVC::placeProgress() {
    // Centred in the view.
    progress_->move(view_->width() / 2 - progress_->width() / 2,
                    view_->height() / 2 - progress_->height() / 2);
}

// Photographs dragged from the carousel may be dropped here; the carousel's delegate decides
// where a dropped photograph goes.

void ImageViewerVC::dragEnterEvent(QDragEnterEvent* event) {
    // Only carousel drags are accepted, on enter, on each move and on drop.
    if (CarouselDragData::carries(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void ImageViewerVC::dragMoveEvent(QDragMoveEvent* event) {
    if (CarouselDragData::carries(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void ImageViewerVC::dropEvent(QDropEvent* event) {
    // Only accepted; nothing is read from the dragged data here.
    if (CarouselDragData::carries(event->mimeData())) {
        event->acceptProposedAction();
    }
}

} // namespace cutivo
