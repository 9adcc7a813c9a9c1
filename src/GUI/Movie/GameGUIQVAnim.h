#pragma once
// cGameGUIQVAnim: the clip player of an animation node. It plays one named
// range (a clip) of an engine animation on a GUI model, forwards or
// backwards, once or looping, and can reverse a running clip or hand over to
// another clip at the mirrored position (a half-finished "in" becomes an
// "out" that starts where the "in" stood).
//
// Callers find a clip by name in the animation, activate it and then set
// `m_Playing`; every field is theirs to read and write. Times are seconds
// (clip frames divided by the animation's rate).
#include "scene/animation.h"

namespace Qv {
namespace Fp {
class Model;
} // namespace Fp
} // namespace Qv

class cGameGUIQVAnim {
public:
    cGameGUIQVAnim() = default;
    cGameGUIQVAnim(const cGameGUIQVAnim&) = delete;
    cGameGUIQVAnim& operator=(const cGameGUIQVAnim&) = delete;

    // Binds the animation to the model's targets and stands at time 0 with
    // no clip, not playing.
    void Init(Qv::Fp::Model& model, Qv::Fp::Animation* animation);
    // Stands at the clip's first frame; playing is left as it is.
    void ActivateClip(int clip);
    // Stands at the clip's last frame, running backwards once played.
    void ActivateClipReverted(int clip);
    // Hands over from clip a to clip b: while a plays, b continues at the
    // share of b that a had left to run; otherwise b from its start. Plays.
    void InvertClip(int a, int b);
    // Runs clip a backwards: from where it stands while it plays (asking
    // twice does not turn it round again), otherwise from its last frame.
    void InvertClip(int a);
    // Advances by dt while playing: wraps round when looping, otherwise stops
    // exactly on the end of the range and clears the clip.
    void Update(float dt);

    // The player's time (the iterator's).
    float GetTime() const { return m_Iterator.getCurrentTime(); }
    // A clip's first and last frame in seconds.
    float ClipStart(int clip) const;
    float ClipEnd(int clip) const;

    Qv::Fp::Animation* m_Animation = nullptr;
    Qv::Fp::AnimationInstance m_Instance;
    Qv::Fp::AnimationIterator m_Iterator;
    float m_Start = 0.0f;
    float m_End = 0.0f;
    bool m_Playing = false;
    bool m_Reverse = false;
    bool m_Finished = false;
    bool m_Loop = false;
    signed char m_Clip = -1;
};
