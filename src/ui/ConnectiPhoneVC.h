#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace cutivo {

class ScreenNavigator;
struct UiServices;

// The pairing screen: how to pair the phone, the pairing code, the link status with the
// identified phone, and drawing a new code.
class ConnectiPhoneVC : public QWidget {
    Q_OBJECT
public:
    ConnectiPhoneVC(ScreenNavigator& navigator, UiServices& services,
                    std::function<QString()> doctorEmail, QWidget* parent = nullptr);

    QString code() const;
    QString status() const;
    bool isCheckMarkShown() const;
    QPushButton* backButton() const { return back_; }
    QPushButton* refreshButton() const { return refresh_; }

private:
    void updateStatus();
    void askPeerName();
    void peerIdentified(const QVariantMap& message);
    void showCode();
    int serverStatus() const;

    UiServices& services_;
    std::function<QString()> doctorEmail_;
    QLabel* code_;
    QLabel* status_;
    QLabel* checkMark_;
    QPushButton* back_;
    QPushButton* refresh_;
};

} // namespace cutivo
