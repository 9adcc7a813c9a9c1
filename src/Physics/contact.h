#pragma once
// Helpers of contact resolution.
#include "base/vector.h"

namespace Physics {

// x = K^-1 b for a symmetric 3x3 matrix K given by its six distinct entries
// K00, K01, K02, K11, K12, K22 (cofactors over the determinant).
void mulSInv(float *x, const float *k, Qv::Vector3_float b);

// A vector across the direction d: d crossed with the unit axis of d's
// smallest component. Sparks and impact effects are oriented by it.
Qv::Vector3_float getUpAcross(const Qv::Vector3_float &d);

} // namespace Physics
