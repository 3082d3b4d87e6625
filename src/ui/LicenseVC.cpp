/*
 * Builds a white page with a read-only text view filled from the licences file. PageLayout lays it
 * out and supplies a back button, which pops this screen from the navigator.
 */
#include "ui/LicenseVC.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/NamedColors.h"
#include "ui/PageLayout.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"

namespace cutivo {

LicenseVC::LicenseVC(ScreenNavigator& navigator, const QString& licensesPath, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("LicenseVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#LicenseVC { background: white; }"));

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("licenseText"));
    text_->setReadOnly(true);
    text_->setFont(TextStyles::regularFont(13));
    // The file is read once, here; later changes to it are not shown.
    text_->setPlainText(readLicenses(licensesPath));
    text_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: %1; background: %2;"
                       " border: 1px solid %3; border-radius: 5px; padding: 12px; }")
            .arg(NamedColors::darkBlue().name(), NamedColors::grayBackgroundColor().name(),
                 NamedColors::lightGrayBorder().name()));

    back_ = PageLayout::install(this, tr("Licenses"), text_);

    // The lambda keeps a reference to navigator, so the navigator must outlive this widget.
    connect(back_, &QPushButton::clicked, this,
            [&navigator] { navigator.popCurrentVCAnimated(true); });
}

QString LicenseVC::readLicenses(const QString& path) {
    QFile file(path);
    // A missing or unreadable file yields empty text, shown as an empty view, rather than an
    // error.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The bytes are taken as UTF-8 whatever the file's actual encoding.
    return QString::fromUtf8(file.readAll());
}

} // namespace cutivo
