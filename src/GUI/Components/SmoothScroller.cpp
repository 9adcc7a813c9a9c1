/*
 * Moves a position toward a target over time: Update picks one acceleration per step from
 * distance, speed and limits, then integrates it into position and speed.
 */
#include "GUI/Components/SmoothScroller.h"

#include <cmath>

#include "GUI/Components/ComponentMotion.h"

namespace {

// Below this a distance or a speed counts as none.
constexpr float ScrollerEpsilon = 0.001f;

using GUIComponents::Sign;

} // namespace

void cSmoothScroller::Update(float dt)
{
    const float p = m_Position;
    const float t = m_Target;
    const float v = m_Speed;
    const float m = m_MaxSpeed;
    const float dist = std::fabs(p - t);
    float d = std::fabs(v) >= ScrollerEpsilon ? Sign(v) : 0.0f;
    if (dist > ScrollerEpsilon && d == 0.0f)
        d = Sign(t - p);
    float a;
    if ((t - p) * d > 0.0f) {
        // v * v / (2 * deceleration) is the braking distance: 2.5 at speed 5 and deceleration 5.
        // Within it the braking is recomputed to end on the target, so at distance 2 it is 6.25.
        if (dist <= v * v / (2.0f * m_Deceleration)) {
            a = dist < ScrollerEpsilon ? 0.0f : -(v * v / 2.0f) / dist * d;
        } else {
            a = std::fabs(v) < std::fabs(m) ? d * m_Acceleration : 0.0f;
            if (std::fabs(v) > std::fabs(m))
                a = -m_Deceleration * d;
            // Reach the maximum speed exactly rather than pass it, in
            // either direction.
            const float limit = d * std::fabs(m);
            if (dt > 0.0f && (v - limit) * ((v + a * dt / 2.0f) - limit) < 0.0f)
                a = (limit - v) / dt;
        }
    } else {
        // Moving away from the target brakes first; at rest on it, d is 0 and nothing moves.
        a = -d * m_Acceleration;
    }
    float nv = v + a * dt;
    float np = p + (v + a * dt / 2.0f) * dt;
    if ((p - t) * (np - t) < 0.0f) {
        np = t;
        nv = 0.0f;
    }
    if (v * nv < 0.0f)
        nv = 0.0f;
    m_Position = np;
    m_Speed = nv;
}
