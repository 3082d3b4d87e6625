/*
 * Builds the start-up problem screen: a headline from titleFor, the wrapped message and a centred
 * row of buttons. The import and start-afresh buttons are created only when isKeyProblem holds,
 * and otherwise their pointers stay null. Every button only emits a signal, so whoever shows the
 * screen decides what importing, starting afresh or quitting does.
 */
#include "ui/StoreProblemVC.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

QString StoreProblemVC::titleFor(StartupProblem problem) {
    switch (problem) {
    case StartupProblem::KeyMissing:
        return tr("The store's key is missing");
    case StartupProblem::KeyDifferent:
        return tr("The key store holds a different key for this store");
    // Any problem other than the two key cases gets the general headline.
    default:
        return tr("Cutivo cannot open its store");
    }
}

StoreProblemVC::StoreProblemVC(StartupProblem problem, const QString& message, QWidget* parent)
    : QWidget(parent)
    , problem_(problem) {
    setObjectName(QStringLiteral("StoreProblemVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#StoreProblemVC { background: %1; }")
                      .arg(NamedColors::grayBackgroundColor().name()));

    auto* title = new QLabel(titleFor(problem), this);
    title->setObjectName(QStringLiteral("problemTitle"));
    title->setFont(TextStyles::mediumFont(22));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("problemMessage"));
    message_->setWordWrap(true);
    message_->setFont(TextStyles::regularFont(15));
    // A fixed width lets the wrapped text take the height it needs in the centred column.
    message_->setFixedWidth(640);
    // For a word-wrapping label, heightForWidth gives the height the text needs at 640 pixels, so
    // the layout cannot squeeze it.
    message_->setMinimumHeight(message_->heightForWidth(640));
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    // The equal stretches here and after the quit button centre the buttons.
    buttons->addStretch(1);
    if (isKeyProblem(problem)) {
        import_ = new QPushButton(this);
        import_->setObjectName(QStringLiteral("importKeyButton"));
        TextStyles::styleFilledButton(import_, tr("Import the key from a file..."), Qt::white,
                                      NamedColors::turquoiseColor(), TextStyles::regularFont(16));
        afresh_ = new QPushButton(this);
        afresh_->setObjectName(QStringLiteral("startAfreshButton"));
        TextStyles::styleFilledButton(afresh_, tr("Set the store aside and start afresh"),
                                      NamedColors::darkBlue(), NamedColors::lighterSelectionGray(),
                                      TextStyles::regularFont(16));
        buttons->addWidget(import_);
        buttons->addWidget(afresh_);
        // Signal-to-signal connections forward each click unchanged.
        connect(import_, &QPushButton::clicked, this, &StoreProblemVC::importRequested);
        connect(afresh_, &QPushButton::clicked, this, &StoreProblemVC::startAfreshRequested);
    }
    quit_ = new QPushButton(this);
    quit_->setObjectName(QStringLiteral("quitButton"));
    TextStyles::styleFilledButton(quit_, tr("Quit"), NamedColors::darkBlue(),
                                  NamedColors::lighterSelectionGray(), TextStyles::regularFont(16));
    buttons->addWidget(quit_);
    buttons->addStretch(1);
    connect(quit_, &QPushButton::clicked, this, &StoreProblemVC::quitRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    // One part of stretch above and two below place the block above the middle of the screen.
    layout->addStretch(1);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(message_, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addLayout(buttons);
    layout->addStretch(2);
}

QString StoreProblemVC::message() const {
    return message_->text();
}

} // namespace cutivo
