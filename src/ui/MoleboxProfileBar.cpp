/*
 * Builds a white header row with one title-over-value column per profile item on the left and two
 * filled buttons at the right end, whose clicks are re-emitted as the widget's own fullBodyClicked
 * and editClicked signals. setItems may be called any number of times: it discards the previous
 * columns and rebuilds them, keeping the label lists in item order so titles() and values() read
 * them back position by position.
 */
#include "ui/MoleboxProfileBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

MoleboxProfileBar::MoleboxProfileBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("moleboxProfileBar"));
    // A plain QWidget paints its stylesheet background and border only with this attribute;
    // without it the white fill and the bottom line do not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#moleboxProfileBar { background: white; border-bottom: 1px "
                                 "solid %1; }")
                      .arg(NamedColors::lightGrayBorder().name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(28);
    // The columns live in their own nested layout so setItems can rebuild them without touching
    // the stretch and buttons that follow.
    items_ = new QHBoxLayout;
    items_->setSpacing(28);
    row->addLayout(items_);
    // The stretch takes the spare width, pushing the two buttons to the right edge.
    row->addStretch(1);
    fullBody_ = new QPushButton(this);
    fullBody_->setObjectName(QStringLiteral("fullBodyButton"));
    TextStyles::styleFilledButton(fullBody_, tr("Full Body"), Qt::white,
                                  NamedColors::turquoiseColor(), TextStyles::mediumFont(15));
    edit_ = new QPushButton(this);
    edit_->setObjectName(QStringLiteral("editProfileButton"));
    TextStyles::styleFilledButton(edit_, tr("Edit"), Qt::white, NamedColors::darkBlue(),
                                  TextStyles::mediumFont(15));
    for (QPushButton* button : {fullBody_, edit_}) {
        button->setMinimumSize(100, 36);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
    }
    connect(fullBody_, &QPushButton::clicked, this, &MoleboxProfileBar::fullBodyClicked);
    connect(edit_, &QPushButton::clicked, this, &MoleboxProfileBar::editClicked);
}

void MoleboxProfileBar::setItems(const QList<MoleboxController::ProfileItem>& items) {
    // takeAt(0) returns null once the layout is empty, which ends the loop; deleting the widget as
    // well as the layout item removes each old column box together with the labels parented to it.
    while (QLayoutItem* item = items_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The stored label pointers refer to the widgets just deleted, so they are dropped before the
    // new ones are appended.
    titles_.clear();
    values_.clear();
    for (const auto& item : items) {
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* title = new QLabel(item.title, box);
        // Plain text keeps a title or value that contains markup from being rendered as rich text.
        title->setTextFormat(Qt::PlainText);
        title->setFont(TextStyles::mediumFont(15));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
        auto* value = new QLabel(item.value, box);
        value->setTextFormat(Qt::PlainText);
        value->setFont(TextStyles::regularFont(15));
        value->setStyleSheet(QStringLiteral("color: grey;"));
        column->addWidget(title);
        column->addWidget(value);
        items_->addWidget(box);
        titles_.append(title);
        values_.append(value);
    }
}

QStringList MoleboxProfileBar::titles() const {
    QStringList out;
    for (const QLabel* label : titles_) {
        out << label->text();
    }
    return out;
}

QStringList MoleboxProfileBar::values() const {
    QStringList out;
    for (const QLabel* label : values_) {
        out << label->text();
    }
    return out;
}

} // namespace cutivo
