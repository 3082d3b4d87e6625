#pragma once

class QImage;

namespace cutivo {

class ManagedObject;

// What follows the download of a full-size picture into its record (an Image or a
// BodyPartImage): the thumbnail made from it, the record marked as holding the full size, and
// an image's checkup given a thumbnail when it has none.
class FullSizePicture {
public:
    // `thumbnail` is the one the download made from the picture it stored; when null it is made
    // here from the stored picture. Leaves the save to the caller.
    static void finishDownload(ManagedObject* picture, const QImage& thumbnail);
};

} // namespace cutivo
