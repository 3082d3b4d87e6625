#pragma once

#include <QWidget>

#include "ui/LoginController.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cutivo {

class BusyIndicator;

// The login screen: e-mail, password, the login button that gives way to a spinner while the
// login runs, and the version label. Decisions are the controller's.
class LoginVC : public QWidget {
    Q_OBJECT
public:
    explicit LoginVC(LoginController controller, QWidget* parent = nullptr);

    QLineEdit* emailField() const { return email_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* loginButton() const { return login_; }
    bool isLoggingIn() const { return loggingIn_; }
    // A word above the fields (the key store is locked); hidden when empty.
    void setNotice(const QString& text);
    QLabel* noticeLabel() const { return notice_; }

signals:
    void showMainRequested();
    void showDownloadRequested();

private:
    void startLogin();
    void finishLogin(const LoginController::Result& result);
    QWidget* buildCard();

    LoginController controller_;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* login_ = nullptr;
    QLabel* notice_ = nullptr;
    BusyIndicator* spinner_ = nullptr;
    bool loggingIn_ = false;
};

} // namespace cutivo
