#pragma once
// The ball physics' sound seam served by the stand-in sound manager: it has
// no voices, so every request is answered with none (nothing is played and
// nothing is held). The table hands it to its physics scene until the
// application's sound manager exists.
#include "Physics/sfx.h"

class StandinPhysicsSounds : public Physics::SoundManager {
public:
    Physics::SoundVoice* play(Physics::Sfx sound, float volume, int voiceType, bool loop,
                              Qv::Point3_float position) override;
    void release(Physics::SoundVoice& voice) override;
};
