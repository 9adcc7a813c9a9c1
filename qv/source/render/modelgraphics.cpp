// The renderer's side of the models: their graphics resources go to a
// context, or to an upload repository, through a scene of their own.
#include "render/bitmaprepository.h"
#include "render/texture.h"
#include "render/uploadrepository.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/scene.h"

namespace Qv {

namespace {

// The model's textures that are loaded (a slot still waiting for its file
// has none).
template<class F>
void forEachTexture(const DynamicArray<s32>& textures, F f)
{
    for (s32 id : textures)
        if (Texture* texture = bitmapRepository.texture(id))
            f(*texture);
}

void updateManagers()
{
    bitmapRepository.updateBitmapManagers();
    materialRepository.updateMaterialManagers();
}

} // namespace

void tModel<Fp::Tc, 32u>::upload(GraphicsContext& context, bool freeAfterUpload)
{
    updateManagers();
    Fp::Scene scene;
    scene.add(*this);
    scene.upload(context, freeAfterUpload);
    uploadTextures(context, freeAfterUpload);
}

void tModel<Fp::Tc, 32u>::uploadTextures(GraphicsContext& context, bool freeAfterUpload)
{
    forEachTexture(m_textures, [&](Texture& t) { t.upload(context, freeAfterUpload); });
}

void tModel<Fp::Tc, 32u>::removeFrom(GraphicsContext& context)
{
    updateManagers();
    Fp::Scene scene;
    scene.add(*this);
    scene.removeFrom(context);
    removeTexturesFrom(context);
}

void tModel<Fp::Tc, 32u>::removeTexturesFrom(GraphicsContext& context)
{
    forEachTexture(m_textures, [&](Texture& t) { t.removeFrom(context); });
}

void tModel<Fp::Tc, 32u>::addTo(UploadRepository& repository)
{
    Fp::Scene scene;
    scene.add(*this);
    scene.addTo(repository);
    forEachTexture(m_textures, [&](Texture& t) { repository.add(t); });
}

} // namespace Qv
