#pragma once

#include <QImage>
#include <QPointer>
#include <optional>

#include "ui/FullSizeImageDownload.h"

namespace cutivo {

class ManagedObject;
class ManagedObjectContext;

// What an image viewer draws, as its controller decides it.
class ImageViewerSurface {
public:
    virtual ~ImageViewerSurface() = default;
    virtual void clearPicture() = 0;
    virtual void showPlaceholder() = 0;
    virtual void showProgress() = 0;
    // Hides the progress, shows the picture and resets the zoom.
    virtual void showPicture(const QImage& picture) = 0;
    // A stand-in (the thumbnail) while the full-size picture is read.
    virtual void showPreview(const QImage& thumbnail) { Q_UNUSED(thumbnail); }
};

// The decisions of an image viewer, free of widgets: which image waits for the first layout,
// when the placeholder shows, and the full-size download of an image the store holds only as
// a thumbnail. A failed download leaves the progress showing; handing the image again tries
// again. A download that ends after another image was handed is not shown. Stored pictures may
// be read in the background: the thumbnail stands in until the picture arrives, and a picture
// that arrives after another image was handed (or the viewer was cleaned up) is dropped.
class ImageViewerController {
public:
    ImageViewerController(ImageViewerSurface& surface,
                          FullSizeImageDownload::Downloader downloader);

    // Reads stored pictures on a worker thread instead of inside setImageForViewer().
    void setReadsInBackground(bool inBackground) { readsInBackground_ = inBackground; }
    bool readsInBackground() const { return readsInBackground_; }

    void setImageForViewer(ManagedObject* image);
    void setDefaultImageViewerPlaceholder() { setImageForViewer(nullptr); }
    // The viewer's first layout shows the image handed before it.
    void viewDidLayout();
    void cleanup();

    bool isImageViewerSet() const { return !shownPicture_.isNull(); }
    const QImage& imageViewerImage() const { return shownPicture_; }
    // The image shown or on its way (none for the placeholder).
    ManagedObject* currentImage() const;
    bool isLaidOut() const { return laidOut_; }
    bool didSetImageFirstTime() const { return didSetImageFirstTime_; }
    bool hasFirstImage() const { return firstImageId_ > 0; }
    bool isDownloading() const { return downloadingId_ > 0; }
    // A stored picture is being read in the background (its thumbnail may stand in).
    bool isReading() const { return readingId_ > 0; }

private:
    void show(ManagedObject* image);
    void download(ManagedObject* image);
    void readInBackground(ManagedObject* image);
    void readFinished(qint64 objectId, quint64 request, const QImage& picture);
    void downloadFinished(qint64 objectId, bool success);
    ManagedObject* lookUp(qint64 objectId) const;

    ImageViewerSurface& surface_;
    FullSizeImageDownload::Downloader downloader_;
    QPointer<ManagedObjectContext> context_;
    bool laidOut_ = false;
    bool didSetImageFirstTime_ = false;
    qint64 firstImageId_ = 0;
    qint64 currentId_ = 0;
    qint64 downloadingId_ = 0;
    qint64 readingId_ = 0;
    quint64 request_ = 0; // counts the images handed; a late read of an earlier one is dropped
    bool readsInBackground_ = false;
    QImage shownPicture_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(); // outlived by late downloads
};

} // namespace cutivo
