/*
 * Runs a message box from opening to answer on top of a UI movie. ActivateInstance brings up the
 * movie, camera, cursor and key handler through ShowUp, fills the box through SetupMsgBox and
 * starts the "in" clips; Process then moves m_State on as the clips end. Input counts only in
 * StateShown, where touch, keys and button clicks meet in Answer, which stores the result and
 * starts the "out" clips through DeactivateInstance. When those finish, Process hides the movie,
 * drops m_ShownInstance and calls TearDown. The node owners point into m_CurrentMovie, so a change
 * of movie has to be followed by SetupNodes before the box is filled or animated again.
 */
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"

#include "applet.h"
#include "base/format.h"
#include "base/syserror.h"
#include "platform_glue.h"
#include "render/graphics.h"
#include "scene/animation.h"
#include "scene/camera.h"
#include "scene/model.h"

#include "GUI/GUIInput.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/GUIHelpers.h"

namespace {

// Menu sounds: 0 "failed", 4 "gomb_megnyomas" (PressSound).
constexpr int kFailedSound = 0;
using TOVGUIHelpers::PressSound;

// A touch ray meeting the window's area at this parameter (HitLimit) or
// beyond misses the window.
using TOVGUIHelpers::HitLimit;

using TOVGUIHelpers::Holder;
using TOVGUIHelpers::NewMovie;
using TOVGUIHelpers::ShownPlayer;

// A negative index means the movie has no clip of that name; the callers below test for it, since
// a movie may come without "in" or "out".
int ClipOf(const cGameGUIQVAnim& player, const char* name)
{
    return player.m_Animation->findClipIndexByName(Qv::PureString(name));
}

} // namespace

// One handler serves all layers and may be null. Set it before a box opens: ShowUp and TearDown
// each look at it on their own, so one set in between would get EnableDisplay without the matching
// DisableDisplay.
cZoruzozAVCHandler* cGUIMsgBoxLayerBase::s_AVCHandler = nullptr;

// ---------------------------------------------------------------------------
// cGUIMsgBoxLayerBase

RTI_DEFINE_CLASS_WITH(cGUIMsgBoxLayerBase, GUI::tGUILayerClassRTI)

void cGUIMsgBoxLayerBase::InitClass(cClassRTIBase* rti, cGUIMsgBoxLayerBase* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    // The interface object is the member m_FlaggedRenderable, so it lives exactly as long as the
    // layer.
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cGUIMsgBoxLayerBase,
                                         tTOVGUIFlaggedRenderableLayerInterface<cGUIMsgBoxLayerBase>,
                                         &cGUIMsgBoxLayerBase::m_FlaggedRenderable>(p));
    rti->AddProperty(RTIProperty("SupportOrientationChange", RTI_MEMBER(p, m_SupportOrientationChange)));
    rti->AddProperty(RTIProperty("AnimateOrientationChange", RTI_MEMBER(p, m_AnimateOrientationChange)));
    rti->AddProperty(RTIProperty("FovChange", RTI_MEMBER(p, m_FovChange)));
    // A second name for the same field: "FovChange" and "NewCameraSettings" both write
    // m_FovChange, which SetRenderCamera hands to the camera setup.
    rti->AddProperty(RTIProperty("NewCameraSettings", RTI_MEMBER(p, m_FovChange)));
    rti->AddProperty(RTIProperty("FakeOrientationChange", RTI_MEMBER(p, m_FakeOrientationChange)));
    rti->AddProperty(RTIProperty("AllowNavigation", RTI_MEMBER(p, m_AllowNavigation)));
    rti->AddProperty(RTIComplexProperty("Camera", RTI_MEMBER(p, m_CameraName)));
    // The movie names go through setters because each one has to produce a movie object, not just
    // store a string.
    rti->AddProperty(RTISetterProperty<cGUIMsgBoxLayerBase, cGUIMsgBoxLayerBase, const Qv::String&>(
        "LandscapeMovie", p, &cGUIMsgBoxLayerBase::SetLandscapeMovieName));
    rti->AddProperty(RTISetterProperty<cGUIMsgBoxLayerBase, cGUIMsgBoxLayerBase, const Qv::String&>(
        "PortraitMovie", p, &cGUIMsgBoxLayerBase::SetPortraitMovieName));
    rti->AddProperty(RTISetterProperty<cGUIMsgBoxLayerBase, cGUIMsgBoxLayerBase, const Qv::String&>(
        "Movie", p, &cGUIMsgBoxLayerBase::SetMovieName));
}

cGUIMsgBoxLayerBase::cGUIMsgBoxLayerBase()
{
    // The channels exist (and work) long before the first box opens.
    cGUIMsgBoxHandler::Get();
}

cGUIMsgBoxLayerBase::~cGUIMsgBoxLayerBase()
{
    // m_RootKeyHandler was built around m_KeyHandler, a member about to die, so it leaves here
    // even if a box is still open. The cursor and the display are not restored by the destructor;
    // that is the work of TearDown, which Destroy calls.
    m_RootKeyHandler.Leave();
    // m_RenderCamera is declared after m_Scene and so is destroyed before it; the scene has to let
    // go of the camera first.
    ForgetCamera();
}

void cGUIMsgBoxLayerBase::SetLandscapeMovieName(const Qv::String& name) { NewMovie(m_LandscapeMovie, name); }
void cGUIMsgBoxLayerBase::SetPortraitMovieName(const Qv::String& name) { NewMovie(m_PortraitMovie, name); }
void cGUIMsgBoxLayerBase::SetMovieName(const Qv::String& name) { NewMovie(m_CurrentMovie, name); }

// If the owner has no player or the movie has no such clip, nothing changes: whatever was playing
// goes on, and m_Playing keeps its value.
void cGUIMsgBoxLayerBase::PlayClip(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    cGameGUIQVAnim* player = ShownPlayer(owner);
    const int clip = player ? ClipOf(*player, name) : -1;
    if (clip < 0)
        return;
    player->ActivateClip(clip);
    player->m_Playing = true;
}

void cGUIMsgBoxLayerBase::SetClipToEnd(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    cGameGUIQVAnim* player = ShownPlayer(owner);
    const int clip = player ? ClipOf(*player, name) : -1;
    if (clip < 0)
        return;
    player->ActivateClip(clip);
    // Applies the last pose at once instead of waiting for the next movie update. With m_Playing
    // false afterwards, IsPlaying reports the animation as finished.
    player->m_Iterator.setToAndApply(player->ClipEnd(clip));
    player->m_Playing = false;
}

// Starts the way out from wherever the box is. If "in" is still running, InvertClip takes over
// from it; otherwise "out" is started as a clip of its own. Without an "out" clip the player is
// left alone, so a running "in" is then what Process waits for in StateHiding.
void cGUIMsgBoxLayerBase::InvertInToOut(const cGUIQVMovieNodeOwner& owner)
{
    cGameGUIQVAnim* player = ShownPlayer(owner);
    if (!player)
        return;
    const int in = ClipOf(*player, "in");
    const int out = ClipOf(*player, "out");
    if (out < 0)
        return;
    if (in >= 0 && player->m_Playing && player->m_Clip == in) {
        player->InvertClip(in, out);
        return;
    }
    player->ActivateClip(out);
    player->m_Playing = true;
}

bool cGUIMsgBoxLayerBase::IsPlaying(const cGUIQVMovieNodeOwner& owner)
{
    const cGameGUIQVAnim* player = ShownPlayer(owner);
    // No player counts as not playing, so a state that waits for an animation the movie lacks ends
    // at the next Process instead of waiting forever.
    return player && player->m_Playing;
}

void cGUIMsgBoxLayerBase::ForgetCamera()
{
    TOVRemoveRenderCamera(m_Scene, m_RenderCamera);
    // The touch and gesture code tests this pointer before converting coordinates, so it must not
    // outlive the camera's place in the scene.
    m_CurrentCamera = nullptr;
}

void cGUIMsgBoxLayerBase::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    m_ShownRevision = -1;
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_CurrentMovie};
    // All three movies get the same m_Scene, the one that PreRender updates and Render draws. An
    // empty slot is normal: a layer may name only some of its movies.
    for (Qv::SharedPointer<cGUIQVMovie>* movie : movies)
        if (*movie && !(*movie)->IsLoaded())
            (*movie)->Initialize(repository, library, &m_Scene);
    if (!m_CurrentMovie && m_FakeOrientationChange) {
        NewMovie(m_CurrentMovie, Qv::String(DefaultMovie));
        m_CurrentMovie->Initialize(repository, library, &m_Scene);
    }
    m_State = StateHidden;
}

void cGUIMsgBoxLayerBase::PostInitialize()
{
    // The subtraction is narrowed to a signed byte. With m_Priority 0 the handler gets priority
    // -24 (232 - 256) and id -22 (234 - 256); with m_Priority 1 they are -25 and -23. The id thus
    // stays two above the priority, until the byte wraps.
    m_KeyHandler.SetPriority(static_cast<Qv::s8>(static_cast<Qv::u8>(232 - m_Priority)));
    m_KeyHandler.SetId(static_cast<Qv::s8>(static_cast<Qv::u8>(234 - m_Priority)));
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_CurrentMovie};
    for (int i = 0; i < 3; ++i) {
        // The current movie is often one of the other two.
        const bool repeated =
            i == 2 && (movies[2]->get() == m_LandscapeMovie.get() || movies[2]->get() == m_PortraitMovie.get());
        if (*movies[i] && !repeated)
            (*movies[i])->PostInitialize();
    }
    // Picks the first movie before any node is looked up, since SetupNodes resolves its paths in
    // m_CurrentMovie. An orientation that is not a display orientation counts as 0, because
    // SetupMovie would stop the program on it.
    SetupMovie(IsDisplayOrientation(GUI::gGUI.GetCurrentOrientation()) ? GUI::gGUI.GetCurrentOrientation() : 0);
    SetupNodes();
}

// True tells the caller that the node owners still refer to the previous movie and that SetupNodes
// has to run. With FakeOrientationChange, which is on by default, it returns before the range
// check and the movie never changes here.
bool cGUIMsgBoxLayerBase::SetupMovie(int orientation)
{
    if (!m_SupportOrientationChange || m_FakeOrientationChange)
        return false;
    if (!IsDisplayOrientation(orientation))
        Qv::fatalStop("message-box layer: an orientation outside 0 to 3");
    // Odd orientations are portrait, even ones landscape: 1 and 3 take m_PortraitMovie, 0 and 2
    // take m_LandscapeMovie.
    Qv::SharedPointer<cGUIQVMovie>& chosen = (orientation & 1) ? m_PortraitMovie : m_LandscapeMovie;
    if (chosen.get() == m_CurrentMovie.get())
        return false;
    // Must come before the assignment: HideMovie works on m_CurrentMovie and on node owners that
    // still belong to the old movie.
    HideMovie();
    m_CurrentMovie = chosen;
    return true;
}

void cGUIMsgBoxLayerBase::HideMovie()
{
    if (!m_CurrentMovie || !m_CurrentMovie->IsShown())
        return;
    // The clips are put at the end of "out" while the nodes are still bound, so the movie is left
    // in its closed pose for the next time it is shown.
    SetClipToEnd(m_Anim, "out");
    SetClipToEnd(m_BlacknessAnim, "out");
    m_CurrentMovie->Hide();
}

void cGUIMsgBoxLayerBase::SetupNodes()
{
    cGUIQVMovieNodeOwner* owners[6] = {&m_Anim, &m_BlacknessAnim, &m_ButtonLine, &m_Msg, &m_Window, &m_WindowArea};
    const char* paths[6] = {"Root.Anim",       "Root.Blackness.Anim", "Root.ButtonLine",
                            "Root.Window.Msg", "Root.Window",         "Root.Window.Area"};
    for (int i = 0; i < 6; ++i) {
        // Invalidated first, so that with no loaded movie the owners end up invalid rather than
        // pointing into the previous one.
        owners[i]->Invalidate();
        if (m_CurrentMovie && m_CurrentMovie->IsLoaded())
            owners[i]->Set(m_CurrentMovie, Qv::PureString(paths[i]));
    }
}

void cGUIMsgBoxLayerBase::SetRenderCamera(int orientation)
{
    Qv::Fp::Camera* source = nullptr;
    // Only a shown movie supplies a camera, so callers show the movie before they come here.
    if (m_CurrentMovie && m_CurrentMovie->IsShown()) {
        auto* root = dynamic_cast<cGUIQVModelNode*>(m_CurrentMovie->GetRoot());
        const Qv::PureString name = m_CameraName.isEmpty() ? Qv::PureString(DefaultCamera)
                                                           : static_cast<const Qv::PureString&>(m_CameraName);
        Qv::Fp::Space* space = root ? root->FindSpaceByName(name) : nullptr;
        // The name may belong to a node of another kind; the type check is what makes the
        // static_cast below valid.
        if (space && space->isKindOf(Qv::Fp::Camera::m_stypeInfo))
            source = static_cast<Qv::Fp::Camera*>(space);
    }
    // Without a source camera m_CurrentCamera becomes null, and touches are then swallowed without
    // effect.
    m_CurrentCamera = source ? m_RenderCamera.Setup(*source, m_FovChange, orientation, cTOVRenderCamera::DisplayAspect())
                             : nullptr;
    TOVMakeCurrentCamera(m_Scene, m_CurrentCamera);
}

// The order matters: the movie is chosen, its nodes are bound, it is shown, and only then can
// SetRenderCamera find the camera in it. ActivateInstance calls this only from StateHidden, so a
// box that opens while another is still hiding reuses the movie, cursor and key handler already in
// place.
void cGUIMsgBoxLayerBase::ShowUp()
{
    GUI::cGUIParamHolder* holder = Holder();
    int orientation = holder ? holder->GetOrientation() : 0;
    if (!IsDisplayOrientation(orientation))
        orientation = 0;
    if (SetupMovie(orientation))
        SetupNodes();
    if (m_CurrentMovie && m_CurrentMovie->IsLoaded() && !m_CurrentMovie->IsShown())
        m_CurrentMovie->Show();
    SetRenderCamera(orientation);
    if (s_AVCHandler)
        s_AVCHandler->DisableDisplay();
    gApplet.ShowCursor();
    m_RootKeyHandler.Join();
    m_ShowingUp = true;
}

void cGUIMsgBoxLayerBase::TearDown()
{
    // Process and Destroy both end up here; the flag lets only the first call after a ShowUp undo
    // it, which keeps the display and cursor calls in pairs.
    if (!m_ShowingUp)
        return;
    m_ShowingUp = false;
    if (s_AVCHandler)
        s_AVCHandler->EnableDisplay();
    gApplet.HideCursor();
    m_RootKeyHandler.Leave();
}

void cGUIMsgBoxLayerBase::ActivateInstance(cGUIMsgBoxInstance* instance)
{
    if (m_State == StateHidden)
        ShowUp();
    if (m_AllowNavigation)
        m_NavigationLayout.OnActivate();
    // Set before SetupMsgBox, which reads the text and buttons from m_ShownInstance.
    m_ShownInstance = instance;
    m_State = StateShowing;
    SetupMsgBox(true);
    // The confirm key answers the focused button, so its mark shows from
    // the start rather than after the first key press.
    if (m_AllowNavigation)
        m_NavigationLayout.Enable();
    PlayClip(m_Anim, "in");
    PlayClip(m_BlacknessAnim, "in");
}

void cGUIMsgBoxLayerBase::DeactivateInstance(cGUIMsgBoxInstance* instance)
{
    // A request for an instance that is not on screen is ignored, so a late call cannot close the
    // box of another instance.
    if (!instance || instance != m_ShownInstance.Get())
        return;
    // m_ShownInstance stays set while the box leaves; Process drops it once the "out" clip has
    // ended.
    m_State = StateHiding;
    if (m_AllowNavigation) {
        m_NavigationLayout.SetFocused(nullptr);
        m_NavigationLayout.OnDeactivate();
    }
    InvertInToOut(m_Anim);
    // Unlike the window's animation, the darkening is not inverted: its "out" clip is started as
    // it is, even if "in" has not finished.
    cGameGUIQVAnim* shade = ShownPlayer(m_BlacknessAnim);
    const int out = shade ? ClipOf(*shade, "out") : -1;
    if (out >= 0) {
        shade->ActivateClip(out);
        shade->m_Playing = true;
    }
}

void cGUIMsgBoxLayerBase::HideMsgBox()
{
    // Undoes the Hide that cGUIMsgBoxLayer::SetupMsgBox does on the button line. It has to happen
    // before the movie itself is hidden and possibly exchanged.
    if (m_ButtonLine.IsValid())
        m_ButtonLine.Show();
    HideMovie();
}

cGUIDefaultMsgBoxInstance* cGUIMsgBoxLayerBase::ShownDefaultInstance() const
{
    return dynamic_cast<cGUIDefaultMsgBoxInstance*>(m_ShownInstance.Get());
}

// The result is stored before the hiding starts, so it is already in the instance when the state
// changes. A negative sound means silence, as for a tap outside the window.
void cGUIMsgBoxLayerBase::Answer(Qv::s8 result, int sound)
{
    cGUIMsgBoxInstance* instance = m_ShownInstance.Get();
    if (!instance)
        return;
    instance->m_Result = result;
    if (sound >= 0)
        if (GUI::cGUIParamHolder* holder = Holder())
            holder->PlaySFX(sound);
    DeactivateInstance(instance);
}

void cGUIMsgBoxLayerBase::Process(float)
{
    switch (m_State) {
    case StateShowing:
        if (!IsPlaying(m_Anim))
            m_State = StateShown;
        break;
    case StateShown:
        // An instance that changes while on screen raises no event; its m_Revision differs from
        // the one last shown and the box is filled again. During StateShowing the change waits
        // until the box is fully shown.
        if (m_ShownInstance && m_ShownInstance->m_Revision != m_ShownRevision)
            SetupMsgBox(false);
        break;
    case StateHiding:
        if (IsPlaying(m_Anim))
            break;
        // The last frame of a box: nodes and movie are hidden while still bound, then the instance
        // is released, and TearDown gives back the cursor, display and keys.
        HideMsgBox();
        m_ShownInstance = nullptr;
        m_State = StateHidden;
        TearDown();
        break;
    default:
        break;
    }
}

void cGUIMsgBoxLayerBase::PreRender()
{
    // The movie is advanced before the scene update, so that the scene is prepared with this
    // frame's poses.
    if (m_CurrentMovie && m_CurrentMovie->IsShown())
        m_CurrentMovie->Process(GUI::gGUI.GetLastFrameTime());
    GUI::cGUIParamHolder* holder = Holder();
    if (Qv::GraphicsContext* context = holder ? holder->GetGraphicsContext() : nullptr)
        m_Scene.updateOn(*context);
}

void cGUIMsgBoxLayerBase::Render()
{
    GUI::cGUIParamHolder* holder = Holder();
    Qv::Graphics* graphics = holder ? holder->GetGraphics() : nullptr;
    if (!graphics)
        return;
    graphics->clear(2);
    m_Scene.render(*graphics, Qv::RenderFlags());
}

void cGUIMsgBoxLayerBase::Render(int flags)
{
    if (Qv::u32(flags) & TOVGUIRender::AfterPostEffect)
        Render();
}

// Returns true on every path, so nothing below the layer gets a touch while this layer is asked,
// even when the box is still moving or has no camera.
bool cGUIMsgBoxLayerBase::OnTouchEvent(GUI::sTouchEventData& event)
{
    if (!m_ShownInstance || m_State != StateShown)
        return true;
    GUI::cGUIParamHolder* holder = Holder();
    if (!m_CurrentCamera || !holder)
        return true;
    GUI::cGUIInput::ConvertTouchTo(event, *m_CurrentCamera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    m_TouchHandler.OnTouch(event);
    // The state is tested again because the touch handler may have just clicked a button:
    // OnClicked then answered and set StateHiding, and the same touch must not count as a tap
    // outside as well.
    if (event.m_Type != GUI::sTouchEventData::End || !m_WindowArea.IsValid() || m_State != StateShown)
        return true;
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float vector(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    // The window is tested with the ray that ConvertTouchTo put into the event. A miss closes the
    // box with ResultClosed and no sound.
    if (m_WindowArea.IntersectSegmentMin(start, vector) >= HitLimit)
        Answer(cGUIMsgBoxInstance::ResultClosed, -1);
    return true;
}

void cGUIMsgBoxLayerBase::OnGestureEvent(GUI::sGestureData& event)
{
    if (m_ShownInstance && m_State == StateShown && m_CurrentCamera) {
        if (GUI::cGUIParamHolder* holder = Holder()) {
            GUI::cGUIInput::ConvertTouchTo(event, *m_CurrentCamera, holder->GetDisplayWidth(),
                                           holder->GetDisplayHeight());
            m_TouchHandler.OnGesture(event);
        }
    }
    // Claimed whether or not the box was ready to handle it, in line with touches and keys.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
}

bool cGUIMsgBoxLayerBase::OnKeyEvent(GUI::sButtonEventData& event)
{
    static const Qv::u32 codes[7] = {GUI::GUI_BUTTON_LEFT, GUI::GUI_BUTTON_RIGHT, GUI::GUI_BUTTON_UP,
                                     GUI::GUI_BUTTON_DOWN, Qv::u32(-1),           GUI::GUI_BUTTON_CONFIRM,
                                     GUI::GUI_BUTTON_BACK};
    if (event.m_Button < 7 && codes[event.m_Button] != Qv::u32(-1)) {
        // The translated code goes into a copy, so the caller's event keeps its own key number.
        // OnButtonEvent is virtual, which is how keys reach the button rules of cGUIMsgBoxLayer.
        GUI::sButtonEventData button = event;
        button.m_Button = codes[event.m_Button];
        OnButtonEvent(button);
    }
    return true;
}

// First step of an animated turn: the box leaves with its "out" clip, IsReadyForOrientationChange
// holds the turn back until that clip ends, and ChangeOrientation brings the box in again. m_State
// is not touched by any of the three.
void cGUIMsgBoxLayerBase::PrepareForOrientationChange()
{
    if (m_SupportOrientationChange && m_AnimateOrientationChange && m_Anim.IsValid() && m_CurrentMovie &&
        m_CurrentMovie->IsShown())
        InvertInToOut(m_Anim);
}

bool cGUIMsgBoxLayerBase::IsReadyForOrientationChange() const
{
    if (m_SupportOrientationChange && m_AnimateOrientationChange && m_Anim.IsValid() && m_CurrentMovie &&
        m_CurrentMovie->IsShown())
        return !IsPlaying(m_Anim);
    return true;
}

void cGUIMsgBoxLayerBase::ChangeOrientation(int orientation)
{
    if (!m_CurrentMovie || !m_CurrentMovie->IsShown() || !m_SupportOrientationChange)
        return;
    // SetupMovie has hidden the old movie and placed the new one; it is shown and its nodes are
    // bound before any clip is started, since the clips are reached through those nodes.
    if (SetupMovie(orientation)) {
        if (m_CurrentMovie && m_CurrentMovie->IsLoaded())
            m_CurrentMovie->Show();
        SetupNodes();
        if (m_AnimateOrientationChange) {
            PlayClip(m_Anim, "in");
            PlayClip(m_BlacknessAnim, "in");
        } else {
            // Without the animation the new movie jumps straight to the open pose.
            SetClipToEnd(m_Anim, "in");
            SetClipToEnd(m_BlacknessAnim, "in");
        }
        if (m_Window.IsValid())
            m_Window.InvalidateWorldMatrix();
    }
    // The new movie's text and buttons have not been filled for this instance yet. Passing false
    // marks a refill, not an opening, and it runs even when the movie stayed the same.
    SetupMsgBox(false);
    SetRenderCamera(orientation);
}

void cGUIMsgBoxLayerBase::OnResolutionChanged()
{
    // The camera was fitted to the old display aspect, so it is set up again; with no movie on
    // show, the next ShowUp does that anyway.
    if (m_CurrentMovie && m_CurrentMovie->IsShown())
        SetRenderCamera(IsDisplayOrientation(GUI::gGUI.GetCurrentOrientation()) ? GUI::gGUI.GetCurrentOrientation()
                                                                                 : 0);
}

// Works from the screen inwards: the movie is hidden and the camera taken out of the scene before
// the movie pointers are released. TearDown comes last and does nothing unless a box was up.
void cGUIMsgBoxLayerBase::Destroy()
{
    HideMovie();
    ForgetCamera();
    m_CurrentMovie = Qv::SharedPointer<cGUIQVMovie>();
    m_LandscapeMovie = Qv::SharedPointer<cGUIQVMovie>();
    m_PortraitMovie = Qv::SharedPointer<cGUIQVMovie>();
    if (m_ShownInstance) {
        m_ShownInstance = nullptr;
        m_State = StateHidden;
    }
    TearDown();
}

// ---------------------------------------------------------------------------
// cGUIMsgBoxLayer

RTI_DEFINE_CLASS_WITH(cGUIMsgBoxLayer, GUI::tGUILayerClassRTI)

void cGUIMsgBoxLayer::InitClass(cClassRTIBase* rti, cGUIMsgBoxLayer* p)
{
    rti->AddParent<cGUIMsgBoxLayerBase>(p);
    rti->AddInterface(
        TOVMemberInterface<cGUIDefaultMsgBoxHandlerInterface, cGUIMsgBoxLayer,
                           tGUIMsgBoxLayerInterface<cGUIMsgBoxLayer, cGUIDefaultMsgBoxHandlerInterface>,
                           &cGUIMsgBoxLayer::m_HandlerInterface>(p));
    rti->AddProperty(RTISetterProperty<cGUIMsgBoxLayer, cGUIMsgBoxLayer, const Qv::String&>(
        "ButtonTextureA", p, &cGUIMsgBoxLayer::SetButtonTextureA));
    rti->AddProperty(RTISetterProperty<cGUIMsgBoxLayer, cGUIMsgBoxLayer, const Qv::String&>(
        "ButtonTextureB", p, &cGUIMsgBoxLayer::SetButtonTextureB));
}

cGUIMsgBoxLayer::cGUIMsgBoxLayer() = default;
cGUIMsgBoxLayer::~cGUIMsgBoxLayer() = default;

void cGUIMsgBoxLayer::LoadButtonTexture(bool first, const Qv::String& name)
{
    GUI::cGUIParamHolder* holder = Holder();
    const bool swapped = holder && holder->IsXOSwitch();
    // Swaps the pictures, not the meaning of the types. Normally "ButtonTextureA" (first true,
    // swapped false) loads into m_ButtonTextureA; with the switch on, true != true is false and it
    // loads into m_ButtonTextureB. The switch is read only here, so a later change takes effect at
    // the next load.
    cGUIQVTexture& texture = (first != swapped) ? m_ButtonTextureA : m_ButtonTextureB;
    texture.Destroy();
    texture.Create(name, true);
}

void cGUIMsgBoxLayer::SetButtonTextureA(const Qv::String& name) { LoadButtonTexture(true, name); }
void cGUIMsgBoxLayer::SetButtonTextureB(const Qv::String& name) { LoadButtonTexture(false, name); }

void cGUIMsgBoxLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    cGUIMsgBoxLayerBase::Initialize(repository, library);
    for (cGUIMsgBoxButton& button : m_Buttons) {
        m_TouchHandler.AddEventHandler(&button);
        // Clicks come back through m_TouchButtonTarget to OnClicked, with the button's code as
        // argument.
        button.SetTarget(&m_TouchButtonTarget);
    }
}

void cGUIMsgBoxLayer::PostInitialize()
{
    // Done before the base call, which binds the buttons to the movie through SetupNodes.
    if (m_AllowNavigation)
        for (cGUIMsgBoxButton& button : m_Buttons)
            button.GetNavNode().m_Layout = &m_NavigationLayout;
    cGUIMsgBoxLayerBase::PostInitialize();
}

// Called from the base class too, whenever the movie changes. With no loaded movie the buttons are
// given an empty pointer instead.
void cGUIMsgBoxLayer::SetupNodes()
{
    for (int i = 0; i < Buttons::getCount(); ++i) {
        Qv::EmbeddedString<64> path;
        path.format(Qv::PureString("Root.Window.Button0%n"), i);
        m_Buttons[i].Initialize(m_CurrentMovie && m_CurrentMovie->IsLoaded() ? m_CurrentMovie
                                                                              : Qv::SharedPointer<cGUIQVMovie>(),
                                path.view());
    }
    cGUIMsgBoxLayerBase::SetupNodes();
}

void cGUIMsgBoxLayer::Process(float dt)
{
    // The buttons update ahead of the state machine, so if one of them reports a click from here,
    // the base Process already sees StateHiding in the same frame.
    for (cGUIMsgBoxButton& button : m_Buttons)
        button.Update(dt);
    cGUIMsgBoxLayerBase::Process(dt);
}

void cGUIMsgBoxLayer::SetupMsgBox(bool first)
{
    if (m_ButtonLine.IsValid())
        m_ButtonLine.Hide();
    cGUIMsgBoxInstance* shown = m_ShownInstance.Get();
    if (!shown)
        return;
    // Taken before the hooks run: if a hook changes the instance's revision, the next Process in
    // StateShown fills the box once more. It is also taken before the type check, so an instance
    // of another kind does not cause a refill every frame.
    m_ShownRevision = shown->m_Revision;
    cGUIDefaultMsgBoxInstance* instance = ShownDefaultInstance();
    if (!instance)
        return;
    // The standard filling first; then the instance's own hooks, through
    // which derived instances (a list, a percentage) show their text their
    // way.
    SetupMsgBoxText(instance);
    SetupMsgBoxButtons(instance, false);
    instance->SetupMsgBoxText(this, m_Msg, first);
    instance->SetupMsgBoxButtons(this, m_Buttons, first);
}

// The node supplies alignment and font size, the instance only the text. In a movie without a text
// node the box still opens, just without its text.
void cGUIMsgBoxLayer::SetupMsgBoxText(cGUIDefaultMsgBoxInstance* instance)
{
    cGUIQVTextNode* node = m_Msg.IsValid() ? m_Msg.AsTextNode() : nullptr;
    cRenderableTextObject* text = node ? node->GetTextObject() : nullptr;
    if (!instance || !text)
        return;
    text->SetScaleText(instance->m_Text, GUI::cGUITextCreator::eAlign(node->m_VAlign),
                       GUI::cGUITextCreator::eAlign(node->m_HAlign), float(int(node->m_FontSize)), 12.0f, 1.0f, true,
                       0.0f);
    text->SetAlpha(1.0f);
}

void cGUIMsgBoxLayer::SetupMsgBoxButtons(cGUIDefaultMsgBoxInstance* instance, bool)
{
    if (!instance)
        return;
    // Clamped to the buttons the layer has: -1 gives 0, 5 gives 2. The loops below rely on it as
    // their array bound.
    const int count = instance->m_ButtonCount < 0 ? 0
                                                  : (instance->m_ButtonCount > Buttons::getCount()
                                                         ? Buttons::getCount()
                                                         : instance->m_ButtonCount);
    for (int i = 0; i < count; ++i) {
        const cGUIDefaultMsgBoxInstance::ButtonRecord& record = instance->m_Buttons[i];
        cGUIMsgBoxButton& button = m_Buttons[i];
        button.Show();
        // The type does double duty: it picks the texture here, and OnButtonEvent and OnClicked
        // compare it with the incoming code to find the answer.
        if (record.type != 0 && record.type != 1)
            Qv::fatalStop("message box: a button type other than 0 or 1");
        cGUIQVTexture* texture = record.type == 0 ? &m_ButtonTextureA : &m_ButtonTextureB;
        button.Set(record.type, record.style, texture, record.label.view(), i, instance->m_ButtonCount);
        if (record.style == cGUIMsgBoxButton::StyleCountdown)
            button.SetCountdown(record.countdown, record.countdownKey.view());
    }
    for (int i = count; i < Buttons::getCount(); ++i)
        m_Buttons[i].PutAway();
    if (!m_AllowNavigation)
        return;
    if (count == 2)
        m_NavigationLayout.SetHLink(&m_Buttons[0].GetNavNode(), &m_Buttons[1].GetNavNode());
    // A refill keeps the player's focus if it is on a button still in use. If the focus was on
    // button 1 and the box now has one button, only button 0 is checked, and the focus moves there
    // below.
    for (int i = 0; i < count; ++i)
        if (m_Buttons[i].IsFocused())
            return;
    m_NavigationLayout.SetFocused(nullptr);
    if (count > 0)
        m_NavigationLayout.SetFocused(&m_Buttons[0].GetNavNode());
}

// Navigation gets the event first; what it does not take is compared with the button types. If
// none matches, GUI_BUTTON_12 and GUI_BUTTON_BACK are considered, depending on m_BackGives8.
bool cGUIMsgBoxLayer::OnButtonEvent(GUI::sButtonEventData& event)
{
    cGUIDefaultMsgBoxInstance* instance = ShownDefaultInstance();
    if (!instance || m_State != StateShown)
        return true;
    if (m_AllowNavigation && m_NavigationLayout.OnButtonEvent(event))
        return true;
    if (event.m_Type != GUI::sButtonEventData::Pressed)
        return true;
    // The answer is the index of the record, not its type: with types 1 and 0, button code 0 gives
    // result 1. If two records share a type, the lower index wins.
    for (int i = 0; i < instance->m_ButtonCount && i < cGUIDefaultMsgBoxInstance::MaxButtons; ++i)
        if (instance->m_Buttons[i].type == Qv::s32(event.m_Button)) {
            Answer(Qv::s8(i), PressSound);
            return true;
        }
    if (instance->m_ButtonCount > 0 && event.m_Button == GUI::GUI_BUTTON_12 && !instance->m_BackGives8) {
        // Backing out counts as choosing the last button, so a single-button box gives 0 and a
        // two-button box 1. The count is limited to MaxButtons first, to keep the result a valid
        // record index.
        const int last = (instance->m_ButtonCount > cGUIDefaultMsgBoxInstance::MaxButtons
                              ? cGUIDefaultMsgBoxInstance::MaxButtons
                              : instance->m_ButtonCount) -
                         1;
        Answer(Qv::s8(last), kFailedSound);
        return true;
    }
    // Here the result is ResultBack rather than an index, so the caller can tell backing out from
    // a press of the last button.
    if (instance->m_BackGives8 && (event.m_Button == GUI::GUI_BUTTON_12 || event.m_Button == GUI::GUI_BUTTON_BACK))
        Answer(cGUIMsgBoxInstance::ResultBack, PressSound);
    return true;
}

void cGUIMsgBoxLayer::OnClicked(int code)
{
    cGUIDefaultMsgBoxInstance* instance = ShownDefaultInstance();
    if (!instance || m_State != StateShown)
        return;
    for (int i = 0; i < instance->m_ButtonCount && i < cGUIDefaultMsgBoxInstance::MaxButtons; ++i)
        if (instance->m_Buttons[i].type == code) {
            // No sound from the layer for a click, unlike the same answer given by key.
            Answer(Qv::s8(i), -1);
            return;
        }
}

void cGUIMsgBoxLayer::HideMsgBox()
{
    for (cGUIMsgBoxButton& button : m_Buttons)
        button.PutAway();
    cGUIMsgBoxLayerBase::HideMsgBox();
}

void cGUIMsgBoxLayer::Destroy()
{
    // The base closes an open box and releases the movies first; the buttons were handed pointers
    // to these textures, which therefore go last.
    cGUIMsgBoxLayerBase::Destroy();
    m_ButtonTextureA.Destroy();
    m_ButtonTextureB.Destroy();
}

// ---------------------------------------------------------------------------
// cGUIMsgBoxListInstance

void cGUIMsgBoxListInstance::SetupMsgBoxText(cGUIMsgBoxLayer*, cGUIQVMovieNodeOwner& owner, bool)
{
    // Runs after the layer's standard filling and replaces the text that put into the same node.
    cGUIQVTextNode* node = owner.IsValid() ? owner.AsTextNode() : nullptr;
    cRenderableTextObject* text = node ? node->GetTextObject() : nullptr;
    if (!text)
        return;
    static const Qv::u16 prefix[2] = {'-', ' '};
    // The prefix has no terminating zero, so its length is passed along. The horizontal alignment
    // is fixed to ALIGN_BULLET; only the vertical one comes from the node.
    text->SetListText(m_Text, Qv::PureUcs2(prefix, 2), GUI::cGUITextCreator::eAlign(node->m_VAlign),
                      GUI::cGUITextCreator::ALIGN_BULLET, 12.0f, true, 0.0f);
    text->SetAlpha(1.0f);
}
