#pragma once

#include <functional>

#include "ui/ImageImportPanel.h"
#include "ui/UploadImageController.h"

class QPushButton;

namespace cutivo {

class Mole;
class UploadImageDelegate;

// The mole image panel of the molebox: clinical or dermoscopic pictures from files (any file
// type; what cannot be read or decoded is dropped), a grid of previews, "Cancel" and "Done",
// and "Take Image From Cutivo App" while a phone is linked. Decisions live in
// UploadImageController.
class UploadImageVC : public ImageImportPanel {
    Q_OBJECT
public:
    // The phone link as the panel uses it.
    struct Link {
        std::function<int()> status;              // 1 while a phone is linked
        std::function<void(Mole* mole)> showMole; // asks the phone to show the mole
        static Link application();
    };

    explicit UploadImageVC(QWidget* parent = nullptr, Link link = Link::application());

    void setDelegate(UploadImageDelegate* delegate) { delegate_ = delegate; }
    void setMole(Mole* mole);

    void chooseClinicalAction();
    void chooseDermoscopicAction();
    void takeImageAction();
    void cancelAction();
    void doneAction();

    const UploadImageController& controller() const { return controller_; }
    const ImportedImageList& images() const { return controller_.list(); }
    QPushButton* clinicalButton() const { return clinical_; }
    QPushButton* dermoscopicButton() const { return dermoscopic_; }
    QPushButton* takeImageButton() const { return takeImage_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* doneButton() const { return done_; }

protected:
    ImportedImageList& importedList() override { return controller_.list(); }
    void imagesChanged() override;

private:
    void updateDoneButton();

    UploadImageController controller_;
    Link link_;
    UploadImageDelegate* delegate_ = nullptr;
    QPushButton* clinical_ = nullptr;
    QPushButton* dermoscopic_ = nullptr;
    QPushButton* takeImage_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* done_ = nullptr;
};

} // namespace cutivo
