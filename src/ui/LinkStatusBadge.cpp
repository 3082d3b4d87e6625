/*
 * Draws the link state held in its LinkStatusModel. refresh copies the model's state into the
 * label, tooltip, size and visibility, and paintEvent draws a rounded white box with a coloured
 * dot. A refresh may restart a single-shot timer; its timeout shrinks the model and refreshes
 * without a restart, so each change shrinks the badge once. Listeners learn of size changes
 * through resized.
 */
#include "ui/LinkStatusBadge.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

constexpr int kDotDiameter = 14;
constexpr int kDotMargin = 18;

// Indicator None falls through to the grey border colour.
QColor indicatorColor(LinkStatusModel::Indicator indicator) {
    switch (indicator) {
    case LinkStatusModel::Indicator::Connected:
        return NamedColors::colorFromHex(QStringLiteral("79C879"));
    case LinkStatusModel::Indicator::NotConnected:
        return NamedColors::colorFromHex(QStringLiteral("ED4337"));
    case LinkStatusModel::Indicator::None:
        break;
    }
    return NamedColors::lightGrayBorder();
}

} // namespace

LinkStatusBadge::LinkStatusBadge(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("linkStatusBadge"));
    setCursor(Qt::PointingHandCursor);
    text_ = new QLabel(this);
    text_->setFont(TextStyles::regularFont(13));
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    auto* layout = new QHBoxLayout(this);
    // The left margin of 18 + 14 + 12 = 44 keeps the label clear of the dot drawn in paintEvent.
    layout->setContentsMargins(kDotMargin + kDotDiameter + 12, 8, 16, 8);
    layout->addWidget(text_);
    shrinkTimer_.setSingleShot(true);
    shrinkTimer_.setInterval(LinkStatusModel::kShrinkDelayMs);
    connect(&shrinkTimer_, &QTimer::timeout, this, [this] {
        model_.shrink();
        refresh(false);
    });
    // Shows the model's default state: visible, shrunk and without text.
    refresh(false);
}

void LinkStatusBadge::refresh(bool restartTimer) {
    const LinkStatusModel::State& state = model_.state();
    // The badge lives in the menu bar: its lines are shown side by side, at the bar's height.
    const QString line = QString(state.text).replace(QLatin1Char('\n'), QStringLiteral("  ·  "));
    text_->setText(line);
    text_->setVisible(state.expanded);
    // The tooltip keeps the model's separate lines, while the label joins them on one line.
    setToolTip(state.expanded ? state.text : QString());
    const QMargins margins = layout()->contentsMargins();
    const int lineWidth =
        QFontMetrics(text_->font()).horizontalAdvance(line) + margins.left() + margins.right();
    // Expanded, the width is at least 400 and grows with the line plus margins. Shrunk, it is 100.
    // The height is always 44.
    setFixedSize(state.expanded ? qMax(LinkStatusModel::kExpandedWidth, lineWidth)
                                : LinkStatusModel::kShrunkWidth,
                 kHeight);
    setVisible(state.visible);
    if (restartTimer) {
        shrinkTimer_.start();
    }
    update();
    emit resized();
}

QString LinkStatusBadge::text() const {
    return model_.state().expanded ? model_.state().text : QString();
}

void LinkStatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(NamedColors::lightGrayBorder(), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(indicatorColor(model_.state().indicator));
    // Expanded, the dot sits at x = 25 beside the text. Shrunk, it is centred, at x = 50 in the
    // 100-wide badge.
    const int centreX = model_.state().expanded ? kDotMargin + kDotDiameter / 2 : width() / 2;
    painter.drawEllipse(QPoint(centreX, height() / 2), kDotDiameter / 2, kDotDiameter / 2);
}

void LinkStatusBadge::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the badge, as after dragging off it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

} // namespace cutivo
