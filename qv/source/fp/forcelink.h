#pragma once
// The link flags of the scene-object kinds. Each kind's source file defines
// one byte; the static initialiser of forcelink.cpp stores the logical AND of
// all of them in Qv::ForceLink::Fp::all. The values mean nothing at run time:
// reading them makes every kind's file, and with it the kind's static type
// registration, part of any program that links the renderer.
#include "base/qvtypes.h"

namespace Qv {
namespace ForceLink {
namespace Fp {

extern u8 joint;
extern u8 sprite3D;
extern u8 particleSystem;
extern u8 textureShader;
extern u8 solidShader;
extern u8 forceField;
extern u8 light;
extern u8 generalMesh;
extern u8 transformable_mesh;
extern u8 transformable_sphere;
extern u8 transformable_materialLib;
extern u8 transformable_corneredUnitCube;
extern u8 transformable_maxBox;
extern u8 transformable_maxCapsule;
extern u8 transformable_maxRectangle;
extern u8 transformable_lineStrips3;
extern u8 transformable_spline3;
extern u8 camera;

extern u8 all;

} // namespace Fp
} // namespace ForceLink
} // namespace Qv
