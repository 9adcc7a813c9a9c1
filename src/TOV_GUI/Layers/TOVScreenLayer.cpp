/*
 * Runs a collection of GUI screens over a background movie, with a handler object, components,
 * touch buttons and a keyboard handler that follow the collection's life. Activation goes through
 * PreActivate, which picks the movie for the orientation and shows it before the camera is looked
 * up in it; Deactivated undoes this. A rotation is a small state machine in m_OrientationState:
 * PrepareForOrientationChange requests it, Process closes the screen and reports ready, and
 * ChangeOrientation brings everything up again. Input is offered to the current screen first, then
 * to the handler or the layer's own buttons.
 */
#include "TOV_GUI/Layers/TOVScreenLayer.h"

#include "applet.h"
#include "base/config.h"
#include "base/embeddedstring.h"
#include "scene/camera.h"
#include "scene/model.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"

namespace {

using TOVGUIHelpers::Holder;
using TOVGUIHelpers::NewMovie;

} // namespace

// ---------------------------------------------------------------------------
// cTOVScreenLayerHandler

RTI_DEFINE_ABSTRACT_CLASS(cTOVScreenLayerHandler)
void cTOVScreenLayerHandler::InitClass(cClassRTIBase*, cTOVScreenLayerHandler*) {}

// The handler borrows the layer's component group and touch handler, so these pointers are valid
// only as long as the layer; null clears all three.
void cTOVScreenLayerHandler::SetLayer(cTOVScreenLayer* layer)
{
    m_Layer = layer;
    m_ComponentGroup = layer ? &layer->GetComponents() : nullptr;
    m_TouchHandler = layer ? &layer->GetTouchHandler() : nullptr;
}

// ---------------------------------------------------------------------------
// Interfaces

tSelfInitAbstractClassRTI<cTOVScreenLayerInterface> cTOVScreenLayerInterface::s_ClassRTI(
    Qv::PureString("cTOVScreenLayerInterface"));
cClassRTIBase* cTOVScreenLayerInterface::GetClass() const { return &s_ClassRTI; }

void cTOVScreenLayerInterface::InitClass(cClassRTIBase* rti, cTOVScreenLayerInterface* p)
{
    rti->AddParent<cTOVGUILayerInterface>(p);
}

void cTOVScreenLayerInterfaceImpl::SetOwner(cTOVMenuObject* owner) { m_Layer->SetOwner(owner); }
// Left empty because the layer reacts to a new resolution in its own OnResolutionChanged.
void cTOVScreenLayerInterfaceImpl::SetResolution() {}
Qv::Fp::Space* cTOVScreenLayerInterfaceImpl::Get3DCameraSpace() const { return m_Layer->Get3DCameraSpace(); }
cGUIQVMovie* cTOVScreenLayerInterfaceImpl::GetBackgroundMovie() const { return m_Layer->GetBackgroundMovie(); }
cGUIQVMovie* cTOVScreenLayerInterfaceImpl::GetLandscapeMovie() const { return m_Layer->GetLandscapeMovie(); }
cGUIQVMovie* cTOVScreenLayerInterfaceImpl::GetPortraitMovie() const { return m_Layer->GetPortraitMovie(); }

// ---------------------------------------------------------------------------
// cTOVScreenLayer

void tTOVScreenLayerClassRTI::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                                            cConfigSerializer* serializer)
{
    if (auto* layer = object.Cast<cTOVScreenLayer>()) {
        // Notes whether the node has a "Handler" key at all, separately from whether a handler
        // object results from it. A node without a struct counts as having no key.
        const Qv::Config* keys = node.value.getStruct();
        layer->m_HandlerKeyGiven = keys && keys->findConfigValue(Qv::PureString("Handler"));
    }
    GUI::tGUILayerClassRTI::SerializeFrom(object, node, subObjectPaths, serializer);
}

RTI_DEFINE_CLASS_WITH(cTOVScreenLayer, tTOVScreenLayerClassRTI)

void cTOVScreenLayer::InitClass(cClassRTIBase* rti, cTOVScreenLayer* p)
{
    rti->AddParent<GUI::cGUIScreenCollection>(p);
    rti->AddInterface(TOVMemberInterface<cTOVScreenLayerInterface, cTOVScreenLayer, cTOVScreenLayerInterfaceImpl,
                                         &cTOVScreenLayer::m_ScreenLayerInterface>(p));
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cTOVScreenLayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cTOVScreenLayer>,
                                         &cTOVScreenLayer::m_FlaggedRenderable>(p));
    rti->AddProperty(RTIProperty("SupportOrientationChange", RTI_MEMBER(p, m_SupportOrientationChange)));
    rti->AddProperty(RTIProperty("PauseMenu", RTI_MEMBER(p, m_PauseMenu)));
    // The "FovChange" key fills m_FitMode, which SetupCamera passes on to the render camera.
    rti->AddProperty(RTIProperty("FovChange", RTI_MEMBER(p, m_FitMode)));
    rti->AddProperty(RTIProperty("RenderToPrimary", RTI_MEMBER(p, m_RenderToPrimary)));
    rti->AddProperty(RTIProperty("RenderToSecondary", RTI_MEMBER(p, m_RenderToSecondary)));
    // Goes through the setter instead of writing the member, so that the old handler is deleted
    // and the new one is linked to this layer.
    rti->AddProperty(RTIManualObjPtrProperty("Handler", p, &cTOVScreenLayer::SetHandler, &cTOVScreenLayer::GetHandler));
    rti->AddProperty(RTIManualObjPtrProperty("NavigationInterface", p, &cTOVScreenLayer::SetNavigationInterface,
                                             &cTOVScreenLayer::GetNavigationInterface));
    rti->AddProperty(RTISetterProperty<cTOVScreenLayer, cTOVScreenLayer, const Qv::String&>(
        "LandscapeMovie", p, &cTOVScreenLayer::SetLandscapeMovieName));
    rti->AddProperty(RTISetterProperty<cTOVScreenLayer, cTOVScreenLayer, const Qv::String&>(
        "PortraitMovie", p, &cTOVScreenLayer::SetPortraitMovieName));
    rti->AddProperty(RTISetterProperty<cTOVScreenLayer, cTOVScreenLayer, const Qv::String&>(
        "BackgroundMovie", p, &cTOVScreenLayer::SetBackgroundMovieName));
    rti->AddProperty(RTIComplexProperty("Camera", RTI_MEMBER(p, m_CameraName)));
}

cTOVScreenLayer::cTOVScreenLayer() = default;

cTOVScreenLayer::~cTOVScreenLayer()
{
    // The dispatcher was given the address of a member of this layer, so it has to drop it before
    // the member is gone.
    RemoveKeyHandler();
    delete m_Handler;
}

// Takes ownership of the handler. The early return matters: setting the same pointer again would
// otherwise delete the object that is then kept. Null removes the handler.
void cTOVScreenLayer::SetHandler(cTOVScreenLayerHandler* handler)
{
    if (handler == m_Handler)
        return;
    delete m_Handler;
    m_Handler = handler;
    if (m_Handler)
        m_Handler->SetLayer(this);
}

void cTOVScreenLayer::SetNavigationInterface(GUI::cGUIScreenCollectionNavigationInterface* navigator)
{
    SetNavigator(navigator);
}

// Has an effect only when the handler is a cTabletQP3ScreenLayerHandler; with another handler, or
// none, the call does nothing.
void cTOVScreenLayer::UpdateBackgroundAnimation(bool play)
{
    if (auto* qp3 = dynamic_cast<cTabletQP3ScreenLayerHandler*>(m_Handler))
        qp3->UpdateBackgroundAnimation(play);
}

void cTOVScreenLayer::SetLandscapeMovieName(const Qv::String& name) { NewMovie(m_LandscapeMovie, name); }
void cTOVScreenLayer::SetPortraitMovieName(const Qv::String& name) { NewMovie(m_PortraitMovie, name); }
void cTOVScreenLayer::SetBackgroundMovieName(const Qv::String& name) { NewMovie(m_BackgroundMovie, name); }

Qv::String cTOVScreenLayer::GetConfigFault() const
{
    return m_Handler ? Qv::String() : Qv::String("Handler missing");
}

// Struct nodes are handed to the handler, which creates the screen. The handler must therefore be
// set before such a node is read, or the node is passed over.
void cTOVScreenLayer::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (node.value.isStruct() && m_Handler)
        m_Handler->CreateScreen(node, serializer);
}

void cTOVScreenLayer::SetOwner(cTOVMenuObject* owner)
{
    // A null owner leaves the scene as it was.
    if (owner)
        SetScene(owner->GetScene());
}

cGUIQVMovie* cTOVScreenLayer::GetLandscapeMovie() const
{
    return m_LandscapeMovie ? m_LandscapeMovie.get() : m_BackgroundMovie.get();
}

cGUIQVMovie* cTOVScreenLayer::GetPortraitMovie() const
{
    return m_PortraitMovie ? m_PortraitMovie.get() : m_BackgroundMovie.get();
}

// Claims a spot for one owner and does not count claims. If A locks a free spot, B is refused
// while A may lock again, and a single Unlock by A frees it.
bool cTOVScreenLayer::Lock(void*& spot, void* owner)
{
    if (!spot)
        spot = owner;
    return spot == owner;
}

// Ignores a caller that does not hold the spot, so nobody can free another owner's claim.
void cTOVScreenLayer::Unlock(void*& spot, void* owner)
{
    if (spot == owner)
        spot = nullptr;
}

void cTOVScreenLayer::FreeSpots()
{
    m_RightMenuSpotOwner = nullptr;
    m_InfoPaneSpotOwner = nullptr;
    m_ScreenLockOwner = nullptr;
}

void cTOVScreenLayer::HideBackground()
{
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Hide();
}

void cTOVScreenLayer::LoseCamera()
{
    if (m_Scene)
        TOVRemoveRenderCamera(*m_Scene, m_RenderCamera);
}

// Joins the root dispatcher at most once, however often activation runs; without a dispatcher the
// flag stays false and a later call tries again.
void cTOVScreenLayer::AddKeyHandler()
{
    GUI::cGUIParamHolder* holder = Holder();
    GUI::cGUIKeyboardEventDispatcher* root = holder ? holder->GetKeyEventHandlersRoot() : nullptr;
    if (!root || m_KeyHandlerAdded)
        return;
    root->AddHandler(&m_KeyHandler, true);
    m_KeyHandlerAdded = true;
}

void cTOVScreenLayer::RemoveKeyHandler()
{
    if (!m_KeyHandlerAdded)
        return;
    // The flag is cleared even if the dispatcher no longer exists, so a later AddKeyHandler can
    // join a new one.
    m_KeyHandlerAdded = false;
    GUI::cGUIParamHolder* holder = Holder();
    if (GUI::cGUIKeyboardEventDispatcher* root = holder ? holder->GetKeyEventHandlersRoot() : nullptr)
        root->RemoveHandler(m_KeyHandler.GetId());
}

// m_CursorShown pairs each show with the one hide in Deactivated, even when PreActivate and
// ChangeOrientation both come here.
void cTOVScreenLayer::ShowCursor()
{
    if (m_CursorShown)
        return;
    gApplet.ShowCursor();
    m_CursorShown = true;
}

// Finds a space only while the background movie is shown and its root is a model node. Callers
// have to show the movie first, otherwise they get null.
Qv::Fp::Space* cTOVScreenLayer::FindMovieSpace(const Qv::PureString& name) const
{
    if (!m_BackgroundMovie || !m_BackgroundMovie->IsShown())
        return nullptr;
    auto* root = dynamic_cast<cGUIQVModelNode*>(m_BackgroundMovie->GetRoot());
    Qv::Fp::Model* model = root ? root->GetModel() : nullptr;
    return model ? model->findSpaceByName(name) : nullptr;
}

void cTOVScreenLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    // The orientation is settled first, because SetupBackgroundMovie below selects the movie by
    // it.
    if (IsDisplayOrientation(GUI::gGUI.GetCurrentOrientation()))
        m_Orientation = static_cast<Qv::s8>(GUI::gGUI.GetCurrentOrientation());
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie};
    for (Qv::SharedPointer<cGUIQVMovie>* movie : movies)
        if (*movie && !(*movie)->IsLoaded())
            (*movie)->Initialize(repository, library, m_Scene);
    // Selected before the handler gets its movie, so the handler's Initialize already works with
    // the one that fits the orientation.
    SetupBackgroundMovie();
    if (m_Handler) {
        m_Handler->SetMovie(m_BackgroundMovie);
    }
    GUI::cGUIScreenCollection::Initialize(repository, library);
    if (m_Handler)
        m_Handler->Initialize(repository, library);
    m_Components.Initialize();
}

void cTOVScreenLayer::PostInitialize()
{
    // Both values must be in place before AddKeyHandler: the dispatcher sorts by the priority, and
    // RemoveKeyHandler later finds the handler by its id.
    m_KeyHandler.SetPriority(KeyHandlerPriority);
    m_KeyHandler.SetId(KeyHandlerId);
    GUI::cGUIScreenCollection::PostInitialize();
    // With orientation support both movies are prepared, since either may become the background
    // later; otherwise only the fixed background movie is.
    if (m_SupportOrientationChange) {
        if (m_LandscapeMovie)
            m_LandscapeMovie->PostInitialize();
        if (m_PortraitMovie)
            m_PortraitMovie->PostInitialize();
    } else if (m_BackgroundMovie) {
        m_BackgroundMovie->PostInitialize();
    }
    m_Components.PostInitialize();
    if (m_Handler)
        m_Handler->PostInitialize();
    FreeSpots();
    m_OrientationState = OrientationNone;
}

void cTOVScreenLayer::SetupBackgroundMovie()
{
    if (!m_SupportOrientationChange || !IsDisplayOrientation(m_Orientation))
        return;
    // Odd orientations (1 and 3) have the lowest bit set and take the portrait movie, even ones (0
    // and 2) the landscape movie.
    Qv::SharedPointer<cGUIQVMovie>& selected = (m_Orientation & 1) ? m_PortraitMovie : m_LandscapeMovie;
    if (selected.get() == m_BackgroundMovie.get())
        return;
    // The old movie is hidden while m_BackgroundMovie still refers to it; afterwards
    // HideBackground would reach only the new one.
    HideBackground();
    m_BackgroundMovie = selected;
}

// Swaps the movie, then passes it to the components that follow movie changes and to the handler.
// The camera comes last, because it is looked up in the movie that is shown by then.
void cTOVScreenLayer::ChangeBackgroundOrientation()
{
    SetupBackgroundMovie();
    if (m_BackgroundMovie && m_BackgroundMovie->IsLoaded() && !m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Show();
    for (int i = 0; i < m_Components.GetComponentCount(); ++i) {
        auto* component = dynamic_cast<cBasicGUIComponent*>(m_Components.GetComponentByIndex(i));
        if (component && component->AutoHandleMovieChange())
            component->SetMovie(m_BackgroundMovie);
    }
    if (m_Handler)
        m_Handler->SetMovie(m_BackgroundMovie);
    SetupCamera();
}

// Fits the render camera to the space named by m_CameraName. If that space is missing or is no
// camera, null is made current instead. The vertex to pixel scale is refreshed last, after the
// camera has changed.
void cTOVScreenLayer::SetupCamera()
{
    if (!m_Scene)
        return;
    Qv::Fp::Space* space = FindMovieSpace(m_CameraName);
    Qv::Fp::Camera* camera = nullptr;
    if (space && space->isKindOf(Qv::Fp::Camera::m_stypeInfo))
        camera = m_RenderCamera.Setup(*static_cast<Qv::Fp::Camera*>(space), m_FitMode, m_Orientation,
                                      cTOVRenderCamera::DisplayAspect());
    TOVMakeCurrentCamera(*m_Scene, camera);
    if (GUI::cGUIParamHolder* holder = Holder())
        holder->UpdateVertexToPixelScale();
}

// Common start of both activation calls. If the layer supports rotation and the holder reports
// another orientation, say 1 while m_Orientation is 0, the movie is swapped first. While a
// rotation is pending, components and handler stay down and the state becomes ready, so that
// ChangeOrientation activates them. In the remaining cases the plain path below brings everything
// up at once.
void cTOVScreenLayer::PreActivate(unsigned int flags)
{
    AddKeyHandler();
    m_ActivationFlags = flags;
    m_ShowRunning = true;
    ShowCursor();
    GUI::cGUIParamHolder* holder = Holder();
    const int orientation = holder ? holder->GetOrientation() : m_Orientation;
    const bool rotating = GUI::gGUI.IsOrientationChangePending();
    bool plain = !m_SupportOrientationChange;
    if (m_SupportOrientationChange) {
        if (IsDisplayOrientation(orientation) && orientation != m_Orientation) {
            // The components are taken down before the swap, so that they do not run on while
            // their movie is replaced.
            m_Components.Deactivated();
            m_Orientation = static_cast<Qv::s8>(orientation);
            ChangeBackgroundOrientation();
            if (rotating) {
                m_OrientationState = OrientationReady;
            } else {
                m_OrientationState = OrientationNone;
                m_Components.Activate();
                if (m_Handler)
                    m_Handler->Activate(flags);
            }
        } else if (rotating) {
            m_Components.Deactivated();
            m_OrientationState = OrientationReady;
        } else {
            plain = true;
        }
    }
    if (plain) {
        m_OrientationState = OrientationNone;
        // Shown before SetupCamera, which finds no camera in a hidden movie.
        if (m_BackgroundMovie && m_BackgroundMovie->IsLoaded() && !m_BackgroundMovie->IsShown())
            m_BackgroundMovie->Show();
        m_Components.Activate();
        SetupCamera();
        if (m_Handler)
            m_Handler->Activate(flags);
    }
    // Looked up once the movie is settled, because the space belongs to the model of the movie on
    // show.
    m_3DCameraSpace = FindMovieSpace(Qv::PureString("3D_Cam_GUI"));
}

void cTOVScreenLayer::Activate(const Qv::PureString& name, unsigned int flags)
{
    PreActivate(flags);
    GUI::cGUIScreenCollection::Activate(name, flags);
}

void cTOVScreenLayer::ActivateLastScreenStack(const Qv::PureString& name, unsigned int flags)
{
    PreActivate(flags);
    GUI::cGUIScreenCollection::ActivateLastScreenStack(name, flags);
}

// A rotation in progress counts as active even when no screen is, which keeps Process running
// until the state machine is done.
bool cTOVScreenLayer::IsActive() const
{
    return GUI::cGUIScreenCollection::IsActive() || m_OrientationState != OrientationNone;
}

void cTOVScreenLayer::Process(float dt)
{
    GUI::cGUIScreenCollection::Process(dt);
    // After a rotation has closed the screens, the orientation flags keep updates going although
    // the collection itself may be inactive.
    if (!IsActive() && m_ActivationFlags != OrientationFlags)
        return;
    if (m_Handler)
        m_Handler->Update(dt);
    m_TouchHandler.Update(dt);
    m_Components.Update(dt);
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Process(dt);
    if (m_OrientationState == OrientationPreparing) {
        GUI::cGUIScreen* current = GetCurrentScreen();
        const int state = current ? int(current->GetState()) : int(GUI::cGUIScreen::StateInactive);
        // A screen in the middle of a transition is left to finish; the request stays pending and
        // is looked at again in the next call.
        if (state == GUI::cGUIScreen::StatePreActivating || state == GUI::cGUIScreen::StateActivating ||
            state == GUI::cGUIScreen::StateDeactivating)
            return;
        if (current)
            current->Deactivate(OrientationFlags);
        m_Components.Deactivate();
        if (m_Handler)
            m_Handler->Deactivate(0);
        m_OrientationState = OrientationDeactivating;
    }
    // No else here: if nothing is left to animate after the step above, the layer becomes ready in
    // the same call.
    if (m_OrientationState == OrientationDeactivating) {
        GUI::cGUIScreen* current = GetCurrentScreen();
        if ((current && current->IsActive()) || m_Components.IsProcessing())
            return;
        // ChangeOrientation later hands these flags to the handler and the screen.
        m_ActivationFlags = OrientationFlags;
        m_OrientationState = OrientationReady;
        Deactivated();
    }
}

// Ends the show at once, without waiting for animations. It serves a normal close, a rotation and
// Destroy alike.
void cTOVScreenLayer::Deactivated()
{
    m_Components.Deactivated();
    // The current screen stays current (an orientation change activates it
    // again); the closing screens are let go.
    GUI::cGUIScreen* current = GetCurrentScreen();
    // Computed before the lists are emptied. If no show was running and there was neither a
    // current nor a closing screen, the handler is not told again.
    const bool running = m_ShowRunning || current || !m_ActiveList.isEmpty();
    if (current && current->IsActive())
        current->Deactivated();
    for (int i = 0; i < m_ActiveList.getCount(); ++i)
        m_ActiveList[i]->Deactivated();
    m_ActiveList.removeAll();
    // Stack and history are cleared only without a current screen; during a rotation they survive
    // for the screen that comes back.
    if (!current) {
        m_Stack.removeAll();
        m_History.removeAll();
    }
    if (!running)
        return;
    m_ShowRunning = false;
    if (m_Handler)
        m_Handler->Deactivated();
    if (m_CursorShown) {
        gApplet.HideCursor();
        m_CursorShown = false;
    }
    HideBackground();
    RemoveKeyHandler();
    LoseCamera();
}

void cTOVScreenLayer::Destroy()
{
    // Has to come before the collection deletes its screens, because it still calls into them.
    Deactivated();
    // The collection forgets its screens and deletes them.
    GUI::cGUIScreenCollection::Destroy();
    HideBackground();
    if (m_Handler)
        m_Handler->Destroy();
    LoseCamera();
}

// Only files the request. Process does the closing over the next frames, and
// IsReadyForOrientationChange turns true when it is done.
void cTOVScreenLayer::PrepareForOrientationChange() { m_OrientationState = OrientationPreparing; }

bool cTOVScreenLayer::IsReadyForOrientationChange() const { return m_OrientationState == OrientationReady; }

// The forced form of the rotation's closing half: it skips the wait for transitions and reaches
// the ready state within this call. Spot claims are dropped too, as their owners may not get to
// unlock them.
void cTOVScreenLayer::BeReadyForOrientationChangeNow()
{
    m_ActivationFlags = OrientationFlags;
    GUI::cGUIScreen* current = GetCurrentScreen();
    if (current && current->IsActive())
        current->Deactivate(OrientationFlags);
    Deactivated();
    FreeSpots();
    m_OrientationState = OrientationReady;
}

// The opening half of a rotation. A value that is no display orientation keeps the old one, and
// the rest still runs. The movie is swapped before components, handler and screen are activated,
// so they start on the new one.
void cTOVScreenLayer::ChangeOrientation(int orientation)
{
    if (IsDisplayOrientation(orientation))
        m_Orientation = static_cast<Qv::s8>(orientation);
    m_ShowRunning = true;
    AddKeyHandler();
    ChangeBackgroundOrientation();
    m_Components.Activate();
    if (m_Handler)
        m_Handler->Activate(m_ActivationFlags);
    if (GUI::cGUIScreen* current = GetCurrentScreen())
        current->Activate(m_ActivationFlags);
    ShowCursor();
    m_OrientationState = OrientationNone;
    // The node of the movie now shown.
    m_3DCameraSpace = FindMovieSpace(Qv::PureString("3D_Cam_GUI"));
}

void cTOVScreenLayer::OnResolutionChanged()
{
    // With the movie hidden, SetupCamera would find no camera and make null current, so it is left
    // out.
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        SetupCamera();
    if (m_Handler)
        m_Handler->SetResolution();
}

bool cTOVScreenLayer::OnButtonEvent(GUI::sButtonEventData& event)
{
    GUI::cGUIScreen* current = GetCurrentScreen();
    if (current && current->OnButtonEvent(event))
        return true;
    return m_Handler && m_Handler->OnButtonEvent(event);
}

bool cTOVScreenLayer::OnKeyEvent(GUI::sButtonEventData& event)
{
    // Only button number 12 is passed on from the keyboard; the others are reported as not taken.
    if (event.m_Button != 12)
        return false;
    return OnButtonEvent(event);
}

bool cTOVScreenLayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    Qv::Fp::Camera* camera = GetCamera();
    GUI::cGUIParamHolder* holder = Holder();
    if (!camera || !holder)
        return false;
    // Converts the event itself, so that the screen and the layer's buttons both read the
    // converted position.
    GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    // The screen's widgets come first. A touch one of them took is never
    // offered to the layer's own buttons afterwards, wherever it moves.
    Qv::s32 known = -1;
    // Looks the touch up among those a screen has taken. If touch 7 was taken at its start, its
    // moves find it here and stay away from the layer's buttons even when the screen refuses them.
    // Its end removes the entry but keeps known at 0 or above, so the end is withheld as well. A
    // new touch with identifier 7 resets known to -1 and starts afresh.
    for (Qv::s32 i = 0; i < m_ScreenTouches.getCount() && known < 0; ++i)
        known = m_ScreenTouches[i] == event.m_TouchId ? i : -1;
    if (known >= 0 && event.m_Type != GUI::sTouchEventData::Move) {
        // It ends, or a new touch has the same identifier.
        m_ScreenTouches.removeAt(known);
        known = event.m_Type == GUI::sTouchEventData::End ? known : -1;
    }
    GUI::cGUIScreen* current = GetCurrentScreen();
    if (current && current->OnTouchEvent(event)) {
        // A touch is also recorded when the screen first takes it during a move; an end is not,
        // since nothing would remove the entry.
        if (known < 0 && event.m_Type != GUI::sTouchEventData::End)
            m_ScreenTouches.add(event.m_TouchId);
        return true;
    }
    return known < 0 && m_TouchHandler.OnTouch(event);
}

void cTOVScreenLayer::OnGestureEvent(GUI::sGestureData& event)
{
    Qv::Fp::Camera* camera = GetCamera();
    GUI::cGUIParamHolder* holder = Holder();
    if (!camera || !holder)
        return;
    GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    // Unlike touches, a gesture goes to both the screen and the layer's own touch handler,
    // whatever the screen does with it.
    if (GUI::cGUIScreen* current = GetCurrentScreen())
        current->OnGestureEvent(event);
    m_TouchHandler.OnGesture(event);
}

// Both bits of a pair must be set: the primary pass with the secondary scene draws nothing. When
// both pairs match, the screens are still drawn only once.
void cTOVScreenLayer::Render(int flags)
{
    const Qv::u32 f = Qv::u32(flags);
    const Qv::u32 primary = TOVGUIRender::PassPrimary | TOVGUIRender::ScenePrimary;
    const Qv::u32 secondary = TOVGUIRender::PassSecondary | TOVGUIRender::SceneSecondary;
    if (((f & primary) == primary && m_RenderToPrimary) || ((f & secondary) == secondary && m_RenderToSecondary))
        GUI::cGUIScreenCollection::Render();
}

cTOVScreenLayerInterface* TOVScreenLayerInterfaceOf(GUI::cGUILayer* layer)
{
    if (!layer)
        return nullptr;
    // The lookup uses the layer's runtime class, so it works for a layer of another class that
    // registers this interface, not just for cTOVScreenLayer.
    const cObjectPtr object(layer, layer->GetClass());
    return static_cast<cTOVScreenLayerInterface*>(object.GetInterface(&cTOVScreenLayerInterface::s_ClassRTI).m_Object);
}

bool TOVIsMainScreenLayer(GUI::cGUILayer* layer)
{
    // This also covers a null layer, as the cast of null gives null.
    if (!dynamic_cast<GUI::cGUIScreenCollection*>(layer))
        return false;
    const cTOVScreenLayerInterface* screenLayer = TOVScreenLayerInterfaceOf(layer);
    return screenLayer && screenLayer->IsMainScreenLayer();
}
