/*
 * Decodes picture files on a pool of at most two threads and emits imageRead on the job's thread
 * in the order the files were added, skipping files that failed. Each file gets a sequence number,
 * and results wait in waiting_ until every earlier one has arrived. A generation counter, raised
 * on cancel and on destruction, makes results of earlier requests drop out when they arrive.
 */
#include "ui/ImageImportJob.h"

#include <QPointer>

namespace cutivo {

ImageImportJob::ImageImportJob(QObject* parent)
    : QObject(parent) {
    // Two decoders at most: each full picture of a large photograph holds about 100 MB.
    pool_.setMaxThreadCount(2);
}

ImageImportJob::~ImageImportJob() {
    ++generation_;
    // Queued reads are dropped and running ones are waited for, so no worker is still running once
    // the job is gone.
    pool_.clear();
    pool_.waitForDone();
}

void ImageImportJob::setPreviewWidth(int width, qreal pixelRatio) {
    previewWidth_ = width;
    pixelRatio_ = pixelRatio;
}

void ImageImportJob::addFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        const qint64 sequence = issued_++;
        QPointer<ImageImportJob> self = this;
        const quint64 generation = generation_;
        // Width, ratio and version are copied when a file is added, so a later setPreviewWidth
        // affects only files added after it.
        pool_.start([self, generation, sequence, path, width = previewWidth_, ratio = pixelRatio_,
                     version = appVersion_] {
            ImageFileReader::Result file = ImageFileReader::read(path, width, ratio, version);
            // The result is posted to the job's thread, and the QPointer check skips it if the job
            // was destroyed in the meantime.
            QMetaObject::invokeMethod(
                self,
                [self, generation, sequence, file = std::move(file)]() mutable {
                    if (self != nullptr) {
                        self->arrived(generation, sequence, std::move(file));
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

void ImageImportJob::cancelPending() {
    ++generation_;
    pool_.clear();
    waiting_.clear();
    // Reads already running cannot be cleared, so delivery jumps past every number issued so far,
    // and their late results fail the generation check.
    next_ = issued_;
}

void ImageImportJob::arrived(quint64 generation, qint64 sequence, ImageFileReader::Result file) {
    if (generation != generation_) {
        return;
    }
    waiting_.insert(sequence, std::move(file));
    deliverInOrder();
}

void ImageImportJob::deliverInOrder() {
    while (waiting_.contains(next_)) {
        // A failed file still advances next_, so it never holds back the files after it.
        const ImageFileReader::Result file = waiting_.take(next_++);
        if (file.ok) {
            emit imageRead(file);
        }
    }
    // finished is checked after each delivery pass and is emitted once isBusy reports false.
    if (!isBusy()) {
        emit finished();
    }
}

} // namespace cutivo
