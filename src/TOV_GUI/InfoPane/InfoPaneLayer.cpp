/*
 * Runs the info box as a state machine, from hidden through waiting for a shared spot, moving in,
 * shown, paging and moving out. Activation only asks for the box; the per-frame step takes the
 * spot, starts the panes and advances the states as clips end. Each frame also asks the panes for
 * their data and passes a page mask to the dial. The dial in turn changes the current pane and
 * reports when a turn ends. The current pane is updated and drawn apart from the list of other
 * visible panes, so a screen should not stay in both.
 */
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"

#include "base/config.h"
#include "base/format.h"
#include "base/log.h"
#include "scene/animation.h"

#include "GUI/Components/ComponentClips.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/IndicatorComponents.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/InfoPane/InfoPane.h"
#include "TOV_GUI/InfoPane/InfoPaneDialSwitch.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/InfoPane/TableIconComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"
#include "net.h"
#include "table_info_holder.h"

namespace {

using TOVGUIHelpers::Holder;
using TOVGUIHelpers::Key;
using TOVGUIHelpers::NewMovie;
using TOVGUIHelpers::TextOf;

// Null when there is no such layer or it has another class. Callers then act as if nobody else
// wanted the spot.
cTOVScreenLayer* ScreensLayer()
{
    return dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
}

// The unchecked cast relies on AddPane, which makes the screens in m_Panes and gives each one a
// cInfoPane as its handler.
cInfoPane* PaneOf(GUI::cGUIScreen* screen) { return screen ? static_cast<cInfoPane*>(screen->GetHandler()) : nullptr; }

// Plays a clip of "Root.Anim" by name when the animation can play (any
// clip).
void PlayPaneClip(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    const cGameGUIQVAnim* player = GUIComponentClips::Player(owner, 0);
    if (player)
        GUIComponentClips::Play(owner, player->m_Animation->findClipIndexByName(Qv::PureString(name)));
}

bool AddNav(cBasicGUIComponent* component, Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>& list)
{
    if (!component)
        return false;
    cTOVAutoNavInterfaceBase* nav = component->GetInterface<cTOVAutoNavInterfaceBase>();
    return nav && cTOVAutoNavInterfaceBase::Append(list, nav);
}

} // namespace

RTI_DEFINE_CLASS_WITH(cInfoPaneLayer, GUI::tGUILayerClassRTI)

void cInfoPaneLayer::InitClass(cClassRTIBase* rti, cInfoPaneLayer* p)
{
    rti->AddParent<cTOVGUILayer>(p);
    rti->AddProperty(RTIProperty("SupportOrientationChange", RTI_MEMBER(p, m_SupportOrientationChange)));
    rti->AddProperty(RTIProperty("Focusable", RTI_MEMBER(p, m_Focusable)));
    rti->AddProperty(RTISetterProperty<cInfoPaneLayer, cInfoPaneLayer, const Qv::String&>(
        "LandscapeMovie", p, &cInfoPaneLayer::SetLandscapeMovie));
    rti->AddProperty(RTISetterProperty<cInfoPaneLayer, cInfoPaneLayer, const Qv::String&>(
        "PortraitMovie", p, &cInfoPaneLayer::SetPortraitMovie));
    rti->AddProperty(
        RTISetterProperty<cInfoPaneLayer, cInfoPaneLayer, const Qv::String&>("Movie", p, &cInfoPaneLayer::SetMovie));
    rti->AddProperty(RTISetterProperty<cInfoPaneLayer, cInfoPaneLayer, const Qv::String&>(
        "Indicator", p, &cInfoPaneLayer::SetIndicatorClass));
    rti->AddProperty(RTIProperty("IndicatorMinSize", RTI_MEMBER(p, m_IndicatorMinSize)));
    rti->AddProperty(RTISetterProperty<cInfoPaneLayer, cInfoPaneLayer, const Qv::String&>(
        "ScrollBar", p, &cInfoPaneLayer::SetScrollBarClass));
    rti->AddProperty(RTISetterProperty<cInfoPaneLayer, cInfoPaneLayer, const Qv::String&>(
        "DialSwitch", p, &cInfoPaneLayer::SetDialSwitchClass));
}

cInfoPaneLayer::cInfoPaneLayer()
{
    // The page mask has one bit per pane: the lists never grow past it.
    m_Panes.reserve(MaxPanes);
    m_ValidPanes.reserve(MaxPanes);
    m_VisiblePanes.reserve(MaxPanes);
}

cInfoPaneLayer::~cInfoPaneLayer()
{
    // The spot is given back on the way out (Deactivated); the GUI root's
    // layer list may be going away with this layer, so it is not asked.
    RemoveKeyHandler();
    for (GUI::cGUIScreen* screen : m_Panes)
        delete screen;
    m_Panes.removeAll();
}

// ---------------------------------------------------------------------------
// configuration

void cInfoPaneLayer::SetLandscapeMovie(const Qv::String& name) { NewMovie(m_LandscapeMovie, name); }
void cInfoPaneLayer::SetPortraitMovie(const Qv::String& name) { NewMovie(m_PortraitMovie, name); }
void cInfoPaneLayer::SetMovie(const Qv::String& name) { NewMovie(m_PlainMovie, name); }

// Only the class is looked up while the configuration is read; CreateComponents makes the
// component later, when the movie is there. The scroll bar and dial setters work the same way.
void cInfoPaneLayer::SetIndicatorClass(const Qv::String& name)
{
    m_IndicatorClass = InfoPaneParts::FindComponentClass(name, cBasicGUIComponent::s_ClassRTI, "Indicator");
}

void cInfoPaneLayer::SetScrollBarClass(const Qv::String& name)
{
    m_ScrollBarClass = InfoPaneParts::FindComponentClass(name, cGUIScrollBar::s_ClassRTI, "ScrollBar");
}

void cInfoPaneLayer::SetDialSwitchClass(const Qv::String& name)
{
    m_DialSwitchClass = InfoPaneParts::FindComponentClass(name, cInfoPaneDialSwitchBase::s_ClassRTI, "DialSwitch");
}

void cInfoPaneLayer::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    // Each structured node describes one pane. A plain value is passed over without a log entry,
    // while an incomplete pane is logged and left out.
    if (!node.value.isStruct())
        return;
    const Qv::Config* keys = node.value.getStruct();
    const Qv::ConfigValue* handlerValue = Key(keys, "Handler");
    const Qv::PureString movie = TextOf(Key(keys, "Movie"));
    if (!handlerValue || movie.isEmpty()) {
        GUI::log_gui.log_(Qv::LogError, Qv::PureString("info pane %n: no \"Handler\" or no \"Movie\", pane left out"),
                          static_cast<const Qv::PureString&>(node.name));
        return;
    }
    // The limit protects the page mask, where a pane's index is used as a shift in a 32-bit value.
    if (m_Panes.getCount() >= MaxPanes) {
        GUI::log_gui.log_(Qv::LogError, Qv::PureString("info pane %n: more than %n panes, pane left out"),
                          static_cast<const Qv::PureString&>(node.name), MaxPanes);
        return;
    }
    cObjectPtr object;
    // "Handler" is either a structure, from which the serializer builds a configured object, or
    // just a class name. An abstract class cannot be created and ends in the error below.
    if (handlerValue->isStruct() && serializer) {
        object = serializer->CreateObject(Qv::PureString("Handler"), *handlerValue);
    } else if (handlerValue->isText()) {
        cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(handlerValue->getText());
        if (rti && !dynamic_cast<tAbstractClassRTI*>(rti))
            object = rti->CreateObject();
    }
    cInfoPane* pane = object.IsNull() ? nullptr : object.Cast<cInfoPane>();
    if (!pane) {
        // An object of another class is deleted here, since only a real pane is handed on to
        // AddPane.
        if (!object.IsNull())
            object.Delete();
        GUI::log_gui.log_(Qv::LogError, Qv::PureString("info pane %n: its \"Handler\" makes no info pane, pane left out"),
                          static_cast<const Qv::PureString&>(node.name));
        return;
    }
    AddPane(node.name, movie, TextOf(Key(keys, "MovieP")), pane);
}

void cInfoPaneLayer::AddPane(const Qv::PureString& name, const Qv::PureString& movie,
                             const Qv::PureString& portraitMovie, cInfoPane* handler)
{
    // The count before adding is the pane's index, 0 for the first. It is also the pane's bit in
    // the page mask, and it stays valid because panes are never taken out of m_Panes one by one.
    handler->SetLayer(this, m_Panes.getCount());
    GUI::cGUIScreen* screen = nullptr;
    // The portrait movie is used only with orientation support; otherwise the pane has its one
    // movie.
    if (m_SupportOrientationChange)
        screen = new cOrientedScreen(handler, name, movie, portraitMovie, nullptr);
    else
        screen = new GUI::cGUIScreen(handler, name, movie, nullptr);
    m_Panes.add(screen);
}

cInfoPane* cInfoPaneLayer::GetPane(int index) const { return PaneOf(m_Panes[index]); }

cInfoPane* cInfoPaneLayer::GetCurrentPane() const { return PaneOf(m_CurrentPane); }

// ---------------------------------------------------------------------------
// loading

void cInfoPaneLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    m_Scene = TOVGUIScene();
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_PlainMovie};
    for (Qv::SharedPointer<cGUIQVMovie>* movie : movies)
        if (*movie && !(*movie)->IsLoaded())
            (*movie)->Initialize(repository, library, m_Scene);
    // Without orientation support the plain movie wins over the landscape one; with it the
    // landscape movie wins if there is one. StartActivate may still change to portrait before the
    // box is shown.
    m_Movie = m_PlainMovie ? m_PlainMovie : m_LandscapeMovie;
    if (m_SupportOrientationChange && m_LandscapeMovie)
        m_Movie = m_LandscapeMovie;
    for (GUI::cGUIScreen* screen : m_Panes)
        screen->Initialize(repository, library, m_Scene);
    CreateComponents();
}

void cInfoPaneLayer::CreateComponents()
{
    GUI::cGUIComponentGroup& group = m_Components;
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Movie;
    if (cBasicGUIComponent* indicator = InfoPaneParts::CreateComponent(m_IndicatorClass, group, movie,
                                                                       "Root.PaneBox.Indicator", ComponentIndicator)) {
        m_Indicator = indicator->GetInterface<cIndicatorInterface>();
        if (m_Indicator)
            m_Indicator->SetSizeLimit(m_IndicatorMinSize);
    }
    // A layer that names no dial still gets the sliding one, since paging works through the dial.
    if (!m_DialSwitchClass)
        m_DialSwitchClass = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cInfoPaneDefaultDialSwitch"));
    if (cBasicGUIComponent* dial = InfoPaneParts::CreateComponent(m_DialSwitchClass, group, movie,
                                                                  "Root.PaneBox.TouchArea", ComponentDialSwitch)) {
        m_DialSwitch = dynamic_cast<cInfoPaneDialSwitchBase*>(dial);
        if (m_DialSwitch)
            m_DialSwitch->SetLayer(this);
    }
    if (cBasicGUIComponent* bar = InfoPaneParts::CreateComponent(m_ScrollBarClass, group, movie,
                                                                 "Root.PaneBox.ScrollBar", ComponentScrollBar)) {
        m_ScrollBar = dynamic_cast<cGUIScrollBar*>(bar);
        if (m_ScrollBar)
            m_ScrollBar->SetPlayAnimOnDeactivate(false);
    }
    // The parts below are optional: a movie without the node gets no component. No pointers are
    // kept to them, so later code looks them up by id and must cope with null.
    auto has = [&movie](const char* path) { return InfoPaneParts::HasNode(movie, path); };
    if (has("Root.PaneBox.TableIcon"))
        new cTableIconComponent(&group, movie, Qv::PureString("Root.PaneBox.TableIcon"), ComponentTableIcon);
    if (has("Root.PaneBox.Header"))
        new cDynamicTextComponent(&group, movie, Qv::PureString("Root.PaneBox.Header"), ComponentHeader);
    if (has("Root.PaneBox.ArrowLeft"))
        new cPressableGUIButton(&group, movie, Qv::PureString("Root.PaneBox.ArrowLeft"), ComponentArrowLeft, -0.5f);
    if (has("Root.PaneBox.ArrowRight"))
        new cPressableGUIButton(&group, movie, Qv::PureString("Root.PaneBox.ArrowRight"), ComponentArrowRight, -0.5f);
    if (has("Root.PaneBox.PanelName"))
        new cDynamicTextComponent(&group, movie, Qv::PureString("Root.PaneBox.PanelName"), ComponentPanelName);
    if (has("Root.PaneBox.SkillzButton"))
        new cButtonSetButton(&group, movie, Qv::PureString("Root.PaneBox.SkillzButton"), ComponentSkillzButton, -0.5f);
    if (has("Root.PaneBox.ArrowUp"))
        new cPressableGUIButton(&group, movie, Qv::PureString("Root.PaneBox.ArrowUp"), ComponentArrowUp, -0.5f);
    if (has("Root.PaneBox.ArrowDown"))
        new cPressableGUIButton(&group, movie, Qv::PureString("Root.PaneBox.ArrowDown"), ComponentArrowDown, -0.5f);
    group.Initialize();
    // Components that take touches are joined to the layer's own touch handler, through which
    // OnTouchEvent and OnGestureEvent reach them.
    for (int i = 0; i < group.GetComponentCount(); ++i) {
        GUI::cGUIComponent* component = group.GetComponentByIndex(i);
        if (GUI::cGUITouchInputHandler* receiver = component->GetInterface<GUI::cGUITouchInputHandler>())
            receiver->AddTo(&m_TouchHandler);
    }
    group.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<&cInfoPaneLayer::OnComponentEvent>(this));
}

void cInfoPaneLayer::Upload(Qv::UploadRepository& repository)
{
    for (GUI::cGUIScreen* screen : m_Panes)
        screen->Upload(repository);
}

void cInfoPaneLayer::PostInitialize()
{
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_PlainMovie};
    for (Qv::SharedPointer<cGUIQVMovie>* movie : movies)
        if (*movie && (*movie)->IsLoaded())
            (*movie)->PostInitialize();
    m_Components.PostInitialize();
    SetupNodes();
    m_PageTimer = IdlePageTime;
    for (GUI::cGUIScreen* screen : m_Panes)
        screen->PostInitialize();
    if (GUI::cGUIParamHolder* holder = Holder())
        m_Orientation = static_cast<Qv::u8>(holder->GetOrientation());
    m_State = StateHidden;
}

// The two arrays run in parallel, so a node added to one needs its owner at the same place in the
// other. A missing node invalidates its owner; when the movie changes, nothing stays bound to the
// old one.
void cInfoPaneLayer::SetupNodes()
{
    const char* const paths[12] = {"Root.Anim",
                                   "Root.PaneBox",
                                   "Root.PaneBox.TouchArea.Area",
                                   "Root.PaneBox.LeftTouchArea.Area",
                                   "Root.PaneBox.RightTouchArea.Area",
                                   "Root.PaneBox.ContentClipArea",
                                   "Root.PaneBox.HeaderClipArea",
                                   "Root.PaneBox.ListBoxClipArea",
                                   "Root.PaneBox.DummySpaceLeft",
                                   "Root.PaneBox.DummySpaceMain",
                                   "Root.PaneBox.DummySpaceRight",
                                   "Root.PaneBox.Focus"};
    cGUIQVMovieNodeOwner* owners[12] = {&m_Anim,           &m_PaneBox,         &m_TouchArea,      &m_LeftTouchArea,
                                        &m_RightTouchArea, &m_ContentClipArea, &m_HeaderClipArea, &m_ListBoxClipArea,
                                        &m_DummySpaceLeft, &m_DummySpaceMain,  &m_DummySpaceRight, &m_Focus};
    for (int i = 0; i < 12; ++i) {
        if (m_Movie && m_Movie->GetNode(Qv::PureString(paths[i])))
            owners[i]->Set(m_Movie, Qv::PureString(paths[i]));
        else
            owners[i]->Invalidate();
    }
}

void cInfoPaneLayer::Destroy()
{
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    // These hold plain pointers to the screens deleted below, so they are emptied first.
    m_CurrentPane = nullptr;
    m_ValidPanes.removeAll();
    m_VisiblePanes.removeAll();
    for (GUI::cGUIScreen* screen : m_Panes)
        delete screen;
    m_Panes.removeAll();
}

// ---------------------------------------------------------------------------
// shown and hidden

void cInfoPaneLayer::Activate(unsigned int)
{
    // Only queues the layer. Process starts it once the spot is granted, and a layer already
    // waiting or on view ignores the call.
    if (m_State == StateHidden || m_State == StateMovingOut)
        m_State = StateWaitingForSpot;
}

// Starts the way out shared by hiding and by an orientation change; Process completes it when the
// clip ends. An orientation change passes false to leave the current pane active, because Process
// forgets a current pane that has gone inactive and the page could not come back.
void cInfoPaneLayer::RunOut(bool deactivateCurrent)
{
    m_PageTimer = IdlePageTime;
    if (!m_VisiblePanes.isEmpty()) {
        for (GUI::cGUIScreen* screen : m_VisiblePanes)
            if (screen != m_CurrentPane)
                screen->Deactivated();
        m_VisiblePanes.removeAll();
        if (deactivateCurrent && m_CurrentPane)
            m_CurrentPane->Deactivate(1);
    }
    if (cGameGUIQVAnim* player = GUIComponentClips::Player(m_Anim, 0)) {
        // A clip still running, such as the move in, is inverted instead of starting "out".
        if (player->m_Playing && player->m_Clip >= 0)
            player->InvertClip(player->m_Clip);
        else
            PlayPaneClip(m_Anim, "out");
    }
    m_Components.Deactivate();
    m_State = StateMovingOut;
}

void cInfoPaneLayer::Deactivate(unsigned int)
{
    // Cleared before the state checks, so hiding the layer also cancels a return asked for
    // earlier, even when it is already moving out.
    m_Reactivate = false;
    if (m_State == StateHidden || m_State == StateMovingOut)
        return;
    // A waiting layer has no way out to play: it gives up its claim to the spot and is hidden at
    // once.
    if (m_State == StateWaitingForSpot) {
        if (cTOVScreenLayer* screens = ScreensLayer())
            screens->UnlockInfoPaneSpot(this);
        m_State = StateHidden;
        return;
    }
    RunOut(true);
}

void cInfoPaneLayer::Refresh()
{
    Deactivate(0);
    // Set after Deactivate, which clears the flag. Process reads it when the move out ends and
    // then waits for the spot again instead of staying hidden.
    m_Reactivate = true;
}

// Ends the layer at once, without a clip, and gives the spot back. A second call finds the layer
// hidden and does nothing. m_CurrentPane is not cleared here, so the next activation can start on
// it.
void cInfoPaneLayer::Deactivated()
{
    if (m_State == StateHidden)
        return;
    if (m_CurrentPane && m_CurrentPane->IsActive())
        m_CurrentPane->Deactivated();
    m_Components.Deactivated();
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    if (cTOVScreenLayer* screens = ScreensLayer())
        screens->UnlockInfoPaneSpot(this);
    if (m_Focusable)
        RemoveKeyHandler();
    m_State = StateHidden;
}

void cInfoPaneLayer::AddKeyHandler()
{
    GUI::cGUIParamHolder* holder = Holder();
    GUI::cGUIKeyboardEventDispatcher* root = holder ? holder->GetKeyEventHandlersRoot() : nullptr;
    // The flag keeps the handler from being added twice, and RemoveKeyHandler uses it to take out
    // only what was added here.
    if (!root || m_KeyHandlerAdded)
        return;
    root->AddHandler(&m_KeyHandler, true);
    m_KeyHandlerAdded = true;
}

void cInfoPaneLayer::RemoveKeyHandler()
{
    if (!m_KeyHandlerAdded)
        return;
    m_KeyHandlerAdded = false;
    GUI::cGUIParamHolder* holder = Holder();
    if (GUI::cGUIKeyboardEventDispatcher* root = holder ? holder->GetKeyEventHandlersRoot() : nullptr)
        root->RemoveHandler(m_KeyHandler.GetId());
}

bool cInfoPaneLayer::AnimPlaying() const { return GUIComponentClips::IsPlaying(m_Anim); }

void cInfoPaneLayer::PutActiveTableIcon()
{
    // A pane that sets its own icon keeps it; otherwise the icon follows the active table.
    cInfoPane* current = GetCurrentPane();
    if (!current || !current->HasIconOverride())
        SetTableIcon(m_LastTableID);
}

void cInfoPaneLayer::StartActivate()
{
    if (m_Focusable) {
        // AddKeyHandler does nothing while the handler is registered, so it is removed first to be
        // registered afresh.
        RemoveKeyHandler();
        AddKeyHandler();
    }
    if (m_SupportOrientationChange) {
        GUI::cGUIParamHolder* holder = Holder();
        const int orientation = holder ? holder->GetOrientation() : m_Orientation;
        m_Orientation = static_cast<Qv::u8>(orientation);
        // Orientations 1 and 3 use the portrait movie, the others the landscape one.
        const bool portrait = orientation == 1 || orientation == 3;
        const Qv::SharedPointer<cGUIQVMovie>& selected = portrait ? m_PortraitMovie : m_LandscapeMovie;
        // The movie is exchanged only for a loaded, different one. The old movie is hidden first,
        // and nodes and components are bound to the new one before it is shown.
        if (selected && selected->IsLoaded() && selected.get() != m_Movie.get()) {
            if (m_Movie && m_Movie->IsShown())
                m_Movie->Hide();
            m_Movie = selected;
            OnOrientationChanged();
        }
    }
    if (m_Movie && m_Movie->IsLoaded() && !m_Movie->IsShown())
        m_Movie->Show();
    // Asks the panes for their data now, because the choice of the first page below needs the list
    // of valid panes.
    UpdatePanes(0.0f);
    // A current pane left from before is kept. Otherwise the first valid pane is taken: if pane 0
    // has no data and panes 1 and 2 do, the box opens on 1. With no valid pane it opens on pane 0,
    // and without panes on none.
    if (!m_CurrentPane)
        m_CurrentPane = !m_ValidPanes.isEmpty() ? m_ValidPanes[0] : (!m_Panes.isEmpty() ? m_Panes[0] : nullptr);
    // A box without panes has nothing to turn.
    if (m_DialSwitch) {
        // Mask 0 matches only a dial without options, so a dial that has some is rebuilt around
        // the pane just chosen. UpdatePanes passes the real mask once the dial is active.
        if (m_Panes.isEmpty())
            m_DialSwitch->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        else
            m_DialSwitch->CheckOptions(0);
    }
    if (m_Indicator) {
        m_Indicator->SetSize(m_Panes.getCount());
        m_Indicator->SetSelected(GetCurrentPane() ? GetCurrentPane()->GetIndex() : -1);
    }
    m_Components.Activate();
    // Done once per movie; OnOrientationChanged clears the flag because the dummy spaces then come
    // from another movie.
    if (!m_DialAnimationsBound && m_DialSwitch) {
        m_DialSwitch->InitAnimations(m_PaneBox);
        m_DialAnimationsBound = true;
    }
    PlayPaneClip(m_Anim, "in");
    // A step of zero time lets the movie take up the start of "in" before the pane is activated.
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Process(0.0f);
    if (m_CurrentPane) {
        // Flag 1 marks an activation with the box, as opposed to 2 for one by the dial. OnFocused
        // follows so that the header shows this pane's text.
        m_CurrentPane->Activate(1);
        GetCurrentPane()->OnFocused();
    }
    if (!HasKeyboardFocus())
        OnLoseKeyboardFocus();
    // The group's activation above switched this button on with the rest, so it is switched off
    // again.
    if (GUI::cGUIComponent* skillz = m_Components.GetComponent(ComponentSkillzButton))
        skillz->Deactivated();
}

void cInfoPaneLayer::OnOrientationChanged()
{
    SetupNodes();
    // Components that do not handle a movie change themselves are left out of the rebinding.
    for (int i = 0; i < m_Components.GetComponentCount(); ++i) {
        auto* component = dynamic_cast<cBasicGUIComponent*>(m_Components.GetComponentByIndex(i));
        if (component && component->AutoHandleMovieChange())
            component->SetMovie(m_Movie);
    }
    m_DialAnimationsBound = false;
}

// ---------------------------------------------------------------------------
// every frame

void cInfoPaneLayer::Process(float dt)
{
    // The state is copied because updating the dial can finish a turn and set m_State to
    // StateShown. The switch below still handles the state the frame began with, while UpdatePanes
    // reads the new one.
    const int state = m_State;
    if (state >= StateMovingIn) {
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        for (int i = 0; i < m_VisiblePanes.getCount();) {
            GUI::cGUIScreen* screen = m_VisiblePanes[i];
            if (screen->IsActive()) {
                // The current pane may still be on the visible list while the
                // dial hands it over; it is updated once, below: a second
                // update a frame would let go of the touch its receivers hold.
                if (screen != m_CurrentPane)
                    screen->Update(dt);
                ++i;
            } else {
                // The index stays put after a removal, since the next screen has moved into this
                // place.
                m_VisiblePanes.removeAt(i);
            }
        }
        if (m_CurrentPane) {
            if (m_CurrentPane->IsActive())
                m_CurrentPane->Update(dt);
            else
                m_CurrentPane = nullptr;
        }
    }
    bool update = false;
    switch (state) {
    case StateHidden:
        return;
    case StateWaitingForSpot: {
        cTOVScreenLayer* screens = ScreensLayer();
        // Without a screen layer nobody competes for the spot.
        const bool held = screens ? screens->LockInfoPaneSpot(this) : true;
        // The spot alone is not enough: while an orientation change is pending the layer keeps
        // waiting and asks again next frame, so it does not start with a movie about to be
        // replaced.
        if (held && !GUI::gGUI.IsOrientationChangePending()) {
            // The table id is stored first, so UpdatePanes inside StartActivate sees no change of
            // table. The icon is set only afterwards, when the current pane is chosen and can say
            // whether it overrides it.
            m_LastTableID = gActiveTableID;
            StartActivate();
            PutActiveTableIcon();
            m_State = StateMovingIn;
        }
        update = true;
        break;
    }
    case StateMovingIn:
        // The pane has to follow the box while the box moves, so its world matrix is worked out
        // anew each frame.
        if (m_CurrentPane)
            m_CurrentPane->InvalidateWorldMatrix();
        if (!AnimPlaying())
            m_State = StateShown;
        update = true;
        break;
    case StateShown:
        update = true;
        break;
    case StatePaging:
        if (m_Indicator && m_DialSwitch)
            m_Indicator->SetPosition(m_DialSwitch->GetPosition(), m_DialSwitch->GetPeriod());
        update = true;
        break;
    case StateMovingOut:
        if (!AnimPlaying()) {
            Deactivated();
            // Deactivated has just set the state to hidden; a pending return overrides that. The
            // flag is then used up, so the layer comes back once.
            m_State = m_Reactivate ? StateWaitingForSpot : StateHidden;
            m_Reactivate = false;
            return;
        }
        update = true;
        break;
    default:
        break;
    }
    if (update)
        UpdatePanes(dt);
}

void cInfoPaneLayer::UpdatePanes(float dt)
{
    // A change of table is noticed here by comparing ids every frame; nothing has to announce it.
    if (gActiveTableID != m_LastTableID) {
        m_LastTableID = gActiveTableID;
        PutActiveTableIcon();
    }
    m_ValidPanes.removeAll();
    const bool online = net.IsUserOnline();
    const int tableIndex = gTableInfoHolder.FindTableInfoByContextID(gActiveTableID);
    Qv::u32 mask = 0;
    for (int i = 0; i < m_Panes.getCount(); ++i) {
        cInfoPane* pane = PaneOf(m_Panes[i]);
        // Panes out of view are processed too, because their data decides whether they get a page
        // at all.
        pane->ProcessPane(online, gActiveTableID, tableIndex);
        if (pane->IsDataValid()) {
            m_ValidPanes.add(m_Panes[i]);
            mask |= 1u << i;
        }
    }
    cInfoPane* current = GetCurrentPane();
    // The current pane's bit is set even without data, to match the dial's option list. With panes
    // 0 and 2 valid and pane 1 current, the mask is 5 | 2 = 7, although m_ValidPanes holds two
    // screens.
    if (current)
        mask |= 1u << current->GetIndex();
    if (m_Movie && m_Movie->IsShown() && m_DialSwitch && m_DialSwitch->IsActive())
        m_DialSwitch->CheckOptions(mask);
    // A current pane that has nothing to show any more is paged away from
    // once; while that turn runs, asking again would step the dial on
    // past the next page every frame.
    if (current && !current->IsDataValid() && m_State != StatePaging)
        OnNextPane(false);
    // The loading mark and the countdown run only at rest. The state is read again here because
    // the page turn above may just have started paging.
    if (m_State != StateShown)
        return;
    if (m_Indicator)
        m_Indicator->SetLoading(current && current->IsLoading());
    // Fires once, on the frame that crosses zero: 0.01 left and a frame of 0.016 give -0.006 and
    // the page turns. A timer already at or below zero does nothing.
    if (m_PageTimer > 0.0f) {
        m_PageTimer -= dt;
        if (m_PageTimer <= 0.0f)
            OnNextPane(false);
    }
}

// ---------------------------------------------------------------------------
// drawing

void cInfoPaneLayer::PreRender()
{
    // The box's movie advances first, so that the panes prepared below see its pose of this frame.
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Process(GUI::gGUI.GetLastFrameTime());
    const bool animating = AnimPlaying();
    for (GUI::cGUIScreen* screen : m_VisiblePanes) {
        if (animating)
            screen->InvalidateWorldMatrix();
        screen->PreRender();
    }
    if (m_CurrentPane) {
        if (animating)
            m_CurrentPane->InvalidateWorldMatrix();
        m_CurrentPane->PreRender();
    }
}

void cInfoPaneLayer::Render()
{
    for (GUI::cGUIScreen* screen : m_VisiblePanes)
        screen->Render();
    // The current pane is drawn after the others.
    if (m_CurrentPane)
        m_CurrentPane->Render();
}

// ---------------------------------------------------------------------------
// paging

void cInfoPaneLayer::OnPrevPane(bool byUser) { TurnPage(byUser, false); }

void cInfoPaneLayer::OnNextPane(bool byUser) { TurnPage(byUser, true); }

// Does nothing when no pane is valid or the layer is neither shown nor paging.
void cInfoPaneLayer::TurnPage(bool byUser, bool next)
{
    if (m_ValidPanes.isEmpty())
        return;
    // Copied because OnScrollStarted changes m_State. A turn is announced only from rest: of two
    // quick arrow presses the first starts the paging, and the second just steps the dial further.
    const int state = m_State;
    if (state == StateShown)
        OnScrollStarted(byUser);
    if ((state != StateShown && state != StatePaging) || !m_DialSwitch)
        return;
    if (next)
        m_DialSwitch->Next();
    else
        m_DialSwitch->Prev();
}

void cInfoPaneLayer::OnScrollStarted(bool byUser)
{
    // The bar must not go on scrolling a list whose page is leaving; a pane with a list sets its
    // target again once it has settled.
    if (m_ScrollBar)
        m_ScrollBar->SetTarget(nullptr);
    m_LastChangeByUser = byUser;
    if (byUser)
        m_PageTimer = UserPageTime;
    m_State = StatePaging;
    if (m_CurrentPane)
        m_CurrentPane->Activate(2);
}

// Makes the screen current and returns true only if that is a change, which is how the dial knows
// to play a page sound.
bool cInfoPaneLayer::SetFocusedPane(GUI::cGUIScreen* screen)
{
    if (screen == m_CurrentPane)
        return false;
    if (m_CurrentPane) {
        // The old pane goes on the visible list so that it is still updated and drawn while it
        // turns away; the new one comes off it below.
        AddToActivePanes(m_CurrentPane);
        PaneOf(m_CurrentPane)->OnFocusLost();
    }
    // Set before OnFocused, so the pane already finds itself current when it is told.
    m_CurrentPane = screen;
    if (cInfoPane* pane = PaneOf(screen)) {
        RemoveFromActivePanes(screen);
        pane->OnFocused();
        // While paging, the indicator follows the dial's position in Process, so a selection is
        // set only outside a turn.
        if (m_State != StatePaging && m_Indicator) {
            m_Indicator->SetSelected(pane->GetIndex());
            m_Indicator->SetLoading(pane->IsLoading());
        }
    } else {
        if (GUI::cGUIParamHolder* holder = Holder())
            SetHeaderText(holder->GetEmptyText(), false);
        if (m_State != StatePaging && m_Indicator) {
            m_Indicator->SetSelected(-1);
            m_Indicator->SetLoading(false);
        }
    }
    return true;
}

void cInfoPaneLayer::AddToActivePanes(GUI::cGUIScreen* screen)
{
    if (!screen)
        return;
    // A screen listed twice would be updated and drawn twice a frame.
    for (GUI::cGUIScreen* visible : m_VisiblePanes)
        if (visible == screen)
            return;
    m_VisiblePanes.add(screen);
}

void cInfoPaneLayer::RemoveFromActivePanes(GUI::cGUIScreen* screen)
{
    for (int i = 0; i < m_VisiblePanes.getCount(); ++i)
        if (m_VisiblePanes[i] == screen) {
            m_VisiblePanes.removeAt(i);
            return;
        }
}

void cInfoPaneLayer::OnScrollFinished()
{
    m_State = StateShown;
    // The current pane is taken off the list before the loop, which would otherwise switch it off
    // along with the panes that were passing.
    RemoveFromActivePanes(m_CurrentPane);
    for (GUI::cGUIScreen* screen : m_VisiblePanes) {
        screen->Deactivate(2);
        screen->Deactivated();
    }
    // The dial may have switched the current pane off while rebuilding its options; it is turned
    // on again here.
    if (m_CurrentPane && !m_CurrentPane->IsActive())
        m_CurrentPane->Activate(2);
    m_VisiblePanes.removeAll();
    PutActiveTableIcon();
    cInfoPane* current = GetCurrentPane();
    if (current)
        current->TouchActivationFinished();
    // Puts the dial exactly on the current pane's option. Without force, an idle dial only takes
    // the position and does not report another finish. The indicator comes after this and so reads
    // the settled position.
    if (m_DialSwitch)
        m_DialSwitch->UpdateDialPos_Silent(m_CurrentPane, false);
    if (m_Indicator) {
        if (m_DialSwitch)
            m_Indicator->SetPosition(m_DialSwitch->GetPosition(), m_DialSwitch->GetPeriod());
        m_Indicator->SetLoading(current && current->IsLoading());
        m_Indicator->OnScrollFinished();
    }
}

// ---------------------------------------------------------------------------
// for the panes

void cInfoPaneLayer::SetText(int component, const Qv::PureUcs2& text, bool force)
{
    // A movie without this label has no such component, and the text is then dropped.
    auto* label = dynamic_cast<cDynamicTextComponent*>(m_Components.GetComponent(component));
    if (!label)
        return;
    if (force)
        label->ForceText(text);
    else
        label->SetText(text);
}

void cInfoPaneLayer::SetHeaderText(const Qv::PureUcs2& text, bool force) { SetText(ComponentHeader, text, force); }

void cInfoPaneLayer::SetPanelNameText(const Qv::PureUcs2& text, bool force)
{
    SetText(ComponentPanelName, text, force);
}

void cInfoPaneLayer::SetTableIcon(int tableId)
{
    if (auto* icon = dynamic_cast<cTableIconComponent*>(m_Components.GetComponent(ComponentTableIcon)))
        icon->SetTableID(tableId);
}

void cInfoPaneLayer::SetTableIcon(Qv::PlaneTexture* texture)
{
    if (auto* icon = dynamic_cast<cTableIconComponent*>(m_Components.GetComponent(ComponentTableIcon)))
        icon->SetTexture(texture);
}

namespace {

// A node of its own in the movie comes first, then a space of the given name in the box's model.
// With neither the result is null, and the sliding dial sets up no animations.
Qv::Fp::Space* DummySpace(const cGUIQVMovieNodeOwner& node, const cGUIQVMovieNodeOwner& paneBox, const char* name)
{
    if (node.IsValid())
        return node.AsSpace();
    auto* box = paneBox.IsValid() ? dynamic_cast<cGUIQVModelNode*>(paneBox.GetNode()) : nullptr;
    return box ? box->FindSpaceByName(Qv::PureString(name)) : nullptr;
}

} // namespace

Qv::Fp::Space* cInfoPaneLayer::GetDummySpaceLeft() const
{
    return DummySpace(m_DummySpaceLeft, m_PaneBox, "dummy_list_left");
}

Qv::Fp::Space* cInfoPaneLayer::GetDummySpaceMain() const
{
    return DummySpace(m_DummySpaceMain, m_PaneBox, "dummy_list");
}

Qv::Fp::Space* cInfoPaneLayer::GetDummySpaceRight() const
{
    return DummySpace(m_DummySpaceRight, m_PaneBox, "dummy_list_right");
}

void cInfoPaneLayer::GetActiveExternalNavNodes(Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>& list)
{
    // While the box moves or pages it offers nothing to navigate to. At rest the arrows come
    // first, then the current pane's widgets.
    if (m_State != StateShown)
        return;
    const int ids[4] = {ComponentArrowLeft, ComponentArrowRight, ComponentArrowUp, ComponentArrowDown};
    for (int id : ids)
        AddNav(dynamic_cast<cBasicGUIComponent*>(m_Components.GetComponent(id)), list);
    if (cInfoPane* current = GetCurrentPane())
        current->GetActiveExternalNavNodes(list);
}

// ---------------------------------------------------------------------------
// input

bool cInfoPaneLayer::OnButtonEvent(GUI::sButtonEventData& event)
{
    switch (event.m_Button) {
    case 28:
    case 29:
        // A held button pages no further.
        if ((event.m_Type & 2) != 0)
            return false;
        if (event.m_Button == 28)
            OnPrevPane(true);
        else
            OnNextPane(true);
        return true;
    case 30:
    case 31:
        if (m_State == StateShown && m_CurrentPane) {
            // Buttons 30 and 31 reach the pane as 7 and 4. The event is changed in place, so the
            // caller sees the new number too. Both count as taken even when the layer is not at
            // rest or the pane ignores them.
            event.m_Button = event.m_Button == 30 ? 7u : 4u;
            m_CurrentPane->OnButtonEvent(event);
            m_PageTimer = UserPageTime;
        }
        return true;
    default:
        return false;
    }
}

bool cInfoPaneLayer::OnKeyEvent(GUI::sButtonEventData& event)
{
    cInfoPane* current = GetCurrentPane();
    // The pane looks first and can so keep even the two paging keys for itself, in any state of
    // the layer. What is left after those keys goes to it again as a button event.
    if (current && current->OnKeyEvent(event))
        return true;
    if (m_State != StateShown)
        return false;
    if (event.m_Button == 5) {
        OnNextPane(true);
        return true;
    }
    if (event.m_Button == 6) {
        OnPrevPane(true);
        return true;
    }
    return m_CurrentPane ? m_CurrentPane->OnButtonEvent(event) : false;
}

void cInfoPaneLayer::OnGainKeyboardFocus()
{
    if (cInfoPane* current = GetCurrentPane())
        current->OnGainKeyboardFocus();
    if (m_Focus.IsValid())
        m_Focus.Show();
}

void cInfoPaneLayer::OnLoseKeyboardFocus()
{
    if (cInfoPane* current = GetCurrentPane())
        current->OnLoseKeyboardFocus();
    if (m_Focus.IsValid())
        m_Focus.Hide();
}

bool cInfoPaneLayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    // With fewer than two panes, or before the box moves in, touches are left to the other layers.
    if (m_Panes.getCount() < 2 || m_State < StateMovingIn)
        return false;
    GUI::cGUIParamHolder* holder = Holder();
    Qv::Fp::Camera* camera = GUI::cGUIScreenCollection::SceneCamera(m_Scene);
    if (camera && holder)
        GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    // Two separate calls, so the touch handler sees the event even when the pane has taken it; one
    // joined condition would skip the second call.
    const bool byPane = m_CurrentPane && m_CurrentPane->OnTouchEvent(event);
    const bool byLayer = m_TouchHandler.OnTouch(event);
    // A finger on a side area is the box's: the layers below (the menu
    // screen whose buttons the box may stand over) must not take the touch
    // whose tap pages the box.
    const bool bySide = (event.m_Flags & GUI::sTouchEventData::FlagRayValid) != 0 &&
                        SideAreaHit(event.m_RayOrigin, event.m_RayDirection) != 0;
    return byPane || byLayer || bySide;
}

// Returns -1 for the left area, 1 for the right one and 0 for neither. Left is tested first and
// wins if both are hit; a hidden area cannot be hit.
int cInfoPaneLayer::SideAreaHit(const float origin[3], const float direction[3]) const
{
    const Qv::Point3_float start(origin[0], origin[1], origin[2]);
    const Qv::Vector3_float ray(direction[0], direction[1], direction[2]);
    if (m_LeftTouchArea.IsVisible() && m_LeftTouchArea.IntersectSegmentMin(start, ray) < 1.5f)
        return -1;
    if (m_RightTouchArea.IsVisible() && m_RightTouchArea.IntersectSegmentMin(start, ray) < 1.5f)
        return 1;
    return 0;
}

void cInfoPaneLayer::OnGestureEvent(GUI::sGestureData& event)
{
    GUI::cGUIParamHolder* holder = Holder();
    Qv::Fp::Camera* camera = GUI::cGUIScreenCollection::SceneCamera(m_Scene);
    if (camera && holder)
        GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    // A tap on a side area pages once.
    // The tap is the box's alone: a button below it does not click.
    if (event.m_Type == GUI::GESTURE_TAP) {
        if (const int side = SideAreaHit(event.m_RayOrigin, event.m_RayDirection)) {
            event.m_Flags |= GUI::sGestureData::FlagClaimed;
            if (side < 0)
                OnPrevPane(true);
            else
                OnNextPane(true);
            return;
        }
    }
    if (m_State < StateMovingIn)
        return;
    m_TouchHandler.OnGesture(event);
    // Read after the layer's own components had their turn, so the timer below restarts only when
    // the pane itself claimed the gesture.
    const bool claimedBefore = (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0;
    if (m_CurrentPane)
        m_CurrentPane->OnGestureEvent(event);
    if (!claimedBefore && (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0)
        m_PageTimer = UserPageTime;
}

void cInfoPaneLayer::OnComponentEvent(int event, int id)
{
    // Only event 0 of the two side arrows turns a page; other events and components are ignored
    // here.
    if (event != 0)
        return;
    if (id == ComponentArrowLeft)
        OnPrevPane(true);
    else if (id == ComponentArrowRight)
        OnNextPane(true);
}

// ---------------------------------------------------------------------------
// orientation changes

void cInfoPaneLayer::PrepareForOrientationChange()
{
    // The spot is given back but the state stays at waiting, so Process asks for it again.
    if (m_State == StateWaitingForSpot) {
        if (cTOVScreenLayer* screens = ScreensLayer())
            screens->UnlockInfoPaneSpot(this);
        return;
    }
    // A hidden layer stays hidden; one already moving out keeps going.
    if (m_State == StateHidden || m_State == StateMovingOut)
        return;
    RunOut(false);
    // Brings the box back after the change, when StartActivate picks the movie for the new
    // orientation.
    m_Reactivate = true;
}

// Switches everything off at once, without waiting for a clip. m_CurrentPane is kept, so the box
// can return on the same page.
void cInfoPaneLayer::BeReadyForOrientationChangeNow()
{
    RemoveKeyHandler();
    m_Components.Deactivated();
    if (m_CurrentPane && m_CurrentPane->IsActive())
        m_CurrentPane->Deactivated();
    for (GUI::cGUIScreen* screen : m_VisiblePanes)
        screen->Deactivated();
    m_VisiblePanes.removeAll();
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    // Decided before the flag is cleared. A shown box, or one moving out that is due to return,
    // waits for the spot again; a hidden box, or one moving out for good, ends up hidden.
    const bool hide = m_State == StateHidden || (m_State == StateMovingOut && !m_Reactivate);
    m_State = hide ? StateHidden : StateWaitingForSpot;
    m_Reactivate = false;
}
