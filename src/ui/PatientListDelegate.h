#pragma once

#include <QStyledItemDelegate>

namespace cutivo {

// Draws the patient list's cells (header row, picture and name, icons, row buttons) and turns
// a click on a row button into `buttonClicked`; buttons are painted, never widgets.
class PatientListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSide = 36;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The button's place in a cell: a square centred in it.
    static QRect buttonRect(const QRect& cell);

signals:
    void buttonClicked(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    static void paintHeader(QPainter* painter, const QRect& cell, const QModelIndex& index);
    // The font, made smaller down to a floor, in which the text fits the room when wrapped.
    static QFont fittingFont(QFont font, const QRect& room, const QString& text);
    static void paintIconAndText(QPainter* painter, const QRect& cell, const QModelIndex& index,
                                 int iconSide);
    static void paintButton(QPainter* painter, const QRect& cell, const QModelIndex& index);
};

} // namespace cutivo
