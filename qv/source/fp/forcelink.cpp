#include "fp/forcelink.h"

namespace Qv {
namespace ForceLink {
namespace Fp {

// Kinds that this program does not build yet keep their flag here.
u8 textureShader = 1;
u8 solidShader = 1;
u8 generalMesh = 1;
u8 transformable_mesh = 1;
u8 transformable_sphere = 1;
u8 transformable_materialLib = 1;
u8 transformable_corneredUnitCube = 1;
u8 transformable_maxBox = 1;
u8 transformable_maxCapsule = 1;
u8 transformable_maxRectangle = 1;
u8 transformable_lineStrips3 = 1;
u8 transformable_spline3 = 1;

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
