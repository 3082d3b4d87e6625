#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/shape/shape_transformer.hpp>

#include "engine/Matching.h"
#include "engine/MoleDetection.h"
#include "engine/MoleDetector.h"
#include "engine/PatchCorrelation.h"

namespace cutivo {

// Detects the moles of a reference and a moving photograph, pairs them, completes the pairs
// through a thin-plate spline and measures their change. Keeps every intermediate list.
class MoleMatching : public Matching {
public:
    MoleMatching();
    MoleMatching(const cv::Mat& reference, const cv::Mat& moving);
    MoleMatching(const MoleMatching&) = default;
    MoleMatching& operator=(const MoleMatching&) = default;
    ~MoleMatching() = default;

    // Preprocesses both photographs, matches them and stores the landmark positions as fractions.
    // An OpenCV failure anywhere in the run is logged and leaves every result list empty (-1).
    int runMatching();

    int matchMoles(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                   PointList& unmatchedMov) override;
    void transferPoint(float& x1, float& y1, float& x2, float& y2) override;
    cv::Mat preprocessImage(const cv::Mat& image) override;
    int warpImages(cv::Mat& img1, cv::Mat& img2, cv::Mat& img3) override;

    // Completion: predicts the unmatched moles' partners and records every pair; 1, or -1 when it
    // ended early (too few pairs, nothing left unmatched, or a spline that does not hold).
    int completeMatches(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                        PointList& unmatchedMov);
    // Direction 1: a is moving and b reference; direction 0 the other way round. +1 when the
    // spline was accepted.
    int recoverMatches(PointList& a, PointList& b, PointList& unmatchedA, PointList& unmatchedB,
                       int direction);
    // Appends one entry to each change list; an empty contour is drawn as the ellipse of `box`.
    void measureChanges(const Contour& refContour, const Contour& movContour,
                        const cv::RotatedRect& box);
    // Size (minimum-area rectangle) and mean colour of one mole; an empty contour is the
    // predicted side of a pair, measured inside the ellipse of `box` and sized 0.
    struct MoleMeasure {
        double area = 0.0;
        double diameter = 0.0;
        cv::Scalar colour;
    };
    using MoleMeasureFunction = MoleMeasure (*)(const Contour& contour, const cv::RotatedRect& box,
                                                const cv::Mat& image);
    static MoleMeasure measureMole(const Contour& contour, const cv::RotatedRect& box,
                                   const cv::Mat& image);
    // Histogram-matches the processed reference to the processed moving image.
    void matchColours();
    static double tpsRegularisation(const PointList& points);

    // Collects the moving moles left without partner and, from six pairs on, drops the pairs
    // that disagree with their neighbours.
    void checkInitialPairs(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                           PointList& unmatchedMov);
    static constexpr size_t kOutlierCheckMinPairs = 6;

    // How a mole pair came about: paired with a detected mole near its predicted position, or
    // shown in the moving photograph only (new) or in the reference photograph only (gone).
    enum class MolePairKind { Recovered, New, Gone };

    // A spline needs at least this many landmarks spread over a plane, and must map each of its
    // landmarks to within this many pixels of its target, or it is not used.
    static constexpr size_t kSplineMinLandmarks = 3;
    static constexpr double kSplineLandmarkError = 3.0;

    struct LandmarkSets {
        PointList reference;
        PointList moving;
        std::vector<cv::DMatch> matches;
    };
    // Up to about 100 stored landmarks in pixels.
    LandmarkSets landmarkPointSets() const;

    MoleDetection moleDetection;
    ContourList contours1;
    ContourList contours2;
    PointList points1;
    PointList points2;
    std::vector<double> landmarksChangeValues;
    std::vector<double> molesChangeValues;
    std::vector<float> points1Scores;
    std::vector<float> points2Scores;
    std::vector<float> scores;
    std::vector<float> molesScores;
    std::vector<float> landmarksScores;
    std::vector<float> refScores;
    std::vector<float> movScores;
    std::vector<float> refLandmarksScores;
    std::vector<float> movLandmarksScores;
    std::vector<float> refMolesScores;
    std::vector<float> movMolesScores;
    std::vector<double> area_changes;
    std::vector<double> diam_changes;
    std::vector<double> blue_changes;
    std::vector<double> green_changes;
    std::vector<double> red_changes;
    std::vector<float> xRefMoles;
    std::vector<float> yRefMoles;
    std::vector<float> xMovMoles;
    std::vector<float> yMovMoles;
    std::vector<MolePairKind> molePairKinds; // parallel to the mole lists
    cv::Mat refImage_adjusted;
    cv::Mat refImageBodyMask;
    cv::Mat movImageBodyMask;
    bool backward_coeff_set = false;
    bool forward_coeff_set = false;
    cv::Ptr<cv::ThinPlateSplineShapeTransformer> tps_transformer;
    // How the detector measures candidate contrast; the reference version can be put in to
    // check that results do not change.
    MoleDetector::ContrastMeasure contrastMeasure = &MoleDetector::windowedContrast;
    MoleMeasureFunction moleMeasure = &MoleMatching::measureMole;
    // A whole other detector may be put in instead, to check that results do not change.
    using DetectFunction = cv::Mat (*)(const cv::Mat& image, MoleDetection& detection,
                                       ContourList& contours);
    DetectFunction detector = nullptr;

private:
    // A side of a pair: detected with a contour and score, or predicted (empty contour).
    struct PairSide {
        Contour contour;
        float score = 0.0f;
        bool detected = false;
    };

    void clearResults();
    cv::Mat detect(const cv::Mat& image, MoleDetection& detection, ContourList& contours) const;
    int runAll();
    int matchAll(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                 PointList& unmatchedMov);
    int completeAll(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                    PointList& unmatchedMov);
    void transferAlongLandmarks(float& x1, float& y1, float& x2, float& y2);
    int warpAll(cv::Mat& img1, cv::Mat& img2, cv::Mat& img3);
    // Logs an OpenCV failure of `where` and empties every result.
    void failRun(const char* where, const std::exception& error, PointList& matchedRef,
                 PointList& matchedMov, PointList& unmatchedRef, PointList& unmatchedMov);
    // Estimates the spline from `from` to `to` with the given regularisation; false when too few
    // or degenerate landmarks, a failed solve or a fit that misses its own landmarks make it
    // unusable.
    bool estimateSpline(const PointList& from, const PointList& to, double regularisation);
    void pairInitially(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef);
    // For every reference mole whose patch fits its crop, its best moving mole of the same
    // quadrant by patch correlation with that correlation (all of them, best first, when the
    // best value is shared); nothing for a mole whose patch does not fit.
    std::vector<std::optional<std::vector<std::pair<float, int>>>>
    candidatesByCorrelation(const cv::Mat& refCrop, cv::Point2f origin,
                            const std::vector<PatchCorrelation>& movPatches,
                            const std::vector<int>& movQuadrants) const;
    PairSide referenceSide(cv::Point2f point) const;
    PairSide movingSide(cv::Point2f point) const;
    void recordPair(const PairSide& ref, const PairSide& mov, const cv::RotatedRect& box);
    void recordDetectedPair(cv::Point2f ref, cv::Point2f mov);
    // Estimates the spline from `from` to `to` and applies it to `points`; returns its cost, or
    // -1 when the spline is unusable (and then predicts nothing).
    float estimateAndApply(const PointList& from, const PointList& to, const PointList& points,
                           PointList& predicted);
    // Landmarks by prediction within 5 pixels of an unmatched reference mole.
    void pairFirstRecovery(PointList& matchedRef, PointList& matchedMov, PointList& unmatchedRef,
                           PointList& unmatchedMov);
    // Mole pairs by prediction within 15 pixels; false when the spline is rejected.
    bool pairMoles(const PointList& landmarksFrom, const PointList& landmarksTo,
                   PointList& unmatchedFrom, PointList& unmatchedTo, bool fromMoving,
                   PointList& molePairsRef, PointList& molePairsMov);
    // New and gone moles: the predicted partner of every moving (reference) mole left; false when
    // the spline is unusable and they stay unmatched.
    bool addNewMoles(const PointList& matchedRef, const PointList& matchedMov,
                     PointList& unmatchedMov, PointList& molePairsRef, PointList& molePairsMov);
    bool addGoneMoles(const PointList& matchedRef, const PointList& matchedMov,
                      PointList& unmatchedRef, PointList& molePairsRef, PointList& molePairsMov);
    // A mole re-detected in the 30x30 window around a predicted position, within 5 pixels.
    std::optional<std::pair<cv::Point2f, PairSide>> redetectNear(cv::Point2f predicted,
                                                                 const cv::Mat& image);
    // Whether a re-detected mole is one of `points` (the same mole found again).
    bool sameMoleAsOneOf(const std::pair<cv::Point2f, PairSide>& found, const PointList& points,
                         bool movingSide, size_t& index) const;
    void normaliseChanges();
    int endAfterRejectedSpline(size_t landmarkCount);
    void writeOutputs(size_t landmarkCount, const PointList& molePairsRef,
                      const PointList& molePairsMov);
    double changeValue(size_t pair) const;
    bool insideWithBody(cv::Point2f point, const cv::Mat& image, const cv::Mat& bodyMask) const;
};

} // namespace cutivo
