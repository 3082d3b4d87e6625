#pragma once

#include "bodymap/BMMeshData.h"
#include "bodymap/BMMeshModel.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

namespace cutivo {

// One body-part button of an outline image: its tag and its rectangle in image pixels.
struct BodyPartButton {
    int tag = 0;
    QRect rect;
};

// The compiled-in body-map assets: meshes (decoded once, shared read-only), colour maps,
// body-part outlines and their buttons.
class BodyMapResources {
public:
    // The mesh of models 1 to 4 (model 5 is the built-in cube); null when the resource cannot
    // be read (logged). Thread-safe; every call for a model returns the same object.
    static std::shared_ptr<const BMMeshData> meshForModel(int modelNumber);
    static BMMeshModel createModel(int modelNumber);

    // "bodymap_male_front_colormap.png" or the back one.
    static QImage colorMap(bool back);
    // An outline of the selection screen by file name, e.g. "body_parts_left_female.jpg".
    static QImage bodyOutline(const QString& fileName);
    static QList<BodyPartButton> bodyPartButtons(const QString& fileName);
    static QString resourcePath(const QString& fileName);
};

} // namespace cutivo
