#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

namespace cutivo {

// One picture file read for import: everything is done on the calling thread, so it may run
// on a worker. Files too large, unreadable or not decodable give `ok` false.
class ImageFileReader {
public:
    static constexpr qint64 kLargestFileBytes = 256LL * 1024 * 1024;
    static constexpr qint64 kMostPixels = 200LL * 1000 * 1000;

    struct Result {
        bool ok = false;
        QString path;
        QImage original; // the pixels as stored in the file (what is stored)
        QImage preview;  // upright, `previewWidth` points wide
        QString metadata;
        QDateTime creationDate;
    };

    // `previewWidth` in points; `pixelRatio` the screen's pixels per point.
    static Result read(const QString& path, int previewWidth, qreal pixelRatio,
                       const QString& appVersion);
    // The upright picture scaled to `width` points, drawn at `pixelRatio`.
    static QImage previewOf(const QImage& upright, int width, qreal pixelRatio);
};

} // namespace cutivo
