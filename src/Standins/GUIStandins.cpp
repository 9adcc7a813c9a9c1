#include "Standins/GUIStandins.h"

#include "display_manager.h"
#include "Standins/StandinCalls.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "render/bitmaploader.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/texture.h"
#include "scene/space.h"

cGUIPauseMenuObject* cGUIPauseMenuObject::s_Current = nullptr;

namespace {

// The plane's surface's material parameter "textureSampler", or -1.
Qv::EffectMaterial* planeMaterial(Qv::Fp::Space* plane, int surface, Qv::s32& parameter)
{
    parameter = -1;
    Qv::Fp::Renderable* renderable = plane ? plane->getRenderable() : nullptr;
    if (!renderable || surface < 0 || surface >= renderable->nSurfaces())
        return nullptr;
    auto* material = dynamic_cast<Qv::EffectMaterial*>(renderable->surface(surface)->material());
    if (material)
        parameter = material->findParameterIndexByName(Qv::PureString("textureSampler"));
    return parameter >= 0 ? material : nullptr;
}

} // namespace

bool cGUIQVTexture::Create(const Qv::PureString& fileName, bool upload)
{
    Destroy();
    Qv::s32 slot = Qv::bitmapRepository.findTexture(fileName);
    Qv::Texture* texture = slot >= 0 ? Qv::bitmapRepository.texture(slot) : nullptr;
    if (!texture && Qv::fileSystem->exists(fileName)) {
        texture = Qv::BitmapLoader::sloadTexture(fileName, nullptr, nullptr);
        if (texture)
            Qv::bitmapRepository.add(*texture, true);
    }
    if (!texture)
        return false;
    Hold(texture);
    if (upload)
        Upload();
    return true;
}

void cGUIQVTexture::CreateRef(Qv::Fp::Space* plane, int surface)
{
    Destroy();
    Qv::s32 parameter = -1;
    if (Qv::EffectMaterial* material = planeMaterial(plane, surface, parameter))
        if (Qv::Texture* texture = material->m_parameters[parameter].texture()) {
            Hold(texture);
            Upload();
        }
}

void cGUIQVTexture::SetPlane(Qv::Fp::Space* plane, int surface)
{
    Qv::s32 parameter = -1;
    if (Qv::EffectMaterial* material = planeMaterial(plane, surface, parameter))
        material->setParameterValue(parameter, m_Texture);
}

void cGUIQVTexture::Hold(Qv::Texture* texture)
{
    texture->addReference();
    m_Texture = texture;
}

void cGUIQVTexture::Set(Qv::Texture* texture)
{
    if (texture == m_Texture)
        return;
    Destroy();
    if (texture) {
        Hold(texture);
        Upload();
    }
}

void cGUIQVTexture::Upload()
{
    if (m_Texture && !m_Uploaded && displayManager.m_GraphicsContext) {
        m_Texture->upload(*displayManager.m_GraphicsContext, false);
        m_Uploaded = true;
    }
}

void cGUIQVTexture::Destroy()
{
    if (!m_Texture)
        return;
    if (m_Uploaded && displayManager.m_GraphicsContext)
        m_Texture->removeFrom(*displayManager.m_GraphicsContext);
    m_Uploaded = false;
    Qv::Texture* texture = m_Texture;
    m_Texture = nullptr;
    if (texture->dropReference())
        Qv::Texture::destroy(texture, nullptr);
}

void cGUIPauseMenuObject::CreateFrom(const Qv::PureString& configName)
{
    Qv::String text("cGUIPauseMenuObject::CreateFrom ");
    text += configName;
    Standins::recordCall(text);
}

void cGUIPauseMenuObject::addTo(Qv::LoadRepository&)
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::addTo"));
}

void cGUIPauseMenuObject::initialize()
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::initialize"));
}

void cGUIPauseMenuObject::postInitialize()
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::postInitialize"));
}

void cGUIPauseMenuObject::removeFrom()
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::removeFrom"));
}

void cGUIPauseMenuObject::destroy()
{
    destroyLayers();
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::destroy"));
}

void cGUIPauseMenuObject::AddGUILayer(cMetaGameInfoLayer* layer)
{
    m_Layers.add(layer);
    Qv::String text;
    text.format(Qv::PureString("cGUIPauseMenuObject::AddGUILayer %n %n"), Qv::PureString(layer->m_Name),
                Qv::fs32(layer->m_Slot));
    Standins::recordCall(text);
}

void cGUIPauseMenuObject::destroyLayers()
{
    m_Layers.deleteAll();
    m_Layers.removeAll();
}

void cGUIPauseMenuObject::OnResolutionChanged()
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::OnResolutionChanged"));
}

void cGUIPauseMenuObject::SetNotify(const Qv::PureUcs2& text)
{
    m_Notify = text;
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::SetNotify"));
}

void cGUIPauseMenuObject::OnResetTable()
{
    ++m_Resets;
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::OnResetTable"));
}

int cGUISFX::FindSFX(const Qv::PureString&)
{
    return -1;
}

void cGUISFX::PlaySFX(int wave)
{
    Qv::String call;
    call.format("cGUISFX::PlaySFX %n", Qv::fs32(wave));
    Standins::recordCall(call);
}
