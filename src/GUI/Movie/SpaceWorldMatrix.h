#pragma once
// The model nodes place a model's root space with a world matrix; only a
// transformable space takes one.
#include "scene/space.h"

namespace GUIMovie {

// Nothing for a null or not transformable space.
inline void SetSpaceWorldMatrix(Qv::Fp::Space* space, const Qv::Matrix_float& matrix)
{
    if (space && space->isTransformable())
        static_cast<Qv::Fp::Transformable*>(space)->setWorldMatrix(matrix);
}

} // namespace GUIMovie
