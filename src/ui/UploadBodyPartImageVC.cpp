/*
 * Builds the total-body panel's two buttons and its layout on ImageImportPanel, which reads the
 * files and draws the preview grid. "Choose File" starts the base class's file choice with
 * kNameFilter. When the base emits filesRead, the delegate gets the preview count, and "Submit"
 * hands over the lists. The imagesChanged hook keeps Submit enabled only while there are images
 * and no reading is in progress.
 */
#include "ui/UploadBodyPartImageVC.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"
#include "ui/UploadBodyPartImageDelegate.h"

namespace cutivo {

UploadBodyPartImageVC::UploadBodyPartImageVC(QWidget* parent)
    : ImageImportPanel(QString::fromLatin1(kNameFilter), parent) {
    choose_ = new QPushButton(this);
    choose_->setObjectName(QStringLiteral("chooseFileButton"));
    TextStyles::styleFilledButton(choose_, tr("Choose File"), Qt::white,
                                  NamedColors::turquoiseColor(), TextStyles::mediumFont(14));
    submit_ = new QPushButton(this);
    submit_->setObjectName(QStringLiteral("submitButton"));
    TextStyles::styleFilledButton(submit_, tr("Submit"), Qt::white, NamedColors::turquoiseColor(),
                                  TextStyles::mediumFont(14));
    // Both buttons share the 34-point minimum height.
    for (QPushButton* button : {choose_, submit_}) {
        button->setMinimumHeight(34);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(choose_);
    top->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(submit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(top);
    // The grid takes the stretch, so the buttons keep their height when the panel grows.
    layout->addWidget(gridWidget(), 1);
    layout->addLayout(bottom);
    connect(choose_, &QPushButton::clicked, this, &UploadBodyPartImageVC::chooseFileAction);
    connect(submit_, &QPushButton::clicked, this, &UploadBodyPartImageVC::submitAction);
    // The count is read once the files are in, so it is the number of previews, not the number of
    // files chosen.
    connect(this, &ImageImportPanel::filesRead, this, [this] {
        if (delegate_ != nullptr) {
            delegate_->didSelectImagesToBeUploaded(list_.count());
        }
    });
}

void UploadBodyPartImageVC::chooseFileAction() {
    chooseFiles();
}

void UploadBodyPartImageVC::submitAction() {
    // Repeats the enabled rule, so a direct call with no images, or while files are still being
    // read, does nothing.
    if (list_.isEmpty() || isReadingFiles()) {
        return;
    }
    // The lists stay as they are here; the screen empties them with resetState() once it has
    // stored the photographs.
    if (delegate_ != nullptr) {
        delegate_->didSelectDoneWithNSImage(list_.originalImageArray(), list_.metadataArray(),
                                            list_.creationDateArray());
    }
}

void UploadBodyPartImageVC::resetState() {
    // clearImages() empties the list and grid; imagesChanged() then disables Submit, because the
    // list is now empty.
    clearImages();
    imagesChanged();
}

void UploadBodyPartImageVC::imagesChanged() {
    submit_->setEnabled(!list_.isEmpty() && !isReadingFiles());
}

} // namespace cutivo
