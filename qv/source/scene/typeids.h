#pragma once
// The 32-bit type ids of the engine's scene and renderer files. Every object
// kind of a model or animation file has one, from a block of 4096 per root
// kind; a file names the kind of each record by it and the loader finds it
// below the root of the reading position (a node id below the space, a
// material id below the material, ...). Id 0 ends lists and is never created
// from a file; ranges give their first and last id.
#include "base/qvtypes.h"

namespace Qv {
namespace Fp {

// Nodes (below kTypeSpace).
inline constexpr u32 kTypeSpace = 0x1000;
inline constexpr u32 kTypeTransformable = 0x1001;
inline constexpr u32 kTypeTransformable_Mesh = 0x1002;
inline constexpr u32 kTypeTransformable_Sphere = 0x1004;
inline constexpr u32 kTypeTransformable_MaterialLib = 0x1005;
inline constexpr u32 kTypeTransformable_CorneredUnitCube = 0x1006;
inline constexpr u32 kTypeTransformable_MaxBox = 0x1007;
inline constexpr u32 kTypeTransformable_MaxCapsule = 0x1008;
inline constexpr u32 kTypeTransformable_MaxRectangle = 0x1009;
inline constexpr u32 kTypeTransformable_LineStrips3 = 0x1020;
inline constexpr u32 kTypeTransformable_Spline3 = 0x1021;
inline constexpr u32 kTypeJoint = 0x1030;
inline constexpr u32 kTypeLight = 0x1100;
inline constexpr u32 kTypeDirectionalLight = 0x1101;
inline constexpr u32 kTypeAmbientLight = 0x1102;
inline constexpr u32 kTypeCamera = 0x1200;
inline constexpr u32 kTypeOrthoCamera = 0x1201;
inline constexpr u32 kTypePerspectiveCamera = 0x1202;
inline constexpr u32 kTypeEffectElement = 0x4000;
inline constexpr u32 kTypeEffectElement_ParticleEmitter = 0x4001;
inline constexpr u32 kTypeEffectElement_Sprite3D = 0x4002;
inline constexpr u32 kTypeForceFieldFirst = 0xA000;
inline constexpr u32 kTypeForceFieldLast = 0xA003;

// Roots of their own.
inline constexpr u32 kTypeParticleEmitterShapeFirst = 0x2000;
inline constexpr u32 kTypeParticleEmitterShapeLast = 0x2005;
inline constexpr u32 kTypeAnimationChannelFirst = 0x3000; // animation files only
inline constexpr u32 kTypeAnimationChannelLast = 0x3227;
inline constexpr u32 kTypeMaterial = 0x5000;
inline constexpr u32 kTypeShaderMaterial = 0x5001;
inline constexpr u32 kTypeMaxDxEffectMaterial = 0x5010;
inline constexpr u32 kTypeEffectMaterial = 0x5048;
inline constexpr u32 kTypeShaderFirst = 0x6000;
inline constexpr u32 kTypeShaderLast = 0x6003;
inline constexpr u32 kTypeMeshSurfaceModifierFirst = 0x9000;
inline constexpr u32 kTypeMeshSurfaceModifierLast = 0x9002;
inline constexpr u32 kTypeModelComponent = 0xB000;
inline constexpr u32 kTypeModelComponentCollection_Mesh = 0xB001;
inline constexpr u32 kTypeModelComponentRawCollection = 0xB0FF;
inline constexpr u32 kTypeModelComponentCollection_Skeleton = 0xB100;
inline constexpr u32 kTypeModelComponentCollection_ShaderProgram = 0xB200;
inline constexpr u32 kTypeMesh = 0xC000;
inline constexpr u32 kTypeGeneralMesh = 0xC001;
inline constexpr u32 kTypeMultiStreamStaticMesh = 0xC041;
inline constexpr u32 kTypeMultiStreamSkeletalMesh = 0xC052;
inline constexpr u32 kTypeTransformableConstraint = 0xD000;
inline constexpr u32 kTypeTransformableConstraint_LookAt = 0xD001;
inline constexpr u32 kTypeVertexProgramFirst = 0xF000;
inline constexpr u32 kTypeVertexProgramLast = 0xF003;
inline constexpr u32 kTypeSpline3_float = 0x10000;
inline constexpr u32 kTypeBezierSpline3_float = 0x10001;

// Animation targets named by category rather than by index start here.
inline constexpr u32 kFirstAnimationCategory = 0x100000;

} // namespace Fp
} // namespace Qv
