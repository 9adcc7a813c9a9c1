/*
 * Runs the main menu as one stage of the game flow: the flow object loads or takes over a menu
 * object, forwards the flow's calls to it and deletes it at the end. Where the flow object holds
 * the default layers, they go before the menu in loading, initialising and post-initialising.
 * Post-initialising finds the main screen layer, starts the music and opens the root screen;
 * destroying ends the music, the event registration and the hold on the audio-visual display. Each
 * frame is cleared by the flow object, then drawn by the menu object.
 */
#include "TOV_GUI/GUIMainMenuObject.h"

#include "Events/Vocabulary/ProfileEvents.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/PopUpMessageBoxAtStartUpProcess.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "Process/PlatformLib/BlockAllocator.h"
#include "display_manager.h"
#include "gui_skin.h"
#include "platform_glue.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "sfx_manager.h"
#include "table_info_holder.h"
#include "user_profile.h"

RTI_DEFINE_CLASS_WITH(cGUIMainMenuObject, tTOVMenuObjectClassRTI<cGUIMainMenuObject>)

void cGUIMainMenuObject::InitClass(cClassRTIBase* rti, cGUIMainMenuObject* p) { rti->AddParent<cTOVMenuObject>(p); }

namespace {

// The corrupt-profile box's only button writes the profile anew. The box may
// outlive the menu object, so the button calls this object, not the menu.
struct sProfileRewrite {
    void Write(cGUIMsgBoxProcess*) { userProfile.forceWrite(true); }
};
sProfileRewrite s_ProfileRewrite;

} // namespace

void TOVClearMenuFrame(Qv::Graphics& graphics)
{
    displayManager.setMainFrameBuffer();
    graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
    graphics.clear(0xFF);
    if (displayManager.m_GraphicsContext)
        displayManager.m_GraphicsContext->syncCachedStates();
}

// --------------------------------------------------------------------------
// cGUIMainMenuObject

cGUIMainMenuObject::~cGUIMainMenuObject() { destroy(); }

void cGUIMainMenuObject::postInitialize()
{
    cTOVMenuObject::postInitialize();
    m_TablesChanged.Register(gTableInfoHolder.tablesChanged,
                             Qv::Delegate<void()>::create<&cGUIMainMenuObject::OnTablesChanged>(this));
    gameAllocator.destroy();
    m_MainScreenLayer.release();
    const GUI::cGUI::LayerList& layers = GUI::gGUI.GetLayers();
    // Searched from the end, so the last main screen layer in the list wins when there are
    // several.
    for (int i = layers.getCount() - 1; i >= 0; --i)
        if (TOVIsMainScreenLayer(layers[i].get())) {
            m_MainScreenLayer = layers[i];
            break;
        }
    showPromotion();
    gGUISFX.StartMenuMusic();
    // Without a screen collection the failure is only logged and the entry goes on, so the steps
    // below must not rely on an open screen.
    if (auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(m_MainScreenLayer.get()))
        screens->Activate(Qv::PureString(RootScreen), m_FirstStart ? FirstStartFlags : 0u);
    else
        GUI::log_gui.log_(Qv::LogError, "main menu: %n defines no main screen layer, no root screen opens",
                          Qv::PureString(ConfigFile));
    cGUIMainMenuObject::OnResolutionChanged();
    gApplet.SetPresence(Qv::PureString(Presence));
    if (m_FirstStart) {
        if (userProfile.isCorrupt()) {
            const char* key = userProfile.isCopiedProfile() ? "SYS_PROFILE_COPY" : "PROFILE_CORRUPT";
            auto* box = new cGUIMsgBoxProcess(Qv::PureString(key), 2, 1, 0);
            box->AddFunction(Qv::PureString("MBOK"), 0,
                             cGUIMsgBoxProcess::Function::create<&sProfileRewrite::Write>(&s_ProfileRewrite), 0);
        }
        gAVCHandler.Init(userProfile.m_Flags.m_Words[0], false);
    }
    new cPopUpMessageBoxAtStartUpProcess(m_FirstStart);
    // The flag pairs this call with the one in destroy, so the display is taken once and given
    // back once however often either method runs.
    if (!m_DisplayDisabled) {
        gAVCHandler.DisableDisplay();
        m_DisplayDisabled = true;
    }
    gApplet.SetMainMenuReached(true);
    if (m_FirstStart) {
        cTOVGame::Get().OnStartupFinished();
        cStartupFinishedEvent().Trigger();
    }
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder(); holder && !holder->IsVertextToPixelScaleValid())
        holder->UpdateVertexToPixelScale();
}

void cGUIMainMenuObject::OnTablesChanged() { RefreshGUISkin(gActiveTableID); }

// Called by the flow object and then once more by the destructor, so each step has to bear
// repeating; the display flag keeps the second pass from enabling the display twice.
void cGUIMainMenuObject::destroy()
{
    // Goes first, so that a change of the tables cannot reach a menu object already being taken
    // apart.
    m_TablesChanged.Unregister();
    cTOVMenuObject::destroy();
    m_MainScreenLayer.release();
    gGUISFX.StopMenuMusic();
    if (m_DisplayDisabled) {
        gAVCHandler.EnableDisplay();
        m_DisplayDisabled = false;
    }
}

void cGUIMainMenuObject::process(float dt) { cTOVMenuObject::process(dt); }

void cGUIMainMenuObject::render()
{
    PreparePrimaryRender(RenderFlags);
    RenderSceneToPrimary();
    RenderFlaggedRenderables(RenderFlags);
    FinishPrimaryRender(RenderFlags);
    RenderGUIToPrimaryAfterPost(RenderFlags);
}

void cGUIMainMenuObject::RenderGUIToPrimaryAfterPost(Qv::u32 flags)
{
    // Both conditions count: with the glow off the depth buffer is kept even though RenderFlags
    // asks for the clear.
    if ((flags & TOVGUIRender::ClearDepthAfterPostEffect) && displayManager.glowEnabled())
        if (Qv::Graphics* graphics = displayManager.getGraphics())
            graphics->clear(2);
    RenderFlaggedRenderables(flags | TOVGUIRender::AfterPostEffect);
}

Qv::Fp::Space* cGUIMainMenuObject::Get3DCameraSpace() const
{
    const cTOVScreenLayerInterface* screens = TOVScreenLayerInterfaceOf(m_MainScreenLayer.get());
    return screens ? screens->Get3DCameraSpace() : nullptr;
}

// --------------------------------------------------------------------------
// cGUIMainMenuGameFlowObject

cGUIMainMenuGameFlowObject::cGUIMainMenuGameFlowObject(cGUIMainMenuObject* menu, cTOVDefaultLayersHolder* holder,
                                                       bool firstStart)
{
    // A handed-over menu is already loaded, so addTo skips it, but it still goes through
    // initialising and belongs to this object from here on.
    if (menu) {
        m_Menu = menu;
        m_Holder = holder;
        m_Load = false;
        return;
    }
    m_Menu = new cGUIMainMenuObject(firstStart);
    // m_Holder stays null when the default layers are already added, and the later steps then
    // leave them alone.
    if (cTOVGUIParamHolder* environment = cTOVGUIParamHolder::Get())
        if (!environment->GetDefaultLayersHolder().IsAdded())
            m_Holder = &environment->GetDefaultLayersHolder();
    m_Load = true;
}

// destroy sets the pointer to null, so a menu already deleted there is not deleted again.
cGUIMainMenuGameFlowObject::~cGUIMainMenuGameFlowObject() { delete m_Menu; }

Qv::s32 cGUIMainMenuGameFlowObject::addTo(Qv::LoadRepository& repository)
{
    if (m_Load) {
        if (m_Holder)
            m_Holder->addTo(repository);
        m_Menu->CreateFrom(Qv::PureString(cGUIMainMenuObject::ConfigFile));
        m_Menu->addTo(repository);
    }
    gGUISFX.LoadMenuMusicIfNotLoaded();
    return 0;
}

void cGUIMainMenuGameFlowObject::initialize(Qv::UploadRepository& repository)
{
    if (m_Holder)
        m_Holder->initialize(repository);
    m_Menu->initialize(repository);
}

void cGUIMainMenuGameFlowObject::upload() { m_Menu->upload(); }

void cGUIMainMenuGameFlowObject::postInitialize()
{
    // Voices of both types are paused before the first is killed, and the cleanup of non-GUI
    // sounds comes after both.
    for (int type : {SfxManager::VoiceEffects, SfxManager::VoicePhysical})
        sfxManager.pauseAllByType(type);
    for (int type : {SfxManager::VoiceEffects, SfxManager::VoicePhysical})
        sfxManager.killAllByType(type);
    sfxManager.cleanupNonGui();
    if (m_Holder)
        m_Holder->postInitialize();
    m_Menu->postInitialize();
}

void cGUIMainMenuGameFlowObject::removeFrom() { m_Menu->removeFrom(); }

void cGUIMainMenuGameFlowObject::destroy()
{
    // A repeated call ends here. After the first one the forwarding methods must not be called, as
    // they use m_Menu without a check. The holder is not touched: the flow object does not own it.
    if (!m_Menu)
        return;
    m_Menu->destroy();
    delete m_Menu;
    m_Menu = nullptr;
}

void cGUIMainMenuGameFlowObject::process(float dt) { m_Menu->process(dt); }

void cGUIMainMenuGameFlowObject::prerender() { m_Menu->prerender(); }

void cGUIMainMenuGameFlowObject::render(Qv::Graphics& graphics)
{
    TOVClearMenuFrame(graphics);
    m_Menu->render();
}

void cGUIMainMenuGameFlowObject::onResolutionChanged() { m_Menu->OnResolutionChanged(); }
