#pragma once

#include "ui/ImageImportPanel.h"

class QPushButton;

namespace cutivo {

class UploadBodyPartImageDelegate;

// The total-body photograph panel of the body-part screen: JPEG and PNG files chosen with
// "Choose File" (or dropped), a grid of previews and "Submit".
class UploadBodyPartImageVC : public ImageImportPanel {
    Q_OBJECT
public:
    static constexpr const char* kNameFilter = "Images (*.jpg *.jpeg *.png)";

    explicit UploadBodyPartImageVC(QWidget* parent = nullptr);

    void setDelegate(UploadBodyPartImageDelegate* delegate) { delegate_ = delegate; }

    void chooseFileAction();
    void submitAction();
    // After the screen has stored the photographs: empty lists and grid.
    void resetState();

    const ImportedImageList& images() const { return list_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* submitButton() const { return submit_; }

protected:
    ImportedImageList& importedList() override { return list_; }
    void imagesChanged() override;

private:
    ImportedImageList list_;
    UploadBodyPartImageDelegate* delegate_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* submit_ = nullptr;
};

} // namespace cutivo
