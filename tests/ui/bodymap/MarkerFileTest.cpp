/*
 * Tests the marker-file reader and the line-per-call delegate. parse turns JSON into entries or an
 * error string. place puts entries given only by a map point onto a body model. JsonLineDelegate
 * answers from fixed settings and markers and hands every call, queries included, to a callback as
 * one JSON object.
 */
#include "MarkerFile.h"

#include "JsonLineDelegate.h"
#include "bodymap/qt/BodyMapResources.h"

#include <gtest/gtest.h>

namespace cutivo {
namespace {

TEST(MarkerFile, readsPositionsNormalsPointsAndStates) {
    const auto result = MarkerFile::parse(R"({"markers": [
        {"position": [0.05, 0.6, 0.07], "normal": [0, 0, 1], "point2D": [300, 400, 1],
         "state": 1, "radius": 1.5},
        {"point2D": [259, 500, -1]}]})");
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    ASSERT_EQ(result.entries.size(), 2u);
    const BMMarker& first = result.entries[0].marker;
    EXPECT_EQ(first.position, glm::vec3(0.05f, 0.6f, 0.07f));
    EXPECT_EQ(first.position2D, glm::vec3(300, 400, 1));
    EXPECT_EQ(first.state, 1);
    EXPECT_EQ(first.radius, 1.5f);
    // An entry with a 3D position needs no placement; one with only point2D does.
    EXPECT_FALSE(result.entries[0].needsPlacement);
    EXPECT_TRUE(result.entries[1].needsPlacement);

    // A marker given only on the map lands on the back of the body.
    const auto placed = MarkerFile::place(result.entries, BodyMapResources::createModel(1));
    EXPECT_EQ(placed[0].position, first.position);
    EXPECT_LT(placed[1].normal.z, 0.0f);
    EXPECT_LT(placed[1].position.z, 0.0f);
    // Map row 500 between rows 22 and 1159 becomes height (1159 − 500) / (1159 − 22) = 659 / 1137
    // ≈ 0.580.
    EXPECT_NEAR(placed[1].position.y, float(1159 - 500) / float(1159 - 22), 1e-4f);
}

TEST(MarkerFile, refusesMalformedAndHostileFiles) {
    // This is kMaxMarkers repeated entries plus one more, so it is one over the limit.
    const QByteArray tooMany =
        "{\"markers\": [" +
        QByteArray("{\"position\": [0, 0, 0]},").repeated(MarkerFile::kMaxMarkers) +
        "{\"position\": [0, 0, 0]}]}";
    // Each bad input must yield an error and no entries at all, never a partial list.
    for (const QByteArray& json : {
             QByteArray("not json"),
             QByteArray("[1, 2]"),
             QByteArray(R"({"markers": 3})"),
             QByteArray(R"({"markers": [5]})"),
             QByteArray(R"({"markers": [{}]})"),
             QByteArray(R"({"markers": [{"position": [0, 0]}]})"),
             QByteArray(R"({"markers": [{"position": [0, 0, "x"]}]})"),
             QByteArray(R"({"markers": [{"position": [0, 0, 1e300]}]})"),
             QByteArray(R"({"markers": [{"point2D": [1, 2, 0]}]})"),
             QByteArray(R"({"markers": [{"position": [0, 0, 0], "state": 2}]})"),
             QByteArray(R"({"markers": [{"position": [0, 0, 0], "radius": -1}]})"),
             tooMany,
             QByteArray(MarkerFile::kMaxBytes + 1, ' '),
         }) {
        const auto result = MarkerFile::parse(json);
        EXPECT_FALSE(result.error.isEmpty()) << json.left(60).toStdString();
        EXPECT_TRUE(result.entries.empty());
    }
}

TEST(JsonLineDelegate, reportsEveryCallAsOneObject) {
    std::vector<QJsonObject> lines;
    JsonLineDelegate delegate({1, true, 1}, {BMMarker{}, BMMarker{}},
                              [&lines](const QJsonObject& line) { lines.push_back(line); });
    EXPECT_EQ(delegate.getBodyMapDrawMode(), 1);
    EXPECT_TRUE(delegate.enableLiteMode());
    EXPECT_EQ(delegate.numberOfMarkers(), 2);
    delegate.didSelectMarkerAtIndex(1);
    EXPECT_EQ(delegate.markerForIndex(1).state, 1);
    EXPECT_EQ(delegate.markerForIndex(0).state, 0);
    delegate.didReplaceMarkerAtIndex(0, std::nullopt);
    // There are seven lines for seven calls, counting queries: lines[3] is the selection, lines[4]
    // is markerForIndex(1) with its result, and lines[6] is the replace with a null marker.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3]["call"].toString(), "didSelectMarkerAtIndex");
    EXPECT_EQ(lines[3]["index"].toInt(), 1);
    EXPECT_EQ(lines[4]["result"].toObject()["state"].toInt(), 1);
    EXPECT_TRUE(lines[6]["marker"].isNull());
}

} // namespace
} // namespace cutivo
