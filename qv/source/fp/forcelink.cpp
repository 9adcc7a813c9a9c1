#include "fp/forcelink.h"

namespace Qv {
namespace ForceLink {
namespace Fp {

// Kinds that this program does not build yet keep their flag here.
u8 textureShader = 1;
u8 solidShader = 1;
u8 generalMesh = 1;

namespace {

u8 andOfAll()
{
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
