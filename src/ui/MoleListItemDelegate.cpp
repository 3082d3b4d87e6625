/*
 * Paints each row of the mole list's tables by hand from the item's data roles. HighlightRole
 * picks the background and text colour, ThumbnailRightRole swaps the sides of the thumbnail and
 * the icon, and the text takes the space left between them. Both pictures are fitted into their
 * squares with the aspect ratio kept, and every row gets the same fixed height.
 */
#include "ui/MoleListItemDelegate.h"

#include "core/NamedColors.h"

#include <QImage>
#include <QPainter>

namespace cutivo {

namespace {

constexpr int kMargin = 6;
constexpr int kThumbnail = 48;
constexpr int kIcon = 24;

// A square of `side` starting at x, centred vertically in the row; for a 60-high row and side 48
// its top is row.top() + 6.
QRect squareAt(int x, const QRect& row, int side) {
    return {x, row.top() + (row.height() - side) / 2, side, side};
}

void drawFitted(QPainter* painter, const QImage& image, const QRect& box) {
    if (image.isNull()) {
        return;
    }
    // deviceIndependentSize is the pixel size divided by the image's device pixel ratio, so a
    // 96-pixel thumbnail with ratio 2 is fitted as 48 points and is drawn with full detail on a
    // high-density screen.
    const QSizeF logical = image.deviceIndependentSize();
    QSizeF fitted = logical.scaled(QSizeF(box.size()), Qt::KeepAspectRatio);
    const QRectF target(box.left() + (box.width() - fitted.width()) / 2.0,
                        box.top() + (box.height() - fitted.height()) / 2.0, fitted.width(),
                        fitted.height());
    painter->drawImage(target, image);
}

} // namespace

void MoleListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect row = option.rect;
    // BrandRed fills the row red with white text; Selected fills it gray with a 4-wide turquoise
    // bar at the left edge; None leaves the background untouched.
    const int highlight = index.data(HighlightRole).toInt();
    QColor textColor = option.palette.color(QPalette::Text);
    if (highlight == BrandRed) {
        painter->fillRect(row, NamedColors::redNevaloColor());
        textColor = Qt::white;
    } else if (highlight == Selected) {
        painter->fillRect(row, NamedColors::lighterSelectionGray());
        painter->fillRect(QRect(row.left(), row.top(), 4, row.height()),
                          NamedColors::turquoiseColor());
    }
    painter->setPen(NamedColors::lightGrayBorder());
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    const QImage thumbnail = index.data(Qt::DecorationRole).value<QImage>();
    const QImage icon = index.data(IconRole).value<QImage>();
    const bool thumbnailRight = index.data(ThumbnailRightRole).toBool();
    // The extra 4 on the left keeps the content clear of the selection bar.
    QRect text = row.adjusted(kMargin + 4, 0, -kMargin, 0);
    if (thumbnailRight) {
        drawFitted(painter, icon, squareAt(text.left(), row, kIcon));
        text.setLeft(text.left() + kIcon + kMargin);
        drawFitted(painter, thumbnail,
                   squareAt(row.right() - kMargin - kThumbnail, row, kThumbnail));
        text.setRight(row.right() - 2 * kMargin - kThumbnail);
    } else {
        drawFitted(painter, thumbnail, squareAt(text.left(), row, kThumbnail));
        text.setLeft(text.left() + kThumbnail + kMargin);
        const QRect iconBox = squareAt(row.right() - kMargin - kIcon, row, kIcon);
        drawFitted(painter, icon, iconBox);
        text.setRight(iconBox.left() - kMargin);
    }
    painter->setPen(textColor);
    painter->setFont(option.font);
    const QString label = index.data(Qt::DisplayRole).toString();
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                      option.fontMetrics.elidedText(label, Qt::ElideRight, text.width() * 2));
    painter->restore();
}

QSize MoleListItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // The width comes from the base class, but the height is always kRowHeight, which suits the
    // tables' uniform item sizes.
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

} // namespace cutivo
