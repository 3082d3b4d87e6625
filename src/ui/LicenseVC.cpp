#include "ui/LicenseVC.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"

namespace cutivo {

LicenseVC::LicenseVC(ScreenNavigator& navigator, const QString& licensesPath, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("LicenseVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#LicenseVC { background: white; }"));

    back_ = new QPushButton(this);
    back_->setObjectName(QStringLiteral("backButton"));
    TextStyles::styleBackButton(back_);
    auto* title = new QLabel(tr("Licenses"), this);
    title->setFont(TextStyles::regularFont(24));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("licenseText"));
    text_->setReadOnly(true);
    text_->setFont(TextStyles::regularFont(13));
    text_->setPlainText(readLicenses(licensesPath));
    text_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: %1; background: %2;"
                       " border: 1px solid %3; border-radius: 5px; padding: 12px; }")
            .arg(NamedColors::darkBlue().name(), NamedColors::grayBackgroundColor().name(),
                 NamedColors::lightGrayBorder().name()));

    auto* header = new QHBoxLayout;
    header->addWidget(back_);
    header->addSpacing(24);
    header->addWidget(title);
    header->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 28, 40, 28);
    layout->setSpacing(24);
    layout->addLayout(header);
    layout->addWidget(text_, 1);

    connect(back_, &QPushButton::clicked, this,
            [&navigator] { navigator.popCurrentVCAnimated(true); });
}

QString LicenseVC::readLicenses(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace cutivo
