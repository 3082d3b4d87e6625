#pragma once

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace cutivo {

class ScreenNavigator;
struct UiServices;

// The settings list: the licences, the version, the store's folder in the file viewer, and
// the phones allowed on the link, the language of the window.
class SettingsVC : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    enum Row {
        LicensesRow = 0,
        VersionRow = 1,
        DatabaseLocationRow = 2,
        AllowedPhonesRow = 3,
        ExportKeyRow = 4,
        ImportKeyRow = 5,
        LanguageRow = 6
    };

    SettingsVC(ScreenNavigator& navigator, UiServices& services, QString storeFolder,
               QWidget* parent = nullptr);

    QListWidget* table() const { return table_; }
    QPushButton* backButton() const { return back_; }
    // The file viewer showing a path selected: the FileManager1 service, else the parent
    // folder in the desktop's default viewer.
    static void revealInFileManager(const QString& path);

private:
    void rowSelected(QListWidgetItem* item);
    void addRow(const QString& icon, const QString& text);
    void exportKey();
    void importKey();
    void chooseLanguage();
    QString chooseKeyFile(bool saving);

    ScreenNavigator& navigator_;
    UiServices& services_;
    QString storeFolder_;
    QListWidget* table_;
    QPushButton* back_;
};

} // namespace cutivo
