/*
 * Reads the flag bytes during static initialisation, so that the linker has to bring in the file
 * defining each one.
 */
#include "fp/forcelink.h"

namespace Qv {
namespace ForceLink {
namespace Fp {

namespace {

u8 andOfAll()
{
    // Unlike &&, the bitwise & has no short circuit, so each operand is read even after a zero.
    return joint & sprite3D & particleSystem & textureShader & solidShader & forceField & light & generalMesh &
           transformable_mesh & transformable_sphere & transformable_materialLib & transformable_corneredUnitCube &
           transformable_maxBox & transformable_maxCapsule & transformable_maxRectangle & transformable_lineStrips3 &
           transformable_spline3 & camera;
}

} // namespace

u8 all = andOfAll();

} // namespace Fp
} // namespace ForceLink
} // namespace Qv
