/*
 * Shows the latest frame given to showFrame on a dark background, scaled to fit below a row
 * holding the Close button. With no frame, it shows a waiting message instead. The Close button
 * only emits closeRequested; clearing or hiding the overlay is left to the receiver.
 */
#include "ui/LiveStreamOverlay.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

LiveStreamOverlay::LiveStreamOverlay(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("liveStreamOverlay"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 20, 30, 20);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("streamCloseButton"));
    TextStyles::styleFilledButton(close_, tr("Close"), Qt::white, NamedColors::redNevaloColor(),
                                  TextStyles::mediumFont(15));
    close_->setMinimumSize(110, 36);
    top->addWidget(close_);
    layout->addLayout(top);
    // The stretch pushes the button row to the top; the rest of the overlay is painted, not laid
    // out.
    layout->addStretch(1);
    connect(close_, &QPushButton::clicked, this, &LiveStreamOverlay::closeRequested);
}

void LiveStreamOverlay::showFrame(const QImage& frame) {
    frame_ = frame;
    // Every frame shown is counted, repeats included; clearFrame leaves the count unchanged.
    ++frameCount_;
    update();
}

void LiveStreamOverlay::clearFrame() {
    frame_ = QImage();
    update();
}

void LiveStreamOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(10, 12, 16));
    // The 70-pixel top inset keeps the picture below the Close button row.
    const QRect area = rect().adjusted(30, 70, -30, -20);
    if (frame_.isNull()) {
        painter.setPen(Qt::white);
        painter.setFont(TextStyles::regularFont(17));
        painter.drawText(area, Qt::AlignCenter, tr("Waiting for the phone's camera…"));
        return;
    }
    // A 1600×1200 frame in an 800×500 area scales to 666×500 and is offset (800 − 666) / 2 = 67
    // pixels right to centre it.
    QSize size = frame_.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - size.width()) / 2,
                       area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
}

} // namespace cutivo
