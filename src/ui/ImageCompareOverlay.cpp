/*
 * Builds the compare overlay as a Close row above two equal columns, each holding a PictureView, a
 * slider from 0 to 360 degrees and a white rotation label. Moving a slider turns only its own
 * side, refits that picture and rewrites its label; a resized view refits only when it holds a
 * picture. setImages keeps each side's current angle, while reset brings sliders, angles and
 * labels back to 0 and empties both views.
 */
#include "ui/ImageCompareOverlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/MoleboxController.h"
#include "ui/PictureView.h"
#include "ui/TextStyles.h"

namespace cutivo {

ImageCompareOverlay::ImageCompareOverlay(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("imageCompareOverlay"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 20, 30, 20);
    layout->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    close_ = new QPushButton(tr("Close"), this);
    close_->setObjectName(QStringLiteral("compareCloseButton"));
    TextStyles::styleFilledButton(close_, tr("Close"), Qt::white, NamedColors::redNevaloColor(),
                                  TextStyles::mediumFont(15));
    close_->setMinimumSize(110, 36);
    top->addWidget(close_);
    layout->addLayout(top);
    auto* sides = new QHBoxLayout;
    sides->setSpacing(20);
    sides->addWidget(buildSide(0), 1);
    sides->addWidget(buildSide(1), 1);
    layout->addLayout(sides, 1);
    connect(close_, &QPushButton::clicked, this, &ImageCompareOverlay::closeRequested);
}

QWidget* ImageCompareOverlay::buildSide(int side) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Side 0 fills the first element of each array and side 1 the second; the left and right
    // getters depend on that order.
    views_[side] = new PictureView(box);
    views_[side]->setObjectName(side == 0 ? QStringLiteral("compareLeftView")
                                          : QStringLiteral("compareRightView"));
    column->addWidget(views_[side], 1);
    sliders_[side] = new QSlider(Qt::Horizontal, box);
    sliders_[side]->setObjectName(side == 0 ? QStringLiteral("compareLeftSlider")
                                            : QStringLiteral("compareRightSlider"));
    sliders_[side]->setRange(0, 360);
    sliders_[side]->setValue(0);
    column->addWidget(sliders_[side]);
    labels_[side] = new QLabel(MoleboxController::rotationLabel(0), box);
    labels_[side]->setObjectName(side == 0 ? QStringLiteral("compareLeftLabel")
                                           : QStringLiteral("compareRightLabel"));
    labels_[side]->setAlignment(Qt::AlignCenter);
    labels_[side]->setFont(TextStyles::regularFont(15));
    labels_[side]->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(labels_[side]);
    // The side index is captured by value, so each slider and view act only on their own column.
    connect(sliders_[side], &QSlider::valueChanged, this,
            [this, side](int value) { rotate(side, value); });
    connect(views_[side], &PictureView::resized, this, [this, side] {
        if (views_[side]->hasPicture()) {
            views_[side]->zoomImageToFit();
        }
    });
    return box;
}

void ImageCompareOverlay::rotate(int side, int degrees) {
    // The slider's degrees are converted before the view gets the angle, and the picture is
    // refitted because a turned picture needs a different fit.
    views_[side]->setRotationAngle(MoleboxController::radiansFromDegrees(degrees));
    views_[side]->zoomImageToFit();
    labels_[side]->setText(MoleboxController::rotationLabel(degrees));
}

void ImageCompareOverlay::setImages(const QImage& left, const QImage& right) {
    const QImage pictures[2] = {left, right};
    for (int side = 0; side < 2; ++side) {
        views_[side]->setPicture(pictures[side]);
        // A new picture takes the angle its slider already shows, so replacing the pictures does
        // not undo a rotation.
        views_[side]->setRotationAngle(
            MoleboxController::radiansFromDegrees(sliders_[side]->value()));
        views_[side]->zoomImageToFit();
    }
}

void ImageCompareOverlay::reset() {
    for (int side = 0; side < 2; ++side) {
        // setValue emits valueChanged only when the value changes, so the explicit rotate is what
        // brings angle and label to 0 when the slider already stood at 0.
        sliders_[side]->setValue(0);
        rotate(side, 0);
        views_[side]->clearPicture();
    }
}

void ImageCompareOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The overlay paints its whole area in one opaque dark colour behind its children.
    painter.fillRect(rect(), QColor(20, 24, 30));
}

} // namespace cutivo
