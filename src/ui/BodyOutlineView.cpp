/*
 * Draws a body outline image scaled to the widget's width and lays a flat clickable button over
 * each body-part rectangle, scaled the same way. `setOutline` replaces the picture and rebuilds
 * the buttons, and `placeButtons` rescales them on every resize and emits `laidOut`. A click emits
 * `bodyPartClicked` with the part's tag, and height-for-width keeps the image's aspect ratio. When
 * veiled, every button area except the one with the clear tag is washed with half-transparent
 * white.
 */
#include "ui/BodyOutlineView.h"

#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <algorithm>

namespace cutivo {

BodyOutlineView::BodyOutlineView(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets layouts ask `heightForWidth`, so the view keeps the image's proportions.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BodyOutlineView::setOutline(const QImage& image, const QList<BodyPartButton>& buttons) {
    image_ = image;
    // Drops the cached pixmap so the next paint scales the new image.
    scaled_ = {};
    qDeleteAll(buttons_);
    buttons_.clear();
    rects_ = buttons;
    // Created largest first: a later sibling lies above an earlier one.
    std::stable_sort(rects_.begin(), rects_.end(), [](const auto& a, const auto& b) {
        return a.rect.width() * a.rect.height() > b.rect.width() * b.rect.height();
    });
    // `buttons_` is built in `rects_` order, so index i of one matches index i of the other, as
    // `placeButtons` expects.
    for (const BodyPartButton& rect : rects_) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("bodyPart%1").arg(rect.tag));
        // The tag is stored on the button so `tagOf` and `buttonForTag` can recover it later.
        button->setProperty(kTagProperty, rect.tag);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFlat(true);
        connect(button, &QPushButton::clicked, this,
                [this, tag = rect.tag] { emit bodyPartClicked(tag); });
        buttons_.append(button);
        button->show();
    }
    placeButtons();
    updateGeometry();
    update();
}

QPushButton* BodyOutlineView::buttonForTag(qint64 tag) const {
    for (QPushButton* button : buttons_) {
        if (tagOf(button) == tag) {
            return button;
        }
    }
    return nullptr;
}

qint64 BodyOutlineView::tagOf(const QPushButton* button) {
    // A null button gives -1.
    return button != nullptr ? button->property(kTagProperty).toLongLong() : -1;
}

int BodyOutlineView::heightForWidth(int width) const {
    if (image_.isNull() || image_.width() == 0) {
        return 0;
    }
    // For example, a 400×1000 image at width 200 gives 200 × 1000 / 400 = 500.
    return static_cast<int>(std::lround(double(width) * image_.height() / image_.width()));
}

void BodyOutlineView::setVeiled(bool veiled, qint64 clearTag) {
    veiled_ = veiled;
    clearTag_ = clearTag;
    update();
}

double BodyOutlineView::scale() const {
    // With no image the factor is 1, so the rectangles are used unscaled.
    return image_.isNull() || image_.width() == 0 ? 1.0 : double(width()) / image_.width();
}

void BodyOutlineView::placeButtons() {
    // For example, a 1000-pixel-wide image in a 500-pixel-wide view gives 0.5, and the rectangle
    // (200, 100, 80, 40) becomes (100, 50, 40, 20).
    const double factor = scale();
    for (int i = 0; i < buttons_.size(); ++i) {
        const QRect& rect = rects_.at(i).rect;
        buttons_.at(i)->setGeometry(QRectF(rect.x() * factor, rect.y() * factor,
                                           rect.width() * factor, rect.height() * factor)
                                        .toRect());
    }
    // Emitted after every placement, including each resize, so listeners see the final button
    // positions.
    emit laidOut();
}

void BodyOutlineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scaled_ = {};
    placeButtons();
}

// The picture is scaled once per size, at the screen's pixel density.
void BodyOutlineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (image_.isNull()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize target(width(), heightForWidth(width()));
    // Scales again only when the widget size or the pixel ratio has changed.
    if (scaled_.isNull() || scaled_.size() != target * ratio) {
        scaled_ = QPixmap::fromImage(
            image_.scaled(target * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(0, 0, scaled_);
    if (veiled_) {
        // The veil covers the union of all button areas, not the whole picture.
        QRegion veil;
        for (const QPushButton* button : buttons_) {
            veil += button->geometry();
        }
        // If no button carries `clearTag_`, every button area is veiled.
        if (const QPushButton* clear = buttonForTag(clearTag_)) {
            veil -= clear->geometry();
        }
        painter.setClipRegion(veil);
        // Alpha 128 of 255 lightens the veiled parts by about half.
        painter.fillRect(rect(), QColor(255, 255, 255, 128));
    }
}

} // namespace cutivo
