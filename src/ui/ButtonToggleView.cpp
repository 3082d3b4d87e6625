/*
 * Builds a two-button toggle whose look follows a single selectedIndex_. Clicks go through choose,
 * which stores the index and emits the change, while setSelectedIndex only restyles without
 * emitting. The left half stands for 1 and the right for 0, and each half is highlighted when the
 * index equals its own value.
 */
#include "ui/ButtonToggleView.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

// Gives a button's stylesheet: turquoise with white text when chosen, light gray with dark blue
// text otherwise; corners carries the radius rules for that button's outer side.
QString styleFor(bool chosen, const char* corners) {
    const QColor background =
        chosen ? NamedColors::turquoiseColor() : NamedColors::lighterSelectionGray();
    const QColor text = chosen ? QColor(Qt::white) : NamedColors::darkBlue();
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; %3"
                          " padding: 6px 18px; }")
        .arg(background.name(), text.name(), QLatin1String(corners));
}

} // namespace

ButtonToggleView::ButtonToggleView(const QString& leftText, const QString& rightText,
                                   QWidget* parent)
    : QWidget(parent)
    , left_(new QPushButton(leftText, this))
    , right_(new QPushButton(rightText, this)) {
    for (QPushButton* button : {left_, right_}) {
        button->setFont(TextStyles::regularFont(15));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(96);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(left_);
    layout->addWidget(right_);
    // The stretch keeps the pair at its natural width against the left edge.
    layout->addStretch(1);
    connect(left_, &QPushButton::clicked, this, [this] { choose(1); });
    connect(right_, &QPushButton::clicked, this, [this] { choose(0); });
    restyle();
}

void ButtonToggleView::setSelectedIndex(int index) {
    // Values other than 0 or 1, say 2, become -1, which leaves both halves gray.
    selectedIndex_ = index == 0 || index == 1 ? index : -1;
    restyle();
}

void ButtonToggleView::choose(int index) {
    setSelectedIndex(index);
    // The signal fires even when the same half is pressed again, because the old index is never
    // compared.
    emit selectedIndexChanged(selectedIndex_);
}

void ButtonToggleView::restyle() {
    left_->setStyleSheet(styleFor(selectedIndex_ == 1,
                                  "border-top-left-radius: 5px; border-bottom-left-radius: 5px;"));
    right_->setStyleSheet(styleFor(
        selectedIndex_ == 0, "border-top-right-radius: 5px; border-bottom-right-radius: 5px;"));
}

} // namespace cutivo
