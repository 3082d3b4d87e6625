/*
 * Stores two positions and two times, and moves between them by a smoothstep fraction that is
 * clamped outside the time span.
 */
#include "bodymap/BMTrajectory.h"

namespace cutivo {

BMTrajectory BMTrajectory::initWithStartPosition(const glm::vec3& start, const glm::vec3& end,
                                                 float startTime, float endTime) {
    BMTrajectory trajectory;
    trajectory.m_startPosition = start;
    trajectory.m_endPosition = end;
    trajectory.m_startTime = startTime;
    trajectory.m_endTime = endTime;
    return trajectory;
}

float BMTrajectory::computePositionAlongTrajectoryForTime(float t) const {
    // A flight of no duration has arrived as soon as it starts.
    if (!(m_endTime > m_startTime))
        return t >= m_startTime ? 1.0f : 0.0f;
    // With times 0 to 4, t = 1 gives u = 0.25 and a fraction of 3(0.0625) - 2(0.015625) = 0.15625,
    // while t = 2 gives exactly 0.5.
    const float u = (t - m_startTime) / (m_endTime - m_startTime);
    if (u >= 1.0f)
        return 1.0f;
    if (u <= 0.0f)
        return 0.0f;
    return 3.0f * u * u - 2.0f * u * u * u;
}

glm::vec3 BMTrajectory::getPositionForTime(float t) const {
    // Times outside the span return the endpoints without evaluating the curve.
    if (t < m_startTime)
        return m_startPosition;
    if (t > m_endTime)
        return m_endPosition;
    const float s = computePositionAlongTrajectoryForTime(t);
    return m_startPosition + s * (m_endPosition - m_startPosition);
}

} // namespace cutivo
