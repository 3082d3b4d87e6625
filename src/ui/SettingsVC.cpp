/*
 * A settings screen built as a list whose rows follow the Row enum. A clicked row is dispatched by
 * its index. Actions use the UiServices hooks when they are set: a key-file chooser, a file-viewer
 * opener, and key export and import. Without the hooks it falls back to Qt file dialogs and a
 * D-Bus call, or logs that the feature is absent. The back button pops this screen through the
 * navigator.
 */
#include "ui/SettingsVC.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "app/StoreMessages.h"
#include "core/NamedColors.h"
#include "log/Log.h"
#include "ui/AllowedPhonesVC.h"
#include "ui/AppVersion.h"
#include "ui/LicenseVC.h"
#include "ui/PageLayout.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"
#include "ui/UiLanguage.h"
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
    // The object-name selector keeps the white background off child widgets, and
    // WA_StyledBackground makes a plain QWidget paint it.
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
    // Rows must be added in Row enum order, because rowSelected and chooseLanguage find them by
    // index.
    addRow(QStringLiteral(":/ui/icons/licenses.png"), tr("Licenses"));
    addRow(QStringLiteral(":/ui/icons/version.png"),
           tr("Version") + QLatin1Char(' ') + AppVersion::shortVersionString());
    addRow(QStringLiteral(":/ui/icons/database.png"), tr("Open Database Location"));
    addRow(QStringLiteral(":/ui/icons/version.png"), tr("Allowed Phones"));
    addRow(QStringLiteral(":/ui/icons/database.png"), tr("Export the Store Key..."));
    addRow(QStringLiteral(":/ui/icons/database.png"), tr("Import a Store Key..."));
    addRow(QStringLiteral(":/ui/icons/version.png"),
           tr("Language: %1").arg(UiLanguage::nameOf(UiLanguage::chosen())));

    back_ = PageLayout::install(this, tr("Settings"), table_);

    connect(table_, &QListWidget::itemClicked, this, &SettingsVC::rowSelected);
    connect(back_, &QPushButton::clicked, this, [this] { navigator_.popCurrentVCAnimated(true); });
}

void SettingsVC::addRow(const QString& icon, const QString& text) {
    auto* item = new QListWidgetItem(QIcon(icon), text, table_);
    // A width of 0 leaves the width to the list; only the height is fixed at kRowHeight.
    item->setSizeHint(QSize(0, kRowHeight));
}

void SettingsVC::rowSelected(QListWidgetItem* item) {
    const int row = table_->row(item);
    // Clearing the selection and the current item keeps the row from staying highlighted after its
    // action runs.
    table_->clearSelection();
    table_->setCurrentItem(nullptr);
    switch (row) {
    case LicensesRow:
        // The navigator takes ownership of the new screen.
        navigator_.pushViewControllerInMain(new LicenseVC(navigator_, services_.licensesPath),
                                            true);
        break;
    case DatabaseLocationRow:
        // An unset std::function hook is false here, so the built-in D-Bus route is used.
        if (services_.revealInFileManager) {
            services_.revealInFileManager(storeFolder_);
        } else {
            revealInFileManager(storeFolder_);
        }
        break;
    case AllowedPhonesRow:
        navigator_.pushViewControllerInMain(new AllowedPhonesVC(navigator_, services_), true);
        break;
    case ExportKeyRow:
        exportKey();
        break;
    case ImportKeyRow:
        importKey();
        break;
    case LanguageRow:
        chooseLanguage();
        break;
    // The version row only shows text, so clicking it, like any unknown row, does nothing.
    default:
        break;
    }
}

QString SettingsVC::chooseKeyFile(bool saving) {
    // The hook replaces the Qt dialogs. Like them, it returns an empty string on cancel, which the
    // callers treat as doing nothing.
    if (services_.chooseKeyFile) {
        return services_.chooseKeyFile(this, saving);
    }
    const QString filter = tr("Key files (*.key);;All files (*)");
    return saving ? QFileDialog::getSaveFileName(this, tr("Export the store key"),
                                                 QStringLiteral("cutivo-store.key"), filter)
                  : QFileDialog::getOpenFileName(this, tr("Import a store key"), QString(), filter);
}

void SettingsVC::exportKey() {
    // An empty hook means this build cannot export, so the user is shown nothing.
    if (!services_.exportStoreKey) {
        LOG_WARNING("The store key export is not part of this build");
        return;
    }
    // Cancel is the default button, so pressing Enter does not export the key.
    const auto answer = QMessageBox::warning(
        this, tr("Export the store key"),
        StoreMessages::keyExportWarning() + QStringLiteral("\n\n") + tr("Export the key?"),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) {
        return;
    }
    const QString path = chooseKeyFile(true);
    if (path.isEmpty()) {
        return;
    }
    QString error;
    // On failure the service fills error, and that text is shown to the user as it is.
    if (services_.exportStoreKey(path, &error)) {
        QMessageBox::information(this, tr("Store key exported"),
                                 tr("The key was written to %1, readable by you alone. %2")
                                     .arg(path, StoreMessages::keyExportWarning()));
    } else {
        QMessageBox::warning(this, tr("Store key not exported"), error);
    }
}

void SettingsVC::importKey() {
    if (!services_.importStoreKey) {
        LOG_WARNING("The store key import is not part of this build");
        return;
    }
    const QString path = chooseKeyFile(false);
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (services_.importStoreKey(path, &error)) {
        QMessageBox::information(this, tr("Store key imported"),
                                 tr("The key opens this store and is now kept by the system key "
                                    "store."));
    } else {
        QMessageBox::warning(this, tr("Store key not imported"), error);
    }
}

void SettingsVC::chooseLanguage() {
    const QList<UiLanguage::Option> options = UiLanguage::options();
    QStringList names;
    int current = 0;
    for (const UiLanguage::Option& option : options) {
        // Remembers the chosen language's index so the dialog opens on it; if no option matches,
        // the first entry is preselected.
        if (option.code == UiLanguage::chosen()) {
            current = int(names.size());
        }
        names << option.name;
    }
    bool ok = false;
    const QString name = QInputDialog::getItem(this, tr("Language"), tr("Language of the window:"),
                                               names, current, false, &ok);
    // The dialog is not editable, so the name comes from the list. A cancel sets ok to false, and
    // both checks stop here.
    const qsizetype index = names.indexOf(name);
    if (!ok || index < 0) {
        return;
    }
    UiLanguage::choose(options[index].code);
    // Updates the row text in place; the message that follows tells the user the language applies
    // from the next start.
    table_->item(LanguageRow)->setText(tr("Language: %1").arg(options[index].name));
    QMessageBox::information(this, tr("Language"),
                             tr("Cutivo uses the new language the next time it starts."));
}

void SettingsVC::revealInFileManager(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks for up to 3000 ms waiting for the file manager service.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    // An error reply or a timeout opens the parent folder in the desktop's default viewer instead.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        LOG_INFO("No file manager service; opening the parent folder");
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }
}

} // namespace cutivo
