/*
 * Answers each play request with a null voice and releases nothing.
 */
#include "Standins/PhysicsSounds.h"

Physics::SoundVoice* StandinPhysicsSounds::play(Physics::Sfx, float, int, bool, Qv::Point3_float)
{
    return nullptr;
}

void StandinPhysicsSounds::release(Physics::SoundVoice&)
{
}
