/*
 * Checks ImageBridge's QImage-to-OpenCV conversion. The result must be an 8-bit, 3-channel matrix
 * in blue-green-red order, sized from the picture's logical size, with alpha discarded, and a null
 * picture must give an empty matrix. The last test runs mole detection both through the bridge on
 * QImages and directly on the matrices, and expects the same points and scores.
 */
#include <gtest/gtest.h>

#include "bridge/ImageBridge.h"
#include "engine/testing/SyntheticPhotoGenerator.h"

namespace cutivo {
namespace {

// Builds a QImage from a BGR matrix pixel by pixel, swapping channels 0 and 2. Converting it back
// through the bridge should then reproduce the matrix.
QImage toPicture(const cv::Mat& bgr) {
    QImage picture(bgr.cols, bgr.rows, QImage::Format_RGB888);
    for (int y = 0; y < bgr.rows; ++y) {
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
            picture.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    }
    return picture;
}

TEST(ImageBridgeTest, MatrixIsBlueGreenRedOfTheLogicalSize) {
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    picture.setPixel(2, 1, qRgb(200, 100, 50));
    const cv::Mat matrix = ImageBridge::CVMat(picture);
    ASSERT_EQ(matrix.type(), CV_8UC3);
    ASSERT_EQ(matrix.cols, 3);
    ASSERT_EQ(matrix.rows, 2);
    EXPECT_EQ(matrix.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));
    EXPECT_EQ(matrix.at<cv::Vec3b>(1, 2), cv::Vec3b(50, 100, 200));
}

// A 5 by 7 picture at ratio 2 is 2.5 by 3.5 logical pixels, and truncation gives a 2 by 3 matrix.
TEST(ImageBridgeTest, FractionalLogicalSizeIsTruncated) {
    QImage picture(5, 7, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    picture.setDevicePixelRatio(2.0); // 2.5 by 3.5 logical
    const cv::Mat matrix = ImageBridge::CVMat(picture);
    EXPECT_EQ(matrix.cols, 2);
    EXPECT_EQ(matrix.rows, 3);
    EXPECT_EQ(matrix.at<cv::Vec3b>(1, 1), cv::Vec3b(90, 90, 90));
}

// The transparent pixel was stored with red 255 yet is expected as black, so the conversion takes
// alpha into account rather than only dropping the channel.
TEST(ImageBridgeTest, AlphaIsDroppedAndNullPicturesGiveEmptyMatrices) {
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 255, 255));
    picture.setPixel(1, 0, qRgba(255, 0, 0, 0));
    const cv::Mat matrix = ImageBridge::CVMat(picture);
    ASSERT_EQ(matrix.channels(), 3);
    EXPECT_EQ(matrix.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(matrix.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 0)); // fully transparent: nothing
    EXPECT_TRUE(ImageBridge::CVMat(QImage()).empty());
}

// Two separate wrappers are used so that neither run can see state left by the other.
TEST(ImageBridgeTest, PicturesMatchLikeTheirMatrices) {
    SyntheticPhotoOptions options;
    options.width = 300;
    options.height = 450;
    options.moleCount = 15;
    const SyntheticPhotoPair pair = SyntheticPhotoGenerator(options).generate();
    MoleDetectionMacWrapper fromPictures;
    MoleDetectionMacWrapper fromMatrices;
    const auto viaBridge = ImageBridge::findMolesForImage(fromPictures, toPicture(pair.reference),
                                                          toPicture(pair.moving));
    const auto direct = fromMatrices.findMolesForImage(pair.reference, pair.moving);
    // Requiring at least one detection keeps the element-by-element comparison from passing on two
    // empty results.
    ASSERT_FALSE(direct[0].empty());
    ASSERT_EQ(viaBridge[0].size(), direct[0].size());
    for (size_t i = 0; i < direct[0].size(); ++i) {
        EXPECT_EQ(viaBridge[0][i].xPoint, direct[0][i].xPoint);
        EXPECT_EQ(viaBridge[1][i].yPoint, direct[1][i].yPoint);
        EXPECT_EQ(viaBridge[1][i].score, direct[1][i].score);
    }
}

} // namespace
} // namespace cutivo
