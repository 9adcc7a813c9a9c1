#pragma once
// The sound manager as the ball physics sees it: voices started by play, each
// a record the manager keeps while the physics holds it, with the fields the
// physics steers (target volume, fade rate, pitch) and the source voice
// underneath (whether it still plays, stop). The application's sound manager
// implements this; the physics turns each ball's collision and rolling
// requests into voices once per frame (Physics::Scene::postSfx).
#include "Physics/material.h"
#include "base/vector.h"

namespace Physics {

// The sound manager's record of one playing voice.
struct SoundVoice
{
    virtual ~SoundVoice();
    // The source voice: still playing, and stopping it.
    virtual bool isPlaying() const = 0;
    virtual void stop() = 0;

    // The sound the voice plays.
    Sfx m_sound = -1;
    // The manager moves the volume towards the target at the fade rate
    // (volume per second).
    float m_targetVolume = 0.0f;
    float m_fadeRate = 0.0f;
    float m_pitch = 0.0f;
    // Set by the owner after it stopped the voice.
    Qv::u8 m_stoppedByOwner = 0;
    // Stop the voice when its volume reaches the target.
    Qv::u8 m_stopAtTarget = 0;
};

class SoundManager
{
public:
    // The voice type the physics plays its sounds on.
    static constexpr int physicsVoiceType = 1;

    virtual ~SoundManager();
    // Starts the sound on a free voice of the type; null when none is free.
    // The position only marks the voice as positioned. The caller holds the
    // voice until it releases it.
    virtual SoundVoice *play(Sfx sound, float volume, int voiceType, bool loop, Qv::Point3_float position) = 0;
    // Drops the caller's hold on the voice record.
    virtual void release(SoundVoice &voice) = 0;
};

} // namespace Physics
