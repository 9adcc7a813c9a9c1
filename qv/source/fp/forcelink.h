#pragma once
// The link flags of the scene-object kinds. Each kind's source file defines
// one byte; the static initialiser of forcelink.cpp stores the logical AND of
// all of them in Qv::ForceLink::Fp::all. The values mean nothing at run time:
// reading them makes every kind's file, and with it the kind's static type
// registration, part of any program that links the renderer.
#include "base/qvtypes.h"
#include "scene/forcelink.h"

namespace Qv {
namespace ForceLink {
namespace Fp {

extern u8 sprite3D;
extern u8 particleSystem;
extern u8 textureShader;
extern u8 solidShader;
extern u8 light;
extern u8 generalMesh;

extern u8 all;

} // namespace Fp
} // namespace ForceLink
} // namespace Qv
