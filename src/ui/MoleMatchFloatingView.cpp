/*
 * Builds the compare screen's fixed 344×194 floating card: a top row with the title, the hidden
 * "Add Current Mole" button and a round red close button, and under it two 150-pixel crop labels
 * side by side. Style sheets give the card its white fill, turquoise border and rounded corners.
 * setCrops replaces both pictures and the title; the close button only hides the card, so the card
 * and its contents stay for the next show.
 */
#include "ui/MoleMatchFloatingView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

constexpr int kCropSide = 150;

QLabel* cropLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(kCropSide, kCropSide);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: #202020;"));
    return label;
}

} // namespace

MoleMatchFloatingView::MoleMatchFloatingView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("moleMatchFloatingView"));
    // A plain QWidget subclass paints no style-sheet background without this attribute, so the
    // white fill and border would not appear.
    setAttribute(Qt::WA_StyledBackground);
    // The rule is scoped by object name so the labels and buttons inside do not inherit the border
    // and radius.
    setStyleSheet(QStringLiteral("#moleMatchFloatingView { background: white; border: 1px solid "
                                 "%1; border-radius: 6px; }")
                      .arg(NamedColors::turquoiseColor().name()));
    setFixedSize(kWidth, kHeight);
    title_ = new QLabel(this);
    title_->setFont(TextStyles::mediumFont(12));
    title_->setTextFormat(Qt::PlainText);
    close_ = new QPushButton(QStringLiteral("X"), this);
    close_->setObjectName(QStringLiteral("floatingCloseButton"));
    // 24 pixels with a 12-pixel radius makes the button a circle.
    close_->setFixedSize(24, 24);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: "
                                         "none; border-radius: 12px; font-weight: bold; }")
                              .arg(NamedColors::redNevaloColor().name()));
    addMole_ = new QPushButton(tr("Add Current Mole"), this);
    addMole_->hide();
    left_ = cropLabel(this);
    right_ = cropLabel(this);
    auto* top = new QHBoxLayout;
    top->addWidget(title_, 1);
    top->addWidget(addMole_);
    top->addWidget(close_);
    auto* crops = new QHBoxLayout;
    crops->setSpacing(12);
    crops->addWidget(left_);
    crops->addWidget(right_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 6, 14, 10);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addLayout(crops);
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
}

void MoleMatchFloatingView::setCrops(const QPixmap& left, const QPixmap& right,
                                     const QString& title) {
    left_->setPixmap(left);
    right_->setPixmap(right);
    title_->setText(title);
}

QString MoleMatchFloatingView::title() const {
    return title_->text();
}

} // namespace cutivo
