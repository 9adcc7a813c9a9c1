/*
 * Brings a menu screen up in two stages and takes it down again. Activate clears the old
 * furniture, then OnPreActivate keeps asking the screen layer for the places the screen needs, and
 * once they are held OnPlacesHeld shows the pane, title and buttons and joins the key chain.
 * Deactivate only notes the reason; Deactivated and the destructor give back what was taken,
 * guided by the held flags. Keys and shortcuts are translated into GUI buttons and sent to the
 * layer, and DoNavigation picks the next focus among components, the layer's Back and Home, and
 * the info pane. Home on a pause menu leads out of the table to the main menu, if need be after a
 * question.
 */
#include "TOV_GUI/Screens/DelayedActivationScreen.h"

#include <utility>

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Events/Vocabulary/TableEvents.h"
#include "platform_glue.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMainMenuObject.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "base/format.h"
#include "base/log.h"
#include "game_flow.h"
#include "string_table.h"
#include "table_info_holder.h"

namespace {

// Key codes 0-7 and the GUI button each stands for (-1: not taken).
constexpr int kKeyButtons[8] = {6, 5, 7, 4, -1, 0, 1, 1};
// Shortcut kinds 0-3 and their GUI buttons.
constexpr int kShortcutButtons[4] = {0, 1, 3, 2};

const Qv::PureString kRootScreen("KORTableCollectionScreen");
const Qv::PureString kLoadingScreen("LoadingScreen");
const Qv::PureString kExitQuestion("REALLYWANTEXITTOMAINMENU");

using TOVGUIHelpers::LocalText;

// Asks whether to leave the table for the main menu: "CONTINUE" leaves,
// "MBCANCEL" stays.
void AskExit(cDelayedActivationScreen* screen, const Qv::PureString& key)
{
    // The box gets a raw pointer to the screen for its callback, so the screen must still exist
    // when the player answers CONTINUE. MBCANCEL has no function bound, so nothing here runs on
    // it.
    auto* box = new cGUIMsgBoxProcess(key, 4, 1, 0);
    box->AddFunction(Qv::PureString("CONTINUE"), 0,
                     cGUIMsgBoxProcess::Function::create<&cDelayedActivationScreen::OnExitToMainMenu_Yes>(screen));
    box->AddFunction(Qv::PureString("MBCANCEL"), 1);
}

} // namespace

// The quoted names are what the properties are known by, independent of the member names: a member
// can be renamed freely, a string cannot without breaking whoever sets the property by name.
RTI_DEFINE_CLASS(cDelayedActivationScreen)
void cDelayedActivationScreen::InitClass(cClassRTIBase* rti, cDelayedActivationScreen* p)
{
    rti->AddParent<cOrientedScreenHandler>(p);
    rti->AddProperty(RTIProperty("LockMenuSpot", RTI_MEMBER(p, m_LockMenuSpot)));
    rti->AddProperty(RTIProperty("LockInfoPaneSpot", RTI_MEMBER(p, m_LockInfoPaneSpot)));
    rti->AddProperty(RTIProperty("LockScreen", RTI_MEMBER(p, m_LockScreen)));
    rti->AddProperty(RTIProperty("TableNameToTitle", RTI_MEMBER(p, m_TableNameToTitle)));
    rti->AddProperty(RTIProperty("UseBackButton", RTI_MEMBER(p, m_UseBackButton)));
    rti->AddProperty(RTIProperty("UseHomeButton", RTI_MEMBER(p, m_UseHomeButton)));
    rti->AddProperty(RTIProperty("DisableTooltip", RTI_MEMBER(p, m_DisableTooltip)));
    rti->AddProperty(RTIProperty("OnlineStateRequired", RTI_MEMBER(p, m_OnlineStateRequired)));
    rti->AddProperty(RTIProperty("HandleAVC", RTI_MEMBER(p, m_HandleAVC)));
    rti->AddProperty(RTIProperty("UseAutoNav", RTI_MEMBER(p, m_UseAutoNav)));
    rti->AddProperty(RTIProperty("StartBGChangeASAP", RTI_MEMBER(p, m_StartBGChangeASAP)));
    rti->AddProperty(RTIProperty("BGState", RTI_MEMBER(p, m_BGState)));
    // The title key goes through its setter, where the others bind straight to the member, so that
    // the length check also runs for a key set as a property.
    rti->AddProperty(RTISetterProperty<cDelayedActivationScreen, cDelayedActivationScreen, const Qv::String&>(
        "TitleKey", p, &cDelayedActivationScreen::SetTitleKey));
    rti->AddProperty(RTIProperty("ButtonSetAreaName", RTI_MEMBER(p, m_ButtonSetAreaName)));
}

cDelayedActivationScreen::cDelayedActivationScreen()
{
    // Back and Home stand in the screen's navigation only when the screen
    // uses them.
    m_HomeNavNode.SetEnabled(false);
    m_BackNavNode.SetEnabled(false);
}

cDelayedActivationScreen::~cDelayedActivationScreen()
{
    // A screen that goes while shown leaves the layer's key chain and spots.
    ReleasePlaces();
    // Goes by the flag alone, without asking m_HandleAVC as Deactivated does, so a DisableDisplay
    // still outstanding is matched by an EnableDisplay whatever the property says by now.
    if (m_AVCHeld) {
        m_AVCHeld = false;
        gAVCHandler.EnableDisplay();
    }
    // The chain was given the address of a member of this object, so it has to be taken out before
    // that member is destroyed.
    RemoveKeyboardEventHandler(&m_KeyboardHandler);
}

// ---------------------------------------------------------------------------
// The layer

cTOVScreenLayer* cDelayedActivationScreen::GetScreenLayer() const
{
    // The cast gives null both for a screen without a collection and for one in another kind of
    // collection; callers treat the two alike.
    return dynamic_cast<cTOVScreenLayer*>(m_Collection);
}

cTabletScreenLayerHandler* cDelayedActivationScreen::GetLayerHandler() const
{
    cTOVScreenLayer* layer = GetScreenLayer();
    return layer ? dynamic_cast<cTabletScreenLayerHandler*>(layer->GetHandler()) : nullptr;
}

bool cDelayedActivationScreen::IsScreenActive() const
{
    return m_Screen && m_Screen->GetState() == GUI::cGUIScreen::StateActive;
}

// ---------------------------------------------------------------------------
// Initialisation

void cDelayedActivationScreen::OnPostInitialize()
{
    // Component events reach MyComponentCallback first, which looks after the tooltip and then
    // passes them on to OnComponentEvent.
    if (m_ComponentGroup)
        m_ComponentGroup->SetEventDelegate(
            GUI::cGUIComponentGroup::EventDelegate::create<&cDelayedActivationScreen::MyComponentCallback>(this));
    if (m_UseAutoNav && m_NavigationLayout) {
        m_NavigationLayout->SetNavigationFunction(
            GUI::cGUINavigationLayout::NavigationFunction::create<&cDelayedActivationScreen::DoNavigation>(this));
        if (m_ComponentGroup) {
            for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i) {
                GUI::cGUIComponent* component = m_ComponentGroup->GetComponentByIndex(i);
                if (auto* nav = component ? component->GetInterface<cTOVAutoNavInterfaceBase>() : nullptr)
                    nav->SetNavigationLayout(m_NavigationLayout);
            }
        }
    }
    // Back wins the first focus when both are used.
    for (auto [used, node] : {std::pair{m_UseHomeButton, &m_HomeNavNode}, std::pair{m_UseBackButton, &m_BackNavNode}}) {
        node->SetEnabled(used);
        // A node that is not used stays disabled, gets no layout and cannot become the default
        // node.
        if (!used)
            continue;
        node->m_Layout = m_NavigationLayout;
        if (m_NavigationLayout)
            m_NavigationLayout->SetDefaultNode(node);
    }
    m_ShortcutButtonCallback = Qv::Delegate<void(int, int)>::create<&cDelayedActivationScreen::OnShortcutButtonEven>(this);
    FindButtonSetArea();
    // The event is built once with the screen's name, or an empty name without a screen, and the
    // same object is triggered again on later entries.
    m_EntryEvent = std::make_unique<cZoruzozOnEnterScreenEvent>(
        Qv::String(m_Screen ? m_Screen->GetName() : Qv::PureString()));
    m_ActivationEventFired = false;
    m_KeyboardHandler.m_Owner = this;
    m_KeyboardHandler.m_HasFocus = false;
    SetupNodes();
}

void cDelayedActivationScreen::FindButtonSetArea()
{
    // Cleared before the lookup, so that a missing name, movie or node leaves no area from an
    // earlier movie behind. ActivateButtonLayer then passes null instead of an area.
    m_ButtonSetArea.Invalidate();
    if (m_ButtonSetAreaName.isEmpty() || !m_Screen || !m_Screen->GetMovie())
        return;
    if (cGUIQVMovieNode* node = m_Screen->GetMovie()->GetNode(m_ButtonSetAreaName))
        m_ButtonSetArea.Set(m_Screen->GetMovie(), node);
    else
        GUI::log_gui.log_(Qv::LogWarning, "screen %n: no button-set area \"%n\" in its movie",
                          m_Screen->GetName(), m_ButtonSetAreaName);
}

void cDelayedActivationScreen::OnOrientationChanged(int orientation)
{
    // The base class goes first; the area is then looked up in whatever movie the screen holds
    // after the change.
    cOrientedScreenHandler::OnOrientationChanged(orientation);
    if (!m_ButtonSetAreaName.isEmpty())
        FindButtonSetArea();
}

// ---------------------------------------------------------------------------
// Activation

void cDelayedActivationScreen::Activate(int param)
{
    m_ActivationParam = param;
    m_ScreenLockHeld = false;
    // Held means that there is nothing left to wait for: a spot the screen does not ask for starts
    // as held. With LockMenuSpot off, m_MenuSpotHeld is true from the start and OnPreActivate
    // never requests that spot. The screen lock starts as false instead, which is why the test
    // there also looks at m_LockScreen.
    m_InfoPaneSpotHeld = !m_LockInfoPaneSpot;
    m_MenuSpotHeld = !m_LockMenuSpot;
    if (cTabletScreenLayerHandler* handler = GetLayerHandler()) {
        // The argument is the layer's animate flag: the old title is animated away only when this
        // screen has none to put in its place.
        handler->HideTitle(!HasTitle());
        handler->HideTooltip(false);
        // Only the buttons this screen does without are hidden here. One that it uses is left as
        // it is until OnPlacesHeld binds it to this screen's node, so it need not vanish between
        // two screens that both use it.
        if (!m_UseBackButton)
            handler->HideBackButton();
        if (!m_UseHomeButton)
            handler->HideHomeButton();
    }
    if (m_LockInfoPaneSpot) {
        DeactivateGroupInfoPanel();
        DeactivateInfoPanel();
    }
    // The background changes either here, before the places are held, or in OnPlacesHeld,
    // depending on m_StartBGChangeASAP. A reactivation changes it in neither place.
    if (m_StartBGChangeASAP && param != ReactivationParam)
        if (cTabletScreenLayerHandler* handler = GetLayerHandler())
            handler->ChangeBGState(m_BGState);
}

// Returns false until the places are all held, and is meant to be called again until then. A place
// once granted is kept and not requested twice: if the menu spot is granted and the info pane spot
// refused, the next call asks for the info pane spot only.
bool cDelayedActivationScreen::OnPreActivate(float)
{
    cTOVScreenLayer* layer = GetScreenLayer();
    if (layer) {
        if (!m_MenuSpotHeld)
            m_MenuSpotHeld = layer->LockRightMenuSpot(this);
        if (!m_InfoPaneSpotHeld)
            m_InfoPaneSpotHeld = layer->LockInfoPaneSpot(this);
        if (m_LockScreen && !m_ScreenLockHeld)
            m_ScreenLockHeld = layer->LockScreen(this);
    } else {
        // Outside a screen layer there is nothing to wait for.
        m_MenuSpotHeld = m_InfoPaneSpotHeld = true;
        // Copies the wish, so that the test below passes whether or not a screen lock was asked
        // for.
        m_ScreenLockHeld = m_LockScreen;
    }
    if (!m_MenuSpotHeld || !m_InfoPaneSpotHeld || (m_LockScreen && !m_ScreenLockHeld))
        return false;
    OnPlacesHeld();
    return true;
}

// The second half of the activation, run by OnPreActivate once nothing is left to wait for.
// Whatever must not appear while another screen still holds the places belongs here and not in
// Activate.
void cDelayedActivationScreen::OnPlacesHeld()
{
    if (!m_LockInfoPaneSpot) {
        if (gGroupSelected)
            ActivateGroupInfoPane();
        else
            ActivateInfoPane();
    }
    cTabletScreenLayerHandler* handler = GetLayerHandler();
    if (handler) {
        if (!m_StartBGChangeASAP && m_ActivationParam != ReactivationParam)
            handler->ChangeBGState(m_BGState);
        SetupTitle();
        if (m_UseHomeButton)
            handler->ShowHomeButton(&m_HomeNavNode);
        if (m_UseBackButton)
            handler->ShowBackButton(&m_BackNavNode);
    }
    // The flag pairs one DisableDisplay with one EnableDisplay, so running this again before
    // Deactivated does not disable a second time.
    if (!m_HandleAVC && !m_AVCHeld) {
        m_AVCHeld = true;
        gAVCHandler.DisableDisplay();
    }
    // Triggered once per entry. Deactivated clears the flag unless its reason was
    // ReactivationParam, so a screen that goes and comes back that way does not report a new
    // entry.
    if (!m_ActivationEventFired) {
        m_ActivationEventFired = true;
        TriggerActivationEvent();
    }
    // Removed first so that the handler is in the chain no more than once; this does nothing if it
    // was not there. It is then added anew and takes the focus.
    RemoveKeyboardEventHandler(&m_KeyboardHandler);
    AddKeyboardEventHandler(&m_KeyboardHandler, true);
}

void cDelayedActivationScreen::SetupTitle()
{
    // An explicit title key wins over the table's name. The name is used only with
    // TableNameToTitle set, an active table (its ID is not -1), table info for it and a key for
    // its name; if one of these is lacking, no title is set.
    if (!m_TitleKey.isEmpty()) {
        SetTitle(LocalText(m_TitleKey.view()), 0);
        return;
    }
    if (!m_TableNameToTitle || gActiveTableID == -1 || !gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID))
        return;
    if (const char* key = GetCindersTableNameLocKey(gActiveTableID))
        SetTitle(LocalText(Qv::PureString(key)), 0);
}

// Overwrites the activation's parameter with the reason for leaving, which Deactivated compares
// with ReactivationParam. The places stay held until then.
void cDelayedActivationScreen::Deactivate(int param) { m_ActivationParam = param; }

void cDelayedActivationScreen::ReleasePlaces()
{
    if (cTOVScreenLayer* layer = GetScreenLayer()) {
        if (m_MenuSpotHeld)
            layer->UnlockRightMenuSpot(this);
        if (m_InfoPaneSpotHeld)
            layer->UnlockInfoPaneSpot(this);
        if (m_ScreenLockHeld)
            layer->UnlockScreen(this);
    }
    // Cleared even without a layer, so a second call, such as the destructor's after Deactivated,
    // releases nothing again.
    m_MenuSpotHeld = m_InfoPaneSpotHeld = m_ScreenLockHeld = false;
}

void cDelayedActivationScreen::Deactivated()
{
    ReleasePlaces();
    if (!m_HandleAVC && m_AVCHeld) {
        m_AVCHeld = false;
        gAVCHandler.EnableDisplay();
    }
    if (m_ActivationParam != ReactivationParam)
        m_ActivationEventFired = false;
    RemoveKeyboardEventHandler(&m_KeyboardHandler);
}

void cDelayedActivationScreen::TriggerActivationEvent() const
{
    if (m_EntryEvent)
        m_EntryEvent->Trigger();
}

// ---------------------------------------------------------------------------
// The furniture

void cDelayedActivationScreen::SetTitleKey(const Qv::String& key)
{
    // Only warns: the key is still stored, and a cut key is what SetupTitle will look up. A key of
    // exactly TitleKeyCapacity gives no warning.
    if (key.length() > TitleKeyCapacity)
        GUI::log_gui.log_(Qv::LogWarning, "title key \"%n\" is longer than 64 bytes; it is cut", key);
    m_TitleKey.set(key);
}

void cDelayedActivationScreen::SetTitle(const Qv::PureUcs2& text, int style)
{
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->SetTitle(text, style);
}

void cDelayedActivationScreen::HideTitle(bool hide)
{
    // The title is hidden in either case; the argument only decides the animate flag. On a screen
    // without a title, HideTitle(false) still passes true.
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->HideTitle(hide || !HasTitle());
}

void cDelayedActivationScreen::HideBackButton()
{
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->HideBackButton();
}

void cDelayedActivationScreen::HideHomeButton()
{
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->HideHomeButton();
}

void cDelayedActivationScreen::OnStartLoad()
{
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->OnStartLoad();
}

void cDelayedActivationScreen::OnLoadEnd()
{
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->OnLoadEnd();
}

void cDelayedActivationScreen::AddKeyboardEventHandler(GUI::cGUIFocusableKeyboardEventHandler* handler, bool focus)
{
    cTabletScreenLayerHandler* layerHandler = GetLayerHandler();
    if (!layerHandler || !handler)
        return;
    // The handler joins the chain before it asks for the focus. Without a tablet layer handler the
    // call does nothing.
    layerHandler->m_KeyHandler.AddHandler(handler);
    if (focus)
        handler->SetFocused();
}

void cDelayedActivationScreen::RemoveKeyboardEventHandler(GUI::cGUIFocusableKeyboardEventHandler* handler)
{
    // Does nothing for a handler that is not in the chain, which OnPlacesHeld and the destructor
    // rely on, since they call it without knowing.
    cTabletScreenLayerHandler* layerHandler = GetLayerHandler();
    if (!layerHandler || !handler || layerHandler->m_KeyHandler.IndexOf(handler) < 0)
        return;
    layerHandler->m_KeyHandler.RemoveHandler(handler);
}

// ---------------------------------------------------------------------------
// The info pane

namespace {

cInfoPaneLayer* FindInfoPaneLayer(const char* name)
{
    // Null when there is no layer of that name or it is of another type. The pointer is not owned:
    // use it at once and do not store it.
    return dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString(name)).get());
}

cButtonLayer* FindButtonLayer()
{
    return dynamic_cast<cButtonLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("ButtonLayer")).get());
}

} // namespace

void cDelayedActivationScreen::SetInfoPaneLayer(const char* name, bool active, bool required) const
{
    cInfoPaneLayer* layer = FindInfoPaneLayer(name);
    if (!layer) {
        // The flag affects only the warning. A missing layer is skipped either way.
        if (required)
            GUI::log_gui.log_(Qv::LogWarning, "screen %n: no info-pane layer \"%n\"",
                              m_Screen ? m_Screen->GetName() : Qv::PureString(), Qv::PureString(name));
        return;
    }
    if (active)
        layer->Activate(0);
    else
        layer->Deactivate(0);
}

void cDelayedActivationScreen::ActivateInfoPane() const { SetInfoPaneLayer("InfoPane", true, true); }
// Not required, so a GUI without a group pane gives no warning, while ActivateInfoPane does warn
// about its layer.
void cDelayedActivationScreen::ActivateGroupInfoPane() const { SetInfoPaneLayer("GroupInfoPane", true, false); }
// A screen that hides the pane needs none: without the layer (a table played
// without the menus) there is nothing to hide.
void cDelayedActivationScreen::DeactivateInfoPanel() const { SetInfoPaneLayer("InfoPane", false, false); }
void cDelayedActivationScreen::DeactivateGroupInfoPanel() const { SetInfoPaneLayer("GroupInfoPane", false, false); }

// ---------------------------------------------------------------------------
// The context button bar

void cDelayedActivationScreen::ActivateButtonLayer() { ActivateButtonLayer(m_ButtonSet); }

void cDelayedActivationScreen::ActivateButtonLayer(cButtonLayer::cButtonSet& set)
{
    cButtonLayer* layer = FindButtonLayer();
    if (!layer)
        return;
    // The buttons are exchanged before the layer is activated, so the bar comes up with this
    // screen's set. A null area tells the layer that the screen names none.
    layer->ChangeButtons(set, m_ButtonSetArea.IsValid() ? &m_ButtonSetArea : nullptr);
    layer->Activate(0);
}

void cDelayedActivationScreen::DeactivateButtonLayer()
{
    if (cButtonLayer* layer = FindButtonLayer())
        layer->Deactivate(0);
}

// ---------------------------------------------------------------------------
// Tooltip

void cDelayedActivationScreen::MyComponentCallback(int event, int id)
{
    // The tooltip is set before the screen's own handler sees the event; the event is passed on
    // whether or not tooltips are disabled.
    if (event == 1 && !m_DisableTooltip)
        SetTooltip(id);
    OnComponentEvent(event, id);
}

void cDelayedActivationScreen::SetTooltip(int id)
{
    cTabletScreenLayerHandler* handler = GetLayerHandler();
    if (!handler)
        return;
    auto* component =
        m_ComponentGroup ? dynamic_cast<cBasicGUIComponent*>(m_ComponentGroup->GetComponent(id)) : nullptr;
    // An ID without a basic component hides the tooltip, so the text of the component before it
    // does not linger.
    if (!component)
        handler->HideTooltip(false);
    else
        handler->SetTooltip(component->GetTooltip());
}

// ---------------------------------------------------------------------------
// Input

bool cDelayedActivationScreen::OnKeyEvent(GUI::sButtonEventData& event)
{
    // The bound is tested before the table is read. Code 0 becomes button 6, codes 6 and 7 both
    // become button 1, and code 4 is refused by its -1, as is 8 or above by the bound.
    if (event.m_Button >= 8 || kKeyButtons[event.m_Button] < 0)
        return false;
    cTOVScreenLayer* layer = GetScreenLayer();
    if (!layer)
        return false;
    // Works on a copy, so the caller's event keeps its key code if the layer does not take it.
    GUI::sButtonEventData button = event;
    button.m_Button = static_cast<Qv::u32>(kKeyButtons[event.m_Button]);
    return layer->OnButtonEvent(button);
}

void cDelayedActivationScreen::OnShortcutButtonEven(int state, int kind)
{
    // Only state 0 on an active screen counts, and the range check guards the table: kind 2
    // becomes button 3 and kind 3 button 2.
    if (state != 0 || !IsScreenActive() || kind < 0 || kind > 3)
        return;
    cTOVScreenLayer* layer = GetScreenLayer();
    if (!layer)
        return;
    GUI::sButtonEventData button;
    button.m_Button = static_cast<Qv::u32>(kShortcutButtons[kind]);
    layer->OnButtonEvent(button);
}

void cDelayedActivationScreen::OnGainKeyboardFocus()
{
    if (IsScreenActive() && m_NavigationLayout)
        m_NavigationLayout->OnFocused();
}

void cDelayedActivationScreen::OnLoseKeyboardFocus()
{
    // Unlike gaining the focus, losing it is passed on even when the screen is no longer active,
    // so the layout does not stay focused on a screen that is leaving.
    if (m_NavigationLayout)
        m_NavigationLayout->OnFocusLost();
}

// ---------------------------------------------------------------------------
// Focus navigation

namespace {

// Sorts one interface into the origin or the candidates.
void Collect(cTOVAutoNavInterfaceBase* nav, GUI::cGUINavigationNode* focused, bool eligible, tTOVAutoNavList& list,
             cTOVAutoNavInterfaceBase*& origin)
{
    GUI::cGUINavigationNode* node = nav ? nav->GetNavNode() : nullptr;
    if (!node)
        return;
    // The focused node becomes the origin even when it is not eligible, so the player can move
    // away from a component that has just become inactive. The origin itself is never added to the
    // candidates.
    if (node == focused)
        origin = nav;
    else if (eligible && node->IsNavigationActive())
        nav->AddTo(list);
}

} // namespace

// The layout's navigation function when UseAutoNav is set. It gathers the candidates and the
// origin, the interface that has the focus now, and lets the origin choose in the given direction.
GUI::cGUINavigationNode* cDelayedActivationScreen::DoNavigation(GUI::cGUINavigationNode* focused,
                                                                const Qv::Point2_float& direction)
{
    tTOVAutoNavList candidates;
    cTOVAutoNavInterfaceBase* origin = nullptr;

    tTOVAutoNavList artificial;
    AddArtificalNavNodes(artificial);
    for (Qv::s32 i = 0; i < artificial.getCount(); ++i)
        Collect(artificial[i], focused, true, candidates, origin);

    if (m_ComponentGroup) {
        for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i) {
            GUI::cGUIComponent* component = m_ComponentGroup->GetComponentByIndex(i);
            if (auto* nav = component ? component->GetInterface<cTOVAutoNavInterfaceBase>() : nullptr)
                Collect(nav, focused, component->IsActive(), candidates, origin);
        }
    }

    // The layer's Back and Home, through the buttons bound to our nodes.
    for (auto [used, node] : {std::pair{m_UseBackButton, &m_BackNavNode}, std::pair{m_UseHomeButton, &m_HomeNavNode}}) {
        cGUIMultiScreenButton* button = used ? node->GetButton() : nullptr;
        // The layer's buttons are shared by its screens, so one may be bound to another screen's
        // node by now; then it does not count as ours.
        if (!button || button->GetScreenNavNode() != node)
            continue;
        cTOVAutoNavInterfaceBase* nav = &button->m_AutoNav;
        // A button can be focused under its own node or under the screen's node for it, so either
        // makes it the origin. Collect knows one node only, hence the separate test.
        if (button->IsFocused() || nav->GetNavNode() == focused || node == focused)
            origin = nav;
        else if (node->IsEnabled() && button->IsNavigationActive())
            nav->AddTo(candidates);
    }

    if (cInfoPaneLayer* pane = FindInfoPaneLayer("InfoPane")) {
        tTOVAutoNavList external;
        pane->GetActiveExternalNavNodes(external);
        for (Qv::s32 i = 0; i < external.getCount(); ++i)
            Collect(external[i], focused, true, candidates, origin);
    }

    // Without an origin there is no place to start from, so no target is given.
    if (!origin)
        return nullptr;
    GUI::cGUINavigationNode* next = origin->DoNavigation(candidates, direction);
    // The layer's buttons are focused through the screen's own nodes.
    for (auto* node : {&m_BackNavNode, &m_HomeNavNode}) {
        // The candidates carry the button's own node, but the focus has to go to the screen's node
        // bound to it. If the origin chose the Back button, m_BackNavNode is returned.
        cGUIMultiScreenButton* button = node->GetButton();
        if (next && button && button->GetScreenNavNode() == node && next == button->m_AutoNav.GetNavNode())
            return node;
    }
    return next;
}

// ---------------------------------------------------------------------------
// Back, Home and the way to the main menu

void cDelayedActivationScreen::OnDefaultBack()
{
    // With fewer than two screens on the stack there is nothing to go back to, so neither the step
    // nor its sound happens.
    if (!m_Collection || m_Collection->GetStack().getCount() < 2)
        return;
    m_Collection->NavBack(1, 0, 0);
    gGUISFX.PlaySlot(BackSFX);
}

void cDelayedActivationScreen::OnDefaultHome()
{
    cTOVScreenLayer* layer = GetScreenLayer();
    if (layer && layer->IsPauseMenu()) {
        const cRunningTableGame* table = cRunningTableGame::Get();
        // Without a running table the type is 0 and NeedExitWarning returns false, so the player
        // leaves without a question.
        const int type = table ? table->GetRunningGameType() : 0;
        // These two game types ask with the same question each time, without consulting
        // NeedExitWarning.
        if (type == 1 || type == -1) {
            AskExit(this, kExitQuestion);
            return;
        }
        Qv::PureString key;
        if (NeedExitWarning(0, key))
            AskExit(this, key);
        else
            OnExitToMainMenu_Yes(nullptr);
        return;
    }
    if (!m_Collection || m_Collection->GetStack().getCount() < 2)
        return;
    m_Collection->NavBackToEntryPoint(0, 0);
    gGUISFX.PlaySlot(HomeSFX);
}

bool cDelayedActivationScreen::NeedExitWarning(int, Qv::PureString& key) const
{
    const cRunningTableGame* table = cRunningTableGame::Get();
    if (!table)
        return false;
    // Tested first because an active booster has its own text and warns even when no game is in
    // progress.
    if (table->HasActiveBooster()) {
        key = Qv::PureString("EXITGAME_PROGRESSLOST_W_BOOSTER");
        return true;
    }
    // Set before the outcome is known, so the key may be filled when the result is false; callers
    // use it only on true.
    key = Qv::PureString("EXITGAME_PROGRESSLOST");
    if (!table->HasPlayTable())
        return false;
    return table->IsGameInProgress() || table->HasTableGuideState();
}

void cDelayedActivationScreen::OnExitToMainMenu_Yes(cGUIMsgBoxProcess*)
{
    // Reached from the box's CONTINUE and directly with null, so the argument must not be used. A
    // call while the game flow is already changing is dropped, so the change is not started twice.
    if (gameFlow.isChanging())
        return;
    ChangeToMainMenu();
    gGUISFX.PlaySlot(HomeSFX);
}

void cDelayedActivationScreen::ChangeToMainMenu()
{
    if (!m_Collection)
        return;
    // With no table running, a step to the entry screen is enough. This path loads nothing and
    // triggers no exit event.
    if (!cRunningTableGame::Get()) {
        m_Collection->NavToEntryPoint(kRootScreen, 0, 0);
        return;
    }
    // The main menu is loaded anew (its own menu object and default layers):
    // the table's flow object and the layers of this screen go with the
    // change. The loading screen owns the new flow object until it hands it
    // to the game flow, and deletes it should it go first.
    GUI::cGUIScreen* loading =
        m_Collection->FindScreenByName(kLoadingScreen) >= 0 ? m_Collection->GetScreenByName(kLoadingScreen) : nullptr;
    auto* handler = loading ? dynamic_cast<cLoadingScreen*>(loading->GetHandler()) : nullptr;
    if (handler) {
        // The loading screen gets its flow object before it is navigated to, so the object is
        // there by the time the screen activates.
        handler->SetGFObject(new cGUIMainMenuGameFlowObject(nullptr, nullptr, false));
        m_Collection->NavForward(kLoadingScreen, 0, 0);
    } else {
        GUI::log_gui.log_(Qv::LogError, "screen %n: no %n screen beside it; the main menu follows without it",
                          m_Screen ? m_Screen->GetName() : Qv::PureString(), kLoadingScreen);
        // Without a usable loading screen the new object goes straight to the game flow, so the
        // player still leaves the table.
        gameFlow.changeTo(new cGUIMainMenuGameFlowObject(nullptr, nullptr, false));
    }
    // Triggered after the way out has been started, on both paths that leave a running table.
    cZoruzozExitSessionEvent event;
    event.Trigger();
}
