/*
 * Widget side of the mole image panel. It builds five buttons, passes the choices to
 * UploadImageController, and gives ImageImportPanel the controller's list through importedList().
 * Link::application() binds the phone hooks to the running link server; another Link can be passed
 * in its place. doneAction() hands the controller's Delivery to the delegate and then runs
 * cancelAction(), which also tells the delegate Cancel and empties both the grid and the lists.
 */
#include "ui/UploadImageVC.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "link/ServerSocketUtil.h"
#include "log/Log.h"
#include "model/entities/Mole.h"
#include "ui/TextStyles.h"
#include "ui/UploadImageDelegate.h"

namespace cutivo {

UploadImageVC::Link UploadImageVC::Link::application() {
    Link link;
    // With no server running, the status is NotPublished, which hides the phone button.
    link.status = [] {
        ServerSocketUtil* server = ServerSocketUtil::existingInstance();
        return server != nullptr ? server->serverSocketStatus()
                                 : int(ServerSocketUtil::NotPublished);
    };
    link.showMole = [](Mole* mole) {
        ServerSocketUtil* server = ServerSocketUtil::existingInstance();
        if (server != nullptr && mole != nullptr) {
            server->showObjectOnConnectedDevice(*mole);
        }
    };
    return link;
}

UploadImageVC::UploadImageVC(QWidget* parent, Link link)
    : ImageImportPanel(QString(), parent)
    , link_(std::move(link)) {
    // Each button is built the same way; only its text, object name and background differ.
    auto makeButton = [this](const QString& text, const QString& name, const QColor& background) {
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        TextStyles::styleFilledButton(button, text, Qt::white, background,
                                      TextStyles::mediumFont(14));
        button->setMinimumHeight(34);
        return button;
    };
    clinical_ = makeButton(tr("Choose Clinical Image"), QStringLiteral("clinicalButton"),
                           NamedColors::turquoiseColor());
    dermoscopic_ = makeButton(tr("Choose Dermoscopic Image"), QStringLiteral("dermoscopicButton"),
                              NamedColors::turquoiseColor());
    takeImage_ = makeButton(tr("Take Image From Cutivo App"), QStringLiteral("takeImageButton"),
                            NamedColors::darkBlue());
    cancel_ =
        makeButton(tr("Cancel"), QStringLiteral("cancelButton"), NamedColors::redNevaloColor());
    done_ = makeButton(tr("Done"), QStringLiteral("doneButton"), NamedColors::turquoiseColor());
    // Hidden until setMole() finds a linked phone.
    takeImage_->hide();

    auto* choose = new QHBoxLayout;
    choose->addWidget(clinical_);
    choose->addWidget(dermoscopic_);
    choose->addWidget(takeImage_);
    choose->addStretch(1);
    auto* finish = new QHBoxLayout;
    finish->addStretch(1);
    finish->addWidget(cancel_);
    finish->addWidget(done_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(choose);
    layout->addWidget(gridWidget(), 1);
    layout->addLayout(finish);

    connect(clinical_, &QPushButton::clicked, this, &UploadImageVC::chooseClinicalAction);
    connect(dermoscopic_, &QPushButton::clicked, this, &UploadImageVC::chooseDermoscopicAction);
    connect(takeImage_, &QPushButton::clicked, this, &UploadImageVC::takeImageAction);
    connect(cancel_, &QPushButton::clicked, this, &UploadImageVC::cancelAction);
    connect(done_, &QPushButton::clicked, this, &UploadImageVC::doneAction);
}

void UploadImageVC::setMole(Mole* mole) {
    // With no status hook, status 0 is passed, which hides the phone button.
    controller_.setMole(mole, link_.status ? link_.status() : 0);
    takeImage_->setVisible(controller_.takeImageButtonVisible());
}

void UploadImageVC::chooseClinicalAction() {
    controller_.chooseClinical();
    // The type is set before the files are chosen, and it covers the whole list: choose clinical
    // files, then dermoscopic ones, and Done delivers them all as dermoscopic (0).
    chooseFiles();
}

void UploadImageVC::chooseDermoscopicAction() {
    controller_.chooseDermoscopic();
    chooseFiles();
}

void UploadImageVC::takeImageAction() {
    // Does nothing with no mole or no showMole hook.
    if (controller_.mole() != nullptr && link_.showMole) {
        LOG_INFO("Asking the linked phone to show the mole");
        link_.showMole(controller_.mole());
    }
}

void UploadImageVC::cancelAction() {
    if (delegate_ != nullptr) {
        delegate_->didSelectCancel();
    }
    clearImages();
    controller_.clear();
    updateDoneButton();
}

void UploadImageVC::doneAction() {
    if (isReadingFiles()) {
        return; // the chosen files are not all in yet
    }
    // Empty when there are no images or Done was already used and the panel not yet cleared.
    const auto delivery = controller_.done();
    if (!delivery) {
        return;
    }
    // controller_.done() has just disabled Done, so the button is greyed before the delegate runs.
    updateDoneButton();
    if (delegate_ != nullptr) {
        delegate_->didSelectDoneWithNSImage(delivery->images, delivery->imageType,
                                            delivery->metadata, delivery->creationDates);
    }
    // The delegate also gets didSelectCancel() here; the grid and lists are emptied and Done is
    // enabled again.
    cancelAction();
}

void UploadImageVC::imagesChanged() {
    updateDoneButton();
}

void UploadImageVC::updateDoneButton() {
    // Done stays disabled while files are still being read, even when the controller allows it.
    done_->setEnabled(controller_.doneEnabled() && !isReadingFiles());
}

} // namespace cutivo
