/*
 * Checks the body map artwork against the model frames. This covers the colour maps, whose pixel
 * colours BodySite turns into site numbers, the outline images with their button rectangles, and
 * the fixed BMMapFrame values for male and female bodies. drawnExtent finds where an image is
 * drawn, so the maps and outlines can be checked against those frames.
 */
#include "bodymap/BodySite.h"
#include "bodymap/qt/BodyMapResources.h"

#include <gtest/gtest.h>

namespace cutivo {
namespace {

// Reads one pixel and passes its red, green and blue bytes to BodySite, which returns the site
// number for that colour.
std::int64_t siteAt(const QImage& map, int x, int y) {
    const QRgb pixel = map.pixel(x, y);
    return BodySite::bodySiteForColor(
        {std::uint8_t(qRed(pixel)), std::uint8_t(qGreen(pixel)), std::uint8_t(qBlue(pixel))});
}

TEST(BodyMapArtwork, colourMapsShowTheSitesWhereTheBodyIs) {
    const BMMeshModel model = BodyMapResources::createModel(1);
    const QImage front = BodyMapResources::colorMap(false);
    const QImage back = BodyMapResources::colorMap(true);
    ASSERT_FALSE(front.isNull());
    ASSERT_EQ(front.size(), back.size());
    // Body points are placed on the map through model 1's front-side conversion, so the map is
    // read in that model's frame.
    auto pixel = [&](float x, float y) { return model.convertMeshXYtoImageXY(x, y, 1.0f); };
    const glm::ivec2 face = pixel(0.0f, 0.93f), chest = pixel(0.0f, 0.72f),
                     belly = pixel(0.0f, 0.6f);
    EXPECT_EQ(siteAt(front, face.x, face.y), 10);
    EXPECT_EQ(siteAt(front, chest.x, chest.y), 5);
    EXPECT_EQ(siteAt(front, belly.x, belly.y), 3);
    EXPECT_EQ(siteAt(back, chest.x, chest.y), 4);
    EXPECT_EQ(siteAt(back, face.x, face.y), 11);
    const glm::vec3 palm = model.presets().defaultLeftPalmPositionTarget;
    const glm::ivec2 hand = pixel(palm.x, 0.5f);
    EXPECT_EQ(siteAt(front, hand.x, hand.y), 7);
    const glm::ivec2 shin = pixel(0.09f, 0.15f), foot = pixel(0.11f, 0.03f);
    EXPECT_EQ(siteAt(front, shin.x, shin.y), 1);
    EXPECT_EQ(siteAt(front, foot.x, foot.y), 0);
    // The image corner and a pixel five rows above the head both lie off the body, and both read
    // 13.
    EXPECT_EQ(siteAt(front, 0, 0), 13);
    EXPECT_EQ(siteAt(front, model.centerX2D(), model.topBoundary2D() - 5), 13);

    // The torso appears in pure black on the back map.
    bool black = false;
    for (int y = 0; y < back.height() && !black; ++y)
        for (int x = 0; x < back.width() && !black; ++x)
            black = back.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_TRUE(black);
}

TEST(BodyMapArtwork, outlinesCarryTheirButtons) {
    for (const char* gender : {"male", "female"}) {
        int total = 0;
        // Each gender has three outlines, and all of their buttons are collected.
        for (const QString& prefix :
             {QString("body_parts_"), QString("body_parts_right_"), QString("body_parts_left_")}) {
            const QString name = prefix + gender + ".jpg";
            const QImage outline = BodyMapResources::bodyOutline(name);
            ASSERT_FALSE(outline.isNull()) << name.toStdString();
            const auto buttons = BodyMapResources::bodyPartButtons(name);
            for (const auto& button : buttons) {
                EXPECT_TRUE(outline.rect().contains(button.rect)) << button.tag;
                EXPECT_FALSE(button.rect.isEmpty()) << button.tag;
                // The hundreds digit of a tag gives its range: ranges 0 to 2 appear only on the
                // plain outline and range 3 only on the left one. Each gender has 28 buttons in
                // all.
                const int range = button.tag / 100;
                EXPECT_EQ(range <= 2, prefix == "body_parts_") << button.tag;
                EXPECT_EQ(range == 3, prefix == "body_parts_left_") << button.tag;
            }
            total += int(buttons.size());
        }
        EXPECT_EQ(total, 28) << gender;
    }
}

} // namespace
} // namespace cutivo

namespace cutivo {
namespace {

// Rows and columns of the pixels that are not background (white, or near white in a JPEG).
QRect drawnExtent(const QImage& image, int columnsFrom = 0, int columnsTo = -1) {
    // A negative end means up to the last column.
    if (columnsTo < 0)
        columnsTo = image.width() - 1;
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = columnsFrom; x <= columnsTo; ++x)
            if (qGray(image.pixel(x, y)) < 200 || qRed(image.pixel(x, y)) < 200)
                extent = extent.united(QRect(x, y, 1, 1));
    return extent;
}

TEST(BodyMapArtwork, bodiesUseTheFixedMapFrames) {
    EXPECT_EQ(BMMapFrame::male(), (BMMapFrame{49, 468, 22, 1159, 259}));
    EXPECT_EQ(BMMapFrame::female(), (BMMapFrame{43, 481, 28, 1165, 259}));
    for (const int number : {1, 2, 3, 4}) {
        const BMMapFrame expected =
            BMMeshModel::isMaleModel(number) ? BMMapFrame::male() : BMMapFrame::female();
        EXPECT_EQ(BodyMapResources::createModel(number).frame2D(), expected) << number;
        // The stored meshes carry the same frame.
        ASSERT_NE(BodyMapResources::meshForModel(number), nullptr);
        EXPECT_EQ(BodyMapResources::meshForModel(number)->frame2D(), expected) << number;
    }
}

TEST(BodyMapArtwork, colourMapsAreDrawnInTheMaleFrame) {
    const BMMapFrame frame = BMMapFrame::male();
    for (const bool back : {false, true}) {
        const QImage map = BodyMapResources::colorMap(back);
        // For both front and back maps, top and bottom must lie within 2 pixels of the frame and
        // the columns must fall inside it.
        const QRect body = drawnExtent(map);
        // Head top on the top row, soles on the bottom row, inside the frame's columns.
        EXPECT_NEAR(body.top(), frame.topBoundary2D, 2) << back;
        EXPECT_NEAR(body.bottom(), frame.bottomBoundary2D, 2) << back;
        EXPECT_GE(body.left(), frame.leftBoundary2D) << back;
        EXPECT_LE(body.right(), frame.rightBoundary2D) << back;
        // The head is centred on the centre column.
        const QRect head = drawnExtent(map.copy(0, 0, map.width(), frame.topBoundary2D + 60));
        EXPECT_NEAR((head.left() + head.right()) / 2.0, frame.centerX2D, 1.5) << back;
    }
}

TEST(BodyMapArtwork, femaleOutlinesAreDrawnInTheFemaleFrame) {
    const BMMapFrame frame = BMMapFrame::female();
    const QImage outline = BodyMapResources::bodyOutline("body_parts_female.jpg");
    // The front view is the left half of the outline, and its columns get one pixel of slack.
    const QRect front = drawnExtent(outline, 0, outline.width() / 2 - 1);
    EXPECT_NEAR(front.top(), frame.topBoundary2D, 2);
    EXPECT_NEAR(front.bottom(), frame.bottomBoundary2D, 2);
    EXPECT_GE(front.left(), frame.leftBoundary2D - 1);
    EXPECT_LE(front.right(), frame.rightBoundary2D + 1);
    // The male outline's first 520 columns are checked only for the top row of the head.
    const QRect male = drawnExtent(BodyMapResources::bodyOutline("body_parts_male.jpg"), 0, 519);
    EXPECT_NEAR(male.top(), BMMapFrame::male().topBoundary2D, 2);
}

} // namespace
} // namespace cutivo
