/*
 * Loads and builds the parts of an in-game HUD and stores the on-screen-button states pushed in
 * through the component interface. The object is registered with FRInterface from construction to
 * destruction, so states may arrive before Initialize; the setter therefore touches plain members
 * and one global only. Initialize creates the movie, button and plunger, and PostInitialize then
 * shows the movie and binds the nodes, which need the movie's root.
 */
#include "TOV_GUI/Layers/ClassicInGameGUILayer.h"

#include "CFrond/Common/FRInterface.h"
#include "TOV_GUI/Components/InGamePlaneButton.h"
#include "TOV_GUI/Components/InGamePlunger.h"
#include "applet.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/loadrepository.h"
#include "table_hud_layout.h"

RTI_DEFINE_CLASS_WITH(cInGameGUILayer, GUI::tGUILayerClassRTI)

void cInGameGUILayer::InitClass(cClassRTIBase* rti, cInGameGUILayer* p)
{
    rti->AddParent<cTOVGUILayer>(p);
}

cInGameGUILayer::cInGameGUILayer()
{
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->RegisterComponentInterface(this);
}

cInGameGUILayer::~cInGameGUILayer()
{
    // The movie is shared with the launch button, so it is hidden explicitly instead of relying on
    // the pointer's release. After Destroy has hidden it, the IsShown test skips this.
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->UnregisterComponentInterface(this);
}

void cInGameGUILayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    Qv::EmbeddedString<512> challenge;
    // The two parts are joined without a separator, so a path "gfx/" gives
    // "gfx/tablegui_challenge.qva". Without a parameter holder the bare file name is used.
    challenge.format(Qv::PureString("%n%n"), holder ? holder->GetGFxPath() : Qv::PureString(),
                     Qv::PureString("tablegui_challenge.qva"));
    repository.add(Qv::ConstString(challenge.view()), m_ChallengeAnimation);

    m_Movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString("ingame_gui.cfg")));
    m_Movie->Initialize(repository, library, &m_Scene);

    // Both components receive m_Group here, ahead of m_Group.Initialize() below.
    m_LaunchButton = new cInGamePlaneButton(&m_Group, m_Movie, Qv::PureString("Root.SelectionButton"), LaunchComponent);
    // Only the table's state would bring it up.
    m_LaunchButton->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    m_LaunchButton->AddTo(&m_TouchHandler);
    m_Plunger = new cSimpleInGamePlunger(&m_Group, 5, 0);
    m_Group.Initialize();
}

void cInGameGUILayer::PostInitialize()
{
    m_LaunchStateChanged = false;
    m_CursorShown = false;
    m_ScreensLayer = GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens"));
    if (m_Movie) {
        m_Movie->PostInitialize();
        m_Movie->Show();
    }
    m_Group.PostInitialize();
    // Entry i here is bound to entry i of paths, so both lists must change together: index 7 pairs
    // m_TimesUpAnim with "Root.TimesUp.Anim".
    cGUIQVMovieNodeOwner* const nodes[] = {&m_NotifyText, &m_NotifyWindow, &m_CompText,  &m_PlungerHelp,
                                           &m_TimerAnim,  &m_TimerGlow,    &m_TimesUp,   &m_TimesUpAnim,
                                           &m_RaceOver,   &m_RaceOverAnim, &m_CameraIcon};
    const char* const paths[] = {"Root.NotifyText", "Root.NotifyWindow", "Root.CompText",   "Root.PlungerHelp",
                                 "Root.TimerAnim",  "Root.TimerGlow",    "Root.TimesUp",    "Root.TimesUp.Anim",
                                 "Root.RaceOver",   "Root.RaceOver.Anim", "Root.CameraBtn.Icon"};
    // Catches lists of different length, but not two entries in swapped order.
    static_assert(sizeof(nodes) / sizeof(nodes[0]) == sizeof(paths) / sizeof(paths[0]));
    for (size_t i = 0; i < sizeof(paths) / sizeof(paths[0]); ++i) {
        if (m_Movie && m_Movie->GetRoot())
            nodes[i]->Set(m_Movie, Qv::PureString(paths[i]));
        else
            nodes[i]->Invalidate();
    }
}

void cInGameGUILayer::Destroy()
{
    if (m_CursorShown) {
        gApplet.HideCursor();
        m_CursorShown = false;
    }
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    m_ScreensLayer.release();
}

void cInGameGUILayer::SetResolution()
{
    // The plunger is null until Initialize has run; a resolution change before that is ignored.
    if (m_Plunger && m_Plunger->IsActive())
        m_Plunger->OnResolutionChanged();
}

void cInGameGUILayer::SetOSBComponentState(FREngine*, int component, const OSBState& state)
{
    switch (component) {
    case LaunchComponent:
        m_LaunchState = state;
        launchButtonPos = static_cast<OSBPosition>(state.position);
        // Raised on every launch update, even if the new state equals the old one.
        m_LaunchStateChanged = true;
        break;
    case 5:
        m_Enabled5 = state.enabled;
        break;
    case 6:
        m_Enabled6 = state.enabled;
        break;
    default:
        break;
    }
}

void cInGameGUILayer::GetOSBComponentState(FREngine*, int component, OSBState& state) const
{
    state = component == LaunchComponent ? m_LaunchState : OSBState();
}

bool cInGameGUILayer::GetComponentEnabled(int component) const
{
    // Component 2 answers false here whatever its stored state; that state is read through
    // GetLaunchState.
    return component == 5 ? m_Enabled5 : component == 6 ? m_Enabled6 : false;
}
