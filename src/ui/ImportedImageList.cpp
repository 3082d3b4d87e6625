/*
 * Holds four lists kept in step. append adds one entry to each, and removeWithTag and clear touch
 * all four, so one index names the same file in every list.
 */
#include "ui/ImportedImageList.h"

namespace cutivo {

void ImportedImageList::append(const ImageFileReader::Result& file) {
    originalImageArray_.append(file.original);
    imageArray_.append(file.preview);
    metadataArray_.append(file.metadata);
    creationDateArray_.append(file.creationDate);
}

bool ImportedImageList::removeWithTag(int tag) {
    // Tag 102 names index 2; a tag under 100 or past the last entry is refused and nothing is
    // removed.
    const int index = tag - kRemoveTagBase;
    if (index < 0 || index >= count()) {
        return false;
    }
    originalImageArray_.removeAt(index);
    imageArray_.removeAt(index);
    metadataArray_.removeAt(index);
    creationDateArray_.removeAt(index);
    return true;
}

void ImportedImageList::clear() {
    originalImageArray_.clear();
    imageArray_.clear();
    metadataArray_.clear();
    creationDateArray_.clear();
}

} // namespace cutivo
