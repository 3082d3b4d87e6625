/*
 * Builds one diagnosis-type control as a row with a flat title button and, when items are given, a
 * drop-down, and turns their clicks into signals tagged with the type. setSelected restyles the
 * whole control. setItems and resetChoice change the drop-down with its signals blocked, so only a
 * user's choice emits choiceMade.
 */
#include "ui/DiagnosisTypeButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "clinical/DiagnosisTypeVocabulary.h"
#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

DiagnosisTypeButton::DiagnosisTypeButton(int type, const QStringList& items, bool showTitle,
                                         QWidget* parent)
    : QWidget(parent)
    , type_(type)
    , title_(new QPushButton(this)) {
    // Object names carry the type, so every control and its parts can be found by name.
    setObjectName(QStringLiteral("typeButton%1").arg(type));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    title_->setObjectName(QStringLiteral("typeTitle%1").arg(type));
    title_->setText(showTitle ? DiagnosisTypeVocabulary::displayText(type) : QString());
    title_->setVisible(showTitle); // no artwork for the type icons: a blank title is left out
    title_->setFont(TextStyles::regularFont(14));
    title_->setFlat(true);
    title_->setCursor(Qt::PointingHandCursor);
    // The colour name is put in without its leading "#", and the sheet adds it back.
    title_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; text-align: left; color: #%1; }")
            .arg(NamedColors::darkBlue().name().mid(1)));
    layout->addWidget(title_, 1);
    connect(title_, &QPushButton::clicked, this, [this] { emit titleClicked(type_); });
    if (!items.isEmpty()) {
        dropDown_ = new QComboBox(this);
        dropDown_->setObjectName(QStringLiteral("typeChoice%1").arg(type));
        dropDown_->setFont(TextStyles::regularFont(13));
        dropDown_->setMinimumWidth(180);
        setItems(items);
        layout->addWidget(dropDown_);
        // With no title, the stretch keeps the drop-down on the left instead of letting it spread.
        if (!showTitle) {
            layout->addStretch(1);
        }
        // activated fires only on a user's choice, never on programmatic changes. The index is
        // shifted down so the first "none" item gives -1; the third item, index 2, gives 1.
        connect(dropDown_, &QComboBox::activated, this,
                [this](int index) { emit choiceMade(type_, index - 1); });
    }
    // Sets the initial unselected (white) style.
    setSelected(false);
}

void DiagnosisTypeButton::setSelected(bool selected) {
    selected_ = selected;
    const QColor background = selected ? NamedColors::lighterSelectionGray() : QColor(Qt::white);
    // The class selector, with "::" written as "--", applies the border and background to this
    // control only, not to its child buttons.
    setStyleSheet(QStringLiteral("cutivo--DiagnosisTypeButton { background: %1; border: 1px solid "
                                 "%2; border-radius: 4px; }")
                      .arg(background.name(), NamedColors::lightGrayBorder().name()));
}

void DiagnosisTypeButton::setItems(const QStringList& items) {
    if (dropDown_ == nullptr) {
        return;
    }
    // Blocks signals while the items are rebuilt, so clearing and refilling does not emit for
    // indexes the user never chose.
    const QSignalBlocker blocker(dropDown_);
    dropDown_->clear();
    dropDown_->addItems(items);
    dropDown_->setCurrentIndex(0);
}

void DiagnosisTypeButton::resetChoice() {
    if (dropDown_ != nullptr) {
        const QSignalBlocker blocker(dropDown_);
        dropDown_->setCurrentIndex(0);
    }
}

} // namespace cutivo
