#pragma once

#include <glm/vec3.hpp>

namespace cutivo {

// Moves a point from a start to an end position between two times with an ease-in-out
// (smoothstep) curve.
class BMTrajectory {
public:
    static BMTrajectory initWithStartPosition(const glm::vec3& start, const glm::vec3& end,
                                              float startTime, float endTime);

    // Fraction of the way at time t: 0 before the start, 1 from the end on, 3u^2 - 2u^3 between.
    float computePositionAlongTrajectoryForTime(float t) const;
    glm::vec3 getPositionForTime(float t) const;

    const glm::vec3& startPosition() const { return m_startPosition; }
    const glm::vec3& endPosition() const { return m_endPosition; }
    float startTime() const { return m_startTime; }
    float endTime() const { return m_endTime; }

private:
    glm::vec3 m_startPosition{0.0f};
    glm::vec3 m_endPosition{0.0f};
    float m_startTime = 0.0f;
    float m_endTime = 0.0f;
};

} // namespace cutivo
