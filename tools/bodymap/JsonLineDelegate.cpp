/*
 * Answers the view's delegate questions from fixed Settings and an owned marker list. It hands
 * every call, questions included, to the Output callback as a JSON object carrying a "call" field.
 * The selected marker is tracked separately in m_selected. Selection, addition and replacement
 * calls update it, and markerForIndex derives each marker's state from it instead of from the
 * stored state.
 */
#include "JsonLineDelegate.h"

#include <QJsonArray>

namespace cutivo {

namespace {

QJsonArray vectorJson(const glm::vec3& v) {
    return {double(v.x), double(v.y), double(v.z)};
}

// Writes the components in r, g, b, a order.
QJsonArray colorJson(const glm::vec4& c) {
    return {double(c.r), double(c.g), double(c.b), double(c.a)};
}

// The colours the patient's mole list uses: red for the selected mole, teal for the others.
const glm::vec4 kSelected(1.0f, 0.0f, 0.0f, 0.5f);
const glm::vec4 kUnselected(0.0f, 0.3647f, 0.3451f, 0.3f);

} // namespace

JsonLineDelegate::JsonLineDelegate(Settings settings, std::vector<BMMarker> markers, Output output)
    : m_settings(settings)
    , m_markers(std::move(markers))
    , m_output(std::move(output)) {
    // If several markers are stored as selected, the last one wins; if none is, m_selected stays
    // -1.
    for (std::size_t i = 0; i < m_markers.size(); ++i)
        if (m_markers[i].state == BMMarker::kSelected)
            m_selected = int(i);
}

QJsonObject JsonLineDelegate::markerJson(const BMMarker& marker) {
    return {{"position", vectorJson(marker.position)},
            {"normal", vectorJson(marker.normal)},
            {"point2D", vectorJson(marker.position2D)},
            {"radius", double(marker.radius)},
            {"state", marker.state}};
}

void JsonLineDelegate::report(const QString& call, QJsonObject fields) {
    // "call" is inserted after the caller's fields, so it always overrides a field of the same
    // name. Without an output callback, calls are still answered but not reported.
    fields.insert("call", call);
    if (m_output)
        m_output(fields);
}

int JsonLineDelegate::getBodyMapDrawMode() {
    report("getBodyMapDrawMode", {{"result", m_settings.drawMode}});
    return m_settings.drawMode;
}

bool JsonLineDelegate::enableLiteMode() {
    report("enableLiteMode", {{"result", m_settings.lite}});
    return m_settings.lite;
}

int JsonLineDelegate::getBodyMapModelType() {
    report("getBodyMapModelType", {{"result", m_settings.modelType}});
    return m_settings.modelType;
}

glm::vec4 JsonLineDelegate::markerColorSelected() {
    report("markerColorSelected", {{"result", colorJson(kSelected)}});
    return kSelected;
}

glm::vec4 JsonLineDelegate::markerColorUnselected() {
    report("markerColorUnselected", {{"result", colorJson(kUnselected)}});
    return kUnselected;
}

int JsonLineDelegate::numberOfMarkers() {
    report("numberOfMarkers", {{"result", int(m_markers.size())}});
    return int(m_markers.size());
}

BMMarker JsonLineDelegate::markerForIndex(int index) {
    BMMarker marker;
    // An index outside the list yields a default-constructed marker, which is still reported.
    if (index >= 0 && std::size_t(index) < m_markers.size()) {
        marker = m_markers[std::size_t(index)];
        // As the mole list answers: the selected mole is the one the last selection named.
        marker.state = index == m_selected ? BMMarker::kSelected : BMMarker::kUnselected;
    }
    report("markerForIndex", {{"index", index}, {"result", markerJson(marker)}});
    return marker;
}

void JsonLineDelegate::didSelectMarkerAtIndex(int index) {
    report("didSelectMarkerAtIndex", {{"index", index}});
    // A negative index is reported but leaves the selection unchanged. Positive indexes are stored
    // without a bounds check.
    if (index >= 0)
        m_selected = index;
}

void JsonLineDelegate::didAddNewMarker(const BMMarker& marker) {
    report("didAddNewMarker", {{"marker", markerJson(marker)}});
    m_markers.push_back(marker);
    // The new marker becomes selected. For example, with three markers it gets index 3.
    m_selected = int(m_markers.size()) - 1;
}

void JsonLineDelegate::didReplaceMarkerAtIndex(int index, const std::optional<BMMarker>& marker) {
    report("didReplaceMarkerAtIndex",
           {{"index", index}, {"marker", marker ? QJsonValue(markerJson(*marker)) : QJsonValue()}});
    // An empty marker is reported with a null "marker" field and changes nothing.
    if (!marker)
        return;
    // An in-range index replaces the marker in place and keeps the selection. Index -1 appends and
    // selects the new marker. Any other index is reported only.
    if (index >= 0 && std::size_t(index) < m_markers.size()) {
        m_markers[std::size_t(index)] = *marker;
    } else if (index == -1) {
        m_markers.push_back(*marker);
        m_selected = int(m_markers.size()) - 1;
    }
}

} // namespace cutivo
