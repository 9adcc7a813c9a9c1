#pragma once
// Model files with particle emitters for the tests and benchmarks: an
// effect material whose passes draw coloured, textured particle quads
// (position, tex0 and colour attributes), and emitter descriptions to start
// from (particledescriptions.h).
#include <string>
#include <vector>

#include "render/effectelement.h"
#include "support/effects/effectmaterialmodels.h"
#include "support/effects/particledescriptions.h"

namespace particletest {

// The effect source of particle quads: the vertex colour times a round spot
// of the texture coordinates, added to the frame without depth test or writes.
const char* particleEffectSource();
// A material of that source (technique Main with one pass).
ModelTool::EffectMaterialDescription particleMaterial();

// A flat material for 3D sprites: green, brighter towards the sprite's
// right edge (u = 1), drawn without blending or culling.
const char* spriteEffectSource();
ModelTool::EffectMaterialDescription spriteMaterial();

// The test model of effecttest with the particle material as material 0,
// the sprite material as material 1, and the nodes below the root after its
// own three (the first added node is space 4).
ModelTool::ModelDescription model(const std::vector<ModelTool::NodeDescription>& nodes);

// The emitter element of a loaded model by name.
Qv::Fp::EffectElement_ParticleEmitter& element(effecttest::Loaded& loaded, const char* name);
Qv::Fp::ParticleEmitter& emitter(effecttest::Loaded& loaded, const char* name);

} // namespace particletest
