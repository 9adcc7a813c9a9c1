/*
 * Moves a fractional position along items numbered from 1 to m_Range, either towards m_Target with
 * acceleration and braking or as a free coast that friction slows. Process runs the step that
 * m_Mode asks for, rounds the position to the nearest item and then applies the range, by wrapping
 * or by stopping at the ends. SetSelection starts a coast from a given position and speed. The
 * range must be set before Process, because the end checks rely on it.
 */
#include "GUI/Components/AnimatedSelector.h"

#include <algorithm>
#include <cmath>

#include "GUI/Components/ComponentMotion.h"

namespace {

// Below this a distance or a speed counts as none.
constexpr float SelectorEpsilon = 1e-6f;
// A selector that turned round stops on the target when this close.
constexpr float SnapDistance = 0.2f;

using GUIComponents::Sign;

} // namespace

// Takes over the tuning values; position, speed, mode and range stay as they are.
void cAnimatedSelector::Init(const sDescriptor& descriptor)
{
    m_Descriptor = descriptor;
    m_Changed = false;
}

void cAnimatedSelector::SetSelection(float position, float speed)
{
    m_Position = position;
    m_Speed = speed;
    m_Mode = eMode_Coast;
    // Rounds to the nearest item: 3.4 gives 3 and 3.5 gives 4.
    m_Current = m_Target = static_cast<int>(position + 0.5f);
}

void cAnimatedSelector::SetRange(int n)
{
    m_Range = n;
    m_Target = std::min(m_Target, n);
    // When the current item no longer exists, the motion ends on the new last one: item 8 in a
    // range cut to 5 becomes 5. Otherwise the motion goes on, with its target limited to the
    // range.
    if (m_Current > n) {
        m_Speed = 0.0f;
        m_Current = m_Target = n;
        m_Position = static_cast<float>(n);
        m_Mode = eMode_Idle;
    }
}

void cAnimatedSelector::Stop(bool snap)
{
    // Snapping picks the item ahead in the direction of travel: from 3.2 it is 4 when moving up
    // and 3 when moving down. At rest, or without snap, the current item stays.
    if (snap && std::fabs(m_Speed) > SelectorEpsilon)
        m_Current = m_Speed > 0.0f ? static_cast<int>(m_Position) + 1 : static_cast<int>(m_Position);
    m_Speed = 0.0f;
    m_Mode = eMode_Idle;
    m_Target = m_Current;
    m_Position = static_cast<float>(m_Current);
}

void cAnimatedSelector::Lock()
{
    m_Locked = true;
    Stop(true);
}

void cAnimatedSelector::Process(float dt)
{
    switch (m_Mode) {
    case eMode_MoveToTarget:
        MoveToTarget(dt);
        break;
    case eMode_Coast:
        Coast(dt);
        break;
    default:
        return;
    }
    m_Current = static_cast<int>(m_Position + 0.5f);
    if (m_Descriptor.m_Wrap) {
        // A position under 0.5 rounds to item 0, which stands for the last item. Target and
        // position shift by the same range, so the distance between them is kept: 0.4 in a range
        // of 10 becomes 10.4. Past the top the position restarts exactly on item 1.
        if (m_Current == 0) {
            m_Current = m_Range;
            m_Target += m_Range;
            m_Position += static_cast<float>(m_Range);
        } else if (m_Current > m_Range) {
            m_Position = 1.0f;
            m_Current = 1;
            m_Target -= m_Range;
        }
    } else {
        if (m_Position < 1.0f) {
            m_Speed = 0.0f;
            m_Current = m_Target = 1;
            m_Position = 1.0f;
            m_Mode = eMode_Idle;
        }
        // Runs after the lower check, so with a range of 0 it has the last word and everything
        // ends at 0.
        if (m_Position >= static_cast<float>(m_Range)) {
            m_Speed = 0.0f;
            m_Current = m_Target = m_Range;
            m_Position = static_cast<float>(m_Range);
            m_Mode = eMode_Idle;
        }
    }
    m_Changed = false;
}

void cAnimatedSelector::Arrive()
{
    // Puts the position exactly on the target, so no rounding remainder is left over.
    m_Speed = 0.0f;
    m_Current = m_Target;
    m_Position = static_cast<float>(m_Target);
    m_Mode = eMode_Idle;
}

void cAnimatedSelector::MoveToTarget(float dt)
{
    const float target = static_cast<float>(m_Target);
    const float dist = std::fabs(target - m_Position);
    if (dist <= SelectorEpsilon) {
        Arrive();
        return;
    }
    float& v = m_Speed;
    // A moving selector keeps its own direction, even when that leads away from the target; one at
    // rest faces the target.
    const float d = std::fabs(v) >= SelectorEpsilon ? Sign(v) : Sign(target - m_Position);
    const bool away = (target - m_Position) * d < 0.0f;
    const float minSpeed = m_Descriptor.m_MinSpeed;
    // Speeds up while the distance left exceeds the braking distance. At speed 4 and deceleration
    // 8 that is 16 / 16 = 1 item. Starting from rest jumps straight to the minimum speed.
    if (!away && dist > v * v / (2.0f * m_Descriptor.m_Deceleration)) {
        if (std::fabs(v) < minSpeed)
            v = d * minSpeed;
        else
            v = std::clamp(v + d * m_Descriptor.m_Acceleration * dt, -m_Descriptor.m_MaxSpeed,
                           m_Descriptor.m_MaxSpeed);
    } else if (std::fabs(v) > minSpeed) {
        // The braking that stops within b: back at the current item when
        // moving away, on the target when not.
        const float b = away ? std::fabs(m_Position - static_cast<float>(m_Current)) : dist;
        // A speed of 4 with 1 item left is braked at 0.5 * 16 / 1 = 8. Towards the target, braking
        // ends at the minimum speed, so the selector still gets there.
        if (b > SelectorEpsilon)
            v += d * (-0.5f * v * v / b) * dt;
        else
            v = 0.0f; // already there: no division by a zero distance
    } else if (away) {
        v = 0.0f;
        // After this jump the speed is 0, so the check below adds nothing and the next call finds
        // the distance gone and arrives.
        if (dist < SnapDistance)
            m_Position = target;
    }
    // A step that would reach or pass the target ends on it instead of overshooting.
    if (std::fabs(v * dt) < dist)
        m_Position += v * dt;
    else
        Arrive();
}

void cAnimatedSelector::Coast(float dt)
{
    float& v = m_Speed;
    if (std::fabs(v) < SelectorEpsilon) {
        m_Mode = eMode_Idle;
        m_Current = m_Target = static_cast<int>(m_Position + 0.5f);
        return;
    }
    // At or below the minimum coast speed one last step is made, without friction.
    const bool ends = !(std::fabs(v) > m_Descriptor.m_MinCoastSpeed);
    // Exponential decay does not depend on how time is cut into frames: two steps of 0.05 slow the
    // speed as much as one of 0.1.
    if (!ends)
        v *= std::exp(-m_Descriptor.m_Friction * dt);
    const float before = m_Position;
    m_Position += v * dt;
    m_Target = static_cast<int>(std::floor(m_Position));
    if (ends) {
        // The last step must not pull the target down an item: going from 4.01 to 3.99 gives 4,
        // from the position before the step. Process rounds m_Current afresh afterwards.
        m_Current = m_Target = static_cast<int>(std::floor(v > 0.0f ? m_Position : before));
        v = 0.0f;
        m_Mode = eMode_Idle;
    }
}
