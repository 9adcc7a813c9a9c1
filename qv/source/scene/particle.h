#pragma once
// The pieces of the particle systems that need no renderer: one particle as
// an emitter's pool holds it, the curves that shape particles over the
// emitter's cycle and over their lives, the sine table of the sprite fill,
// and the uniform draws of the emitter's generator.
#include "base/random.h"
#include "base/vector.h"

namespace Qv {

class InputStream;

namespace Fp {

// One particle. Position and velocity are in world space, or in the
// emitter's space when the emitter has its local-space flag. The twelve
// bytes after the lifetime hold, for quads, the cached segment indices into
// the key lists of the alpha, width and height curves (keyCache[0], [1],
// [2]) and, for mesh particles, the rotation axis.
struct Particle
{
    static constexpr s32 cacheAlpha = 0;
    static constexpr s32 cacheWidth = 1;
    static constexpr s32 cacheHeight = 2;

    Point3_float position;
    // Bit 1 mirrors U, bit 2 mirrors V.
    u32 mirrorBits;
    Vector3_float velocity;
    // 0 at birth, 1 at death.
    float age;
    // The force-field acceleration gathered for the current step.
    Vector3_float force;
    float lifetime;
    union {
        u8 keyCache[12];
        float axis[3];
    };
    float size;
    float spin;
    float initialAngle;
    float frame;
};

// A curve over a normalised time x in [0, 1]: the line from start to end,
// or, with keys, the polyline through the keys (time, value). Past its last
// key a keyed curve holds the last value; a key segment of zero length
// takes the value of its first key.
class ParticleParameter
{
public:
    struct Key
    {
        float time;
        float value;
    };

    ParticleParameter() = default;
    ~ParticleParameter() { delete[] m_keys; }
    // Copies own their keys.
    ParticleParameter(const ParticleParameter &other);
    ParticleParameter &operator=(const ParticleParameter &other);

    // The record: s32 key count n; n keys (time, value) when n > 0, else
    // start and end. With keys the array is reallocated only when the count
    // changes and start and end stay; without keys any array is freed. A
    // negative count or more keys than the stream holds is the orderly stop.
    void load(InputStream &stream);

    bool hasKeys() const { return m_keyCount > 0; }
    // No keys and start equal to end.
    bool isConstant() const { return m_keyCount == 0 && m_start == m_end; }

    float value(float x) const
    {
        if (m_keyCount == 0)
            return m_start + (m_end - m_start) * x;
        return keyedValue(x);
    }
    // The value through the segment (key j, key j + 1) that x falls in,
    // searched forward from segment j (a cached index that may lag behind).
    float valueFromSegment(s32 j, float x) const;
    // The index k - 1 of the segment that holds x, k the first key from 1 on
    // whose time is not less than x; the last segment when x lies past it
    // (0 for a single key).
    s32 segmentOf(float x) const;
    // Moves a cached segment index forward to the segment of x.
    s32 advanceSegment(s32 j, float x) const
    {
        while (j + 2 < m_keyCount && m_keys[j + 1].time < x)
            ++j;
        return j;
    }

    // The exact integral from a to b (a <= b).
    float integrate(float a, float b) const;

    // The keyed value (at least one key).
    float keyedValue(float x) const;

    float m_start = 0.0f;
    float m_end = 0.0f;
    Key *m_keys = nullptr;
    s32 m_keyCount = 0;
};

// 1024 entries sin(i 2 pi / 1024), built once by the first emitter.
extern float psSinTable[1024];
extern bool psSinTableInitialized;
// Builds the table when it does not exist yet (safe from any thread).
void buildParticleSinTable();

// The sine and cosine of an angle through the table: n = a x 1024 / (2 pi)
// truncated toward zero; sin = table[n & 1023], cos = table[(n + 256) & 1023].
// Angles beyond the range of a 32-bit integer count as 0.
inline void particleSinCos(float angle, float &s, float &c)
{
    const float f = angle * 162.974655f;
    const s32 n = (f > -2147483520.0f && f < 2147483520.0f) ? static_cast<s32>(f) : 0;
    s = psSinTable[n & 1023];
    c = psSinTable[(n + 256) & 1023];
}

// One uniform draw of the generator: U in [0, 1) from the new state's upper
// 23 bits.
inline float drawUnit(FastRandom &random) { return unitFloatFromRandomState(random.getU32()); }

} // namespace Fp
} // namespace Qv
