#pragma once
// The runtime's 64-bit Mersenne twister (MT19937-64) and the generator that
// the program shares.
#include "Process/PlatformLib/Singleton.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class Random64 {
public:
    static constexpr Qv::s32 StateSize = 312;

    // Seeded with the current uptime.
    Random64();
    explicit Random64(Qv::u64 seed) { Initialize(seed); }

    // Runs the published seeding recurrence; the next draw regenerates the state.
    void Initialize(Qv::u64 seed);
    Qv::u64 GetNext();
    // min + (max - min) * f with f in [0, 1) in steps of 2^-52 (2^-23 for the
    // single-precision form), built from the low bits of one draw.
    double GetFloat64(double min, double max);
    float GetFloat32(float min, float max);

private:
    void Regenerate();

    Qv::u64 m_State[StateSize];
    Qv::s32 m_Index;
};

// The generator shared by the program, created on first use. Its draws are
// the game server's transaction tokens, which the server takes as the same
// request when they repeat, so the seed is the uptime mixed with bytes of the
// system's random source: the uptime of this desktop counts from the
// program's start, and two runs of one account would otherwise often draw the
// same first tokens (a second purchase taken as a repeat of the first).
class DefaultRandom : public Singleton<DefaultRandom>, public Random64 {
public:
    DefaultRandom();
    // The seed of a new shared generator: the uptime and the system's random bytes.
    static Qv::u64 FreshSeed();
};

} // namespace PlatformLib
