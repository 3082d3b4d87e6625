#pragma once

#include <QStyledItemDelegate>

namespace cutivo {

// Draws a row of the mole list's tables: the thumbnail (left, or right for pending cases), the
// text, the right-hand icon and the row's highlight, 60 points high.
class MoleListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;
    enum Role { IconRole = Qt::UserRole + 1, HighlightRole, ThumbnailRightRole };
    enum Highlight { None = 0, Selected = 1, BrandRed = 2 };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace cutivo
