#pragma once

#include "bodymap/BMMarker.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace cutivo {

class BMMeshModel;

// Markers written by hand for the body-map viewer, as JSON:
//   {"markers": [{"position": [x, y, z], "normal": [x, y, z], "point2D": [x, y, side],
//                 "state": 0, "radius": 1}, ...]}
// A marker needs a position or a 2D point; one given only on the 2D map is placed on the body
// when the file is read. The file is checked before anything is kept: size, count, types,
// finite and bounded numbers.
class MarkerFile {
public:
    struct Entry {
        BMMarker marker;
        bool needsPlacement = false; // only the 2D point was given
    };
    struct Result {
        std::vector<Entry> entries;
        QString error; // empty on success
    };

    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr int kMaxMarkers = 100000;

    static Result parse(const QByteArray& json);
    static Result read(const QString& path);
    // The markers, those given only in 2D placed on the model's body.
    static std::vector<BMMarker> place(const std::vector<Entry>& entries, const BMMeshModel& model);
};

} // namespace cutivo
