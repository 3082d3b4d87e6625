#pragma once

#include <QSizeF>

namespace cutivo {

class BodyPartImageViewerVC;

// What the body-part photograph viewer tells its parent.
class BodyPartImageViewerDelegate {
public:
    virtual ~BodyPartImageViewerDelegate() = default;
    // A photograph is shown at this size (scaled to the viewer's width).
    virtual void willSetImageWithSize(const QSizeF& size, BodyPartImageViewerVC& viewer) = 0;
};

} // namespace cutivo
