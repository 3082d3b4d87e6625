#include "ui/SettingsVC.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

#include "core/NamedColors.h"
#include "log/Log.h"
#include "ui/AllowedPhonesVC.h"
#include "ui/AppVersion.h"
#include "ui/LicenseVC.h"
#include "ui/PageLayout.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"
#include "ui/UiServices.h"

namespace cutivo {

SettingsVC::SettingsVC(ScreenNavigator& navigator, UiServices& services, QString storeFolder,
                       QWidget* parent)
    : QWidget(parent)
    , navigator_(navigator)
    , services_(services)
    , storeFolder_(std::move(storeFolder)) {
    setObjectName(QStringLiteral("SettingsVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SettingsVC { background: white; }"));

    table_ = new QListWidget(this);
    table_->setObjectName(QStringLiteral("settingsTable"));
    table_->setFont(TextStyles::regularFont(16));
    table_->setIconSize(QSize(24, 24));
    table_->setFrameShape(QFrame::NoFrame);
    table_->setMaximumWidth(720);
    table_->setStyleSheet(
        QStringLiteral(
            "QListWidget { background: white; outline: none; }"
            "QListWidget::item { color: %1; border-bottom: 1px solid %2; padding-left: 8px; }"
            "QListWidget::item:hover { background: %3; }"
            "QListWidget::item:selected { background: %2; color: %1; }")
            .arg(NamedColors::darkBlue().name(), NamedColors::lightGrayBorder().name(),
                 NamedColors::grayBackgroundColor().name()));
    addRow(QStringLiteral(":/ui/icons/licenses.png"), tr("Licenses"));
    addRow(QStringLiteral(":/ui/icons/version.png"),
           tr("Version") + QLatin1Char(' ') + AppVersion::shortVersionString());
    addRow(QStringLiteral(":/ui/icons/database.png"), tr("Open Database Location"));
    addRow(QStringLiteral(":/ui/icons/version.png"), tr("Allowed Phones"));

    back_ = PageLayout::install(this, tr("Settings"), table_);

    connect(table_, &QListWidget::itemClicked, this, &SettingsVC::rowSelected);
    connect(back_, &QPushButton::clicked, this, [this] { navigator_.popCurrentVCAnimated(true); });
}

void SettingsVC::addRow(const QString& icon, const QString& text) {
    auto* item = new QListWidgetItem(QIcon(icon), text, table_);
    item->setSizeHint(QSize(0, kRowHeight));
}

void SettingsVC::rowSelected(QListWidgetItem* item) {
    const int row = table_->row(item);
    table_->clearSelection();
    table_->setCurrentItem(nullptr);
    switch (row) {
    case LicensesRow:
        navigator_.pushViewControllerInMain(new LicenseVC(navigator_, services_.licensesPath),
                                            true);
        break;
    case DatabaseLocationRow:
        if (services_.revealInFileManager) {
            services_.revealInFileManager(storeFolder_);
        } else {
            revealInFileManager(storeFolder_);
        }
        break;
    case AllowedPhonesRow:
        navigator_.pushViewControllerInMain(new AllowedPhonesVC(navigator_, services_), true);
        break;
    default:
        break;
    }
}

void SettingsVC::revealInFileManager(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        LOG_INFO("No file manager service; opening the parent folder");
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }
}

} // namespace cutivo
