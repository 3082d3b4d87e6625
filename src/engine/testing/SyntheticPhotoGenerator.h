#pragma once

#include <random>
#include <vector>

#include "engine/testing/SyntheticPhotoPair.h"

namespace cutivo {

// Generates a pair of total-body photographs: a torso or limbs on a background with moles of
// varied size, shape and darkness, hairs and shadows; the second photograph shows the body moved
// and smoothly bent under other lighting, some moles grown, some added and some removed. Harder
// options put hairs across moles, cast hard-edged shadows and change the lighting more.
class SyntheticPhotoGenerator {
public:
    explicit SyntheticPhotoGenerator(const SyntheticPhotoOptions& options);

    SyntheticPhotoPair generate();

    // Where a reference point lands in the moving photograph.
    cv::Point2f deform(cv::Point2f point) const;

private:
    struct Bump {
        cv::Point2f centre;
        cv::Point2f shift;
    };
    struct MoleShape {
        std::vector<cv::Point2f> outline; // relative to the centre, reference orientation
        float darkness = 0.5f;            // fraction of the skin level kept
        float growth = 1.0f;
    };

    void chooseDeformation();
    using Outlines = std::vector<std::vector<cv::Point2f>>;

    Outlines bodyOutlines() const;
    std::vector<cv::Point2f> torsoOutline() const;
    std::vector<cv::Point2f> limbOutline(float centreX, float topHalfWidth, float bottomHalfWidth,
                                         float bend) const;
    std::vector<cv::Point2f> placeMoles(const cv::Mat& distanceToEdge, int count);
    MoleShape makeMoleShape();
    cv::Mat renderBody(const Outlines& outlines, cv::Mat& bodyMask);
    void drawMole(cv::Mat& image, cv::Point2f centre, const MoleShape& shape, float angle,
                  float scale) const;
    void drawHairs(cv::Mat& image, const cv::Mat& bodyMask, const std::vector<cv::Point2f>& moles);
    static std::vector<cv::Point2f> hairCurve(cv::Point2f start, float length, float heading,
                                              float bend);
    static void drawHair(cv::Mat& image, const std::vector<cv::Point2f>& curve);
    void drawShadow(cv::Mat& image, const cv::Mat& bodyMask);
    void drawHardShadow(cv::Mat& image, const cv::Mat& bodyMask);
    void applyLighting(cv::Mat& image, float gain, cv::Vec3f tint, cv::Point2f gradient);
    cv::Mat finish(const cv::Mat& image);
    float uniform(float low, float high);

    SyntheticPhotoOptions options_;
    std::mt19937 random_;
    float rotation_ = 0.0f; // radians
    float scale_ = 1.0f;
    cv::Point2f translation_;
    std::vector<Bump> bumps_;
    float bumpSigma_ = 1.0f;
};

} // namespace cutivo
