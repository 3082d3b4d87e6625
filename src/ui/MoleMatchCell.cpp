/*
 * Builds one compare-table row as a horizontal strip: a number label, two fixed 72-pixel crop
 * labels on a dark fill, and a wrapping plain-text label that takes the spare width. setPair fills
 * the labels, stores the kind colour and recolours through applyColours. While highlighted, the
 * number and text turn white and paintEvent fills the whole row turquoise; otherwise the number
 * takes the kind colour, the text dark grey and the row white. The constructor's last call sets
 * the palettes before any pair arrives.
 */
#include "ui/MoleMatchCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

constexpr int kCropSide = 72;

QLabel* cropLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(kCropSide, kCropSide);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(32, 32, 32));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

MoleMatchCell::MoleMatchCell(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("moleMatchCell"));
    // Clicks belong to the table, which selects the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(kRowHeight);
    number_ = new QLabel(this);
    number_->setFont(TextStyles::mediumFont(13));
    number_->setFixedWidth(28);
    number_->setAlignment(Qt::AlignCenter);
    left_ = cropLabel(this);
    right_ = cropLabel(this);
    text_ = new QLabel(this);
    text_->setFont(TextStyles::regularFont(12));
    text_->setWordWrap(true);
    // Plain text, so the change words are shown as typed and never read as rich text.
    text_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 8, 6);
    layout->setSpacing(8);
    layout->addWidget(number_);
    layout->addWidget(left_);
    layout->addWidget(right_);
    layout->addWidget(text_, 1);
    setHighlighted(false);
}

void MoleMatchCell::setPair(int number, const QPixmap& left, const QPixmap& right,
                            const QString& text, const QColor& kindColour) {
    number_->setText(QString::number(number));
    kindColour_ = kindColour;
    left_->setPixmap(left);
    right_->setPixmap(right);
    text_->setText(text);
    applyColours();
}

void MoleMatchCell::setHighlighted(bool highlighted) {
    // Returns early only when nothing changes and a kind colour is set; before setPair the colour
    // is invalid, so the constructor's setHighlighted(false) still runs applyColours although the
    // flag is already false.
    if (highlighted_ == highlighted && kindColour_.isValid()) {
        return;
    }
    highlighted_ = highlighted;
    applyColours();
    update();
}

// Palettes rather than style sheets: a table of many rows is built while the doctor waits.
void MoleMatchCell::applyColours() {
    QPalette numberPalette = number_->palette();
    numberPalette.setColor(QPalette::WindowText, highlighted_ ? QColor(Qt::white) : kindColour_);
    number_->setPalette(numberPalette);
    QPalette textPalette = text_->palette();
    textPalette.setColor(QPalette::WindowText,
                         highlighted_ ? QColor(Qt::white) : QColor(0x40, 0x40, 0x40));
    text_->setPalette(textPalette);
}

void MoleMatchCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The fill covers the whole cell behind the labels; only the crop labels paint their own dark
    // background.
    painter.fillRect(rect(), highlighted_ ? NamedColors::turquoiseColor() : QColor(Qt::white));
}

QString MoleMatchCell::text() const {
    return text_->text();
}

} // namespace cutivo
