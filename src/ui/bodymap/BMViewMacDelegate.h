#pragma once

#include "bodymap/BMMarker.h"

#include <glm/vec4.hpp>

#include <optional>

namespace cutivo {

// What the 3D body map asks of its owner and tells it. The owner holds the moles; the view
// only shows them as markers. Operations with a body here are optional: an owner that does
// not override them gets these answers.
class BMViewMacDelegate {
public:
    virtual ~BMViewMacDelegate() = default;

    // 0: left drag pans, 1: left drag orbits.
    virtual int getBodyMapDrawMode() { return 0; }
    virtual bool enableLiteMode() { return false; }
    // 1: female body; anything else male.
    virtual int getBodyMapModelType() { return 0; }
    // RGBA, each 0 ... 1.
    virtual glm::vec4 markerColorSelected() { return {0.0f, 0.8f, 0.0f, 0.1f}; }
    virtual glm::vec4 markerColorUnselected() { return {0.0f, 0.0f, 0.4f, 0.1f}; }

    virtual int numberOfMarkers() = 0;
    virtual BMMarker markerForIndex(int index) = 0;
    // index is -1 when a select click hit no marker.
    virtual void didSelectMarkerAtIndex(int index) = 0;
    virtual void didAddNewMarker(const BMMarker& marker) = 0;
    // index is -1 for a placement in relocate mode; marker is none when the click missed the
    // body.
    virtual void didReplaceMarkerAtIndex(int index, const std::optional<BMMarker>& marker) = 0;
};

} // namespace cutivo
