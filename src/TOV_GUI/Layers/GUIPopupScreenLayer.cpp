/*
 * Shows whole menu screens as popups that a message-box channel starts and ends. The channel's
 * calls pass through the interface object to ActivateInstance, which either rebuilds a saved
 * screen stack or opens the screen the instance names. An idle layer is first set up by Activate
 * (keys, cursor, background, camera), and a layer in another state just navigates forward. On the
 * way out DeactivateInstance saves or drops the stack, and Deactivated releases what Activate
 * took. m_State ties this to orientation changes, which Process advances frame by frame until
 * ChangeOrientation reopens the kept screen.
 */
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"

#include "applet.h"
#include "base/config.h"
#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "game_flow.h"
#include "scene/camera.h"

#include "GUI/GUIInput.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

namespace {

using TOVGUIHelpers::Holder;
using TOVGUIHelpers::Key;
using TOVGUIHelpers::NewMovie;
using TOVGUIHelpers::TextOf;

// The comparison is case-sensitive and needs at least the four characters themselves: "menu.cfg"
// has length 8, so the check starts at index 4, while "menu.CFG" fails and is then looked up as a
// class name.
bool EndsWithCfg(const Qv::PureString& text)
{
    const Qv::s32 n = text.length();
    if (n < 4)
        return false;
    const char* c = text.chars() + n - 4;
    return c[0] == '.' && c[1] == 'c' && c[2] == 'f' && c[3] == 'g';
}

// The handler of a popup screen: built from a structure, loaded from a
// ".cfg" file of the GUI configuration, or made from a class name. Null
// (with one log line naming the screen) when none of these gives one.
GUI::cGUIScreenHandler* CreateHandler(const Qv::ConfigNode& node, const Qv::ConfigValue* value,
                                      cConfigSerializer* serializer)
{
    GUI::cGUIScreenHandler* handler = nullptr;
    if (value && value->isStruct() && serializer) {
        // A structure needs the caller's serializer. Without one, neither branch applies and the
        // handler stays null.
        handler = serializer->CreateObject(Qv::PureString("Handler"), *value).Cast<GUI::cGUIScreenHandler>();
    } else if (value && value->isText()) {
        const Qv::PureString text = value->getText();
        if (EndsWithCfg(text)) {
            cConfigSerializer loader;
            Qv::String path;
            if (GUI::cGUIParamHolder* holder = Holder())
                path = Qv::String(holder->GetConfigPath());
            // The file name is appended to the configuration path as it stands, with no separator
            // put between them. Without a param holder the path is the bare file name.
            path += text;
            loader.Create(path);
            // Just the first root object of the file is considered as the handler. An empty file
            // leaves it null and ends at the log line below.
            if (loader.GetRoots().getCount() > 0)
                handler = loader.GetRoots()[0].Cast<GUI::cGUIScreenHandler>();
        } else if (cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(text)) {
            // An abstract class cannot be instantiated, and a class of another kind would be
            // created only to fail the cast, so both are ruled out before CreateObject.
            if (!dynamic_cast<tAbstractClassRTI*>(rti) && rti->IsInstanceOf(&GUI::cGUIScreenHandler::s_ClassRTI))
                handler = rti->CreateObject().Cast<GUI::cGUIScreenHandler>();
        }
    }
    if (!handler)
        GUI::log_gui.log_(Qv::LogError, Qv::PureString("popup screen %n: no usable Handler, screen left out"),
                          static_cast<const Qv::PureString&>(node.name));
    return handler;
}

} // namespace

// ---------------------------------------------------------------------------
// cGUIPopupScreenLayerInterface

RTI_DEFINE_CLASS(cGUIPopupScreenLayerInterface)

void cGUIPopupScreenLayerInterface::InitClass(cClassRTIBase* rti, cGUIPopupScreenLayerInterface* p)
{
    rti->AddParent<cGUIMsgBoxHandlerInterface>(p);
}

void cGUIPopupScreenLayerInterface::ActivateInstance(cGUIMsgBoxInstance* instance)
{
    if (m_Layer)
        m_Layer->ActivateInstance(instance);
}

void cGUIPopupScreenLayerInterface::DeactivateInstance(cGUIMsgBoxInstance* instance)
{
    if (m_Layer)
        m_Layer->DeactivateInstance(instance);
}

bool cGUIPopupScreenLayerInterface::IsVisible() const
{
    // Relies on the order of the state values: asked, waiting and ready are 2, 3 and 4, so the
    // popup counts as visible during an orientation change even while its screen is closed.
    return m_Layer && (m_Layer->IsActive() || m_Layer->GetState() >= cGUIPopupScreenLayer::StateOrientationAsked);
}

// ---------------------------------------------------------------------------
// cGUIPopupScreenMBoxInstance

cGUIPopupScreenMBoxInstance::cGUIPopupScreenMBoxInstance(const Qv::String& screenName, int activationValue)
    : cGUIMsgBoxInstance(0, &cGUIPopupScreenLayerInterface::s_ClassRTI), m_ScreenName(screenName),
      m_ActivationValue(activationValue)
{
}

cGUIPopupScreenMBoxInstance::~cGUIPopupScreenMBoxInstance() = default;

// ---------------------------------------------------------------------------
// cGUIPopupScreenLayer

RTI_DEFINE_CLASS_WITH(cGUIPopupScreenLayer, GUI::tGUILayerClassRTI)

void cGUIPopupScreenLayer::InitClass(cClassRTIBase* rti, cGUIPopupScreenLayer* p)
{
    rti->AddParent<GUI::cGUIScreenCollection>(p);
    // The layer does not inherit these interfaces. Its member objects implement them and are
    // registered here, so that they can be reached through the layer's class information.
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cGUIPopupScreenLayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cGUIPopupScreenLayer>,
                                         &cGUIPopupScreenLayer::m_FlaggedRenderable>(p));
    rti->AddInterface(TOVMemberInterface<cGUIPopupScreenLayerInterface, cGUIPopupScreenLayer,
                                         cGUIPopupScreenLayerInterface, &cGUIPopupScreenLayer::m_PopupInterface>(p));
    rti->AddInterface(TOVMemberInterface<cTOVScreenLayerInterface, cGUIPopupScreenLayer, cScreenLayerInterface,
                                         &cGUIPopupScreenLayer::m_ScreenLayerInterface>(p));
    rti->AddProperty(RTIProperty("SupportOrientationChange", RTI_MEMBER(p, m_SupportOrientationChange)));
    rti->AddProperty(RTIProperty("FovChange", RTI_MEMBER(p, m_FovChange)));
    rti->AddProperty(RTIComplexProperty("Camera", RTI_MEMBER(p, m_CameraName)));
    // The movie names go through setters because each has to be turned into a movie object, while
    // the properties above are written straight into their members.
    rti->AddProperty(RTISetterProperty<cGUIPopupScreenLayer, cGUIPopupScreenLayer, const Qv::String&>(
        "LandscapeMovie", p, &cGUIPopupScreenLayer::SetLandscapeMovieName));
    rti->AddProperty(RTISetterProperty<cGUIPopupScreenLayer, cGUIPopupScreenLayer, const Qv::String&>(
        "PortraitMovie", p, &cGUIPopupScreenLayer::SetPortraitMovieName));
    rti->AddProperty(RTISetterProperty<cGUIPopupScreenLayer, cGUIPopupScreenLayer, const Qv::String&>(
        "BackgroundMovie", p, &cGUIPopupScreenLayer::SetBackgroundMovieName));
}

cGUIPopupScreenLayer::cGUIPopupScreenLayer()
{
    SetScene(&m_OwnScene);
    // The channels exist (and work) long before the first popup opens.
    cGUIMsgBoxHandler::Get();
}

cGUIPopupScreenLayer::~cGUIPopupScreenLayer()
{
    // The root key handler refers to m_KeyHandler, so it leaves before the members go. After
    // Destroy this is a second Leave and a second camera removal in a row, so both calls have to
    // accept being repeated.
    m_RootKeyHandler.Leave();
    TOVRemoveRenderCamera(m_OwnScene, m_RenderCamera);
}

void cGUIPopupScreenLayer::SetLandscapeMovieName(const Qv::String& name) { NewMovie(m_LandscapeMovie, name); }
void cGUIPopupScreenLayer::SetPortraitMovieName(const Qv::String& name) { NewMovie(m_PortraitMovie, name); }
void cGUIPopupScreenLayer::SetBackgroundMovieName(const Qv::String& name) { NewMovie(m_BackgroundMovie, name); }

// Turns one structure node into one screen and adds it to the collection. A node that is no
// structure is passed over, and a node without a usable handler adds no screen.
void cGUIPopupScreenLayer::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (!node.value.isStruct())
        return;
    const Qv::Config* keys = node.value.getStruct();
    GUI::cGUIScreenHandler* handler = CreateHandler(node, Key(keys, "Handler"), serializer);
    if (!handler)
        return;
    const Qv::PureString movie = TextOf(Key(keys, "Movie"));
    GUI::cGUIScreen* screen = nullptr;
    // The flag is read at this moment, so SupportOrientationChange has to have its final value
    // before the screen nodes arrive. It decides both the screen class and whether "MovieP" is
    // read.
    if (m_SupportOrientationChange) {
        auto* oriented = dynamic_cast<cOrientedScreenHandler*>(handler);
        if (!oriented) {
            GUI::log_gui.log_(Qv::LogError, Qv::PureString("popup screen %n: its Handler knows no orientation, screen left out"),
                              static_cast<const Qv::PureString&>(node.name));
            // No screen has been built to take the handler over, so it is deleted here.
            delete handler;
            return;
        }
        screen = new cOrientedScreen(oriented, node.name, movie, TextOf(Key(keys, "MovieP")), this);
    } else {
        screen = new cTOVGUIScreen(handler, node.name, movie, this);
    }
    AddScreenToList(screen);
}

void cGUIPopupScreenLayer::HideBackground()
{
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Hide();
}

void cGUIPopupScreenLayer::ShowBackground()
{
    if (m_BackgroundMovie && m_BackgroundMovie->IsLoaded() && !m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Show();
}

// Takes the current display orientation first, because the choice of background depends on it. A
// value outside the display orientations leaves the earlier one in place.
void cGUIPopupScreenLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    if (IsDisplayOrientation(GUI::gGUI.GetCurrentOrientation()))
        m_Orientation = static_cast<Qv::s8>(GUI::gGUI.GetCurrentOrientation());
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie};
    // The loaded check keeps a movie that two of the pointers share from being initialized twice.
    for (Qv::SharedPointer<cGUIQVMovie>* movie : movies)
        if (*movie && !(*movie)->IsLoaded())
            (*movie)->Initialize(repository, library, &m_OwnScene);
    SetupBackgroundMovie();
    GUI::cGUIScreenCollection::Initialize(repository, library);
}

void cGUIPopupScreenLayer::PostInitialize()
{
    m_KeyHandler.SetPriority(KeyHandlerPriority);
    m_KeyHandler.SetId(KeyHandlerId);
    GUI::cGUIScreenCollection::PostInitialize();
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie};
    for (int i = 0; i < 3; ++i) {
        // With orientation support the background pointer is by now a copy of the landscape or the
        // portrait one. At orientation 1 it equals the portrait movie, so the third pass is
        // skipped and that movie is set up once.
        const bool repeated =
            i == 2 && (movies[2]->get() == m_LandscapeMovie.get() || movies[2]->get() == m_PortraitMovie.get());
        if (*movies[i] && !repeated)
            (*movies[i])->PostInitialize();
    }
    m_State = StateIdle;
}

// Points m_BackgroundMovie at the movie for the current orientation, but does not show it. Without
// orientation support the movie named by the BackgroundMovie property stays.
void cGUIPopupScreenLayer::SetupBackgroundMovie()
{
    if (!m_SupportOrientationChange)
        return;
    // The methods that write m_Orientation test the range first, so this stop guards against a
    // value set from elsewhere.
    if (!IsDisplayOrientation(m_Orientation))
        Qv::fatalStop("popup-screen layer: an orientation outside 0 to 3");
    // Odd orientations are portrait and even ones landscape: 3 & 1 is 1 and picks the portrait
    // movie, 2 & 1 is 0 and picks the landscape one.
    Qv::SharedPointer<cGUIQVMovie>& chosen = (m_Orientation & 1) ? m_PortraitMovie : m_LandscapeMovie;
    if (chosen.get() == m_BackgroundMovie.get())
        return;
    // The old movie has to be hidden while the pointer still leads to it. After the assignment
    // HideBackground would act on the new one.
    HideBackground();
    m_BackgroundMovie = chosen;
}

void cGUIPopupScreenLayer::ChangeBackgroundOrientation()
{
    // The order matters: the movie is chosen, then shown, and then searched for its camera, since
    // SetupCamera looks only into a movie that is shown.
    SetupBackgroundMovie();
    ShowBackground();
    SetupCamera();
}

// Finds the camera named by the Camera property in the shown background and adapts it to
// field-of-view setting, orientation and display aspect. With no shown movie, no such node, or a
// node that is not a camera, the current camera becomes null and touches no longer reach the
// screens.
void cGUIPopupScreenLayer::SetupCamera()
{
    Qv::Fp::Camera* source = nullptr;
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown()) {
        auto* root = dynamic_cast<cGUIQVModelNode*>(m_BackgroundMovie->GetRoot());
        Qv::Fp::Space* space = root ? root->FindSpaceByName(m_CameraName) : nullptr;
        // The search returns a general scene node, so its type is tested before the static cast.
        if (space && space->isKindOf(Qv::Fp::Camera::m_stypeInfo))
            source = static_cast<Qv::Fp::Camera*>(space);
    }
    m_CurrentCamera = source ? m_RenderCamera.Setup(*source, m_FovChange, m_Orientation,
                                                    cTOVRenderCamera::DisplayAspect())
                             : nullptr;
    TOVMakeCurrentCamera(m_OwnScene, m_CurrentCamera);
}

// An idle layer needs the full set-up of Activate. In any other state that has been done, and
// navigating forward is enough.
void cGUIPopupScreenLayer::OpenScreen(const Qv::PureString& name, unsigned int value)
{
    if (m_State != StateIdle)
        NavForward(name, value, 0);
    else
        Activate(name, value);
}

// Makes the instance the shown one and opens its screen. An instance of another class is
// remembered too, but opens nothing and leaves the stack empty.
void cGUIPopupScreenLayer::ActivateInstance(cGUIMsgBoxInstance* instance)
{
    m_ShownInstance = instance;
    m_Stack.removeAll();
    auto* popup = dynamic_cast<cGUIPopupScreenMBoxInstance*>(instance);
    if (!popup)
        return;
    // Saved screens are put back in the order they were saved, bottom first, so the last one added
    // is the screen the popup stood at. Null entries are skipped.
    for (int i = 0; i < popup->m_SavedScreenCount && i < cGUIPopupScreenMBoxInstance::MaxSavedScreens; ++i)
        if (popup->m_SavedScreens[i])
            m_Stack.add(popup->m_SavedScreens[i]);
    if (!m_Stack.isEmpty()) {
        ReActivate();
        return;
    }
    OpenScreen(popup->m_ScreenName, unsigned(popup->m_ActivationValue));
}

// Reopens the topmost saved screen by name. The stack must not be empty, which ActivateInstance
// checks.
void cGUIPopupScreenLayer::ReActivate()
{
    GUI::cGUIScreen* top = m_Stack.last();
    m_Stack.chop(m_Stack.getCount() - 1);
    unsigned int value = 0;
    if (auto* popup = dynamic_cast<cGUIPopupScreenMBoxInstance*>(m_ShownInstance.Get()))
        value = unsigned(popup->m_ActivationValue);
    // The handler's own flags win over the instance's value unless they are negative: with an
    // instance value of 3, flags of 5 give 5 and flags of -1 leave 3.
    if (auto* handler = dynamic_cast<cPopupScreenBase*>(top->GetHandler()); handler && handler->m_ActivateFlags >= 0)
        value = unsigned(handler->m_ActivateFlags);
    OpenScreen(top->GetName(), value);
}

void cGUIPopupScreenLayer::DeactivateInstance(cGUIMsgBoxInstance* instance)
{
    // A request for an instance that is not the shown one is ignored, so a late call cannot close
    // its successor.
    if (!instance || instance != m_ShownInstance.Get())
        return;
    auto* popup = dynamic_cast<cGUIPopupScreenMBoxInstance*>(instance);
    if (popup && instance->m_Result == cGUIMsgBoxInstance::ResultPreempted) {
        // Room for eight: a deeper stack keeps its topmost eight, so the
        // current screen is among them.
        popup->m_SavedScreenCount = 0;
        // The stack is copied before Deactivate, because Deactivated empties it. With ten screens
        // first is 2, and the screens at 2 to 9 are saved.
        const int count = m_Stack.getCount();
        const int first = count > cGUIPopupScreenMBoxInstance::MaxSavedScreens
                              ? count - cGUIPopupScreenMBoxInstance::MaxSavedScreens
                              : 0;
        for (int i = first; i < count; ++i)
            popup->m_SavedScreens[popup->m_SavedScreenCount++] = m_Stack[i];
    } else {
        m_Stack.removeAll();
    }
    // The result is signed, so it is narrowed to a byte first: -2 is passed on as 254 and not as a
    // huge unsigned number.
    Deactivate(unsigned(Qv::u8(instance->m_Result)));
}

// Returns false when no instance is shown, and the result is then dropped. The byte is kept as a
// signed value: 200 is stored as -56, and DeactivateInstance turns it back into 200.
bool cGUIPopupScreenLayer::StorePopupResult(Qv::u8 result)
{
    if (!m_ShownInstance)
        return false;
    m_ShownInstance->m_Result = static_cast<Qv::s8>(result);
    return true;
}

// Brings an idle layer up and opens the first screen. It also catches up with a display that was
// turned while no popup was open, and it can start in the middle of a pending rotation.
void cGUIPopupScreenLayer::Activate(const Qv::PureString& name, unsigned int value)
{
    m_RootKeyHandler.Join();
    m_ActivationValue = value;
    // The flag pairs one ShowCursor with one HideCursor in Deactivated, however often the layer is
    // activated in between.
    if (!m_CursorShown) {
        gApplet.ShowCursor();
        m_CursorShown = true;
    }
    if (m_SupportOrientationChange) {
        const int orientation = GUI::gGUI.GetCurrentOrientation();
        const bool rotating = GUI::gGUI.IsOrientationChangePending();
        // With a stored orientation of 0 and a display at 1, the background is swapped here. That
        // call also shows the movie and sets the camera, so the steps at the end of the method are
        // not needed.
        if (IsDisplayOrientation(orientation) && orientation != m_Orientation) {
            m_Orientation = static_cast<Qv::s8>(orientation);
            ChangeBackgroundOrientation();
            m_State = rotating ? StateOrientationReady : StateUp;
            NavForward(name, value, 0);
            return;
        }
        // The orientation already matches but a change is pending. The layer reports itself ready
        // at once, and the background and camera are left to ChangeOrientation.
        if (rotating) {
            m_State = StateOrientationReady;
            NavForward(name, value, 0);
            return;
        }
    }
    m_State = StateUp;
    ShowBackground();
    SetupCamera();
    NavForward(name, value, 0);
}

// Ends the popup at once: it calls Deactivated on the screens, not Deactivate, then clears the
// lists and returns the layer to idle.
void cGUIPopupScreenLayer::Deactivated()
{
    // The collection asks on every frame it is inactive: only a popup that
    // was up ends here (an orientation change keeps its screen itself).
    if (m_InCollectionProcess && m_State != StateUp)
        return;
    GUI::cGUIScreen* current = m_Current;
    if (current && current->IsActive())
        current->Deactivated();
    // The current screen was dealt with above, and the activity test skips screens that have
    // already ended, so a screen found in several lists is not ended twice.
    for (int i = 0; i < m_Stack.getCount(); ++i)
        if (m_Stack[i] != current && m_Stack[i]->IsActive())
            m_Stack[i]->Deactivated();
    for (int i = 0; i < m_ActiveList.getCount(); ++i)
        if (m_ActiveList[i]->IsActive())
            m_ActiveList[i]->Deactivated();
    m_ActiveList.removeAll();
    m_Stack.removeAll();
    m_History.removeAll();
    // The current screen is forgotten as well. The orientation code, which wants to reopen it,
    // saves the pointer before the call and restores it after.
    m_Current = nullptr;
    if (m_CursorShown) {
        gApplet.HideCursor();
        m_CursorShown = false;
    }
    m_RootKeyHandler.Leave();
    m_State = StateIdle;
}

void cGUIPopupScreenLayer::Process(float dt)
{
    // The flag is up just for the collection's own step, so that Deactivated can tell a call made
    // from there from a direct one.
    m_InCollectionProcess = true;
    GUI::cGUIScreenCollection::Process(dt);
    m_InCollectionProcess = false;
    // An inactive layer has nothing more to do, except when the value 255 marks a popup that was
    // closed for an orientation change.
    if (!IsActive() && m_ActivationValue != OrientationValue)
        return;
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Process(dt);
    GUI::cGUIScreen* current = GetCurrentScreen();
    switch (m_State) {
    // A screen that is still opening or closing is left to finish, and the state is looked at
    // again on the next frame. Otherwise the screen is told to close, and the check below follows
    // in the same frame.
    case StateOrientationAsked: {
        const int state = current ? int(current->GetState()) : int(GUI::cGUIScreen::StateInactive);
        if (state == GUI::cGUIScreen::StatePreActivating || state == GUI::cGUIScreen::StateActivating ||
            state == GUI::cGUIScreen::StateDeactivating)
            break;
        if (current)
            current->Deactivate(OrientationValue);
        m_State = StateOrientationWaiting;
        [[fallthrough]];
    }
    case StateOrientationWaiting:
        if (current && current->IsActive())
            break;
        m_ActivationValue = OrientationValue;
        m_State = StateOrientationReady;
        {
            // The popup comes back after the change: keep the current screen.
            GUI::cGUIScreen* keep = m_Current;
            // The collection flag is down again here, so Deactivated runs in full. It also resets
            // the state to idle and the current screen to null, which is why both are set again
            // after it.
            Deactivated();
            m_Current = keep;
            m_State = StateOrientationReady;
        }
        break;
    case StateIdle:
    case StateUp:
    case StateOrientationReady:
        break;
    default:
        Qv::fatalStop("popup-screen layer: a state above 4");
    }
}

void cGUIPopupScreenLayer::PreRender()
{
    GUI::cGUIScreenCollection::PreRender();
    GUI::cGUIParamHolder* holder = Holder();
    // Without a param holder or graphics context the scene is not updated.
    if (Qv::GraphicsContext* context = holder ? holder->GetGraphicsContext() : nullptr)
        m_OwnScene.updateOn(*context);
}

void cGUIPopupScreenLayer::Render()
{
    GUI::cGUIParamHolder* holder = Holder();
    Qv::Graphics* graphics = holder ? holder->GetGraphics() : nullptr;
    if (graphics)
        m_OwnScene.render(*graphics, Qv::RenderFlags());
}

void cGUIPopupScreenLayer::Render(int flags)
{
    if (Qv::u32(flags) & TOVGUIRender::AfterPostEffect)
        Render();
}

// Only the request is noted here. Process closes the screen over the following frames, and
// IsReadyForOrientationChange tells when that is done.
void cGUIPopupScreenLayer::PrepareForOrientationChange() { m_State = StateOrientationAsked; }

bool cGUIPopupScreenLayer::IsReadyForOrientationChange() const { return m_State == StateOrientationReady; }

// The version that does not wait: it ends at the same point as the waiting state in Process, but
// within this call, even if the screen is still closing.
void cGUIPopupScreenLayer::BeReadyForOrientationChangeNow()
{
    m_ActivationValue = OrientationValue;
    GUI::cGUIScreen* current = GetCurrentScreen();
    if (current && current->IsActive())
        current->Deactivate(OrientationValue);
    GUI::cGUIScreen* keep = m_Current;
    Deactivated();
    m_Current = keep;
    m_State = StateOrientationReady;
}

// Finishes the change: swaps background and camera, then reopens the kept screen. An orientation
// out of range keeps the old one, but the screen is still reopened.
void cGUIPopupScreenLayer::ChangeOrientation(int orientation)
{
    if (IsDisplayOrientation(orientation))
        m_Orientation = static_cast<Qv::s8>(orientation);
    ChangeBackgroundOrientation();
    if (GUI::cGUIScreen* current = GetCurrentScreen()) {
        RemoveFromActiveList(current);
        // Deactivated has emptied the stack, so the kept screen is put back on it. When it is
        // already on top, it is not added twice.
        if (m_Stack.isEmpty() || m_Stack.last() != current)
            m_Stack.add(current);
        // After a change that closed the screen this value is 255, by which the screen can tell a
        // reopening from a first activation.
        current->Activate(m_ActivationValue);
    }
    // Deactivated hid the cursor when the screen closed for the change, so it is shown again here.
    if (!m_CursorShown) {
        gApplet.ShowCursor();
        m_CursorShown = true;
    }
    m_State = StateUp;
}

void cGUIPopupScreenLayer::OnResolutionChanged()
{
    // The camera depends on the display's aspect, so it is set up again, but only while there is a
    // shown movie to take it from.
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        SetupCamera();
    GUI::cGUIScreen* current = GetCurrentScreen();
    if (current && current->IsActive())
        if (auto* handler = dynamic_cast<cPopupScreenBase*>(current->GetHandler()))
            handler->OnResolutionChanged();
}

bool cGUIPopupScreenLayer::OnButtonEvent(GUI::sButtonEventData& event)
{
    GUI::cGUIScreen* current = GetCurrentScreen();
    const bool back = event.m_Type == GUI::sButtonEventData::Pressed &&
                      (event.m_Button == GUI::GUI_BUTTON_12 || event.m_Button == GUI::GUI_BUTTON_BACK);
    // Back goes to the handler only when the game flow is not changing, the popup is up and its
    // screen is fully active. At other times, and on release, it reaches the screen like any other
    // button.
    if (back && !gameFlow.isChanging() && m_State == StateUp && current &&
        current->GetState() == GUI::cGUIScreen::StateActive) {
        if (auto* handler = dynamic_cast<cPopupScreenBase*>(current->GetHandler()))
            handler->OnDefaultBack();
        return true;
    }
    if (current)
        current->OnButtonEvent(event);
    return true;
}

// Touches are converted with the popup's camera and handed to the current screen. Without camera,
// holder or screen the touch is dropped, but the layer still returns true so that it goes no
// further.
bool cGUIPopupScreenLayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    GUI::cGUIParamHolder* holder = Holder();
    GUI::cGUIScreen* current = GetCurrentScreen();
    if (!m_CurrentCamera || !holder || !current)
        return true;
    GUI::cGUIInput::ConvertTouchTo(event, *m_CurrentCamera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    current->OnTouchEvent(event);
    return true;
}

void cGUIPopupScreenLayer::OnGestureEvent(GUI::sGestureData& event)
{
    GUI::cGUIParamHolder* holder = Holder();
    GUI::cGUIScreen* current = GetCurrentScreen();
    if (m_CurrentCamera && holder && current) {
        GUI::cGUIInput::ConvertTouchTo(event, *m_CurrentCamera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
        current->OnGestureEvent(event);
    }
    // There is no return value here, so this flag does the swallowing. It is set even when no
    // screen received the gesture.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
}

void cGUIPopupScreenLayer::Destroy()
{
    // Runs before the collection's own Destroy because it goes through the screens in the stack
    // and the active list.
    Deactivated();
    GUI::cGUIScreenCollection::Destroy();
    HideBackground();
    TOVRemoveRenderCamera(m_OwnScene, m_RenderCamera);
    // The touch code tests this pointer, so it is cleared together with the removal of the render
    // camera.
    m_CurrentCamera = nullptr;
    m_LandscapeMovie = Qv::SharedPointer<cGUIQVMovie>();
    m_PortraitMovie = Qv::SharedPointer<cGUIQVMovie>();
    m_BackgroundMovie = Qv::SharedPointer<cGUIQVMovie>();
}
