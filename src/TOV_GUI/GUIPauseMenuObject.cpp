/*
 * Connects a running table with the GUI: it opens the pause screens, shows the in-game layer
 * during play and draws the GUI to the primary and secondary targets. postInitialize looks up the
 * layers by name or role and keeps them until destroy. From then on the state is not stored but
 * read from the layers: IsPauseMenuActive asks which are active, and process, IsTablePaused,
 * RenderTable and the render flags follow from such answers. Drawing runs in a fixed order for
 * each target: prepare, optional scene, GUI pass, finish, and a last pass after the post effect.
 * Without a GUI the flow steps and the drawing do nothing.
 */
#include "TOV_GUI/GUIPauseMenuObject.h"

#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Events/MetricStatistics.h"
#include "Game/TOVGame.h"
#include "Events/Vocabulary/TableEvents.h"
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"
#include "TOV_GUI/GUIMainMenuObject.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InGameUIInterface.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/Layers/OpMenuModeLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/format.h"
#include "display_manager.h"
#include "game_flow.h"
#include "gui_skin.h"
#include "render/graphics.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS_WITH(cGUIPauseMenuObject, tTOVMenuObjectClassRTI<cGUIPauseMenuObject>)

void cGUIPauseMenuObject::InitClass(cClassRTIBase* rti, cGUIPauseMenuObject* p) { rti->AddParent<cTOVMenuObject>(p); }

namespace {

// The GUI exists: the program's environment is installed in the GUI root.
bool HasGUI() { return GUI::gGUI.GetParamHolder() != nullptr; }

// Before the environment is installed there is nobody to tell, so the event is dropped.
void TriggerInGameGUIEvent(bool activated)
{
    cTOVGUIParamHolder* environment = cTOVGUIParamHolder::Get();
    if (!environment)
        return;
    if (activated)
        environment->GetInGameGUIActivatedEvent().Trigger();
    else
        environment->GetInGameGUIDeactivatedEvent().Trigger();
}

bool IsLayerActive(const Qv::SharedPointer<GUI::cGUILayer>& layer) { return layer && layer->IsActive(); }

} // namespace

cGUIPauseMenuObject::cGUIPauseMenuObject() = default;

// destroy may already have run as a flow step, so its own part must bear a second run; it does so
// by clearing each pointer it has dealt with.
cGUIPauseMenuObject::~cGUIPauseMenuObject() { destroy(); }

cGUIPauseMenuObject* cGUIPauseMenuObject::GetCurrentMenu()
{
    // Gives null when there is no current pause menu and also when it is of another class.
    return dynamic_cast<cGUIPauseMenuObject*>(cTablePauseMenuInterface::GetCurrent());
}

// ---------------------------------------------------------------- flow steps

Qv::s32 cGUIPauseMenuObject::addTo(Qv::LoadRepository& repository)
{
    if (!HasGUI())
        return 0;
    return cTOVMenuObject::addTo(repository);
}

void cGUIPauseMenuObject::initialize(Qv::UploadRepository& repository)
{
    if (HasGUI())
        cTOVMenuObject::initialize(repository);
}

void cGUIPauseMenuObject::upload()
{
    if (HasGUI())
        cTOVMenuObject::upload();
}

void cGUIPauseMenuObject::postInitialize()
{
    // Without a GUI there are no layers to find, yet the object still counts as ready and the
    // table is not drawn behind a menu.
    if (!HasGUI()) {
        m_RenderTableBehind = false;
        m_GUIReady = true;
        return;
    }
    cTOVMenuObject::postInitialize();
    m_InGameLayer = GUI::gGUI.GetGUILayerByName(Qv::PureString(cInGameUIInterface::LayerName));
    // m_InGame is an interface of the layer that m_InGameLayer holds, so the two are set and
    // dropped together. A layer without the interface is let go at once.
    m_InGame = cInGameUIInterface::Of(m_InGameLayer.get());
    if (!m_InGame)
        m_InGameLayer.release();
    if (m_InGame)
        m_InGame->Activate(0);
    // The activation is announced here even when no in-game layer was found; process announces
    // later changes only when there is one.
    TriggerInGameGUIEvent(true);

    m_PauseScreenLayer.release();
    const GUI::cGUI::LayerList& layers = GUI::gGUI.GetLayers();
    // The loop does not stop at the first match: every active main screen layer is closed, and the
    // last match becomes the pause layer.
    for (int i = 0; i < layers.getCount(); ++i) {
        auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(layers[i].get());
        if (!screens || !TOVIsMainScreenLayer(screens))
            continue;
        m_PauseScreenLayer = layers[i];
        // Screens the menus left open close now. (A popup layer keeps its
        // popup: the message-box handler still holds its instance.)
        if (screens->IsActive())
            screens->Deactivated();
    }
    // The flag limits the message to once per object, however often this step runs.
    if (!m_PauseScreenLayer && !m_NoPauseLayerLogged) {
        m_NoPauseLayerLogged = true;
        GUI::log_gui.log_(Qv::LogError, "pause menu: %n defines no main screen layer; pausing opens nothing",
                          Qv::PureString(ConfigFile));
    }
    m_InfoPaneLayer = GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane"));
    m_GroupInfoPaneLayer = GUI::gGUI.GetGUILayerByName(Qv::PureString("GroupInfoPane"));
    m_BundleLayer = GUI::gGUI.GetGUILayerByName(Qv::PureString("Bundles"));

    // The screen is optional. When it is missing the pointer stays null, and IsPauseMenuActive
    // then takes any active pause layer for a pause.
    m_SkinOnlyScreen = nullptr;
    if (GUI::cGUIScreenCollection* screens = PauseScreens())
        if (screens->FindScreenByName(Qv::PureString(SkinOnlyScreen)) >= 0)
            m_SkinOnlyScreen = screens->GetScreenByName(Qv::PureString(SkinOnlyScreen));
    m_RenderTableBehind = false;
    // Allows ChangeToMainMenu to work again for the new session.
    m_Leaving = false;
    m_GUIReady = true;
}

void cGUIPauseMenuObject::removeFrom()
{
    if (HasGUI())
        cTOVMenuObject::removeFrom();
}

void cGUIPauseMenuObject::destroy()
{
    // The in-game interface must be deactivated before its layer is released below. The skin-only
    // screen belongs to the pause layer, so its pointer is cleared along with that layer.
    if (m_InGame)
        m_InGame->Deactivate(0);
    m_InGame = nullptr;
    m_InGameLayer.release();
    m_PauseScreenLayer.release();
    m_InfoPaneLayer.release();
    m_GroupInfoPaneLayer.release();
    m_BundleLayer.release();
    m_SkinOnlyScreen = nullptr;
    m_GUIReady = false;
    m_Leaving = false;
    cTOVMenuObject::destroy();
}

void cGUIPauseMenuObject::process(float dt)
{
    if (!HasGUI())
        return;
    // The in-game layer is the counterpart of the pause menu: one goes when the other comes. The
    // layer's own IsActive tells whether a switch is still due, so an event goes out only together
    // with a switch. Opening or closing a menu therefore takes effect here at the next call, not
    // in the request itself.
    const bool paused = IsPauseMenuActive();
    if (m_InGame) {
        if (paused && m_InGame->IsActive()) {
            m_InGame->Deactivate(0);
            TriggerInGameGUIEvent(false);
        } else if (!paused && !m_InGame->IsActive()) {
            m_InGame->Activate(0);
            TriggerInGameGUIEvent(true);
        }
    }
    cTOVMenuObject::process(dt);
}

void cGUIPauseMenuObject::OnResolutionChanged()
{
    if (HasGUI())
        cTOVMenuObject::OnResolutionChanged();
}

Qv::Fp::Space* cGUIPauseMenuObject::Get3DCameraSpace() const
{
    // Null when the pause layer offers no screen interface, so callers must be ready for no space.
    const cTOVScreenLayerInterface* screens = TOVScreenLayerInterfaceOf(m_PauseScreenLayer.get());
    return screens ? screens->Get3DCameraSpace() : nullptr;
}

// ---------------------------------------------------------------- questions

GUI::cGUIScreenCollection* cGUIPauseMenuObject::PauseScreens() const
{
    return dynamic_cast<GUI::cGUIScreenCollection*>(m_PauseScreenLayer.get());
}

// An active bundle layer counts as a pause by itself. The pause layer counts too, except while its
// skin-only screen is active: then the layer is active, but the game is not taken as paused.
bool cGUIPauseMenuObject::IsPauseMenuActive() const
{
    if (IsLayerActive(m_BundleLayer))
        return true;
    if (IsLayerActive(m_PauseScreenLayer))
        return !(m_SkinOnlyScreen && m_SkinOnlyScreen->IsActive());
    return false;
}

// With m_RenderTableBehind set, an open menu does not stop the table: this gives false while
// RenderTable gives true.
bool cGUIPauseMenuObject::IsTablePaused() const { return IsPauseMenuActive() && !m_RenderTableBehind; }

bool cGUIPauseMenuObject::RenderTable() const
{
    if (IsPauseMenuActive())
        return m_RenderTableBehind;
    // During play the in-game layer may draw the table itself, and then the default table render
    // must stay off. Without such a layer the default is used.
    return m_InGame ? m_InGame->UseDefaultTableRender() : true;
}

bool cGUIPauseMenuObject::IsInGameGUIDrawingTable() const
{
    // Besides wanting its own table render, the layer must be active, so this is false while
    // process has it switched off.
    return m_InGame && m_InGame->IsActive() && !m_InGame->UseDefaultTableRender();
}

Qv::u32 cGUIPauseMenuObject::GetRenderTargetFlags() const
{
    // This asks the layers directly instead of IsPauseMenuActive, so the skin-only screen also
    // gets the pause flags although it does not count as a pause.
    Qv::u32 flags =
        IsLayerActive(m_PauseScreenLayer) || IsLayerActive(m_BundleLayer) ? PauseRenderFlags : PlayRenderFlags;
    // An open message box asks for a depth clear before the last pass, which
    // RenderGUIToPrimaryAfterPost and its secondary twin carry out.
    if (cGUIMsgBoxHandler::IsAnyActive())
        flags |= TOVGUIRender::ClearDepthAfterPostEffect;
    return flags;
}

// ---------------------------------------------------------------- requests

void cGUIPauseMenuObject::Activate(const Qv::PureString& screen, unsigned int flags)
{
    // An active collection is navigated to the screen; an inactive one has to be activated with
    // it. Without a pause layer nothing opens.
    if (GUI::cGUIScreenCollection* screens = PauseScreens()) {
        if (screens->IsActive())
            screens->NavToEntryPoint(screen, flags, 0);
        else
            screens->Activate(screen, flags);
    }
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder(); holder && !holder->IsVertextToPixelScaleValid())
        holder->UpdateVertexToPixelScale();
}

void cGUIPauseMenuObject::OpenPauseScreen(const Qv::PureString& screen)
{
    // The skin of the active table is set before the screen opens. The sound, the pause event and
    // the statistics flush follow even when there was no layer to open.
    ActivateGUISkin(gActiveTableID);
    Activate(screen, 0);
    gGUISFX.PlaySlot(cGUISFX::Pause);
    cZoruzozPauseGameEvent event;
    event.Trigger();
    cMetricStat::Get().OnFlush();
}

void cGUIPauseMenuObject::OnPause()
{
    // Mode -1 and mode 1 have their own screens; every other value, 0 included, gets the plain
    // pause screen.
    const char* screen = m_GameMode == -1 ? SSPauseScreen : m_GameMode == 1 ? MultiPauseScreen : PauseScreen;
    OpenPauseScreen(Qv::PureString(screen));
}

void cGUIPauseMenuObject::OnPauseToAvatar() { OpenPauseScreen(Qv::PureString(AvatarScreen)); }

void cGUIPauseMenuObject::ChangeToMainMenu()
{
    // The table may ask every frame until the flow changes: one way out.
    if (m_Leaving)
        return;
    // Set before anything else, so a repeated request returns above. Only postInitialize and
    // destroy clear it.
    m_Leaving = true;
    GUI::cGUIScreenCollection* screens = PauseScreens();
    const Qv::PureString loading(LoadingScreen);
    // The name is looked up first, so a missing layer or screen gives null and leads to the direct
    // change below.
    GUI::cGUIScreen* screen =
        screens && screens->FindScreenByName(loading) >= 0 ? screens->GetScreenByName(loading) : nullptr;
    auto* handler = screen ? dynamic_cast<cLoadingScreen*>(screen->GetHandler()) : nullptr;
    if (handler) {
        // The loading screen gets the next flow object before it is opened, and the change of flow
        // is then left to it. A handler implies a screen and thus a collection, which is why
        // screens is used without a test.
        handler->SetGFObject(new cGUIMainMenuGameFlowObject(nullptr, nullptr, false));
        screens->NavForward(loading, 3, 0);
    } else if (HasGUI()) {
        // Without a loading screen the main menu follows at once.
        GUI::log_gui.log_(Qv::LogError, "pause menu: %n has no %n screen; the main menu follows without it",
                          Qv::PureString(ConfigFile), loading);
        gameFlow.changeTo(new cGUIMainMenuGameFlowObject(nullptr, nullptr, false));
    }
    // The exit event goes out on each path, even without a GUI, but only once per departure
    // because of m_Leaving.
    cZoruzozExitSessionEvent event;
    event.Trigger();
}

void cGUIPauseMenuObject::OnDeactivatePauseMenu()
{
    if (GUI::cGUIScreenCollection* screens = PauseScreens())
        screens->Deactivate(0);
    // The info panes are layers of their own and do not close with the pause screens. A layer that
    // was not found gives null in the cast and is skipped. The bundle layer is left alone, and
    // while it is active IsPauseMenuActive stays true.
    for (GUI::cGUILayer* layer : {m_InfoPaneLayer.get(), m_GroupInfoPaneLayer.get()})
        if (auto* pane = dynamic_cast<cInfoPaneLayer*>(layer))
            pane->Deactivate(0);
}

void cGUIPauseMenuObject::ShowTableGUI()
{
    if (m_InGame)
        m_InGame->Show();
}

void cGUIPauseMenuObject::HideTableGUI()
{
    if (m_InGame)
        m_InGame->Hide();
}

// ---------------------------------------------------------------- notices

bool cGUIPauseMenuObject::IsNotifyWindowRdy() const { return m_InGame && m_InGame->IsNotifyWindowRdy(); }

bool cGUIPauseMenuObject::IsNotifyCounterActive() const { return m_InGame && m_InGame->IsNotifyCounterActive(); }

void cGUIPauseMenuObject::SetNotify(const Qv::PureUcs2& text)
{
    // Without an in-game layer the text is dropped, not kept for later; the two questions above
    // answer false in that case.
    if (m_InGame)
        m_InGame->SetNotify(text);
}

void cGUIPauseMenuObject::ResetNotify()
{
    if (m_InGame)
        m_InGame->ResetNotify();
}

void cGUIPauseMenuObject::OnResetTable()
{
    if (m_InGame)
        m_InGame->OnResetTable();
}

void cGUIPauseMenuObject::ShowOperatorMenuOverlay(bool shown)
{
    if (!IsGUIReady())
        return;
    // The layer is looked up on each call, not kept as a member, so destroy has nothing to release
    // for it. The local pointer holds it until the call is done.
    const Qv::SharedPointer<GUI::cGUILayer> layer =
        GUI::gGUI.GetGUILayerByName(Qv::PureString(cOpMenuModeLayer::LayerName));
    auto* overlay = dynamic_cast<cOpMenuModeLayer*>(layer.get());
    if (!overlay)
        return;
    if (shown)
        overlay->Activate(0);
    else
        overlay->Deactivate(0);
}

// ---------------------------------------------------------------- rendering

void cGUIPauseMenuObject::render()
{
    if (!HasGUI())
        return;
    // The flag limits drawing to the primary target; otherwise the secondary is completed first
    // and the primary follows.
    if (m_RenderFlags & TOVGUIRender::PrimaryOnly) {
        RenderGUIToPrimary(m_RenderFlags);
        return;
    }
    RenderGUIToSecondary(m_RenderFlags);
    RenderGUIToPrimary(m_RenderFlags);
}

bool cGUIPauseMenuObject::ComposesPrimary(Qv::u32 flags) const
{
    // Primary alone is composed here. Primary with CurrentFrameBuffer is not, because the GUI then
    // goes over the caller's finished frame; adding ScenePrimary makes it true again.
    // RenderGUIToPrimary applies the same rule, so change both together.
    return HasGUI() && (flags & TOVGUIRender::Primary) &&
           (!(flags & TOVGUIRender::CurrentFrameBuffer) || (flags & TOVGUIRender::ScenePrimary));
}

void cGUIPauseMenuObject::RenderGUIToPrimary(Qv::u32 flags)
{
    if (!HasGUI() || !(flags & TOVGUIRender::Primary))
        return;
    // Drawing the scene here outranks drawing over the caller's frame, so the bit is removed
    // before the prepare and finish steps see it.
    if (flags & TOVGUIRender::ScenePrimary)
        flags &= ~TOVGUIRender::CurrentFrameBuffer;
    PreparePrimaryRender(flags);
    if (flags & TOVGUIRender::ScenePrimary)
        RenderSceneToPrimary();
    // Exactly one pass bit is set and the other removed, so the renderables can tell which target
    // is being drawn even if the caller's flags held both.
    RenderFlaggedRenderables((flags | TOVGUIRender::PassPrimary) & ~TOVGUIRender::PassSecondary);
    // Over a frame the caller composed already, a second composite of the
    // main frame buffer would only cover what the GUI drew just now.
    FinishPrimaryRender(flags);
    // This comes after the finish step so that the post effect does not touch what is drawn here.
    RenderGUIToPrimaryAfterPost(flags);
}

void cGUIPauseMenuObject::RenderGUIToPrimaryAfterPost(Qv::u32 flags)
{
    // The clear needs both the request flag and an enabled glow; without glow the depth stays as
    // the earlier pass left it.
    if ((flags & TOVGUIRender::ClearDepthAfterPostEffect) && displayManager.glowEnabled())
        if (Qv::Graphics* graphics = displayManager.getGraphics())
            graphics->clear(2);
    RenderFlaggedRenderables((flags | TOVGUIRender::AfterPostEffect | TOVGUIRender::PassPrimary) &
                             ~TOVGUIRender::PassSecondary);
}

void cGUIPauseMenuObject::RenderGUIToSecondary(Qv::u32 flags)
{
    // The test for PrimaryOnly is repeated from render because this method can also be called
    // directly.
    if (!HasGUI() || !(flags & TOVGUIRender::Secondary) || (flags & TOVGUIRender::PrimaryOnly))
        return;
    // The same order as for the primary, but without a rule for CurrentFrameBuffer: the flags go
    // through as they came.
    PrepareSecondaryRender(flags);
    if (flags & TOVGUIRender::SceneSecondary)
        RenderSceneToSecondary();
    RenderFlaggedRenderables((flags | TOVGUIRender::PassSecondary) & ~TOVGUIRender::PassPrimary);
    FinishSecondaryRender(flags);
    RenderGUIToSecondaryAfterPost(flags);
}

void cGUIPauseMenuObject::RenderGUIToSecondaryAfterPost(Qv::u32 flags)
{
    if ((flags & TOVGUIRender::ClearDepthAfterPostEffect) && displayManager.glowEnabled())
        if (Qv::Graphics* graphics = displayManager.getGraphics())
            graphics->clear(2);
    // Mirrors the primary version with the pass bits swapped; a change to one usually belongs in
    // the other.
    RenderFlaggedRenderables((flags | TOVGUIRender::AfterPostEffect | TOVGUIRender::PassSecondary) &
                             ~TOVGUIRender::PassPrimary);
}
