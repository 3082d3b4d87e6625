/*
 * Lays out the download screen: logo, title, a phase line, an indeterminate progress bar, a detail
 * line, and hidden stop and retry buttons. A controller drives it through the setters: it names
 * the phase, sets a range, steps the bar, shows or hides the stop button, and reports failures.
 * Button presses go back out as stopRequested and retryRequested. The getters return the texts
 * currently shown.
 */
#include "ui/DownloadVC.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/MacSetupCoreDataVC.h"
#include "ui/TextStyles.h"

namespace cutivo {

DownloadVC::DownloadVC(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("DownloadVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#DownloadVC { background: white; }"));
    const QString darkBlue = QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name());

    auto* logo = new QLabel(this);
    // The logo is scaled to two thirds of the start-up screen's logo size, keeping its aspect
    // ratio.
    logo->setPixmap(QPixmap(QStringLiteral(":/ui/logo.png"))
                        .scaled(MacSetupCoreDataVC::kLogoWidth * 2 / 3,
                                MacSetupCoreDataVC::kLogoHeight * 2 / 3, Qt::KeepAspectRatio,
                                Qt::SmoothTransformation));
    auto* title = new QLabel(tr("Downloading your data"), this);
    title->setFont(TextStyles::boldFont(24));
    title->setStyleSheet(darkBlue);
    subtitle_ = new QLabel(tr("Downloading Patients..."), this);
    subtitle_->setFont(TextStyles::regularFont(20));
    subtitle_->setStyleSheet(darkBlue);
    detail_ = new QLabel(this);
    detail_->setFont(TextStyles::regularFont(15));
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setStyleSheet(QStringLiteral("color: grey;"));
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    progress_->setFixedSize(520, 10);
    // A range of 0 to 0 draws a busy bar until setProgressRange gives a real maximum.
    progress_->setRange(0, 0);
    progress_->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 5px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 5px; }")
            .arg(NamedColors::lighterSelectionGray().name(), NamedColors::turquoiseColor().name()));
    stop_ = new QPushButton(this);
    stop_->setObjectName(QStringLiteral("stopButton"));
    TextStyles::styleFilledButton(stop_, tr("Stop Download and Continue"), Qt::white,
                                  NamedColors::turquoiseColor(), TextStyles::mediumFont(16));
    // Hidden until the controller calls setStopButtonVisible.
    stop_->hide();
    retry_ = new QPushButton(this);
    retry_->setObjectName(QStringLiteral("retryButton"));
    TextStyles::styleFilledButton(retry_, tr("Try Again"), NamedColors::turquoiseColor(), Qt::white,
                                  TextStyles::mediumFont(16));
    // Hidden until showFailure passes canRetry as true.
    retry_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addStretch(3);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(subtitle_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(progress_, 0, Qt::AlignHCenter);
    layout->addWidget(detail_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(stop_, 0, Qt::AlignHCenter);
    layout->addWidget(retry_, 0, Qt::AlignHCenter);
    layout->addStretch(4);
    // Forwarded as is; what stopping does is up to whoever listens.
    connect(stop_, &QPushButton::clicked, this, &DownloadVC::stopRequested);
    // The retry button hides itself and clears the old message before emitting, so a later failure
    // shows a fresh message.
    connect(retry_, &QPushButton::clicked, this, [this] {
        retry_->hide();
        detail_->clear();
        emit retryRequested();
    });
}

void DownloadVC::setPhase(const QString& subtitle) {
    subtitle_->setText(subtitle);
}
void DownloadVC::setDetail(const QString& detail) {
    detail_->setText(detail);
}

// Ends the busy state and restarts the bar at zero. Example: maximum 40, after 10 calls to
// advanceProgress the bar shows a quarter.
void DownloadVC::setProgressRange(int maximum) {
    progress_->setRange(0, maximum);
    progress_->setValue(0);
}

// Steps one unit from the current value; the caller calls it once per finished item.
void DownloadVC::advanceProgress() {
    progress_->setValue(progress_->value() + 1);
}
void DownloadVC::setProgressValue(int value) {
    progress_->setValue(value);
}

// The message goes to the detail line. The retry button is shown only when canRetry is true, and
// the stop button is left as it was.
void DownloadVC::showFailure(const QString& message, bool canRetry) {
    detail_->setText(message);
    retry_->setVisible(canRetry);
}

void DownloadVC::setStopButtonVisible(bool visible) {
    stop_->setVisible(visible);
}
QString DownloadVC::phase() const {
    return subtitle_->text();
}
QString DownloadVC::detail() const {
    return detail_->text();
}

} // namespace cutivo
