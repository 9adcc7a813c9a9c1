/*
 * Moves an animation iterator through a time range on a GUI model, the range being one clip
 * converted from frames to seconds. Activating a clip sets m_Start, m_End and the direction and
 * jumps to m_Start; Update then steps towards m_End, which lies below m_Start when running
 * backwards. Clip times are read from the bound animation, so Init needs a non-null one before a
 * clip is activated.
 */
#include "GUI/Movie/GameGUIQVAnim.h"

#include "scene/model.h"

namespace {

// Clips shorter than this hand over at the end of the next clip.
constexpr float kShortestClip = 0.001f;

} // namespace

void cGameGUIQVAnim::Init(Qv::Fp::Model& model, Qv::Fp::Animation* animation)
{
    m_Animation = animation;
    if (animation)
        model.createAnimationInstance(*animation, m_Instance);
    else
        m_Instance.clear();
    m_Iterator.initialize(m_Instance);
    m_Iterator.setToAndApply(0.0f);
    m_Start = 0.0f;
    m_End = 0.0f;
    m_Clip = -1;
    m_Playing = false;
    m_Reverse = false;
    m_Finished = false;
    m_Loop = false;
}

float cGameGUIQVAnim::ClipStart(int clip) const
{
    return m_Animation->m_clips[clip].start / m_Animation->m_rate;
}

float cGameGUIQVAnim::ClipEnd(int clip) const { return m_Animation->m_clips[clip].end / m_Animation->m_rate; }

void cGameGUIQVAnim::ActivateClip(int clip)
{
    m_Start = ClipStart(clip);
    m_End = ClipEnd(clip);
    m_Iterator.setToAndApply(m_Start);
    m_Clip = static_cast<signed char>(clip);
    m_Reverse = false;
    m_Finished = false;
}

void cGameGUIQVAnim::ActivateClipReverted(int clip)
{
    m_Start = ClipEnd(clip);
    m_End = ClipStart(clip);
    m_Iterator.setToAndApply(m_Start);
    m_Clip = static_cast<signed char>(clip);
    m_Reverse = true;
    m_Finished = false;
}

void cGameGUIQVAnim::InvertClip(int a, int b)
{
    if (m_Playing && m_Clip == a) {
        const float startA = ClipStart(a);
        const float lengthA = ClipEnd(a) - startA;
        float lengthB = ClipEnd(b) - ClipStart(b);
        // Scales b by the share a has left: a from 0 to 1 s standing at 0.25 and b from 2 to 4 s
        // give 2 * 0.75 = 1.5, so b starts at 3.5. The time must be read before ActivateClip moves
        // the iterator.
        if (lengthA >= kShortestClip)
            lengthB *= 1.0f - (GetTime() - startA) / lengthA;
        ActivateClip(b);
        m_Iterator.setToAndApply(ClipStart(b) + lengthB);
    } else {
        ActivateClip(b);
    }
    m_Playing = true;
}

void cGameGUIQVAnim::InvertClip(int a)
{
    if (m_Playing && m_Clip == a) {
        // The bounds come from the clip instead of being swapped, so a repeated call keeps the
        // direction.
        m_Start = ClipEnd(a);
        m_End = ClipStart(a);
        m_Reverse = true;
        m_Finished = false;
        return;
    }
    ActivateClipReverted(a);
    m_Playing = true;
}

void cGameGUIQVAnim::Update(float dt)
{
    if (!m_Playing)
        return;
    if (!m_Reverse) {
        const float t = GetTime() + dt;
        if (t < m_End) {
            m_Iterator.forwardToAndApply(t);
            return;
        }
        if (m_Loop) {
            // Carries the overshoot into the next round: with a range from 1 to 2 s, t = 2.1 lands
            // on 1.1.
            m_Iterator.setToAndApply(t - m_End + m_Start);
            return;
        }
    } else {
        const float t = GetTime() - dt;
        if (t > m_End) {
            m_Iterator.setToAndApply(t);
            return;
        }
        if (m_Loop) {
            m_Iterator.setToAndApply(t - m_End + m_Start);
            return;
        }
        m_Reverse = false;
    }
    m_Finished = true;
    m_Playing = false;
    m_Clip = -1;
    m_Iterator.setToAndApply(m_End);
}
