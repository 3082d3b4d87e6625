#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QStringList>

namespace cutivo {

// What the mole image panel tells the molebox.
class UploadImageDelegate {
public:
    virtual ~UploadImageDelegate() = default;
    virtual void didSelectCancel() = 0;
    // The full pictures to store, their image type (1 clinical, 0 dermoscopic), metadata texts
    // and creation dates, index by index.
    virtual void didSelectDoneWithNSImage(const QList<QImage>& images, int imageType,
                                          const QStringList& metadata,
                                          const QList<QDateTime>& creationDates) = 0;
};

} // namespace cutivo
