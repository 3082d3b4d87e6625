#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

namespace cutivo {

class ManagedObject;

// What the viewing parts read of a stored photograph, an `Image` or a `BodyPartImage`: its
// picture bytes, the platform path of the full-size picture, its thumbnail and its date.
// Pictures imported here are stored as the file held them and turned upright for showing.
class RecordPicture {
public:
    static bool isImage(const ManagedObject* record);
    static bool isBodyPartImage(const ManagedObject* record);

    // The full-size picture is in the store.
    static bool hasData(const ManagedObject* record);
    // The full-size picture is stored, found without decrypting it; false while stored
    // pictures cannot be read (no key).
    static bool hasStoredData(const ManagedObject* record);
    // The full-size picture as it is shown (upright); null without data.
    static QImage picture(const ManagedObject* record);
    // The same, decrypted on a worker thread where the store allows it; `done` runs on the
    // store's thread (at once when nothing needs decrypting) and not at all once the store is
    // gone.
    static void readPictureInBackground(const ManagedObject* record,
                                        std::function<void(const QImage& picture)> done);
    // The thumbnail as it is shown; null without one.
    static QImage thumbnail(const ManagedObject* record);
    // The platform path of the full-size picture; empty when there is none.
    static QString fullSizePath(const ManagedObject* record);
    static QDateTime date(const ManagedObject* record);
    // Reads the thumbnails of `records` (of one store) in one go, decrypted side by side, so
    // that drawing them one by one finds them ready.
    static void prefetchThumbnails(const QList<ManagedObject*>& records);

private:
    static int orientation(const ManagedObject* record);
};

} // namespace cutivo
