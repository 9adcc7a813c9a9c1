#pragma once
// Particle emitter descriptions shared by the tests and the benchmarks
// (header only, over our model writer): a basic emitter to start from, and
// emitters whose curves select each of the seven sprite fill loops.
#include "tools/modelwriter/particlewriter.h"

namespace particletest {

using ModelTool::ParticleCurveDescription;
using ModelTool::ParticleEmitterDescription;
using ModelTool::ParticleShapeDescription;

// A looping emitter of 1 s: omni straight up (+Z), constant rate 4 per
// second, lifetime 10 s, speed 1, size 1, seed 1, at most 16 particles.
inline ParticleEmitterDescription basicEmitter()
{
    ParticleEmitterDescription e;
    e.name = "emitter";
    e.seed = 1;
    e.duration = 1.0f;
    e.flags = 0x10000;
    e.maximum = 16;
    e.shape = ParticleShapeDescription::omni(0.0f, 0.0f);
    e.curve(0, ParticleCurveDescription::constant(4.0f));
    e.curve(1, ParticleCurveDescription::constant(10.0f));
    e.curve(2, ParticleCurveDescription::constant(10.0f));
    e.curve(3, ParticleCurveDescription::constant(1.0f));
    e.curve(4, ParticleCurveDescription::constant(1.0f));
    e.curve(9, ParticleCurveDescription::constant(1.0f));
    e.curve(10, ParticleCurveDescription::constant(1.0f));
    e.curve(23, ParticleCurveDescription::constant(0.0f));
    return e;
}

// An emitter whose curves select fill loop `type` (0 to 6): particles from
// a spherical shell with random mirrors and spin signs, spinning, fading
// and changing size over their lives, born at `rate` per second with
// lifetimes between the two values.
inline ParticleEmitterDescription fillLoopEmitter(int type, int maximum, float rate, float lifetimeMin,
                                                  float lifetimeMax)
{
    ParticleEmitterDescription d = basicEmitter();
    d.flags = 0x10000 | 0x6 | 0x40000;
    d.maximum = maximum;
    d.shape = ParticleShapeDescription::sphere(0.5f, 1.0f, 0.0f, 1.0f);
    d.curve(0, ParticleCurveDescription::constant(rate));
    d.curve(1, ParticleCurveDescription::constant(lifetimeMin));
    d.curve(2, ParticleCurveDescription::constant(lifetimeMax));
    d.curve(9, ParticleCurveDescription::constant(0.5f));
    d.curve(10, ParticleCurveDescription::constant(2.0f));
    d.curve(11, ParticleCurveDescription::constant(-2.0f));
    d.curve(12, ParticleCurveDescription::constant(3.0f));
    d.modeValues[0] = -1.0f;
    d.modeValues[1] = 2.0f;
    d.curve(13, ParticleCurveDescription::line(1.0f, 2.0f));
    d.curve(14, ParticleCurveDescription::line(2.0f, 0.5f));
    d.curve(15, ParticleCurveDescription::line(0.0f, 1.0f));
    d.curve(16, ParticleCurveDescription::constant(0.25f));
    d.curve(17, ParticleCurveDescription::constant(0.5f));
    d.curve(18, ParticleCurveDescription::constant(0.75f));
    d.curve(19, ParticleCurveDescription::line(1.0f, 0.0f));
    d.curve(20, ParticleCurveDescription::line(1.0f, 0.5f));
    d.curve(22, ParticleCurveDescription::constant(-1.0f));
    const ParticleCurveDescription keys = ParticleCurveDescription::keyed({{0, 0}, {0.2f, 1}, {0.7f, 0.5f}, {1, 0}});
    switch (type) {
    case 0: // frames over the life
        d.flags |= 0x200000;
        d.frameColumns = 4;
        d.frameRows = 4;
        d.frameCount = 16;
        d.cyclesPerLife = 2;
        d.curve(13, keys);
        break;
    case 2: // keyed width and height
        d.curve(13, keys);
        d.curve(14, ParticleCurveDescription::keyed({{0, 1}, {0.5f, 2}, {1, 1}}));
        break;
    case 3: // keyed alpha
        d.curve(19, keys);
        break;
    case 4: // stretched, keyed alpha
        d.flags |= 0x2000000;
        d.curve(19, keys);
        break;
    case 5: // straight colour lines, keyed alpha
        d.curve(16, ParticleCurveDescription::line(0.0f, 1.0f));
        d.curve(19, keys);
        break;
    case 6: // stretched, straight colour lines, keyed alpha
        d.flags |= 0x2000000;
        d.curve(17, ParticleCurveDescription::line(1.0f, 0.0f));
        d.curve(19, keys);
        break;
    default:
        break;
    }
    return d;
}

} // namespace particletest
