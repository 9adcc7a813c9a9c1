#pragma once
// The link flags of the scene library's object kinds (see fp/forcelink.h,
// which reads them with the renderer's own).
#include "base/qvtypes.h"

namespace Qv {
namespace ForceLink {
namespace Fp {

extern u8 joint;
extern u8 forceField;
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

} // namespace Fp
} // namespace ForceLink
} // namespace Qv
