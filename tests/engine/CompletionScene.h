/*
 * Sets up a small hand-made scene for the match-completion tests. It builds a MoleMatching engine
 * on two identical flat skin images, places moles by hand on either side, and keeps the matched
 * and unmatched position lists that completeMatches takes.
 */
#pragma once

#include <opencv2/imgproc.hpp>

#include "engine/MoleMatching.h"

namespace cutivo::completion_scene {

// Width and height in pixels of both square images; tests scale normalised coordinates by it.
inline constexpr int kSide = 300;
inline const cv::Scalar kSkin(200, 200, 200);

// Gives the four corners of an axis-aligned square, for example centre (50, 50) with half 3 gives
// (47,47), (53,47), (53,53) and (47,53).
inline Contour squareAround(cv::Point2f centre, int half) {
    const cv::Point c(centre);
    return {{c.x - half, c.y - half},
            {c.x + half, c.y - half},
            {c.x + half, c.y + half},
            {c.x - half, c.y + half}};
}

// An engine holding two blank processed photographs and hand-placed moles, ready for
// completion.
class CompletionScene {
public:
    // Both sides get the same 300 by 300 skin image. The processed images are the originals
    // themselves, sharing their pixels, so drawing on a processed image also changes the original.
    // Full 255 masks count every pixel as body.
    CompletionScene() {
        const cv::Mat skin(kSide, kSide, CV_8UC3, kSkin);
        engine = MoleMatching(skin, skin.clone());
        engine.refImageProcessed = engine.refImage;
        engine.movingImageProcessed = engine.movingImage;
        engine.refImageBodyMask = cv::Mat(kSide, kSide, CV_8UC1, cv::Scalar(255));
        engine.movImageBodyMask = engine.refImageBodyMask.clone();
    }

    // Records the pair as already matched, besides adding each mole to its side of the engine.
    void addLandmark(cv::Point2f ref, cv::Point2f mov, int half = 3) {
        matchedRef.push_back(addReference(ref, half));
        matchedMov.push_back(addMoving(mov, half));
    }
    void addCornerLandmarks() {
        // Four corners and one off-centre point, each at the same spot on both sides, so the
        // mapping between the photographs is the identity.
        for (cv::Point2f p : {cv::Point2f(50, 50), cv::Point2f(250, 50), cv::Point2f(50, 250),
                              cv::Point2f(250, 250), cv::Point2f(150, 200)}) {
            addLandmark(p, p);
        }
    }
    cv::Point2f addReference(cv::Point2f p, int half = 3, float score = 0.5f) {
        // points1, contours1 and points1Scores are pushed together so that one index names the
        // same mole in all three.
        engine.points1.push_back(p);
        engine.contours1.push_back(squareAround(p, half));
        engine.points1Scores.push_back(score);
        return p;
    }
    cv::Point2f addMoving(cv::Point2f p, int half = 3, float score = 0.5f) {
        engine.points2.push_back(p);
        engine.contours2.push_back(squareAround(p, half));
        engine.points2Scores.push_back(score);
        return p;
    }
    // Hands the four lists to the engine, which may change them; the tests read 1 when unmatched
    // moles needed work and -1 when none were left.
    int complete() {
        return engine.completeMatches(matchedRef, matchedMov, unmatchedRef, unmatchedMov);
    }

    MoleMatching engine;
    PointList matchedRef, matchedMov, unmatchedRef, unmatchedMov;
};

} // namespace cutivo::completion_scene
