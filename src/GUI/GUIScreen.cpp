/*
 * Runs a menu page through its life: load, activate, update, take input, draw and deactivate.
 * Update drives the state machine, asking the page's handler each frame whether the current phase
 * is done; Activate and Deactivate set a state and run one Update at once. The handler gets
 * buttons and touches first, and what it does not take goes to the navigation layout or touch
 * handler. The movie is shown when pre-activation ends and hidden in Deactivated, so closing
 * animations stay visible until then.
 */
#include "GUI/GUIScreen.h"

#include "base/format.h"

#include "GUI/Components/GUIComponent.h"

namespace GUI {

// ---------------------------------------------------------------------------
// cGUIScreenHandler

RTI_DEFINE_CLASS_NAMED(cGUIScreenHandler, "cGUIScreenHandler", tClassRTI)

void cGUIScreenHandler::InitClass(cClassRTIBase*, cGUIScreenHandler*) {}

bool cGUIScreenHandler::OnDeactivate(float)
{
    // Without a component group there is nothing to wait for, so the phase is done.
    return !m_ComponentGroup || !m_ComponentGroup->IsProcessing();
}

// ---------------------------------------------------------------------------
// cGUIScreen

cGUIScreen::cGUIScreen(cGUIScreenHandler* handler, const Qv::PureString& name, const Qv::PureString& movieName,
                       cGUIScreenCollection* collection)
    : m_Handler(handler ? handler : new cGUIScreenHandler), m_Collection(collection)
{
    m_Name.set(name);
    if (name.length() > MaxNameLength)
        log_gui.log_(Qv::LogWarning, "GUI screen name longer than %n bytes, cut: %n", MaxNameLength, name);
    // These point into the screen's own members, so the handler must not outlive the screen, which
    // deletes it.
    m_Handler->m_Screen = this;
    m_Handler->m_ComponentGroup = &m_ComponentGroup;
    m_Handler->m_NavigationLayout = &m_NavigationLayout;
    m_Handler->m_TouchHandler = &m_TouchHandler;
    m_Handler->m_Collection = collection;
    // Bound to this handler object; exchanging m_Handler later would leave component events going
    // to the old one. OnComponentEvent is virtual, so a page's override is called.
    m_ComponentGroup.SetEventDelegate(
        cGUIComponentGroup::EventDelegate::create<cGUIScreenHandler, &cGUIScreenHandler::OnComponentEvent>(m_Handler));
    m_Movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(movieName));
}

cGUIScreen::~cGUIScreen()
{
    if (MovieShown())
        m_Movie->Hide();
    delete m_Handler;
}

void cGUIScreen::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library, Qv::Fp::Scene* scene)
{
    // The movie comes first because its root node is taken next. The handler's hook precedes the
    // group's, so components it adds there are initialised with the rest.
    m_Movie->Initialize(repository, library, scene);
    Set(m_Movie, m_Movie->GetRoot());
    m_Handler->OnInitialize(repository);
    m_ComponentGroup.Initialize();
}

void cGUIScreen::Upload(Qv::UploadRepository& repository) { m_Handler->OnUpload(repository); }

void cGUIScreen::PostInitialize()
{
    m_Movie->PostInitialize();
    // A movie left unloaded after its check has no root any more.
    Set(m_Movie, m_Movie->GetRoot());
    m_Handler->OnPostInitialize();
    m_ComponentGroup.PostInitialize();
}

void cGUIScreen::Activate(unsigned int flags)
{
    m_Active = true;
    m_State = StatePreActivating;
    m_Handler->Activate(static_cast<int>(flags));
    // Runs the first step in this frame. With a handler that overrides nothing, the state goes
    // from 1 through 2 to 4 before this returns.
    Update(0.0f);
}

void cGUIScreen::Deactivate(unsigned int flags)
{
    if (!m_Active)
        return;
    // The components have not been activated yet and the handler has not started, so there is no
    // closing phase to play.
    if (m_State == StatePreActivating) {
        Deactivated();
        return;
    }
    m_ComponentGroup.Deactivate();
    m_Handler->Deactivate(static_cast<int>(flags));
    m_State = StateDeactivating;
    // A handler with nothing left to process finishes here, so the screen may already be inactive
    // on return.
    Update(0.0f);
}

void cGUIScreen::Deactivated()
{
    m_Handler->Deactivated();
    m_ComponentGroup.Deactivated();
    m_NavigationLayout.OnDeactivate();
    m_Active = false;
    m_State = StateInactive;
    if (MovieShown())
        m_Movie->Hide();
}

void cGUIScreen::Update(float dt)
{
    // Touch and components update in every state and before the phase hooks, so OnDeactivate sees
    // whether components are still processing after this frame's step.
    m_TouchHandler.Update(dt);
    m_ComponentGroup.Update(dt);
    switch (m_State) {
    case StatePreActivating:
        // Until the handler is ready the movie is not shown by this activation, which leaves time
        // for a page to prepare.
        if (!m_Handler->OnPreActivate(dt))
            return;
        // The movie may still be up when a screen is activated again before it was fully
        // deactivated.
        if (!MovieShown())
            m_Movie->Show();
        m_ComponentGroup.Activate();
        // The first frame shows the nodes settled.
        m_Movie->Process(0.0f);
        m_Handler->StartActivation();
        // The handler may have deactivated the screen meanwhile.
        if (m_State != StatePreActivating)
            return;
        // Follows StartActivation, so focus is set up after the handler has prepared its page.
        // OnActivate is then asked in the same frame.
        m_NavigationLayout.OnActivate();
        m_State = StateActivating;
        [[fallthrough]];
    case StateActivating:
        if (!m_Handler->OnActivate(dt))
            return;
        m_State = StateActive;
        m_NavigationLayout.CheckFocusedObject(false);
        return;
    case StateDeactivating:
        if (m_Handler->OnDeactivate(dt))
            Deactivated();
        return;
    case StateActive:
        m_Handler->OnUpdate(dt);
        // Components may change while the page is up, so the focused object is checked again each
        // frame while focus is visible.
        if (m_NavigationLayout.IsFocusShown())
            m_NavigationLayout.CheckFocusedObject(false);
        return;
    default:
        return;
    }
}

bool cGUIScreen::OnButtonEvent(sButtonEventData& event)
{
    if (m_State != StateActive)
        return false;
    if (m_Handler->OnButtonEvent(event))
        return true;
    return m_NavigationLayout.OnButtonEvent(event);
}

bool cGUIScreen::OnTouchEvent(sTouchEventData& event)
{
    if (m_State != StateActive)
        return false;
    if (m_Handler->OnTouchEvent(event))
        return true;
    return m_TouchHandler.OnTouch(event);
}

void cGUIScreen::OnGestureEvent(sGestureData& event)
{
    // Gestures have no "taken" answer: both the handler and the touch handler get each one.
    if (m_State != StateActive)
        return;
    m_Handler->OnGestureEvent(event);
    m_TouchHandler.OnGesture(event);
}

void cGUIScreen::PreRender()
{
    if (!MovieShown())
        return;
    // The nodes move first, so the handler's hook sees this frame's positions. This depends on the
    // movie being shown, not on the state, so a closing page keeps animating.
    m_Movie->Process(gGUI.GetLastFrameTime());
    m_Handler->OnPreRender();
}

void cGUIScreen::Render()
{
    if (MovieShown())
        m_Handler->OnRender();
}

void cGUIScreen::AutoRegisterTouchableComponents(bool clearFirst)
{
    // Also drops receivers that were registered by other means.
    if (clearFirst)
        m_TouchHandler.m_Handlers.removeAll();
    for (int i = 0; i < m_ComponentGroup.GetComponentCount(); ++i) {
        cGUIComponent* component = m_ComponentGroup.m_Members[i];
        // Components without a touch interface give null and are passed over.
        if (cGUITouchInputHandler* receiver = component->GetInterface<cGUITouchInputHandler>())
            receiver->AddTo(&m_TouchHandler);
    }
}

} // namespace GUI
