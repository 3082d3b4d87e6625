/*
 * Lists the phones returned by `UiServices::allowedPhones` and removes the selected one through
 * `forgetAllowedPhone`, then rebuilds the list from the service. Each item keeps the name and the
 * address in their own data roles, so removal passes them as given instead of parsing the shown
 * text. If a service is unset, the list stays empty or removal does nothing.
 */
#include "ui/AllowedPhonesVC.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/PageLayout.h"
#include "ui/ScreenNavigator.h"
#include "ui/TextStyles.h"
#include "ui/UiServices.h"

namespace cutivo {

namespace {
constexpr int kNameRole = Qt::UserRole;
constexpr int kAddressRole = Qt::UserRole + 1;
} // namespace

AllowedPhonesVC::AllowedPhonesVC(ScreenNavigator& navigator, UiServices& services, QWidget* parent)
    : QWidget(parent)
    , services_(services) {
    setObjectName(QStringLiteral("AllowedPhonesVC"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#AllowedPhonesVC { background: white; }"));

    auto* body = new QWidget(this);
    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("allowedPhonesList"));
    list_->setFont(TextStyles::regularFont(16));
    list_->setMaximumWidth(720);
    remove_ = new QPushButton(tr("Remove Phone"), body);
    remove_->setObjectName(QStringLiteral("removePhoneButton"));
    // Nothing is selected yet; the row-change handler enables the button once a row is current.
    remove_->setEnabled(false);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    layout->addWidget(remove_, 0, Qt::AlignLeft);
    back_ = PageLayout::install(this, tr("Allowed Phones"), body);

    connect(list_, &QListWidget::currentRowChanged, this,
            [this](int row) { remove_->setEnabled(row >= 0); });
    connect(remove_, &QPushButton::clicked, this, &AllowedPhonesVC::removeSelected);
    connect(back_, &QPushButton::clicked, this,
            [&navigator] { navigator.popCurrentVCAnimated(true); });
    reload();
}

void AllowedPhonesVC::reload() {
    list_->clear();
    if (!services_.allowedPhones) {
        return;
    }
    for (const auto& [name, address] : services_.allowedPhones()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(name, address), list_);
        item->setData(kNameRole, name);
        item->setData(kAddressRole, address);
    }
    // Clearing the list drops the selection, so Remove waits for a new one.
    remove_->setEnabled(false);
}

void AllowedPhonesVC::removeSelected() {
    const QListWidgetItem* item = list_->currentItem();
    if (item == nullptr || !services_.forgetAllowedPhone) {
        return;
    }
    services_.forgetAllowedPhone(item->data(kNameRole).toString(),
                                 item->data(kAddressRole).toString());
    reload();
}

} // namespace cutivo
