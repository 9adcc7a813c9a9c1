#pragma once
// Model files with particle emitters for the tests and benchmarks: an
// effect material whose passes draw coloured, textured particle quads
// (position, tex0 and colour attributes), and emitter descriptions to start
// from.
#include <string>
#include <vector>

#include "render/effectelement.h"
#include "support/effects/effectmaterialmodels.h"
#include "tools/modelwriter/particlewriter.h"

namespace particletest {

using ModelTool::ParticleCurveDescription;
using ModelTool::ParticleEmitterDescription;
using ModelTool::ParticleShapeDescription;

// The effect source of particle quads: the vertex colour times a round spot
// of the texture coordinates, added to the frame without depth test or writes.
const char* particleEffectSource();
// A material of that source (technique Main with one pass).
ModelTool::EffectMaterialDescription particleMaterial();

// A looping emitter of 1 s: omni straight up (+Z), constant rate 4 per
// second, lifetime 10 s, speed 1, size 1, seed 1, at most 16 particles.
ParticleEmitterDescription basicEmitter();

// The test model of effecttest with the particle material as material 0 and
// the nodes below the root after its own three (the first added node is
// space 4).
ModelTool::ModelDescription model(const std::vector<ModelTool::NodeDescription>& nodes);

// The emitter element of a loaded model by name.
Qv::Fp::EffectElement_ParticleEmitter& element(effecttest::Loaded& loaded, const char* name);
Qv::Fp::ParticleEmitter& emitter(effecttest::Loaded& loaded, const char* name);

} // namespace particletest
