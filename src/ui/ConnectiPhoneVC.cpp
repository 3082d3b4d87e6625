/*
 * Shows the pairing screen and keeps it in step with the pairing services in UiServices. Every
 * service is an optional function that each call site checks before use, falling back to a
 * placeholder. A socket-change notification redraws the status; once connected, a delayed query
 * asks the phone for its name, and the device-name notification answers with the peer text and a
 * check mark. Refreshing asks for a new code and shows it at once.
 */
#include "ui/ConnectiPhoneVC.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "ui/PairingStatus.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"
#include "ui/UiServices.h"

namespace cutivo {

namespace {

// Makes a centred, word-wrapped, dark blue label; the code label later replaces this colour
// stylesheet.
QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    return label;
}

} // namespace

ConnectiPhoneVC::ConnectiPhoneVC(ScreenNavigator& navigator, UiServices& services,
                                 std::function<QString()> doctorEmail, QWidget* parent)
    : QWidget(parent)
    , services_(services)
    , doctorEmail_(std::move(doctorEmail)) {
    setObjectName(QStringLiteral("ConnectiPhoneVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ConnectiPhoneVC { background: white; }"));

    auto* first = textLabel(tr("Ensure your phone and this computer are on the same WiFi network."
                               "\n\nSync the iPhone app with the desktop app. Start by going to "
                               "the settings from the side menu."),
                            TextStyles::regularFont(18), this);
    auto* second = textLabel(tr("Scroll to the bottom and select \"Mac App Sync\" to enter the "
                                "desktop app code and sync."),
                             TextStyles::regularFont(18), this);
    auto* codeTitle = textLabel(tr("Desktop App Code"), TextStyles::regularFont(24), this);
    // Starts empty; showCode at the end of the constructor fills it.
    code_ = textLabel({}, TextStyles::mediumFont(48), this);
    // This stylesheet replaces the dark blue one set by textLabel, so the code shows turquoise
    // with spaced digits.
    code_->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 6px;")
                             .arg(NamedColors::turquoiseColor().name()));
    status_ = textLabel({}, TextStyles::regularFont(24), this);
    checkMark_ = new QLabel(this);
    checkMark_->setFixedSize(72, 72);
    checkMark_->setScaledContents(true);
    // Hidden until a device-name message arrives, and every status update hides it again.
    checkMark_->hide();

    back_ = new QPushButton(this);
    TextStyles::styleBackButton(back_);
    refresh_ = new QPushButton(this);
    TextStyles::styleFilledButton(refresh_, tr("Refresh Code"), Qt::white,
                                  NamedColors::redNevaloColor(), TextStyles::regularFont(18));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addSpacing(16);
    buttons->addWidget(refresh_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(160, 40, 160, 40);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addSpacing(24);
    layout->addWidget(codeTitle);
    layout->addWidget(code_);
    layout->addSpacing(16);
    layout->addWidget(status_);
    layout->addWidget(checkMark_, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addLayout(buttons);
    layout->addStretch(2);

    connect(back_, &QPushButton::clicked, this,
            [&navigator] { navigator.popCurrentVCAnimated(true); });
    connect(refresh_, &QPushButton::clicked, this, [this] {
        // The code is redrawn even when no refresh service exists, so the label then keeps the
        // current code or the placeholder.
        if (services_.refreshPairingCode) {
            services_.refreshPairingCode();
        }
        showCode();
    });
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(notification::kServerSocketChanged), this,
                       [this](const Notification&) { updateStatus(); });
    // The device-name observer passes the notification's userInfo map, whose data and user fields
    // peerIdentified reads.
    center.addObserver(QString::fromLatin1(notification::kDeviceName), this,
                       [this](const Notification& n) { peerIdentified(n.userInfo); });
    // Both run once so the screen opens with the current code and status rather than empty labels.
    showCode();
    updateStatus();
}

int ConnectiPhoneVC::serverStatus() const {
    // Without a status service the link counts as not published.
    return services_.serverSocketStatus ? services_.serverSocketStatus()
                                        : PairingStatus::kNotPublished;
}

void ConnectiPhoneVC::showCode() {
    const int code = services_.pairingCode ? services_.pairingCode() : 0;
    // A zero or negative code, as when no code service is set, shows as four dashes.
    code_->setText(code > 0 ? QString::number(code) : QStringLiteral("----"));
}

void ConnectiPhoneVC::updateStatus() {
    // Any earlier identification is cleared, because a new socket state may mean another phone or
    // none.
    checkMark_->hide();
    const int status = serverStatus();
    status_->setText(PairingStatus::statusText(status));
    if (status == PairingStatus::kConnected) {
        // The name is asked for only after a delay, and askPeerName checks again that the link is
        // still connected, since it may have dropped in the meantime.
        QTimer::singleShot(PairingStatus::kNameQueryDelayMs, this, &ConnectiPhoneVC::askPeerName);
    }
}

void ConnectiPhoneVC::askPeerName() {
    if (serverStatus() == PairingStatus::kConnected && services_.requestDeviceName) {
        services_.requestDeviceName();
    }
}

void ConnectiPhoneVC::peerIdentified(const QVariantMap& message) {
    // The peer text comes from the message's data and user fields and the doctor's email, which is
    // empty when no email source was given.
    const PairingStatus::Peer peer =
        PairingStatus::peerText(message.value(QStringLiteral("data")).toString(),
                                message.value(QStringLiteral("user")).toString(),
                                doctorEmail_ ? doctorEmail_() : QString());
    status_->setText(peer.text);
    // The image path comes from PairingStatus along with the text, and the check mark is shown
    // whatever the status label said before.
    checkMark_->setPixmap(QPixmap(peer.imagePath));
    checkMark_->show();
}

QString ConnectiPhoneVC::code() const {
    return code_->text();
}
QString ConnectiPhoneVC::status() const {
    return status_->text();
}
bool ConnectiPhoneVC::isCheckMarkShown() const {
    return !checkMark_->isHidden();
}

} // namespace cutivo
