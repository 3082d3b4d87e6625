#pragma once

#include <QtGlobal>

class QMimeData;

namespace cutivo {

// The drag payload of a carousel item: the store object id of the dragged photograph, under
// a type of our own so only the viewing parts take it.
class CarouselDragData {
public:
    static constexpr const char* kMimeType = "application/x-cutivo-photograph-id";

    static QMimeData* make(qint64 objectId);
    static bool carries(const QMimeData* data);
    // The object id, 0 when the payload is not ours or malformed.
    static qint64 objectId(const QMimeData* data);
};

} // namespace cutivo
