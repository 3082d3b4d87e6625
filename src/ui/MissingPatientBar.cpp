/*
 * Shows the state held by its MissingPatientMessage as a horizontal bar: a wrapping white label,
 * then the "View Patient" and "Dismiss" buttons, whose clicks are re-emitted as the bar's own
 * signals. Other code changes the message through message() and must then call refresh() to copy
 * its colour, text and button visibility onto the widgets. The constructor calls refresh() once,
 * so a new bar starts hidden with the default state.
 */
#include "ui/MissingPatientBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/TextStyles.h"

namespace cutivo {

namespace {

// Both buttons share this outlined white look so they stand out on either the error or the success
// background.
QPushButton* barButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(TextStyles::mediumFont(14));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: 1px solid white;"
        " border-radius: 5px; padding: 5px 14px; }"
        "QPushButton:pressed { background: rgba(255, 255, 255, 60); }"));
    return button;
}

} // namespace

MissingPatientBar::MissingPatientBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("missingPatientBar"));
    // A plain QWidget subclass only paints a style sheet background with this attribute set, so
    // without it the colour set in refresh() would not show.
    setAttribute(Qt::WA_StyledBackground);
    text_ = new QLabel(this);
    text_->setFont(TextStyles::regularFont(15));
    text_->setStyleSheet(QStringLiteral("color: white;"));
    text_->setWordWrap(true);
    viewPatient_ = barButton(tr("View Patient"), this);
    dismiss_ = barButton(tr("Dismiss"), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 10, 24, 10);
    layout->setSpacing(12);
    layout->addWidget(text_, 1);
    layout->addWidget(viewPatient_);
    layout->addWidget(dismiss_);
    connect(viewPatient_, &QPushButton::clicked, this, &MissingPatientBar::viewPatientClicked);
    connect(dismiss_, &QPushButton::clicked, this, &MissingPatientBar::dismissClicked);
    refresh();
}

void MissingPatientBar::refresh() {
    const MissingPatientMessage::State& state = message_.state();
    // The rule is scoped to this object's name so the background does not cascade onto the label
    // and buttons.
    setStyleSheet(
        QStringLiteral("#missingPatientBar { background: %1; }").arg(state.color().name()));
    text_->setText(state.text);
    viewPatient_->setVisible(state.viewPatientVisible);
    setVisible(state.visible);
}

// Empty while the message is hidden, even if the label still holds text from before the last
// refresh.
QString MissingPatientBar::text() const {
    return message_.state().visible ? text_->text() : QString();
}

} // namespace cutivo
