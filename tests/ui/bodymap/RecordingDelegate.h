/*
 * Provides a test delegate whose answers are public fields set before the view starts, and which
 * appends each notification to its own list for later checks. markerAt builds a marker from a
 * position, normal and state, filling the remaining values with a zero vector and 1.0.
 */
#pragma once

#include "ui/bodymap/BMViewMacDelegate.h"

#include <optional>
#include <string>
#include <vector>

namespace cutivo::testing {

// A delegate with settable answers that records every call it receives.
class RecordingDelegate : public BMViewMacDelegate {
public:
    struct Replace {
        int index;
        std::optional<BMMarker> marker;
    };

    int drawMode = 1;
    bool lite = false;
    int modelType = 0;
    std::vector<BMMarker> markers;

    std::vector<int> selected;
    std::vector<BMMarker> added;
    std::vector<Replace> replaced;

    int getBodyMapDrawMode() override { return drawMode; }
    bool enableLiteMode() override { return lite; }
    int getBodyMapModelType() override { return modelType; }
    // The alphas 0.5 and 0.3 lie strictly between 0 and 1, which the show-through blend check
    // requires.
    glm::vec4 markerColorSelected() override { return {1.0f, 0.0f, 0.0f, 0.5f}; }
    glm::vec4 markerColorUnselected() override { return {0.0f, 0.3647f, 0.3451f, 0.3f}; }
    int numberOfMarkers() override { return int(markers.size()); }
    // at() throws if the view asks for an index past the markers list.
    BMMarker markerForIndex(int index) override { return markers.at(std::size_t(index)); }
    void didSelectMarkerAtIndex(int index) override { selected.push_back(index); }
    void didAddNewMarker(const BMMarker& marker) override { added.push_back(marker); }
    void didReplaceMarkerAtIndex(int index, const std::optional<BMMarker>& marker) override {
        replaced.push_back({index, marker});
    }
    // Counts notifications only; the query methods are not recorded.
    std::size_t callCount() const { return selected.size() + added.size() + replaced.size(); }
};

inline BMMarker markerAt(const glm::vec3& position, const glm::vec3& normal, int state = 0) {
    return BMMarker{position, normal, glm::vec3(0.0f), 1.0f, state};
}

} // namespace cutivo::testing
