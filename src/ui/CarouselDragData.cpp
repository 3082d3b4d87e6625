/*
 * Packs a photograph's object id as decimal text under the carousel type and reads it back,
 * turning anything that is not a positive number into 0.
 */
#include "ui/CarouselDragData.h"

#include <QMimeData>

namespace cutivo {

QMimeData* CarouselDragData::make(qint64 objectId) {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), QByteArray::number(objectId));
    return data;
}

bool CarouselDragData::carries(const QMimeData* data) {
    return data != nullptr && data->hasFormat(QString::fromLatin1(kMimeType));
}

qint64 CarouselDragData::objectId(const QMimeData* data) {
    if (!carries(data)) {
        return 0;
    }
    const QByteArray bytes = data->data(QString::fromLatin1(kMimeType));
    bool ok = false;
    // More than 20 bytes cannot hold a 64-bit decimal, so such a payload counts as malformed; text
    // like "-5" or "abc" also ends as 0.
    const qint64 id = bytes.size() <= 20 ? bytes.toLongLong(&ok) : 0;
    return ok && id > 0 ? id : 0;
}

} // namespace cutivo
