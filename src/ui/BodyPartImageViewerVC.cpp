/*
 * Shows one body-part photograph scaled to its own width, with its date label below and circle
 * marks laid over it, while BodyPartImageViewerController decides what is shown. The controller
 * calls back through the private surface methods, and fitPicture then scales the picture and
 * reports its size to the delegate. Circle widgets sit in circleViews_ in the same order as the
 * controller's marks, so visibility is decided by index in the controller and applied here.
 */
#include "ui/BodyPartImageViewerVC.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/BodyPartImageViewerDelegate.h"
#include "ui/BusyIndicator.h"
#include "ui/CarouselDragData.h"
#include "ui/CircleView.h"
#include "ui/ImageFileReader.h"
#include "ui/TextStyles.h"
#include "ui/ViewerArtwork.h"

namespace cutivo {

BodyPartImageViewerVC::BodyPartImageViewerVC(QWidget* parent,
                                             FullSizeImageDownload::Downloader downloader)
    : QWidget(parent)
    , controller_(*this, std::move(downloader)) {
    setAcceptDrops(true);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("bodyPartPicture"));
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_->setMinimumHeight(200);
    dateLabel_ = new QLabel(this);
    dateLabel_->setObjectName(QStringLiteral("dateLabel"));
    dateLabel_->setFont(TextStyles::regularFont(13));
    dateLabel_->setAlignment(Qt::AlignHCenter);
    dateLabel_->setStyleSheet(QStringLiteral("color: gray;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(picture_);
    layout->addWidget(dateLabel_);
    layout->addStretch(1);
    // The busy indicator and, later, the circle marks are children of the picture label, so they
    // are placed in its coordinates and drawn over the picture.
    progress_ = new BusyIndicator(40, picture_);
    progress_->hide();
    // Until a photograph is set, the label shows a 400 by 300 drag-and-drop placeholder drawn at
    // the screen's pixel ratio.
    picture_->setPixmap(QPixmap::fromImage(
        ViewerArtwork::dragDropPlaceholder(QSize(400, 300), devicePixelRatioF())));
}

void BodyPartImageViewerVC::setBodyPartImageForViewer(ManagedObject* photograph) {
    controller_.setBodyPartImageForViewer(photograph);
}

void BodyPartImageViewerVC::clearPicture() {
    picture_->clear();
    dateLabel_->clear();
    progress_->stopAnimation();
    progress_->hide();
}

void BodyPartImageViewerVC::showProgress() {
    // Centres the indicator on the picture label; raising it keeps it above any circle marks.
    progress_->move(picture_->width() / 2 - progress_->width() / 2,
                    picture_->height() / 2 - progress_->height() / 2);
    progress_->startAnimation();
    progress_->raise();
}

void BodyPartImageViewerVC::showPicture(const QImage&, const QString& dateLabel) {
    progress_->stopAnimation();
    progress_->hide();
    dateLabel_->setText(dateLabel);
    // The picture argument is not used: fitPicture reads the same image from the controller, which
    // stores it before calling here.
    fitPicture();
}

void BodyPartImageViewerVC::fitPicture() {
    const QImage& picture = controller_.shownPicture();
    if (picture.isNull()) {
        return;
    }
    // A zero width, as before the first layout, gives an empty size and leaves the current pixmap
    // in place.
    const QSizeF size = BodyPartImageViewerController::scaledSize(QSizeF(picture.size()), width());
    if (size.isEmpty()) {
        return;
    }
    // Fixing the label's height to the scaled height keeps the layout from stretching or squeezing
    // the picture; the delegate is then told the size.
    picture_->setFixedHeight(qRound(size.height()));
    picture_->setPixmap(QPixmap::fromImage(
        ImageFileReader::previewOf(picture, qRound(size.width()), devicePixelRatioF())));
    if (delegate_ != nullptr) {
        delegate_->willSetImageWithSize(size, *this);
    }
}

void BodyPartImageViewerVC::resizeEvent(QResizeEvent* event) {
    // Refits only when the width differs from the fitted pixmap's width, so height-only resizes,
    // such as the one setFixedHeight causes, do not scale the picture again.
    const int before = picture_->pixmap().isNull()
                           ? 0
                           : qRound(picture_->pixmap().deviceIndependentSize().width());
    QWidget::resizeEvent(event);
    if (before != width() && !controller_.shownPicture().isNull()) {
        fitPicture();
    }
}

// Circle marks.

CircleView* BodyPartImageViewerVC::addCircleViewAtRect(const QRect& frame, double score,
                                                       CircleViewDelegate* delegate) {
    auto* circle = new CircleView(frame, score, delegate, picture_);
    // Adding the mark in the controller alongside the widget keeps both lists the same length,
    // which applyCircleVisibility and displayedCircleViews rely on.
    controller_.circles().addMark();
    circleViews_.append(circle);
    circle->hide();
    circle->raise();
    return circle;
}

void BodyPartImageViewerVC::showCirclesAboveCount(double count) {
    controller_.circles().showCirclesAboveCount(count);
    applyCircleVisibility();
}

void BodyPartImageViewerVC::showCirclesAtIndices(const QList<int>& indices) {
    controller_.circles().showCirclesAtIndices(indices);
    applyCircleVisibility();
}

void BodyPartImageViewerVC::removeAllCircleViews() {
    // Clearing the controller's marks together with the widgets keeps the indices of the two in
    // step.
    controller_.circles().clear();
    qDeleteAll(circleViews_);
    circleViews_.clear();
}

void BodyPartImageViewerVC::toggleCircleViews() {
    controller_.circles().toggleCircleViews();
    applyCircleVisibility();
}

void BodyPartImageViewerVC::setCircleViewsHidden(bool hidden) {
    controller_.circles().setCircleViewsHidden(hidden);
    applyCircleVisibility();
}

void BodyPartImageViewerVC::applyCircleVisibility() {
    for (int i = 0; i < circleViews_.size(); ++i) {
        circleViews_[i]->setVisible(controller_.circles().isVisible(i));
    }
}

int BodyPartImageViewerVC::indexOfCircleView(const CircleView* circle) const {
    // The cast is only needed to match the list's element type.
    return static_cast<int>(circleViews_.indexOf(const_cast<CircleView*>(circle)));
}

CircleView* BodyPartImageViewerVC::circleViewAtIndex(int index) const {
    return index >= 0 && index < circleViews_.size() ? circleViews_.at(index) : nullptr;
}

QList<CircleView*> BodyPartImageViewerVC::displayedCircleViews() const {
    QList<CircleView*> shown;
    for (int index : controller_.circles().displayed()) {
        shown.append(circleViews_.at(index));
    }
    return shown;
}

int BodyPartImageViewerVC::imageViewHeight() const {
    return picture_->height();
}

int BodyPartImageViewerVC::labelHeight() const {
    return dateLabel_->height() + dateLabel_->y() + 10;
}

// Photographs dragged from the carousel may be dropped here; the carousel's delegate decides.

void BodyPartImageViewerVC::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting on enter and move is needed for Qt to deliver the drop; other payloads are
    // refused.
    if (CarouselDragData::carries(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void BodyPartImageViewerVC::dragMoveEvent(QDragMoveEvent* event) {
    if (CarouselDragData::carries(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void BodyPartImageViewerVC::dropEvent(QDropEvent* event) {
    // Accepting only reports the drop to the drag source; the photograph is not set here.
    if (CarouselDragData::carries(event->mimeData())) {
        event->acceptProposedAction();
    }
}

} // namespace cutivo
