#pragma once

#include "ui/bodymap/BMViewMacDelegate.h"

#include <QJsonObject>

#include <functional>
#include <vector>

namespace cutivo {

// The viewer's delegate: answers from fixed settings and a marker list, and reports every call
// it receives, questions included, as one JSON object ({"call": name, ...}).
class JsonLineDelegate : public BMViewMacDelegate {
public:
    struct Settings {
        int drawMode = 1;
        bool lite = false;
        int modelType = 0;
    };
    using Output = std::function<void(const QJsonObject&)>;

    JsonLineDelegate(Settings settings, std::vector<BMMarker> markers, Output output);

    int getBodyMapDrawMode() override;
    bool enableLiteMode() override;
    int getBodyMapModelType() override;
    glm::vec4 markerColorSelected() override;
    glm::vec4 markerColorUnselected() override;
    int numberOfMarkers() override;
    BMMarker markerForIndex(int index) override;
    void didSelectMarkerAtIndex(int index) override;
    void didAddNewMarker(const BMMarker& marker) override;
    void didReplaceMarkerAtIndex(int index, const std::optional<BMMarker>& marker) override;

    const std::vector<BMMarker>& markers() const { return m_markers; }
    static QJsonObject markerJson(const BMMarker& marker);

private:
    void report(const QString& call, QJsonObject fields = {});

    Settings m_settings;
    std::vector<BMMarker> m_markers;
    int m_selected = -1;
    Output m_output;
};

} // namespace cutivo
