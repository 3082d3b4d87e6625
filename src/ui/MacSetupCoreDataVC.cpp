/*
 * Shows the start-up screen, centred on a white page: the logo at full size, a slogan, a spinner
 * that starts turning at construction, a status line and a fixed hint. setStatus replaces the
 * status line with the translated form of an English status text. The getters read back the labels
 * and whether the spinner is animating.
 */
#include "ui/MacSetupCoreDataVC.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/BusyIndicator.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

const QColor kStatusGray(128, 128, 128);

// Makes a centred label in the shared gray status colour; the slogan, the status and the hint all
// use it and differ only in text and font.
QLabel* centredLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kStatusGray.name()));
    return label;
}

} // namespace

MacSetupCoreDataVC::MacSetupCoreDataVC(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MacSetupCoreDataVC"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#MacSetupCoreDataVC { background: white; }"));
    setAttribute(Qt::WA_StyledBackground);

    auto* logo = new QLabel(this);
    logo->setPixmap(
        QPixmap(QStringLiteral(":/ui/logo.png"))
            .scaled(kLogoWidth, kLogoHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Fixing the label at the logo's box keeps the layout the same even when KeepAspectRatio
    // leaves the pixmap smaller than that box.
    logo->setFixedSize(kLogoWidth, kLogoHeight);
    logo->setAlignment(Qt::AlignCenter);

    slogan_ = centredLabel(tr("Smart dermoscopy made simple."), TextStyles::lightFont(22), this);
    status_ = centredLabel(tr("Loading data..."), TextStyles::mediumFont(16), this);
    message_ =
        centredLabel(tr("This may take up to several minutes."), TextStyles::regularFont(14), this);
    spinner_ = new BusyIndicator(36, this);

    auto* layout = new QVBoxLayout(this);
    // Stretches of 3 above and 4 below set the group a little above the vertical middle.
    layout->addStretch(3);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(slogan_);
    layout->addSpacing(48);
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(status_);
    layout->addSpacing(4);
    layout->addWidget(message_);
    layout->addStretch(4);
    spinner_->startAnimation();
}

// The application object reports its status in English; these are the texts it uses.
[[maybe_unused]] constexpr const char* kStartupStatuses[] = {
    QT_TRANSLATE_NOOP("MacSetupCoreDataVC", "Loading data..."),
    QT_TRANSLATE_NOOP("MacSetupCoreDataVC", "Migrating data...")};

void MacSetupCoreDataVC::setStatus(const QString& status) {
    // The English status is looked up as a translation in this class's context, where the start-up
    // texts above are marked. A text with no translation is shown as it came.
    status_->setText(tr(status.toUtf8().constData()));
}

QString MacSetupCoreDataVC::status() const {
    return status_->text();
}
QString MacSetupCoreDataVC::slogan() const {
    return slogan_->text();
}
QString MacSetupCoreDataVC::message() const {
    return message_->text();
}
bool MacSetupCoreDataVC::isSpinning() const {
    return spinner_->isAnimating();
}

} // namespace cutivo
