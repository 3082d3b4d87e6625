#pragma once

#include <QHash>
#include <QObject>
#include <QThreadPool>

#include "ui/ImageFileReader.h"

namespace cutivo {

// Reads chosen picture files on worker threads and hands each readable one back on the main
// thread, in the order the files were given, as soon as it and those before it are done.
// Files that cannot be read or decoded are dropped without a message.
class ImageImportJob : public QObject {
    Q_OBJECT
public:
    explicit ImageImportJob(QObject* parent = nullptr);
    ~ImageImportJob() override;

    // Preview width in points and the screen's pixels per point.
    void setPreviewWidth(int width, qreal pixelRatio);
    void setAppVersion(const QString& version) { appVersion_ = version; }

    void addFiles(const QStringList& paths);
    // Forgets files still being read; their results are dropped.
    void cancelPending();
    bool isBusy() const { return next_ < issued_; }
    // Blocks until the workers are idle (tests and shutdown).
    void waitForWorkers() { pool_.waitForDone(); }

signals:
    void imageRead(const cutivo::ImageFileReader::Result& file);
    // Every file given so far has been read or dropped.
    void finished();

private:
    void arrived(quint64 generation, qint64 sequence, ImageFileReader::Result file);
    void deliverInOrder();

    QThreadPool pool_;
    int previewWidth_ = 260;
    qreal pixelRatio_ = 1.0;
    QString appVersion_;
    quint64 generation_ = 0;
    qint64 issued_ = 0; // sequence numbers given out
    qint64 next_ = 0;   // the next sequence number to hand on
    QHash<qint64, ImageFileReader::Result> waiting_;
};

} // namespace cutivo

Q_DECLARE_METATYPE(cutivo::ImageFileReader::Result)
