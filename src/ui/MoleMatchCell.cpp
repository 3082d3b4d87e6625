#include "ui/MoleMatchCell.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

constexpr int kCropSide = 72;

QLabel* cropLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(kCropSide, kCropSide);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: #202020;"));
    return label;
}

} // namespace

MoleMatchCell::MoleMatchCell(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("moleMatchCell"));
    setAttribute(Qt::WA_StyledBackground);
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
    number_->setStyleSheet(QStringLiteral("color: %1;").arg(kindColour.name()));
    left_->setPixmap(left);
    right_->setPixmap(right);
    text_->setText(text);
}

void MoleMatchCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setStyleSheet(
        QStringLiteral("#moleMatchCell { background: %1; }")
            .arg(highlighted ? NamedColors::turquoiseColor().name() : QStringLiteral("white")));
    text_->setStyleSheet(highlighted ? QStringLiteral("color: white;")
                                     : QStringLiteral("color: #404040;"));
}

QString MoleMatchCell::text() const {
    return text_->text();
}

} // namespace cutivo
