/*
 * Moves a parameter between two stops and turns it into the offset matrix of a model node. The
 * Play forms set speed and stops, Update advances the parameter and halts at a stop, and both
 * Update and Seek take the placement from the derived class's Seek_. The target is looked up anew
 * for each placement.
 */
#include "GUI/Movie/GUIModelAnimation.h"

#include <cmath>

#include "GUI/Movie/GUIQVModelNode.h"

cGUIModelAnimation::~cGUIModelAnimation() = default;

void cGUIModelAnimation::SetTarget(Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVModelNode* node)
{
    m_Target.Set(movie, node);
}

cGUIQVModelNode* cGUIModelAnimation::TargetNode() const
{
    cGUIQVMovieNode* node = m_Target.GetNode();
    // The type test is what makes the static_cast valid.
    return node && node->GetType() == eGUIMovieNode_Model ? static_cast<cGUIQVModelNode*>(node) : nullptr;
}

void cGUIModelAnimation::Play(float speed)
{
    m_Speed = speed;
    m_Playing = true;
}

void cGUIModelAnimation::Play(float speed, float from, float to, bool seek)
{
    m_Speed = speed;
    m_Playing = true;
    // Keeps the lower stop below the upper one: speed -1 from 1 to 0 gives the range 0 to 1. A
    // speed of 0 takes the else branch as well.
    if (speed > 0.0f) {
        m_Minimum = from;
        m_Maximum = to;
    } else {
        m_Minimum = to;
        m_Maximum = from;
    }
    if (seek)
        Seek(from);
}

void cGUIModelAnimation::PlayTo(float target, float speed)
{
    if (target < m_Time) {
        m_Minimum = target;
        m_Maximum = 1.0f;
        // Expects a positive speed: from 0.8, PlayTo(0.3, 2) runs at -2 down to 0.3.
        m_Speed = -speed;
    } else {
        m_Minimum = 0.0f;
        m_Maximum = target;
        m_Speed = speed;
    }
    m_Playing = true;
}

void cGUIModelAnimation::Seek(float t)
{
    m_Time = t;
    if (cGUIQVModelNode* node = TargetNode()) {
        Qv::Matrix_float offset;
        Seek_(t, offset);
        node->SetOffsetMatrix(offset);
    }
}

void cGUIModelAnimation::Update(float dt)
{
    if (std::fabs(dt) < 1e-6f || !m_Playing)
        return;
    m_Time += m_Speed * dt;
    // An overshoot is set back to the stop, so the last placement is exact: 0.95 plus 0.1 ends at
    // 1.
    if (m_Time >= m_Maximum) {
        m_Time = m_Maximum;
        m_Playing = false;
    } else if (m_Time <= m_Minimum) {
        m_Time = m_Minimum;
        m_Playing = false;
    }
    if (cGUIQVModelNode* node = TargetNode()) {
        Qv::Matrix_float offset;
        Seek_(m_Time, offset);
        node->SetOffsetMatrix(offset);
        // Placed in this frame, not the next.
        node->ValidateWorldMatrix();
    }
}

void cGUIModelAnimation::Reset()
{
    m_Target.Invalidate();
    m_Playing = false;
    m_Time = 0.0f;
    m_Speed = 0.0f;
}

void cGUIBasicModelAnimation::Init(const Qv::Matrix_float& start, const Qv::Matrix_float& end)
{
    m_Start = start;
    m_End = end;
}

void cGUIBasicModelAnimation::Seek_(float t, Qv::Matrix_float& out)
{
    out.loadInterpolated_acute_noscale(m_Start, m_End, t);
    // Elements 12 and 13 are the x and y translation: 1.239 becomes 1.23 and -1.239 becomes -1.23.
    out[12] = std::trunc(out[12] * 100.0f) / 100.0f;
    out[13] = std::trunc(out[13] * 100.0f) / 100.0f;
}
