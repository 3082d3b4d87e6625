/*
 * Builds the login screen: a fixed-width white card on a gray page holds the logo, a hidden
 * notice, the e-mail and password fields, and a login button that shares its row with a spinner,
 * with the version label in the bottom right corner. Clicking the button or pressing Return in the
 * password field calls startLogin, which hands the typed credentials to the controller and swaps
 * the button for the spinner. The controller's result comes back through finishLogin, which
 * restores the button and then emits a signal for the next screen or shows an alert. The
 * loggingIn_ flag stops a second login from starting while one is running.
 */
#include "ui/LoginVC.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/AppVersion.h"
#include "ui/BusyIndicator.h"
#include "ui/MacSetupCoreDataVC.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

// Width of the card in pixels; the fields and the button fill it, less the card layout's 40-pixel
// side margins.
constexpr int kCardWidth = 440;
// The e-mail box, the password box and the action row all use this fixed height, so the button and
// the spinner can swap without the card changing size.
constexpr int kControlHeight = 50;

} // namespace

LoginVC::LoginVC(LoginController controller, QWidget* parent)
    : QWidget(parent)
    , controller_(std::move(controller)) {
    setObjectName(QStringLiteral("LoginVC"));
    // WA_StyledBackground lets the object-name style sheet paint the background of this plain
    // QWidget.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#LoginVC { background: %1; }")
                      .arg(NamedColors::grayBackgroundColor().name()));

    auto* version = new QLabel(AppVersion::betaLabel(), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setFont(TextStyles::regularFont(12));
    version->setStyleSheet(QStringLiteral("color: grey;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addStretch(2);
    // buildCard creates the fields and the button, so it must run before the tab order is set
    // below. The stretches of 2 above and 3 below place the card a little above the middle.
    layout->addWidget(buildCard(), 0, Qt::AlignHCenter);
    layout->addStretch(3);
    layout->addWidget(version, 0, Qt::AlignRight | Qt::AlignBottom);
    setTabOrder(email_, password_);
    setTabOrder(password_, login_);
}

QWidget* LoginVC::buildCard() {
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setFixedWidth(kCardWidth);
    card->setStyleSheet(QStringLiteral("#loginCard { background: white; border: 1px solid %1;"
                                       " border-radius: 8px; }")
                            .arg(NamedColors::lightGrayBorder().name()));

    auto* logo = new QLabel(card);
    // The logo is three quarters of the start-up screen's size: 294 × 3 / 4 = 220 by 190 × 3 / 4 =
    // 142 in integer division, with the aspect ratio kept inside that box.
    logo->setPixmap(QPixmap(QStringLiteral(":/ui/logo.png"))
                        .scaled(MacSetupCoreDataVC::kLogoWidth * 3 / 4,
                                MacSetupCoreDataVC::kLogoHeight * 3 / 4, Qt::KeepAspectRatio,
                                Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);

    auto* emailBox = new QWidget(card);
    email_ = new QLineEdit(emailBox);
    email_->setObjectName(QStringLiteral("emailField"));
    TextStyles::styleContainerView(emailBox, email_, tr("Email"));
    emailBox->setFixedHeight(kControlHeight);

    auto* passwordBox = new QWidget(card);
    password_ = new QLineEdit(passwordBox);
    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setEchoMode(QLineEdit::Password);
    TextStyles::styleContainerView(passwordBox, password_, tr("Password"));
    passwordBox->setFixedHeight(kControlHeight);

    login_ = new QPushButton(card);
    login_->setObjectName(QStringLiteral("loginButton"));
    TextStyles::styleFilledButton(login_, tr("Login"), Qt::white, NamedColors::turquoiseColor(),
                                  TextStyles::mediumFont(18));
    login_->setFixedHeight(kControlHeight);
    login_->setDefault(true);

    // The spinner starts hidden; it shares one row with the login button, and startLogin and
    // finishLogin switch which of the two is seen.
    spinner_ = new BusyIndicator(34, card);
    spinner_->hide();
    auto* actionRow = new QWidget(card);
    actionRow->setFixedHeight(kControlHeight);
    auto* actionLayout = new QVBoxLayout(actionRow);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->addWidget(login_);
    actionLayout->addWidget(spinner_, 0, Qt::AlignCenter);

    notice_ = new QLabel(card);
    notice_->setObjectName(QStringLiteral("keyStoreNotice"));
    notice_->setWordWrap(true);
    notice_->setFont(TextStyles::regularFont(13));
    notice_->setStyleSheet(QStringLiteral("color: #b03a2e;"));
    notice_->hide();

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(40, 36, 40, 40);
    layout->setSpacing(14);
    layout->addWidget(logo);
    layout->addSpacing(14);
    layout->addWidget(notice_);
    layout->addWidget(emailBox);
    layout->addWidget(passwordBox);
    layout->addSpacing(10);
    layout->addWidget(actionRow);

    connect(login_, &QPushButton::clicked, this, &LoginVC::startLogin);
    // Return in the password field also starts the login; the loggingIn_ check in startLogin stops
    // this and a click from starting two logins.
    connect(password_, &QLineEdit::returnPressed, this, &LoginVC::startLogin);
    return card;
}

void LoginVC::setNotice(const QString& text) {
    notice_->setText(text);
    // An empty text hides the label, so it takes no room above the fields.
    notice_->setVisible(!text.isEmpty());
}

void LoginVC::startLogin() {
    if (loggingIn_) {
        return;
    }
    loggingIn_ = true;
    login_->hide();
    spinner_->startAnimation();
    // The callback may arrive after this screen is deleted; the QPointer is then null, and the
    // result is dropped instead of touching freed widgets.
    QPointer<LoginVC> self(this);
    controller_.login(email_->text(), password_->text(),
                      [self](const LoginController::Result& result) {
                          if (self != nullptr) {
                              self->finishLogin(result);
                          }
                      });
}

void LoginVC::finishLogin(const LoginController::Result& result) {
    // The flag and the button are restored for every result, so after an error the user can try
    // again at once.
    loggingIn_ = false;
    spinner_->stopAnimation();
    spinner_->hide();
    login_->show();
    // Only Main and Download leave the screen, by a signal to the owner of this widget; LoginError
    // keeps the typed credentials and shows the controller's message in an alert.
    switch (result.next) {
    case LoginController::Next::Main:
        emit showMainRequested();
        break;
    case LoginController::Next::Download:
        emit showDownloadRequested();
        break;
    case LoginController::Next::LoginError:
        TextStyles::showAlertWithTitle(this, tr("Login Error"), result.errorMessage);
        break;
    }
}

} // namespace cutivo
