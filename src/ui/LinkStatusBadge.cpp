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
    layout->setContentsMargins(kDotMargin + kDotDiameter + 12, 8, 16, 8);
    layout->addWidget(text_);
    shrinkTimer_.setSingleShot(true);
    shrinkTimer_.setInterval(LinkStatusModel::kShrinkDelayMs);
    connect(&shrinkTimer_, &QTimer::timeout, this, [this] {
        model_.shrink();
        refresh(false);
    });
    refresh(false);
}

void LinkStatusBadge::refresh(bool restartTimer) {
    const LinkStatusModel::State& state = model_.state();
    text_->setText(state.text);
    text_->setVisible(state.expanded);
    const int lines = static_cast<int>(state.text.count(QLatin1Char('\n'))) + 1;
    const int height = state.expanded
                           ? qMax(kHeight, QFontMetrics(text_->font()).lineSpacing() * lines + 20)
                           : kHeight;
    setFixedSize(state.expanded ? LinkStatusModel::kExpandedWidth : LinkStatusModel::kShrunkWidth,
                 height);
    setVisible(state.visible);
    if (restartTimer) {
        shrinkTimer_.start();
    }
    update();
    emit resized();
}

QString LinkStatusBadge::text() const {
    return model_.state().expanded ? text_->text() : QString();
}

void LinkStatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(NamedColors::lightGrayBorder(), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(indicatorColor(model_.state().indicator));
    const int centreX = model_.state().expanded ? kDotMargin + kDotDiameter / 2 : width() / 2;
    painter.drawEllipse(QPoint(centreX, height() / 2), kDotDiameter / 2, kDotDiameter / 2);
}

void LinkStatusBadge::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

} // namespace cutivo
