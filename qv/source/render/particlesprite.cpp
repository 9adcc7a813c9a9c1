// The vertices of particle quads: camera-facing quads turned by their spin
// (render mode 0) or quads stretched along the velocity (other modes), with
// colours from the curves, mirrored texture corners and flip-book frames.
//
// Seven fill loops write the same vertices. Loop 0 evaluates every curve by
// searching; loops 1 to 6 are chosen by setOptimizeType when curves are
// known to be constant or straight lines, and read keyed curves through the
// particles' segment caches.
#include <cmath>

#include "render/particleemitter.h"

namespace Qv {
namespace Fp {

namespace {

// Texture corners by mirror bits (none, U, V, both), four corners of u, v.
const float mirror[4][4][2] = {
    {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
    {{1, 0}, {1, 1}, {0, 0}, {0, 1}},
    {{0, 1}, {0, 0}, {1, 1}, {1, 0}},
    {{1, 1}, {1, 0}, {0, 1}, {0, 0}},
};

// How a loop reads one curve.
enum class Curve {
    General,  // search (any curve)
    Constant, // the start value
    Linear,   // start + (end - start) x
    Cached,   // keyed, through the particle's segment cache
};

template<Curve C>
inline float evaluate(const ParticleParameter &p, const Particle &particle, s32 cache, float u)
{
    if constexpr (C == Curve::Constant)
        return p.m_start;
    else if constexpr (C == Curve::Linear)
        return p.m_start + (p.m_end - p.m_start) * u;
    else if constexpr (C == Curve::Cached)
        return p.valueFromSegment(particle.keyCache[cache], u);
    else
        return p.value(u);
}

// The loops: colour, alpha, width and height, rotation and velocity-factor
// reads, whether frames can be on, and the quad kind (-1 from the flags,
// 0 turned, 1 stretched).
template<Curve RGB, Curve A, Curve WH, Curve R, bool Frames, int Mode>
struct Loop
{
    static constexpr Curve rgb = RGB;
    static constexpr Curve alpha = A;
    static constexpr Curve size = WH;
    static constexpr Curve rotation = R;
    static constexpr bool frames = Frames;
    static constexpr int mode = Mode;
};

using Loop0 = Loop<Curve::General, Curve::General, Curve::General, Curve::General, true, -1>;
using Loop1 = Loop<Curve::Constant, Curve::Linear, Curve::Linear, Curve::Linear, false, 0>;
using Loop2 = Loop<Curve::Constant, Curve::Linear, Curve::Cached, Curve::Linear, false, 0>;
using Loop3 = Loop<Curve::Constant, Curve::Cached, Curve::Linear, Curve::Linear, false, 0>;
using Loop4 = Loop<Curve::Constant, Curve::Cached, Curve::Linear, Curve::Linear, false, 1>;
using Loop5 = Loop<Curve::Linear, Curve::Cached, Curve::Linear, Curve::Linear, false, 0>;
using Loop6 = Loop<Curve::Linear, Curve::Cached, Curve::Linear, Curve::Linear, false, 1>;

float determinantOfRows(const Vector3_float &x, const Vector3_float &y, const Vector3_float &z)
{
    return x.dot(y.cross(z));
}

// The frame index of a flip-book frame (frames beyond 32-bit integers count as 0).
inline s32 frameIndex(float frame)
{
    const float f = std::floor(frame);
    return (f > -2147483520.0f && f < 2147483520.0f) ? static_cast<s32>(f) : 0;
}

// Half-axes of a quad stretched along the velocity v: the length along v is
// width x (base + perSpeed x factor x |v|); the width across v and the view
// axis z. A zero velocity, or one along the view axis, gives no width.
inline void stretchedAxes(const Vector3_float &v, const Vector3_float &z, float base, float perSpeed, float factor,
                          float w, float h, Vector3_float &a, Vector3_float &b)
{
    const float speed = v.length();
    if (speed > 0.0f)
        a = v * 0.5f * w * (base / speed + perSpeed * factor);
    else
        a = Vector3_float(0.0f, 0.0f, 0.0f);
    const Vector3_float c = z.cross(v);
    const float across = c.length();
    if (across > 0.0f)
        b = c * 0.5f * h / across;
    else
        b = Vector3_float(0.0f, 0.0f, 0.0f);
}

} // namespace

void ParticleEmitter::setOptimizeType()
{
    auto keyed = [this](s32 p) { return m_parameters[p].hasKeys(); };
    auto constant = [this](s32 p) { return m_parameters[p].isConstant(); };
    const bool rgbConstant = constant(Red) && constant(Green) && constant(Blue);
    const bool rgbLinear = !keyed(Red) && !keyed(Green) && !keyed(Blue);
    const bool frames = frameAnimation() != 0;
    const bool meshOrStretched = renderMode() != 0;
    s32 type = 0;
    if (!keyed(Alpha)) {
        if (rgbConstant && !keyed(Rotation) && !frames && !meshOrStretched) {
            if (keyed(Width) && keyed(Height))
                type = 2;
            else if (!keyed(Width) && !keyed(Height))
                type = 1;
        }
    } else if (!meshOrStretched) {
        if (!keyed(Rotation) && !keyed(Width) && !keyed(Height) && !frames)
            type = rgbConstant ? 3 : (rgbLinear ? 5 : 0);
    } else {
        const bool sizeLinear = !keyed(Width) && !keyed(Height) && !keyed(VelocityFactor);
        if (!keyed(Rotation) && !frames && rgbConstant)
            type = sizeLinear ? 4 : 0;
        else
            type = (!frames && sizeLinear && rgbLinear) ? 6 : 0;
    }
    m_optimizeType = type < 0 ? 0 : type;
}

void ParticleEmitter::calculateXY(Vector3_float right, Vector3_float up, Vector3_float view, s32 i, Vector3_float &a,
                                  Vector3_float &b, float width, float height) const
{
    const Particle &p = m_particles[i];
    if (renderMode() == 0) {
        float s, c;
        particleSinCos(p.initialAngle + p.spin * m_parameters[Rotation].value(p.age), s, c);
        a = (right * c - up * s) * width;
        b = (right * s + up * c) * height;
        return;
    }
    stretchedAxes(p.velocity, view, m_stretchBase, m_stretchPerSpeed, m_parameters[VelocityFactor].value(p.age), width,
                  height, a, b);
}

template<class L>
s32 ParticleEmitter::fill(SpriteVertex *out, const Matrix_float &model, const Matrix_float &camera,
                          DisplayOrientation orientation) const
{
    const s32 quads = m_liveCount < maxDrawnQuads ? m_liveCount : maxDrawnQuads;
    if (quads <= 0)
        return 0;

    // 1., 2. The camera's axes, in the emitter's space for local particles.
    Vector3_float x = camera.getAxisX(), y = camera.getAxisY(), z = camera.getAxisZ();
    const bool stretched = L::mode < 0 ? renderMode() != 0 : L::mode != 0;
    u32 mirrorMask = 0;
    if (m_flags & flagLocalSpace) {
        Matrix_float r = model;
        r.removeScale();
        const Vector3_float r0 = r.getAxisX(), r1 = r.getAxisY(), r2 = r.getAxisZ();
        x = Vector3_float(x.dot(r0), x.dot(r1), x.dot(r2));
        y = Vector3_float(y.dot(r0), y.dot(r1), y.dot(r2));
        z = Vector3_float(z.dot(r0), z.dot(r1), z.dot(r2));
        if (stretched && determinantOfRows(x, y, z) < 0.0f) {
            z = z * -1.0f;
            mirrorMask = 4;
        }
    }
    // 3. Right and up by the display's orientation.
    const Vector3_float r0 = x * 0.5f, u0 = y * 0.5f;
    Vector3_float right = r0, up = u0;
    switch (orientation) {
    case DisplayOrientation_1:
        right = u0;
        up = r0 * -1.0f;
        break;
    case DisplayOrientation_2:
        right = r0 * -1.0f;
        up = u0 * -1.0f;
        break;
    case DisplayOrientation_3:
        right = u0 * -1.0f;
        up = r0;
        break;
    default:
        break;
    }

    const ParticleParameter &width = m_parameters[Width];
    const ParticleParameter &height = m_parameters[Height];
    const ParticleParameter &rotation = m_parameters[Rotation];
    const ParticleParameter &red = m_parameters[Red];
    const ParticleParameter &green = m_parameters[Green];
    const ParticleParameter &blue = m_parameters[Blue];
    const ParticleParameter &alpha = m_parameters[Alpha];
    const ParticleParameter &factor = m_parameters[VelocityFactor];
    const bool frames = L::frames && frameAnimation() != 0;
    float du = 1.0f, dv = 1.0f;
    s32 columnMask = 0, rowShift = 0;
    if (frames) {
        du = 1.0f / static_cast<float>(m_frameColumns);
        dv = 1.0f / static_cast<float>(m_frameRows);
        columnMask = m_frameColumns - 1;
        for (s32 c = m_frameColumns; c > 1; c >>= 1)
            ++rowShift;
    }

    for (s32 i = 0; i < quads; ++i) {
        const Particle &p = m_particles[i];
        const float u = p.age;
        const u32 m = (p.mirrorBits ^ mirrorMask) & 6u;
        const float w = evaluate<L::size>(width, p, Particle::cacheWidth, u) * p.size;
        const float h = evaluate<L::size>(height, p, Particle::cacheHeight, u) * p.size;
        const float colour[4] = {evaluate<L::rgb>(red, p, 0, u), evaluate<L::rgb>(green, p, 0, u),
                                 evaluate<L::rgb>(blue, p, 0, u), evaluate<L::alpha>(alpha, p, Particle::cacheAlpha, u)};
        Vector3_float a, b;
        if (!stretched) {
            float s, c;
            particleSinCos(p.initialAngle + p.spin * evaluate<L::rotation>(rotation, p, 0, u), s, c);
            a = (right * c - up * s) * w;
            b = (right * s + up * c) * h;
        } else {
            stretchedAxes(p.velocity, z, m_stretchBase, m_stretchPerSpeed,
                          evaluate<L::rotation>(factor, p, 0, u), w, h, a, b);
        }
        const Point3_float corners[4] = {p.position - a + b, p.position - a - b, p.position + a + b,
                                         p.position + a - b};
        const float(*uv)[2] = mirror[m >> 1];
        float originU = 0.0f, originV = 0.0f;
        if (frames) {
            const s32 f = frameIndex(p.frame);
            originU = static_cast<float>(f & columnMask) * du;
            originV = static_cast<float>(f >> rowShift) * dv;
        }
        for (int k = 0; k < 4; ++k) {
            SpriteVertex &vertex = out[4 * i + k];
            vertex.position[0] = corners[k].x;
            vertex.position[1] = corners[k].y;
            vertex.position[2] = corners[k].z;
            if (frames) {
                vertex.texCoord[0] = uv[k][0] * du + originU;
                vertex.texCoord[1] = uv[k][1] * dv + originV;
            } else {
                vertex.texCoord[0] = uv[k][0];
                vertex.texCoord[1] = uv[k][1];
            }
            for (int c = 0; c < 4; ++c)
                vertex.color[c] = colour[c];
        }
    }
    return 6 * quads;
}

s32 ParticleEmitter::fillSpriteVertexBuffer(void *out, const Matrix_float &model, const Matrix_float &camera,
                                            DisplayOrientation orientation) const
{
    auto *v = static_cast<SpriteVertex *>(out);
    switch (m_optimizeType) {
    case 1:
        return fill<Loop1>(v, model, camera, orientation);
    case 2:
        return fill<Loop2>(v, model, camera, orientation);
    case 3:
        return fill<Loop3>(v, model, camera, orientation);
    case 4:
        return fill<Loop4>(v, model, camera, orientation);
    case 5:
        return fill<Loop5>(v, model, camera, orientation);
    case 6:
        return fill<Loop6>(v, model, camera, orientation);
    default:
        return fill<Loop0>(v, model, camera, orientation);
    }
}

} // namespace Fp
} // namespace Qv
