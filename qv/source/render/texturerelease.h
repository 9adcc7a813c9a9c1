#pragma once
// The materials and shaders hold references to textures of the bitmap
// repository; dropping the last one destroys the texture with the allocator
// the repository made it from.
#include "render/bitmaprepository.h"
#include "render/texture.h"

namespace Qv {

// Drops one reference to the texture, if any.
inline void releaseTexture(Texture* texture)
{
    if (texture && texture->dropReference())
        Texture::destroy(texture, bitmapRepository.m_objectAllocator);
}

} // namespace Qv
