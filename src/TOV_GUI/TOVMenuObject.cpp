/*
 * Takes a list of shared layer pointers from creation through loading, upload, frames and removal.
 * Layers come from a configuration file, from nested objects or from code, and have to be in the
 * list before addTo, since each later step just walks the list as it stands. Once postInitialize
 * has put them into the GUI root, processing and drawing go through that root and not through the
 * list. The 3D scene belongs to the GUI environment and is shared by the menu objects.
 */
#include "TOV_GUI/TOVMenuObject.h"

#include "base/config.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "render/graphics.h"
#include "render/uploadrepository.h"
#include "table_info_holder.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "Process/TextureManager.h"
#include "TOV_GUI/Layers/TOVGUILayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"

RTI_DEFINE_ABSTRACT_CLASS(cTOVGUIFlaggedRenderableLayerInterface)
void cTOVGUIFlaggedRenderableLayerInterface::InitClass(cClassRTIBase*, cTOVGUIFlaggedRenderableLayerInterface*) {}

RTI_DEFINE_ABSTRACT_CLASS(cTOVMenuObject)
void cTOVMenuObject::InitClass(cClassRTIBase*, cTOVMenuObject*) {}

namespace {

// Null when the GUI has no holder or one of another type, so callers check the result.
cTOVGUIParamHolder* Environment()
{
    return dynamic_cast<cTOVGUIParamHolder*>(GUI::gGUI.GetParamHolder());
}

// Bits 0 to 2 of a clear: colour, depth, stencil.
constexpr Qv::u32 ClearDepthBuffer = 2;

} // namespace

Qv::Fp::Scene* TOVGUIScene()
{
    cTOVGUIParamHolder* environment = Environment();
    if (!environment)
        return nullptr;
    // The movies place their models through the model-adding operations of
    // Fp::Scene, which adds no state to the scene it views.
    return static_cast<Qv::Fp::Scene*>(&environment->GetScene());
}

// The scene is looked up only here: an object built before the environment is in place keeps a
// null scene and skips the scene steps of prerender and RenderSceneToPrimary.
cTOVMenuObject::cTOVMenuObject() : m_Scene(TOVGUIScene()) {}

// Inside a destructor this runs the destroy of this class, never an override in a derived one.
// After an earlier destroy the list is empty and nothing happens.
cTOVMenuObject::~cTOVMenuObject() { destroy(); }

void cTOVMenuObject::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (!serializer || !node.value.isStruct())
        return;
    const cObjectPtr object = serializer->CreateObject(node);
    if (object.IsNull())
        return;
    if (GUI::cGUILayer* layer = object.Cast<GUI::cGUILayer>()) {
        m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(layer));
        return;
    }
    GUI::log_gui.log_(Qv::LogError, "cTOVMenuObject: the object %n is no layer, dropped", node.name);
    // No list has taken the object, so it has to be deleted here.
    cObjectPtr dropped = object;
    dropped.Delete();
}

bool cTOVMenuObject::CreateFrom(const Qv::PureString& fileName)
{
    Qv::EmbeddedString<256> path;
    // Without a holder the path is just the file name.
    path.format("%n%n", GUI::gGUI.GetParamHolder() ? GUI::gGUI.GetParamHolder()->GetConfigPath() : Qv::PureString(),
                fileName);
    LayerList created;
    // Starts with the loader's own verdict and can only turn false below.
    bool whole = GUI::cGUILayer::CreateLayersFrom(path.view(), created, true);
    for (int i = 0; i < created.getCount(); ++i) {
        GUI::cGUILayer* layer = created[i].get();
        // A layer that does not derive from cTOVCheckedLayer is accepted without this check.
        if (const auto* checked = dynamic_cast<const cTOVCheckedLayer*>(layer)) {
            const Qv::String fault = checked->GetConfigFault();
            if (!fault.isEmpty()) {
                whole = false;
                // The layer is still left out and the result still false; only the second log line
                // is saved.
                if (checked->IsFaultLogged())
                    continue;
                Qv::EmbeddedString<512> message;
                message.format("cTOVMenuObject: %n: the layer %n: %n, left out", path.view(), layer->GetLayerName(),
                               static_cast<const Qv::PureString&>(fault));
                GUI::log_gui.log_(Qv::LogError, "%n", message.view());
                continue;
            }
        }
        m_Layers.add(created[i]);
    }
    // False does not mean that nothing was added: with three layers, the second faulty, the first
    // and third are in the list.
    return whole;
}

void cTOVMenuObject::AddGUILayer(GUI::cGUILayer* layer)
{
    if (layer)
        m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(layer));
}

Qv::s32 cTOVMenuObject::addTo(Qv::LoadRepository& repository)
{
    // A separate loop, so that every app layer knows its owner before the first Initialize runs.
    for (int i = 0; i < m_Layers.getCount(); ++i) {
        GUI::cGUILayer* layer = m_Layers[i].get();
        const cObjectPtr object(layer, layer->GetClass());
        const cObjectPtr app = object.GetInterface(&cTOVGUILayerInterface::s_ClassRTI);
        // GetInterface has already adjusted the pointer to the interface, and it is null for a
        // layer that does not offer it.
        if (auto* appLayer = static_cast<cTOVGUILayerInterface*>(app.m_Object))
            appLayer->SetOwner(this);
    }
    cGraphicsLib& library = GUI::gGUI.GetGraphicsLib();
    for (int i = 0; i < m_Layers.getCount(); ++i)
        m_Layers[i]->Initialize(repository, &library);
    library.Initialize(false);
    return 0;
}

void cTOVMenuObject::initialize(Qv::UploadRepository& repository)
{
    for (int i = 0; i < m_Layers.getCount(); ++i)
        m_Layers[i]->Upload(repository);
    GUI::gGUI.GetGraphicsLib().Upload(repository);
}

void cTOVMenuObject::upload()
{
    GUI::gGUI.GetGraphicsLib().Upload();
    gTableInfoHolder.OnUpload();
    if (displayManager.m_GraphicsContext)
        TextureManager::Get()->OnUpload(*displayManager.m_GraphicsContext);
}

void cTOVMenuObject::postInitialize()
{
    GUI::gGUI.GetGraphicsLib().PostInitialize();
    for (int i = 0; i < m_Layers.getCount(); ++i) {
        // Each layer is finished before it joins the root, which therefore gets no half-prepared
        // layer from here.
        m_Layers[i]->PostInitialize();
        GUI::gGUI.AddGUILayer(m_Layers[i].get());
    }
    // Comes last, after the layers' PostInitialize. Unlike the holder's destructor, this call
    // passes no true, so configurations still held stay cached.
    if (cTOVGUIParamHolder* environment = Environment())
        environment->GetConfigLoader().CloseCached();
}

// The counterpart of upload for the graphics side; the layers stay in the list and in the root
// until destroy.
void cTOVMenuObject::removeFrom()
{
    GUI::gGUI.GetGraphicsLib().RemoveFrom();
    gTableInfoHolder.OnRemoveFrom();
    if (displayManager.m_GraphicsContext)
        TextureManager::Get()->OnRemoveFrom(*displayManager.m_GraphicsContext);
}

void cTOVMenuObject::destroy()
{
    for (int i = 0; i < m_Layers.getCount(); ++i) {
        // Leaves the root first, so that the root does not go on using a destroyed layer.
        GUI::gGUI.RemoveGUILayer(m_Layers[i].get());
        m_Layers[i]->Destroy();
    }
    m_Layers.destroy();
}

// Advances the whole GUI root, not just this object's layers, so two menu objects forwarding the
// same frame would advance it twice.
void cTOVMenuObject::process(float dt) { GUI::gGUI.Process(dt); }

void cTOVMenuObject::prerender()
{
    GUI::gGUI.PreRender();
    if (m_Scene && displayManager.m_GraphicsContext)
        m_Scene->updateOn(*displayManager.m_GraphicsContext);
}

void cTOVMenuObject::render() {}

void cTOVMenuObject::OnResolutionChanged() { GUI::gGUI.OnResolutionChanged(); }

void cTOVMenuObject::PreparePrimaryRender(Qv::u32 flags)
{
    Qv::Graphics* graphics = displayManager.getGraphics();
    if (!graphics)
        return;
    // With CurrentFrameBuffer the caller's target and viewport stay. The depth clear below is
    // independent of it: flags 0x1200 skip this block but still clear the depth.
    if (!(flags & TOVGUIRender::CurrentFrameBuffer)) {
        displayManager.setMainFrameBuffer();
        graphics->setViewport(0, 0, displayManager.m_Width, displayManager.m_Height);
    }
    if (flags & TOVGUIRender::ClearDepth)
        graphics->clear(ClearDepthBuffer);
}

void cTOVMenuObject::RenderSceneToPrimary()
{
    Qv::Graphics* graphics = displayManager.getGraphics();
    if (!graphics || !m_Scene)
        return;
    // Movies that go take their cameras out of the shared GUI scene, and the
    // scene does not move its current camera's index with them: an index
    // that no longer names a camera leaves the graphics' camera in place.
    // That is the normal way of a screen that closes (the result screen's
    // movie going back to the main menu), so it is only a notice.
    const int current = m_Scene->getCurrentCamera();
    // -1 is valid and means no current camera. With two cameras -1, 0 and 1 pass, while 2 is
    // reset.
    if (current < -1 || current >= m_Scene->getCameras().getCount()) {
        if (GUI::log_gui.isLogging(Qv::LogNotice))
            GUI::log_gui.log_(Qv::LogNotice, "GUI scene: current camera %n of %n cameras is gone; drawn without it",
                              Qv::fs32(current), Qv::fs32(m_Scene->getCameras().getCount()));
        // The reset also keeps the notice from being repeated every frame.
        m_Scene->setCurrentCamera(-1);
    }
    m_Scene->render(*graphics, Qv::RenderFlags());
}

void cTOVMenuObject::FinishPrimaryRender(Qv::u32 flags)
{
    // Tests the same flag as PreparePrimaryRender, so the post effect runs only over the frame
    // buffer chosen there.
    if (!(flags & TOVGUIRender::CurrentFrameBuffer) && displayManager.getGraphics())
        displayManager.calculatePostEffect();
}

void cTOVMenuObject::RenderFlaggedRenderables(Qv::u32 flags)
{
    // These are the root's layers, so those added by other menu objects draw too.
    const GUI::cGUI::LayerList& layers = GUI::gGUI.GetActiveLayers();
    for (int i = 0; i < layers.getCount(); ++i) {
        GUI::cGUILayer* layer = layers[i].get();
        const cObjectPtr object(layer, layer->GetClass());
        const cObjectPtr renderable = object.GetInterface(&cTOVGUIFlaggedRenderableLayerInterface::s_ClassRTI);
        if (auto* flagged = static_cast<cTOVGUIFlaggedRenderableLayerInterface*>(renderable.m_Object))
            flagged->Render(static_cast<int>(flags));
    }
}

void cTOVMenuObject::RenderFullFrame(Qv::u32 flags)
{
    PreparePrimaryRender(flags);
    RenderSceneToPrimary();
    RenderFlaggedRenderables(flags);
    FinishPrimaryRender(flags);
    if ((flags & TOVGUIRender::ClearDepthAfterPostEffect) && displayManager.glowEnabled())
        if (Qv::Graphics* graphics = displayManager.getGraphics())
            graphics->clear(ClearDepthBuffer);
    // A flagged layer thus gets two Render calls per frame and tells them apart by this bit: flags
    // 0x1001 arrive first as 0x1001, then as 0x1801.
    RenderFlaggedRenderables(flags | TOVGUIRender::AfterPostEffect);
}
