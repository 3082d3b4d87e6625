#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QStringList>

#include "ui/ImageFileReader.h"

namespace cutivo {

// The four parallel lists of an import panel, one entry per accepted file in the order read:
// the full picture (what is stored), its preview, its metadata text and its creation date.
class ImportedImageList {
public:
    // A preview's remove button carries this plus the preview's index.
    static constexpr int kRemoveTagBase = 100;

    void append(const ImageFileReader::Result& file);
    // Removes the entry of a remove button's tag from all four lists; false for a stale tag.
    bool removeWithTag(int tag);
    void clear();

    int count() const { return static_cast<int>(originalImageArray_.size()); }
    bool isEmpty() const { return originalImageArray_.isEmpty(); }
    const QList<QImage>& originalImageArray() const { return originalImageArray_; }
    const QList<QImage>& imageArray() const { return imageArray_; }
    const QStringList& metadataArray() const { return metadataArray_; }
    const QList<QDateTime>& creationDateArray() const { return creationDateArray_; }

private:
    QList<QImage> originalImageArray_;
    QList<QImage> imageArray_;
    QStringList metadataArray_;
    QList<QDateTime> creationDateArray_;
};

} // namespace cutivo
