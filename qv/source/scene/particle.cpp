/*
 * Evaluates and integrates the particle curves and fills the shared sine table. A curve is either
 * a straight line from m_start to m_end or a polyline over an owned key array, and m_keyCount
 * decides which. Keyed lookups find a segment by binary search and interpolate inside it; the
 * integral reuses both steps. The search relies on key times that do not decrease.
 */
#include "scene/particle.h"

#include <cmath>
#include <cstring>

#include "base/inputstream.h"
#include "scene/modelcheck.h"

namespace Qv {
namespace Fp {

float psSinTable[1024];
bool psSinTableInitialized = false;

void buildParticleSinTable()
{
    // A function-local static: two loader threads building emitters at once
    // still fill the table once.
    static const bool built = [] {
        for (int i = 0; i < 1024; ++i)
            psSinTable[i] = static_cast<float>(std::sin(i * 6.283185307179586 / 1024.0));
        psSinTableInitialized = true;
        return true;
    }();
    (void)built;
}

ParticleParameter::ParticleParameter(const ParticleParameter &other)
    : m_start(other.m_start), m_end(other.m_end), m_keyCount(other.m_keyCount)
{
    // With no keys m_keys keeps its null default, so the destructor has nothing to free.
    if (m_keyCount > 0) {
        m_keys = new Key[static_cast<size_t>(m_keyCount)];
        std::memcpy(m_keys, other.m_keys, sizeof(Key) * static_cast<size_t>(m_keyCount));
    }
}

ParticleParameter &ParticleParameter::operator=(const ParticleParameter &other)
{
    if (this == &other)
        return *this;
    if (m_keyCount != other.m_keyCount) {
        delete[] m_keys;
        m_keys = other.m_keyCount > 0 ? new Key[static_cast<size_t>(other.m_keyCount)] : nullptr;
        m_keyCount = other.m_keyCount;
    }
    if (m_keyCount > 0)
        std::memcpy(m_keys, other.m_keys, sizeof(Key) * static_cast<size_t>(m_keyCount));
    m_start = other.m_start;
    m_end = other.m_end;
    return *this;
}

void ParticleParameter::load(InputStream &stream)
{
    // A key takes 8 bytes, two floats, which lets the count be checked against the stream before
    // the array is allocated.
    const s32 n = readModelCount(stream, 8, "particle curve key count");
    if (n == 0) {
        m_start = stream.fread_float();
        m_end = stream.fread_float();
        delete[] m_keys;
        m_keys = nullptr;
        m_keyCount = 0;
        return;
    }
    if (n != m_keyCount) {
        delete[] m_keys;
        m_keys = new Key[static_cast<size_t>(n)];
        m_keyCount = n;
    }
    for (s32 i = 0; i < n; ++i) {
        m_keys[i].time = stream.fread_float();
        m_keys[i].value = stream.fread_float();
    }
}

s32 ParticleParameter::segmentOf(float x) const
{
    // Binary search for the first key k >= 1 with time >= x.
    s32 lo = 1, hi = m_keyCount;
    while (lo < hi) {
        const s32 mid = lo + (hi - lo) / 2;
        if (m_keys[mid].time < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    // With key times 0, 0.5 and 1, x = 0.7 ends at lo = 2 and returns segment 1; x = 1.2 runs to
    // lo = 3 and also gets segment 1.
    if (lo >= m_keyCount)
        return m_keyCount >= 2 ? m_keyCount - 2 : 0;
    return lo - 1;
}

float ParticleParameter::valueFromSegment(s32 j, float x) const
{
    j = advanceSegment(j, x);
    if (j + 1 >= m_keyCount)
        return m_keys[m_keyCount - 1].value;
    const Key &a = m_keys[j];
    const Key &b = m_keys[j + 1];
    if (b.time < x)
        return b.value; // past the last key
    const float span = b.time - a.time;
    if (!(span > 0.0f))
        return a.value;
    return a.value + (b.value - a.value) * (x - a.time) / span;
}

float ParticleParameter::keyedValue(float x) const { return valueFromSegment(segmentOf(x), x); }

float ParticleParameter::integrate(float a, float b) const
{
    // The area is the width times the line's value at the midpoint: start 2 and end 4 from 0 to
    // 0.5 give 0.5 x (2 + 0.25 x 2) = 1.25.
    if (m_keyCount == 0)
        return (b - a) * (m_start + (a + b) / 2.0f * (m_end - m_start));
    if (a == b)
        return 0.0f;
    // The curve is linear between consecutive key times and constant past
    // the last key, so trapezoids between a, the key times inside (a, b)
    // and b are exact.
    float sum = 0.0f;
    float x0 = a;
    float v0 = keyedValue(a);
    // Starts at the first key not before a. When a lies past the last of several keys it starts at
    // that key, which the test below skips, leaving one flat piece.
    for (s32 k = segmentOf(a) + 1; k < m_keyCount && m_keys[k].time < b; ++k) {
        const float x1 = m_keys[k].time;
        if (x1 <= x0)
            continue;
        const float v1 = m_keys[k].value;
        sum += (x1 - x0) * (v0 + v1) * 0.5f;
        x0 = x1;
        v0 = v1;
    }
    const float vb = keyedValue(b);
    sum += (b - x0) * (v0 + vb) * 0.5f;
    return sum;
}

} // namespace Fp
} // namespace Qv
