// The simulation step of particle emitters: emitter time and the number of
// births from the integral of the emission rate, ageing, force fields,
// motion, flip-book frames, and births with a fixed order of draws (r,
// lifetime, the shape's draws, speed, mirror and spin bits, size, spin,
// initial angle, and for mesh particles the two draws of the axis).
#include <cmath>

#include "base/randomvector.h"
#include "render/particleemitter.h"
#include "scene/forcefield.h"
#include "scene/particleshape.h"

namespace Qv {
namespace Fp {

namespace {

// More births than this in one step are not attempted (a damaged rate
// would otherwise keep the step drawing for a very long time).
constexpr float maxBirthsPerStep = 1048576.0f;

// The rotation part of a matrix with its axes normalised and, when it
// mirrors, negated.
Quaternion_float rotationOf(const Matrix_float &m)
{
    Matrix_float r = m;
    r.removeScale();
    // A quaternion cannot hold a reflection. Negating all three axes flips the sign of a 3x3
    // determinant and leaves a pure rotation; the skipped indices 3, 7 and 11 are the fourth
    // elements of the axes.
    if (r.getDeterminant3x3() < 0.0f)
        for (int i = 0; i < 12; ++i)
            if ((i & 3) != 3)
                r.m[i] = -r.m[i];
    Quaternion_float q;
    r.setRotationTo(q);
    return q;
}

// What interpolated spawning needs of the previous matrix P and the current
// matrix W for one step of n births.
struct SpawnPath
{
    Quaternion_float qP, qW;
    Point3_float tP, tW;
    float rowLength[3];
    float sign;
    s32 n;

    // births must be above 0, because matrixOf divides by it.
    void set(const Matrix_float &p, const Matrix_float &w, s32 births)
    {
        qP = rotationOf(p);
        qW = rotationOf(w);
        tP = p.getTranslation();
        tW = w.getTranslation();
        // Scale and mirroring come from the current matrix alone; between the two matrices just
        // rotation and translation are blended.
        for (int k = 0; k < 3; ++k)
            rowLength[k] = w.getAxis(k).length();
        sign = w.getDeterminant3x3() < 0.0f ? -1.0f : 1.0f;
        n = births;
    }

    // The matrix of birth i (0-based): the last one is exactly at W.
    void matrixOf(s32 i, Matrix_float &m) const
    {
        // The weights a and b add up to n. With n = 4, birth 0 gets 3 and 1, a quarter of the way
        // from P to W, and birth 3 gets 0 and 4. P itself gets no birth.
        const float a = static_cast<float>(n - 1 - i);
        const float b = static_cast<float>(i + 1);
        Quaternion_float q(qP.x * a + qW.x * b, qP.y * a + qW.y * b, qP.z * a + qW.z * b, qP.w * a + qW.w * b);
        // Normalising takes the place of dividing the blended sum by n.
        q.normalize();
        m = Matrix_float::identity;
        q.setRotationTo(m);
        for (int k = 0; k < 3; ++k) {
            // Puts back the scale, and for a mirroring matrix the reflection that rotationOf
            // removed.
            const float s = rowLength[k] * sign;
            m.m[4 * k] *= s;
            m.m[4 * k + 1] *= s;
            m.m[4 * k + 2] *= s;
            m.m[4 * k + 3] = 0.0f;
        }
        const float nn = static_cast<float>(n);
        // With n = 4, an x of 0 in P and 8 in W, the births are placed at 2, 4, 6 and 8.
        m.m[12] = (tP.x * a + tW.x * b) / nn;
        m.m[13] = (tP.y * a + tW.y * b) / nn;
        m.m[14] = (tP.z * a + tW.z * b) / nn;
        m.m[15] = 1.0f;
    }
};

} // namespace

float ParticleEmitter::wrapFrame(float frame) const
{
    // Subtracted as floats, since extreme integers from a record could overflow.
    const float cycle = static_cast<float>(m_frameCount) - static_cast<float>(m_loopStartFrame);
    if (!(frame >= static_cast<float>(m_frameCount)))
        return frame;
    // A flip-book without a loop to wrap into, or a frame beyond any count,
    // starts again at frame 0.
    if (m_frameCount <= 0 || !(cycle > 0.0f) || !std::isfinite(frame))
        return 0.0f;
    int guard = 0;
    while (frame >= static_cast<float>(m_frameCount)) {
        // Bounds the loop: a very large float may not change when a small cycle is subtracted.
        // With 8 frames and loop start 2, frame 1000 ends here as 2 + fmod(998, 6) = 4, the frame
        // that repeated subtraction would reach.
        if (++guard > 64)
            return static_cast<float>(m_loopStartFrame) +
                   std::fmod(frame - static_cast<float>(m_loopStartFrame), cycle);
        frame -= cycle;
    }
    return frame;
}

// Wraps by the whole flip-book and ignores the loop start: with 8 frames, frame 17 becomes 1.
float ParticleEmitter::wrapFrameOverLife(float frame) const
{
    const float count = static_cast<float>(m_frameCount);
    if (!(frame >= count))
        return frame;
    if (m_frameCount <= 0 || !std::isfinite(frame))
        return 0.0f;
    int guard = 0;
    while (frame >= count) {
        if (++guard > 64)
            return std::fmod(frame, count);
        frame -= count;
    }
    return frame;
}

// Survivors of ageing get forces and motion over the full dt; newborns are added afterwards and
// catch up by their own elapsed time, so they are not moved twice. The order of random draws is
// part of the result: moving, adding or skipping one changes all later particles of the same seed.
void ParticleEmitter::process(float dt, const Matrix_float &w)
{
    // Emitter time runs from 0 to 1 over the duration, so 0.1 s of a 5 s emitter is 0.02. The
    // negated test also turns the NaN or infinity of a zero duration into 1.
    float dtn = dt / m_duration;
    if (!(dtn <= 1.0f))
        dtn = 1.0f;
    const bool looping = (m_flags & flagLooping) != 0;

    // 1. An idle emitter.
    if (m_liveCount == 0) {
        // With nothing alive the path starts afresh at the present matrix, so interpolated births
        // are not strewn back to where the emitter was earlier.
        m_previousMatrix = w;
        if (m_flags & flagEmissionStopped) {
            // Time runs on while emission is stopped, so a restarted emitter resumes further along
            // its curves.
            m_time += dtn;
            if (m_time > 1.0f)
                m_time = looping ? m_time - 1.0f : 1.0f;
            return;
        }
    }

    // 2. The fill loop.
    if (m_optimizeType < 0)
        setOptimizeType();

    // 3. How many particles the step gives birth to.
    const float t = m_time;
    const ParticleParameter &rate = m_parameters[EmissionRate];
    float integral;
    float newTime;
    if (!looping) {
        if (t >= 1.0f)
            return;
        float t1 = t + dtn;
        if (t1 > 1.0f) {
            t1 = 1.0f;
            // Shortened so that births fall inside the emitter's life: at t = 0.95 a dtn of 0.1
            // becomes 0.05.
            dtn = 1.0f - t;
        }
        integral = rate.integrate(t, t1);
        newTime = t1;
    } else {
        const float t1 = t + dtn;
        if (t1 > 1.0f) {
            // The step crosses the end of the loop, so the rate is integrated in two pieces. From
            // t = 0.9 with dtn 0.2 these are 0.9 to 1 and 0 to 0.1, and the new time is 0.1. As
            // dtn is at most 1, one wrap is enough.
            integral = rate.integrate(t, 1.0f) + rate.integrate(0.0f, t1 - 1.0f);
            newTime = t1 - 1.0f;
        } else {
            integral = rate.integrate(t, t1);
            newTime = t1;
        }
    }
    // The duration turns the integral over emitter time into a count. A constant rate of 10 with
    // duration 5 and dtn 0.05 gives 5 * 0.5 = 2.5: two births now, and 0.5 carried to the next
    // step.
    const float x = m_duration * integral + m_remainder;
    float whole = std::floor(x);
    m_remainder = x - whole;
    // Catches NaN as well as counts over the limit, so the conversion to an integer below stays in
    // range.
    if (!(whole <= maxBirthsPerStep))
        whole = std::isnan(whole) ? 0.0f : maxBirthsPerStep;
    s32 births = whole > 0.0f ? static_cast<s32>(whole) : 0;
    // The whole births are dropped, not saved up, so restarting emission causes no burst.
    if (m_flags & flagEmissionStopped)
        births = 0;

    // 4. Ageing: the dead make room for the last live particle.
    for (s32 i = 0; i < m_liveCount;) {
        Particle &p = m_particles[i];
        // Age is the fraction of the lifetime used up; 0.5 s of a 2 s life adds 0.25.
        p.age += dt / p.lifetime;
        // Written as a negation so that a NaN age also ends the particle.
        if (!(p.age <= 1.0f)) {
            if (i != m_liveCount - 1)
                p = m_particles[m_liveCount - 1];
            --m_liveCount;
            // i stays put because the particle moved into this slot has not been aged yet. With 4
            // alive and slot 1 dead, the particle of slot 3 moves to slot 1 and is tested next.
            continue;
        }
        // Cleared before the fields run; otherwise the force left from the previous step would act
        // again.
        p.force = Vector3_float(0.0f, 0.0f, 0.0f);
        ++i;
    }

    // 5., 6. Forces on the live particles.
    const bool local = (m_flags & flagLocalSpace) != 0;
    Matrix_float v;
    w.getInverse(v);
    const StaticArray<Particle> live(m_particles, m_liveCount);
    for (s32 k = 0; k < m_forceFields.getCount(); ++k) {
        if (local)
            m_forceFields[k]->affect(w, v, live);
        else
            m_forceFields[k]->affect(live);
    }
    // World particles take the node's scale into their size at birth. Local ones get it from the
    // model matrix when drawn.
    const float spawnScale = local ? 1.0f : w.getAxisX().length();

    // 7. Motion.
    const u32 mode = renderMode();
    const u32 frames = frameAnimation();
    const ParticleParameter &ax = m_parameters[AccelerationX];
    const ParticleParameter &ay = m_parameters[AccelerationY];
    const ParticleParameter &az = m_parameters[AccelerationZ];
    const ParticleParameter &factor = m_parameters[VelocityFactor];
    const ParticleParameter &alpha = m_parameters[Alpha];
    const ParticleParameter &width = m_parameters[Width];
    const ParticleParameter &height = m_parameters[Height];
    for (s32 i = 0; i < m_liveCount; ++i) {
        Particle &p = m_particles[i];
        const float u = p.age;
        p.velocity.x += (ax.value(u) + p.force.x) * dt;
        p.velocity.y += (ay.value(u) + p.force.y) * dt;
        p.velocity.z += (az.value(u) + p.force.z) * dt;
        // Uses the velocity just updated. The factor curve scales the distance covered, not the
        // stored velocity: velocity 2, acceleration 4 and dt 0.5 give velocity 4 and, with factor
        // 0.5, a move of 1.
        p.position += p.velocity * factor.value(u) * dt;
        if (frames == 1)
            p.frame = wrapFrame(p.frame + m_frameRate * dt);
        else if (frames == 2)
            p.frame = wrapFrameOverLife(p.frame + static_cast<float>(m_frameCount) *
                                                      static_cast<float>(m_cyclesPerLife) * dt / p.lifetime);
        // Key segments are cached per particle for the quad curves; mesh particles do without
        // them.
        if (mode != 2) {
            if (alpha.hasKeys())
                p.keyCache[Particle::cacheAlpha] =
                    static_cast<u8>(alpha.advanceSegment(p.keyCache[Particle::cacheAlpha], u));
            if (width.hasKeys())
                p.keyCache[Particle::cacheWidth] =
                    static_cast<u8>(width.advanceSegment(p.keyCache[Particle::cacheWidth], u));
            if (height.hasKeys())
                p.keyCache[Particle::cacheHeight] =
                    static_cast<u8>(height.advanceSegment(p.keyCache[Particle::cacheHeight], u));
        }
    }

    // 8. Births.
    const bool interpolated = (m_flags & flagInterpolatedSpawning) != 0;
    SpawnPath path{};
    if (interpolated && births > 0)
        path.set(m_previousMatrix, w, births);
    Matrix_float spawn;
    for (s32 i = 0; i < births; ++i) {
        // The remainder was settled above, so births that find no room are lost rather than
        // postponed.
        if (m_liveCount >= m_maximum)
            break;
        const float r = drawUnit(m_random);
        // r places the birth within the step, and a looping emitter may pass its end: t = 0.95,
        // dtn 0.1 and r = 0.8 give 1.03, read from the curves as 0.03.
        float tau = t + r * dtn;
        if (tau > 1.0f)
            tau -= 1.0f;
        const float lifeMin = m_parameters[LifetimeMin].value(tau);
        const float lifetime = lifeMin + drawUnit(m_random) * (m_parameters[LifetimeMax].value(tau) - lifeMin);
        // Seconds lived by the end of the step: duration 5, dtn 0.02 and r = 0.25 give 0.075.
        const float elapsed = m_duration * dtn * (1.0f - r);
        // A particle that would already be dead takes no slot, though its r and lifetime draws are
        // spent. Past this test the division by lifetime below gives an age under 1.
        if (!(elapsed < lifetime))
            continue;

        Particle &p = m_particles[m_liveCount++];
        for (u8 &c : p.keyCache)
            c = 0;
        const Matrix_float *m = &w;
        if (interpolated) {
            // Uses the loop index, not the live count, so skipped births leave the others at their
            // places on the path.
            path.matrixOf(i, spawn);
            m = &spawn;
        }
        Point3_float position;
        Vector3_float direction;
        if (local)
            m_shape->emit(m_random, position, direction);
        else
            m_shape->emit(m_random, *m, position, direction);
        p.position = position;
        const float speedMin = m_parameters[SpeedMin].value(tau);
        const float speed = speedMin + drawUnit(m_random) * (m_parameters[SpeedMax].value(tau) - speedMin);
        p.velocity = direction * speed;
        const u32 bits = m_random.getU32();
        // Bits 13 and 14 of the draw land on the mirror flags 2 and 4, so an axis is mirrored when
        // its flag is set and its random bit is 1.
        p.mirrorBits = (bits >> 12) & m_flags & 6u;
        p.age = elapsed / lifetime;
        p.lifetime = lifetime;
        if (mode == 1 && m->getDeterminant3x3() < 0.0f)
            p.mirrorBits ^= 4u;
        const float scale = interpolated ? m->getAxisX().length() : spawnScale;
        const float sizeMin = m_parameters[SizeMin].value(tau);
        p.size = (sizeMin + drawUnit(m_random) * (m_parameters[SizeMax].value(tau) - sizeMin)) * scale;
        const float spinMin = m_parameters[SpinMin].value(tau);
        p.spin = spinMin + drawUnit(m_random) * (m_parameters[SpinMax].value(tau) - spinMin);
        // Bit 30 comes from the same draw as the mirror bits, so this flag does not shift the
        // sequence.
        if ((m_flags & flagRandomSpinDirection) && (bits & (1u << 30)))
            p.spin = -p.spin;
        p.initialAngle = m_initialAngleMin + drawUnit(m_random) * (m_initialAngleMax - m_initialAngleMin);
        if (mode == 2) {
            Vector3_float axis;
            setToRandom_unit(axis, m_random);
            p.axis[0] = axis.x;
            p.axis[1] = axis.y;
            p.axis[2] = axis.z;
        } else {
            // A newborn has no earlier segment to advance from, so its segment is looked up from
            // its age.
            if (alpha.hasKeys())
                p.keyCache[Particle::cacheAlpha] = static_cast<u8>(alpha.segmentOf(p.age));
            if (width.hasKeys())
                p.keyCache[Particle::cacheWidth] = static_cast<u8>(width.segmentOf(p.age));
            if (height.hasKeys())
                p.keyCache[Particle::cacheHeight] = static_cast<u8>(height.segmentOf(p.age));
        }
        // The fields ran before this particle existed, so they are applied to it here by itself.
        p.force = Vector3_float(0.0f, 0.0f, 0.0f);
        for (s32 k = 0; k < m_forceFields.getCount(); ++k) {
            if (local)
                m_forceFields[k]->affect(w, v, p);
            else
                m_forceFields[k]->affect(p);
        }
        // Catches up the time since birth, velocity first as in the motion loop. The acceleration
        // curves begin to act in the next step.
        p.velocity += p.force * elapsed;
        p.position += p.velocity * factor.value(p.age) * elapsed;
        if (frames == 1)
            p.frame = wrapFrame(m_frameRate * elapsed);
        else if (frames == 2)
            p.frame = wrapFrameOverLife(p.age * static_cast<float>(m_frameCount) * static_cast<float>(m_cyclesPerLife));
        else
            p.frame = 0.0f;
    }

    // 9., 10. Also after births ended on a full pool.
    m_previousMatrix = w;
    m_time = newTime;
}

} // namespace Fp
} // namespace Qv
