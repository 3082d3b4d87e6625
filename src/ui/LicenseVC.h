#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace cutivo {

class ScreenNavigator;

// The licence text of the program's third-party components, read-only, with a back button.
class LicenseVC : public QWidget {
    Q_OBJECT
public:
    LicenseVC(ScreenNavigator& navigator, const QString& licensesPath, QWidget* parent = nullptr);

    QPlainTextEdit* textView() const { return text_; }
    QPushButton* backButton() const { return back_; }
    // The file's text as UTF-8; empty when it cannot be read.
    static QString readLicenses(const QString& path);

private:
    QPlainTextEdit* text_;
    QPushButton* back_;
};

} // namespace cutivo
