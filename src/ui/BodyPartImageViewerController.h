#pragma once

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include "ui/CircleMarkRules.h"
#include "ui/FullSizeImageDownload.h"

namespace cutivo {

class ManagedObject;
class ManagedObjectContext;

// What a body-part photograph viewer draws, as its controller decides it.
class BodyPartImageViewerSurface {
public:
    virtual ~BodyPartImageViewerSurface() = default;
    virtual void clearPicture() = 0;
    virtual void showProgress() = 0;
    // Hides the progress and shows the picture with its date label.
    virtual void showPicture(const QImage& picture, const QString& dateLabel) = 0;
};

// The decisions of the body-part photograph viewer, free of widgets: the shown photograph,
// its date label, its full-size download and its circle marks.
class BodyPartImageViewerController {
public:
    BodyPartImageViewerController(BodyPartImageViewerSurface& surface,
                                  FullSizeImageDownload::Downloader downloader);

    void setBodyPartImageForViewer(ManagedObject* photograph);
    ManagedObject* bodyPartImage() const;
    const QImage& shownPicture() const { return shownPicture_; }
    const QString& dateLabel() const { return dateLabel_; }
    bool isDownloading() const { return downloadingId_ > 0; }

    CircleMarkRules& circles() { return circles_; }
    const CircleMarkRules& circles() const { return circles_; }

    // The date and time in the medium date and short time styles, joined by ", ".
    static QString dateLabelText(const QDateTime& date);
    // The picture scaled to the view's width, keeping its proportions.
    static QSizeF scaledSize(QSizeF picture, double viewWidth);

private:
    void show(ManagedObject* photograph);
    void downloadFinished(qint64 objectId, bool success);

    BodyPartImageViewerSurface& surface_;
    FullSizeImageDownload::Downloader downloader_;
    QPointer<ManagedObjectContext> context_;
    qint64 currentId_ = 0;
    qint64 downloadingId_ = 0;
    QImage shownPicture_;
    QString dateLabel_;
    CircleMarkRules circles_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace cutivo
