// Placeholders of the context-side texture operations until the graphics
// context exists; each is the orderly stop.
#include "base/syserror.h"
#include "render/texture.h"

namespace Qv {

// These are the same ten members that texturegl.cpp defines, so a program links one of the two
// files and never both. The upload limits and the format test of texturegl.cpp have no counterpart
// here. Arguments stay unnamed because nothing reads them: the stop comes before any output, such
// as lock's buffer, is set.
u32 Texture::getTextureObject(const GraphicsContext&) const { fatalStop("no graphics context yet"); }
void PlaneTexture::upload(GraphicsContext&, bool) { fatalStop("no graphics context yet"); }
void PlaneTexture::removeFrom(GraphicsContext&) { fatalStop("no graphics context yet"); }
void PlaneTexture::createOn(GraphicsContext&) { fatalStop("no graphics context yet"); }
void PlaneTexture::destroyOn(GraphicsContext&) { fatalStop("no graphics context yet"); }
void PlaneTexture::lock(GraphicsContext&, s32, u8*&, s32&) { fatalStop("no graphics context yet"); }
void PlaneTexture::unlock(GraphicsContext&, s32) { fatalStop("no graphics context yet"); }
void PlaneTexture::setMipmap(GraphicsContext&, s32, const u8*) { fatalStop("no graphics context yet"); }
void CubeTexture::upload(GraphicsContext&, bool) { fatalStop("no graphics context yet"); }
void CubeTexture::removeFrom(GraphicsContext&) { fatalStop("no graphics context yet"); }

} // namespace Qv
