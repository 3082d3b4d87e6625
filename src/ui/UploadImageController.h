#pragma once

#include <optional>

#include "ui/ImportedImageList.h"

namespace cutivo {

class Mole;

// The decisions of the mole image panel, free of widgets: the mole and image type, the
// imported lists, "Done" and "Cancel", and whether the phone can be asked for the picture.
class UploadImageController {
public:
    static constexpr int kLinkConnected = 1;

    // What "Done" hands to the molebox.
    struct Delivery {
        QList<QImage> images;
        int imageType = 0;
        QStringList metadata;
        QList<QDateTime> creationDates;
    };

    // The panel is given its mole; the phone button shows only while a phone is linked.
    void setMole(Mole* mole, int linkStatus);
    Mole* mole() const { return mole_; }
    bool takeImageButtonVisible() const { return takeImageVisible_; }

    void chooseClinical();
    void chooseDermoscopic();
    int imageType() const { return imageType_; }

    // "Done": none with no image; otherwise the lists to hand over ("Done" is disabled until
    // the panel has been cleared).
    std::optional<Delivery> done();
    // "Cancel" and the end of "Done": empty lists, "Done" enabled again.
    void clear();
    bool doneEnabled() const { return doneEnabled_; }

    ImportedImageList& list() { return list_; }
    const ImportedImageList& list() const { return list_; }

private:
    Mole* mole_ = nullptr;
    bool takeImageVisible_ = false;
    int imageType_ = 1;
    bool doneEnabled_ = true;
    ImportedImageList list_;
};

} // namespace cutivo
