#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QStringList>

namespace cutivo {

// What the total-body photograph panel tells the body-part screen.
class UploadBodyPartImageDelegate {
public:
    virtual ~UploadBodyPartImageDelegate() = default;
    // The number of previews once the files of a choice have been read.
    virtual void didSelectImagesToBeUploaded(int count) = 0;
    virtual void didSelectDoneWithNSImage(const QList<QImage>& images, const QStringList& metadata,
                                          const QList<QDateTime>& creationDates) = 0;
};

} // namespace cutivo
