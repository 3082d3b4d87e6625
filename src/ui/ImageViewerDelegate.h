#pragma once

namespace cutivo {

class ImageViewerVC;

// What an image viewer tells its parent: before and after every zoom change (the molebox
// keeps its scroll position across them).
class ImageViewerDelegate {
public:
    virtual ~ImageViewerDelegate() = default;
    virtual void willSelectZoom(ImageViewerVC& viewer) = 0;
    virtual void didSelectZoom(ImageViewerVC& viewer) = 0;
};

} // namespace cutivo
