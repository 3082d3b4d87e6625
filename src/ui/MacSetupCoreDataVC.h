#pragma once

#include <QWidget>

class QLabel;

namespace cutivo {

class BusyIndicator;

// The start-up screen: the logo, the slogan and the store's loading status with a spinner.
class MacSetupCoreDataVC : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLogoWidth = 294;
    static constexpr int kLogoHeight = 190;

    explicit MacSetupCoreDataVC(QWidget* parent = nullptr);

    void setStatus(const QString& status);
    QString status() const;
    QString slogan() const;
    QString message() const;
    bool isSpinning() const;

private:
    QLabel* slogan_;
    QLabel* status_;
    QLabel* message_;
    BusyIndicator* spinner_;
};

} // namespace cutivo
