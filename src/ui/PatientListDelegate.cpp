/*
 * Paints every cell of the patient table from the model's roles and turns clicks on the painted
 * row buttons into `buttonClicked`. `paint` fills the background and bottom rule, then picks one
 * drawer: the header row, a button column, the Name and GenderAge icon-plus-text cells, or plain
 * text. `editorEvent` hit-tests mouse events against the same `buttonRect` that `paintButton`
 * draws. Because both use it, the clickable circle is always exactly the drawn one. All drawers
 * are static and keep no state between cells.
 */
#include "ui/PatientListDelegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/NamedColors.h"
#include "ui/PatientListColumns.h"
#include "ui/PatientListModel.h"
#include "ui/TextStyles.h"

namespace cutivo {
namespace {

// Inset applied on both sides of text and before icons; also the gap between an icon and its text.
constexpr int kPadding = 12;
constexpr int kGenderIconSide = 22;

// Reads ButtonVisibleRole; an invalid variant (header row, or result-row columns other than Edit)
// converts to false.
bool isButtonCell(const QModelIndex& index) {
    return index.data(PatientListModel::ButtonVisibleRole).toBool();
}

} // namespace

// A kButtonSide square whose centre is the cell's centre; e.g. an 80×66 cell at the origin has
// centre (39, 32), so moveCenter puts the button's top-left at (22, 15).
QRect PatientListDelegate::buttonRect(const QRect& cell) {
    QRect button(0, 0, kButtonSide, kButtonSide);
    button.moveCenter(cell.center());
    return button;
}

QSize PatientListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Forced to the model's row height so the hint agrees with the table's fixed section size.
    size.setHeight(PatientListModel::kRowHeight);
    return size;
}

void PatientListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // Every pen, font and brush change below is undone by the matching restore, so no cell's
    // settings leak into the next cell painted.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect cell = option.rect;
    const QVariant tint = index.data(Qt::BackgroundRole);
    // Selection wins over the model's tint, so a selected search-result row shows gray instead of
    // turquoise.
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(cell, NamedColors::lighterSelectionGray());
    } else if (tint.isValid()) {
        painter->fillRect(cell, tint.value<QColor>());
    }
    // Drawn on every cell; with the view's grid turned off, this line is the only row separator.
    painter->setPen(NamedColors::lightGrayBorder());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());

    // Tested before the column checks because header cells of button columns must show header
    // text, not a button.
    if (index.data(PatientListModel::HeaderRole).toBool()) {
        paintHeader(painter, cell, index);
    } else if (PatientListColumns::isButton(index.column())) {
        // A button column whose ButtonVisibleRole is false gets only the background and separator.
        if (isButtonCell(index)) {
            paintButton(painter, cell, index);
        }
    } else if (index.column() == PatientListColumns::Name) {
        paintIconAndText(painter, cell, index, PatientListModel::kPictureSide);
    } else if (index.column() == PatientListColumns::GenderAge) {
        paintIconAndText(painter, cell, index, kGenderIconSide);
    } else {
        painter->setPen(NamedColors::darkBlue());
        painter->setFont(TextStyles::regularFont(15));
        painter->drawText(cell.adjusted(kPadding, 0, -kPadding, 0),
                          Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
    }
    painter->restore();
}

void PatientListDelegate::paintHeader(QPainter* painter, const QRect& cell,
                                      const QModelIndex& index) {
    // Header text is shrunk by fittingFont until it wraps into the padded cell; button-column
    // headers are centred, all others left-aligned.
    const QRect textRect = cell.adjusted(kPadding, 0, -kPadding, 0);
    const QString text = index.data().toString();
    painter->setFont(fittingFont(index.data(Qt::FontRole).value<QFont>(), textRect, text));
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    const int alignment = PatientListColumns::isButton(index.column())
                              ? Qt::AlignCenter
                              : Qt::AlignVCenter | Qt::AlignLeft;
    painter->drawText(textRect, alignment | Qt::TextWordWrap, text);
}

// Steps down one point at a time and returns the first size whose wrapped text fits both the width
// and height of the room. At 11 points the loop stops, and that font is returned even if the text
// still overflows. A font sized in pixels reports pointSize() as -1, so the loop never runs and
// that font is returned unchanged.
QFont PatientListDelegate::fittingFont(QFont font, const QRect& room, const QString& text) {
    // Longer words of other languages get a smaller font rather than a clipped one.
    constexpr int kSmallestPointSize = 11;
    while (font.pointSize() > kSmallestPointSize) {
        // The tall measuring box lets only the width decide the wrapping; the width can still
        // exceed the room when a single word is wider than it.
        const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 10000),
                                                             Qt::TextWordWrap, text);
        if (needed.width() <= room.width() && needed.height() <= room.height()) {
            break;
        }
        font.setPointSize(font.pointSize() - 1);
    }
    return font;
}

void PatientListDelegate::paintIconAndText(QPainter* painter, const QRect& cell,
                                           const QModelIndex& index, int iconSide) {
    const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
    // The icon is vertically centred and kPadding from the left; in a 66-high cell at top 0 the
    // centre y is 32, so a 44 picture spans y 10 to 53.
    QRect iconRect(cell.left() + kPadding, cell.center().y() - iconSide / 2, iconSide, iconSide);
    if (!icon.isNull()) {
        // Name pictures are clipped to a circle; the inner save/restore drops the clip before the
        // text is drawn.
        if (index.column() == PatientListColumns::Name) {
            QPainterPath round;
            round.addEllipse(iconRect);
            painter->save();
            painter->setClipPath(round);
            painter->drawPixmap(iconRect, icon);
            painter->restore();
        } else {
            painter->drawPixmap(iconRect, icon);
        }
    }
    painter->setPen(NamedColors::darkBlue());
    painter->setFont(index.column() == PatientListColumns::Name ? TextStyles::mediumFont(16)
                                                                : TextStyles::regularFont(15));
    // The text runs from kPadding past the icon to kPadding before the cell's right edge. For a
    // cell spanning x 0 to 299 with a 44 icon, the icon's right is 55, so the text starts at 67
    // and is 220 wide. The icon's space is reserved even when there is no pixmap.
    const QRect textRect(iconRect.right() + kPadding, cell.top(),
                         cell.right() - iconRect.right() - 2 * kPadding, cell.height());
    // Elided instead of wrapped, so a long name ends in an ellipsis on one line.
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight,
                                                        textRect.width()));
}

void PatientListDelegate::paintButton(QPainter* painter, const QRect& cell,
                                      const QModelIndex& index) {
    const QRect button = buttonRect(cell);
    // No pen, so the white circle has no outline.
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawEllipse(button);
    const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!icon.isNull()) {
        // The icon is inset 6 pixels on each side, leaving 24 of the 36-pixel circle.
        painter->drawPixmap(button.adjusted(6, 6, -6, -6), icon);
    }
    const QString count = index.data().toString();
    // The model gives display text only to the FullBody button (the photograph count), so only
    // that button gets a label to its right.
    if (!count.isEmpty()) {
        painter->setPen(NamedColors::turquoiseColor());
        painter->setFont(TextStyles::boldFont(13));
        painter->drawText(
            QRect(button.right() + 4, cell.top(), cell.right() - button.right() - 4, cell.height()),
            Qt::AlignVCenter | Qt::AlignLeft, count);
    }
}

// Both presses and double-clicks are caught, so the base class never sees any press that lands
// inside the circle.
bool PatientListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((press || release) && isButtonCell(index)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The position and option.rect are both in viewport coordinates; an event outside the
        // circle falls through to the base class.
        if (buttonRect(option.rect).contains(mouse->position().toPoint())) {
            // Only a left-button release emits; other buttons inside the circle are still consumed
            // by returning true.
            if (release && mouse->button() == Qt::LeftButton) {
                emit buttonClicked(index);
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace cutivo
