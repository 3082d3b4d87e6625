#pragma once

namespace cutivo {

// The body-map operations the mole list's decisions drive: the 3D view's own operations plus
// the map's size within the list. The list widget forwards them to its `BMViewMac`; the tests
// record them.
class MoleListMap {
public:
    virtual ~MoleListMap() = default;

    virtual void updateMarkers() = 0;
    virtual void setTaskMode(int mode) = 0;
    virtual void selectMarkerAtIndex(int index) = 0;
    virtual void buttonMarker() = 0;
    virtual void buttonAddMoleZoom() = 0;
    virtual void buttonTorso() = 0;
    // The camera flight of region filter `index` (0 head, 1 chest, 2 arm, 3 trunk, 4 palm,
    // 5 leg, 6 foot, 7 torso).
    virtual void flyToRegion(int index) = 0;
    virtual void setEnlarged(bool enlarged) = 0;
    // Stops drawing and frees the map's GPU objects; the map is not used afterwards.
    virtual void release() = 0;
};

} // namespace cutivo
