/*
 * Runs a GUI layer that shows a movie scene behind a group of components and leaves its behaviour
 * to a handler object created by class name. Process drives a state machine: pre-activation,
 * activation, active, deactivation, plus a side path that closes the layer for an orientation
 * change and opens it again. The handler's return values decide when a phase ends; without a
 * handler it ends at once. Properties come first, then Initialize, PostInitialize and Activate.
 * The render camera is derived from the movie's camera, and touches are converted through it
 * before the handler and the components see them.
 */
#include "TOV_GUI/Layers/BasicGUILayer.h"

#include "base/delegate.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "render/graphics.h"
#include "scene/camera.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUIInput.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/GUIHelpers.h"

// ---------------------------------------------------------------------------
// Cameras of movie layers

void TOVMakeCurrentCamera(Qv::Fp::Scene& scene, Qv::Fp::Camera* camera)
{
    // A null camera selects index -1 and adds nothing; otherwise add returns the index to make
    // current.
    if (!camera) {
        scene.setCurrentCamera(-1);
        return;
    }
    scene.setCurrentCamera(scene.add(*camera));
}

Qv::Fp::Camera* TOVFirstMovieCamera(const Qv::Fp::Scene& scene, cTOVRenderCamera& renderCamera)
{
    const auto& cameras = scene.getCameras();
    for (int i = 0; i < cameras.getCount(); ++i) {
        Qv::Fp::Camera* camera = cameras[i].camera;
        // The layer's own cameras are put into the same scene by TOVMakeCurrentCamera. They are
        // skipped here, or a later setup could take the render camera as its own source.
        if (camera && camera != &renderCamera.GetOrthoCamera() && camera != &renderCamera.GetPerspectiveCamera())
            return camera;
    }
    return nullptr;
}

void TOVRemoveRenderCamera(Qv::Fp::Scene& scene, cTOVRenderCamera& renderCamera)
{
    Qv::Fp::Camera* own[2] = {&renderCamera.GetOrthoCamera(), &renderCamera.GetPerspectiveCamera()};
    for (Qv::Fp::Camera* camera : own) {
        // The list is searched afresh for each camera, and the search stops right after a removal,
        // because removing changes the list being walked.
        const auto& cameras = scene.getCameras();
        for (int i = 0; i < cameras.getCount(); ++i)
            if (cameras[i].camera == camera) {
                scene.remove(*camera);
                break;
            }
    }
    scene.setCurrentCamera(-1);
}

// ---------------------------------------------------------------------------
// cBasicGUILayerHandler

RTI_DEFINE_CLASS(cBasicGUILayerHandler)
void cBasicGUILayerHandler::InitClass(cClassRTIBase*, cBasicGUILayerHandler*) {}

void cBasicGUILayerHandler::AddTouchableComponents(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch)
{
    // Handlers are registered in group order, and empty places in the group are skipped.
    for (int i = 0; i < group.GetComponentCount(); ++i)
        if (GUI::cGUIComponent* component = group.GetComponentByIndex(i))
            touch.AddEventHandler(component->GetInterface<GUI::cGUITouchInputHandler>());
}

// ---------------------------------------------------------------------------
// cBasicGUILayer

RTI_DEFINE_CLASS_WITH(cBasicGUILayer, GUI::tGUILayerClassRTI)

void cBasicGUILayer::InitClass(cClassRTIBase* rti, cBasicGUILayer* p)
{
    // Some properties are plain members and others call a setter. Assigning HandlerClass creates
    // the handler on the spot, while the movie setters just create the movie objects, which
    // Initialize loads later.
    rti->AddParent<GUI::cGUILayer>(p);
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cBasicGUILayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cBasicGUILayer>,
                                         &cBasicGUILayer::m_FlaggedRenderable>(p));
    rti->AddProperty(RTIProperty("SupportOrientationChange", RTI_MEMBER(p, m_SupportOrientationChange)));
    rti->AddProperty(RTIProperty("ClearDepthBuffer", RTI_MEMBER(p, m_ClearDepthBuffer)));
    rti->AddProperty(RTISetterProperty<cBasicGUILayer, cBasicGUILayer, const Qv::String&>(
        "HandlerClass", p, &cBasicGUILayer::SetHandlerClass));
    rti->AddProperty(RTISetterProperty<cBasicGUILayer, cBasicGUILayer, const Qv::String&>(
        "LandscapeMovie", p, &cBasicGUILayer::SetLandscapeMovie));
    rti->AddProperty(RTISetterProperty<cBasicGUILayer, cBasicGUILayer, const Qv::String&>(
        "PortraitMovie", p, &cBasicGUILayer::SetPortraitMovie));
    rti->AddProperty(RTISetterProperty<cBasicGUILayer, cBasicGUILayer, const Qv::String&>(
        "BackgroundMovie", p, &cBasicGUILayer::SetBackgroundMovie));
}

cBasicGUILayer::cBasicGUILayer()
{
    // The delegate holds this object, so events of the components arrive in OnComponentEvent and
    // go on to the handler.
    m_Components.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<cBasicGUILayer, &cBasicGUILayer::OnComponentEvent>(this));
}

cBasicGUILayer::~cBasicGUILayer()
{
    // The scene refers to cameras that live inside m_RenderCamera, a member of this layer, so they
    // are taken out before the members go. The layer owns the handler and deletes it here.
    HideBackground();
    ForgetRenderCamera();
    delete m_Handler;
}

void cBasicGUILayer::SetHandlerClass(const Qv::String& name)
{
    // The old handler goes first, even if the new name turns out to be unusable; the layer then
    // has none and keeps the refused name for GetConfigFault.
    delete m_Handler;
    m_Handler = nullptr;
    m_RefusedHandlerClass.clear();
    cClassRTIBase* classRTI = cClassRTIRegistry::GetInstance()->GetClass(name);
    // The class must be registered, must not be abstract and must derive from
    // cBasicGUILayerHandler.
    const bool usable = classRTI && !dynamic_cast<tAbstractClassRTI*>(classRTI) &&
                        classRTI->IsInstanceOf(&cBasicGUILayerHandler::s_ClassRTI);
    if (usable)
        m_Handler = classRTI->CreateObject().Cast<cBasicGUILayerHandler>();
    if (!m_Handler) {
        m_RefusedHandlerClass = name;
        return;
    }
    // Set after construction, so a handler's constructor cannot use m_Layer yet.
    m_Handler->m_Layer = this;
}

Qv::String cBasicGUILayer::GetConfigFault() const
{
    // An empty result means that a handler exists. Otherwise the text tells a missing class name
    // from one that was refused.
    if (m_Handler)
        return Qv::String();
    Qv::EmbeddedString<256> fault;
    if (m_RefusedHandlerClass.isEmpty())
        fault.set(Qv::PureString("HandlerClass missing"));
    else
        fault.format(Qv::PureString("HandlerClass %n names no layer handler class"),
                     static_cast<const Qv::PureString&>(m_RefusedHandlerClass));
    return Qv::String(fault.view());
}

namespace {

void SetMovie(Qv::SharedPointer<cGUIQVMovie>& slot, const Qv::String& name)
{
    // Each call makes a new movie object, so two properties with the same name still give two
    // movies. Slots come to share one through SetupBackgroundMovie, which compares the pointers.
    slot = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(name));
}

using TOVGUIHelpers::Holder;

} // namespace

void cBasicGUILayer::SetLandscapeMovie(const Qv::String& name) { SetMovie(m_LandscapeMovie, name); }
void cBasicGUILayer::SetPortraitMovie(const Qv::String& name) { SetMovie(m_PortraitMovie, name); }
void cBasicGUILayer::SetBackgroundMovie(const Qv::String& name) { SetMovie(m_BackgroundMovie, name); }

void cBasicGUILayer::HideBackground()
{
    // The movie stays in its slot and can be shown again by the next activation.
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Hide();
}

void cBasicGUILayer::ForgetRenderCamera()
{
    TOVRemoveRenderCamera(m_Scene, m_RenderCamera);
    m_CurrentCamera = nullptr;
}

void cBasicGUILayer::Activate()
{
    // A layer that is still closing turns round and goes straight to activating, without a new
    // pre-activation. In states other than this and inactive the call does nothing.
    if (m_State == StateDeactivating) {
        if (m_Handler)
            m_Handler->InvertDeactivation();
        m_State = StateActivating;
    } else if (m_State == StateInactive) {
        if (m_Handler)
            m_Handler->Activate();
        m_State = StatePreActivating;
    }
}

void cBasicGUILayer::Activate(int param)
{
    // The parameter is handed over first, so the handler already has it when its Activate runs. It
    // is also set when the state makes Activate do nothing.
    if (m_Handler)
        m_Handler->SetParam(param);
    Activate();
}

void cBasicGUILayer::Deactivate(int)
{
    switch (m_State) {
    // The components are not running in these two states, so there is no closing phase to wait for
    // and the layer becomes inactive at once.
    case StatePreActivating:
    case StateOrientationReady:
        Deactivated(true);
        break;
    case StateActivating:
        m_State = StateDeactivating;
        if (m_Handler)
            m_Handler->InvertActivation();
        break;
    case StateActive:
        m_State = StateDeactivating;
        if (m_Handler)
            m_Handler->Deactivate();
        break;
    // The closing phase is already running for the orientation change. Changing the state makes it
    // end as inactive instead of waiting to be opened again.
    case StateOrientationDeactivating:
        m_State = StateDeactivating;
        break;
    default:
        break;
    }
}

void cBasicGUILayer::Deactivated(bool notify)
{
    m_Components.Deactivated();
    // Closing for an orientation change passes false, so the handler is not told that the layer
    // has closed.
    if (notify && m_Handler)
        m_Handler->Deactivated();
    HideBackground();
    // Callers that need another state, such as StateOrientationReady, must set it after this call.
    m_State = StateInactive;
}

void cBasicGUILayer::Process(float dt)
{
    // One call handles one phase. A layer without a handler is therefore activating after the
    // first call and active after the second.
    switch (m_State) {
    case StatePreActivating:
        if (!m_Handler || m_Handler->OnPreActivate(dt)) {
            // The orientation is read when pre-activation ends, not when it begins, so a change
            // during the wait is still picked up. The background and camera are set for it before
            // the components start.
            if (IsDisplayOrientation(GUI::gGUI.GetCurrentOrientation()))
                m_Orientation = GUI::gGUI.GetCurrentOrientation();
            ChangeBackgroundOrientation();
            m_State = StateActivating;
            m_Components.Activate();
            if (m_Handler)
                m_Handler->StartActivation();
        }
        break;
    case StateActivating:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        if (!m_Handler || m_Handler->OnActivate(dt)) {
            m_State = StateActive;
            if (m_Handler)
                m_Handler->Activated();
        }
        break;
    case StateActive:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        if (m_Handler)
            m_Handler->Update(dt);
        break;
    case StateDeactivating:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        if (!m_Handler || m_Handler->OnDeactivate(dt))
            Deactivated(true);
        break;
    case StateOrientationDeactivating:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        if (!m_Handler || m_Handler->OnDeactivate(dt)) {
            // Deactivated leaves the layer inactive, so the ready state is written over it
            // afterwards.
            Deactivated(false);
            m_State = StateOrientationReady;
        }
        break;
    default:
        break;
    }
}

void cBasicGUILayer::PrepareForOrientationChange()
{
    switch (m_State) {
    case StateActivating:
    case StateActive:
        m_State = StateOrientationDeactivating;
        // An open or opening layer is sent into its closing phase, which Process finishes through
        // OnDeactivate.
        if (m_Handler)
            m_Handler->InvertActivation();
        break;
    case StateInactive:
    case StateOrientationDeactivating:
    case StateOrientationReady:
        m_State = StateOrientationDeactivating;
        break;
    // A closing layer just goes on closing, and one in pre-activation has not read the orientation
    // yet, so neither needs a change.
    default:
        break;
    }
}

bool cBasicGUILayer::IsReadyForOrientationChange() const
{
    // Pre-activation counts as ready because the new orientation is read when that phase ends.
    return m_State == StatePreActivating || m_State == StateOrientationReady;
}

void cBasicGUILayer::BeReadyForOrientationChangeNow()
{
    if (m_State == StatePreActivating)
        return;
    // A layer that was closing anyway is closed for good, with the handler told. It ends inactive,
    // so ChangeOrientation will not open it again.
    if (m_State == StateDeactivating) {
        Deactivated(true);
        return;
    }
    Deactivated(false);
    m_State = StateOrientationReady;
}

void cBasicGUILayer::ChangeOrientation(int)
{
    // The argument is not used: Process reads the orientation from gGUI when pre-activation ends.
    // Inactive layers stay closed, and a layer in pre-activation is already on its way.
    if (m_State == StateInactive || m_State == StatePreActivating)
        return;
    if (m_Handler)
        m_Handler->Activate();
    m_State = StatePreActivating;
}

bool cBasicGUILayer::SetupBackgroundMovie()
{
    if (!m_SupportOrientationChange || !IsDisplayOrientation(m_Orientation))
        return false;
    // The lowest bit decides: an odd orientation takes the portrait movie, an even one the
    // landscape movie.
    Qv::SharedPointer<cGUIQVMovie>& selected = (m_Orientation & 1) ? m_PortraitMovie : m_LandscapeMovie;
    if (selected.get() == m_BackgroundMovie.get())
        return false;
    // The old movie must be hidden while the slot still holds it; after the assignment
    // HideBackground would reach the new one. The return value true tells the caller that nodes
    // and components need the new movie.
    HideBackground();
    m_BackgroundMovie = selected;
    return true;
}

void cBasicGUILayer::ChangeBackgroundOrientation()
{
    if (SetupBackgroundMovie()) {
        if (m_Handler)
            m_Handler->SetupNodes(m_BackgroundMovie);
        // Only components of type cBasicGUIComponent that ask for automatic handling get the new
        // movie; the others are left to the handler, which has just had its SetupNodes call.
        for (int i = 0; i < m_Components.GetComponentCount(); ++i) {
            auto* component = dynamic_cast<cBasicGUIComponent*>(m_Components.GetComponentByIndex(i));
            if (component && component->AutoHandleMovieChange())
                component->SetMovie(m_BackgroundMovie);
        }
    }
    if (m_BackgroundMovie && m_BackgroundMovie->IsLoaded() && !m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Show();
    // Done even when the movie is unchanged, since the camera also depends on the orientation.
    SetRenderCamera(m_Orientation);
}

void cBasicGUILayer::SetRenderCamera(int orientation)
{
    Qv::Fp::Camera* source = TOVFirstMovieCamera(m_Scene, m_RenderCamera);
    // Without a movie camera m_CurrentCamera is null, and touches and gestures cannot be converted
    // until a later call finds one.
    m_CurrentCamera = source ? m_RenderCamera.Setup(*source, 1, orientation, cTOVRenderCamera::DisplayAspect()) : nullptr;
    TOVMakeCurrentCamera(m_Scene, m_CurrentCamera);
}

cGUIQVMovieNodeOwner cBasicGUILayer::GetMovieRoot() const
{
    cGUIQVMovieNodeOwner owner;
    // A movie that is absent or hidden gives an owner with nothing set.
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        owner.Set(m_BackgroundMovie, m_BackgroundMovie->GetRoot());
    return owner;
}

void cBasicGUILayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie};
    // Empty slots and movies that are already loaded are passed over; the rest load into this
    // layer's scene.
    for (Qv::SharedPointer<cGUIQVMovie>* movie : movies)
        if (*movie && !(*movie)->IsLoaded())
            (*movie)->Initialize(repository, library, &m_Scene);
    if (IsDisplayOrientation(GUI::gGUI.GetCurrentOrientation()))
        m_Orientation = GUI::gGUI.GetCurrentOrientation();
    // The movie for the current orientation is chosen before the handler creates components, so
    // they are built on the right one. Touch handlers are collected last, when the components
    // exist and are initialized.
    SetupBackgroundMovie();
    if (m_Handler)
        m_Handler->CreateComponents(m_Components, m_BackgroundMovie);
    m_Components.Initialize();
    if (m_Handler)
        m_Handler->AddTouchableComponents(m_Components, m_TouchHandler);
}

void cBasicGUILayer::PostInitialize()
{
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie};
    for (int i = 0; i < 3; ++i) {
        // The background movie is often one of the other two.
        const bool repeated = (i == 2 && (movies[2]->get() == m_LandscapeMovie.get() ||
                                          movies[2]->get() == m_PortraitMovie.get()));
        if (*movies[i] && !repeated)
            (*movies[i])->PostInitialize();
    }
    m_Components.PostInitialize();
    if (m_Handler) {
        m_Handler->PostInitialize();
        // Nodes are set up after movies, components and handler have finished their own
        // post-initialization.
        m_Handler->SetupNodes(m_BackgroundMovie);
    }
    m_State = StateInactive;
}

void cBasicGUILayer::PreRender()
{
    if (!m_BackgroundMovie || !m_BackgroundMovie->IsShown())
        return;
    // The movie advances first, so the handler's post-processing works on the frame about to be
    // drawn.
    m_BackgroundMovie->Process(GUI::gGUI.GetLastFrameTime());
    if (m_Handler)
        m_Handler->MoviePostProcess();
}

void cBasicGUILayer::Render()
{
    GUI::cGUIParamHolder* holder = Holder();
    Qv::Graphics* graphics = holder ? holder->GetGraphics() : nullptr;
    if (!graphics)
        return;
    // The clear has to come before the scene is drawn.
    if (m_ClearDepthBuffer)
        graphics->clear(2);
    m_Scene.render(*graphics, Qv::RenderFlags());
}

void cBasicGUILayer::Render(int flags)
{
    const Qv::u32 pass = TOVGUIRender::PassPrimary | TOVGUIRender::ScenePrimary;
    // Both bits must be set. With PassPrimary alone the masked value differs from pass and nothing
    // is drawn.
    if ((Qv::u32(flags) & pass) == pass)
        Render();
}

bool cBasicGUILayer::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (m_State == StateActive && m_Handler)
        m_Handler->OnButtonEvent(event);
    // Reports true in every state, whether or not the handler was called.
    return true;
}

bool cBasicGUILayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    // Touches during opening or closing count as taken but reach neither handler nor components.
    if (m_State != StateActive)
        return true;
    GUI::cGUIParamHolder* holder = Holder();
    if (!m_CurrentCamera || !holder)
        return false;
    // Converts the event in place and once, so the handler and the components work with the same
    // converted touch. The components get it only if the handler does not take it.
    GUI::cGUIInput::ConvertTouchTo(event, *m_CurrentCamera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    bool taken = m_Handler && m_Handler->OnTouchEvent(event);
    if (!taken)
        taken = m_TouchHandler.OnTouch(event);
    return taken;
}

void cBasicGUILayer::OnGestureEvent(GUI::sGestureData& event)
{
    if (m_State != StateActive) {
        // There is no return value here, so a layer that is not active claims the gesture through
        // its flags.
        event.m_Flags |= GUI::sGestureData::FlagClaimed;
        return;
    }
    GUI::cGUIParamHolder* holder = Holder();
    if (!m_CurrentCamera || !holder)
        return;
    GUI::cGUIInput::ConvertTouchTo(event, *m_CurrentCamera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    // Unlike a touch, a gesture goes to both the handler and the components.
    if (m_Handler)
        m_Handler->OnGestureEvent(event);
    m_TouchHandler.OnGesture(event);
}

void cBasicGUILayer::OnComponentEvent(int event, int id)
{
    // Passed on in whatever state the layer is, so a handler can also receive component events
    // while opening or closing.
    if (m_Handler)
        m_Handler->OnComponentEvent(event, id);
}

void cBasicGUILayer::OnResolutionChanged()
{
    if (!m_BackgroundMovie || !m_BackgroundMovie->IsShown())
        return;
    // The camera setup uses the display's aspect, so it is repeated before the handler reacts. A
    // hidden layer needs nothing, as its next activation sets the camera.
    SetRenderCamera(m_Orientation);
    if (m_Handler)
        m_Handler->OnResolutionChanged();
}

void cBasicGUILayer::Destroy()
{
    // Closes without the handler's Deactivated call; the handler gets Destroy instead and lives on
    // until the destructor or a new HandlerClass deletes it.
    Deactivated(false);
    if (m_Handler)
        m_Handler->Destroy();
    HideBackground();
}
