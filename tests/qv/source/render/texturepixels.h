#pragma once
// The pixel bytes of a plane texture, every level, for comparing in tests.
#include <vector>

#include "render/texture.h"

namespace texturetest {

inline std::vector<Qv::u8> pixelsOf(const Qv::PlaneTexture& t)
{
    return std::vector<Qv::u8>(t.m_pixels, t.m_pixels + t.pixelsSizeInBytes());
}

} // namespace texturetest
