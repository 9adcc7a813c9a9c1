#pragma once
// The material records that contact resolution reads: one per material number
// of the table's triangles, spheres and rails, and one per pair of ball
// materials.
#include "base/qvtypes.h"

namespace Physics {

// A sound identifier of the sound manager; -1 means none.
using Sfx = int;

// Material numbers: 0 takes part in no physics, 1 only in sensors, 2 and
// above are solid.
inline constexpr int materialCount = 32;
inline constexpr int firstSolidMaterial = 2;
// A ball's own material picks a row and a column of the ball-pair table.
inline constexpr int ballMaterialCount = 4;

struct MaterialProperties
{
    // Which of a ball's material emitter slots a contact with this material drives.
    int particleSlot = 0;
    float restitution = 0.0f;
    float staticFriction = 0.0f;
    float kineticFriction = 0.0f;
    // Approach speed above which a contact sounds.
    float soundMinimumSpeed = 1000.0f;
    // Volume per m/s above the minimum speed.
    float soundVolumeSlope = 0.0f;
    float soundMinimumVolume = 0.0f;
    // Rolling sounds play only below this approach speed...
    float rollingMaximumNormalSpeed = 0.0f;
    // ...above this tangential speed...
    float rollingMinimumSpeed = 0.0f;
    float rollingVolumeSlope = 0.0f;
    float rollingMaximumVolume = 0.0f;
    float rollingPitchOffset = 0.0f;
    float rollingPitchSlope = 0.0f;
    // ...and on contacts whose normal's y component is below this.
    float rollingMaximumNormalY = 0.0f;
    // Sub-steps a rolling sound survives without a rolling contact.
    int rollingHoldCount = 0;
    Sfx contactSounds[16] = {};
    int contactSoundCount = 0;
    Sfx rollingSound = -1;
    float soundMaximumSpeed = 2000.0f;
};

struct BallPairProperties
{
    float restitution = 0.9f;
    float soundMinimumSpeed = 0.0f;
    float soundFullVolumeSpeed = 1.0f;
    float soundBaseVolume = 0.0f;
    Sfx sounds[16] = {};
    int soundCount = 0;
};

} // namespace Physics
