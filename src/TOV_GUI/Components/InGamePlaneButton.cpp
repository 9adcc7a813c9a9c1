/*
 * Runs an on-screen launch button as a small state machine driven by three inputs: the state
 * handed to SetFRState, the clips advanced through Update, and the gestures of one finger. A new
 * state is stored first and reaches the screen only through ApplyFRState, which picks the icon,
 * places the dead area and records what is now shown. When the look changes, the old icon plays
 * out before the new one is applied. A press made in OnGesture is kept up by Update until the
 * finger lifts or leaves the area. Deactivate lets the out clip finish, while Deactivated hides
 * everything at once.
 */
#include "TOV_GUI/Components/InGamePlaneButton.h"

#include <cmath>

#include "base/format.h"
#include "base/matrix.h"
#include "render/bitmaprepository.h"
#include "scene/camera.h"
#include "scene/scene.h"

#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "TOV_GUI/Components/MovieNodeBinding.h"
#include "TOV_GUI/GUIHelpers.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "table_hud_layout.h"
#include "table_path.h"

namespace {

using TOVGUIHelpers::FindClip;

// Compares the last four characters without regard to case, so "Star.QVT" passes: its length is 8
// and the dot sits at index 4.
bool EndsWithQvt(const Qv::PureString& name)
{
    const int n = name.length();
    // Shorter names would make n - 4 a negative index.
    if (n < 4)
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return name[n - 4] == '.' && lower(name[n - 3]) == 'q' && lower(name[n - 2]) == 'v' && lower(name[n - 1]) == 't';
}

bool HasSeparator(const Qv::PureString& name)
{
    for (int i = 0; i < name.length(); ++i) {
        const char c = name[i];
        // With a separator in it, a name joined to the icon folder could point to a place other
        // than a file directly in it.
        if (c == '/' || c == '\\' || c == '|')
            return true;
    }
    return false;
}

} // namespace

// Works in fractions of the display, 0 to 1 from left to right and from top to bottom. If the
// display size, the scene, its first camera or the node is not available, the controller is left
// untouched.
void TOVSetTouchBlankArea(const cGUIQVMovieNodeOwner& area, int key)
{
    const cGUIQVRectangleAreaNode* node = area.AsArea();
    const Qv::SharedPointer<cGUIQVMovie>& movie = area.GetMovie();
    const int width = displayManager.m_Width, height = displayManager.m_Height;
    if (!node || !movie || !movie->GetScene() || width <= 0 || height <= 0)
        return;
    const auto& cameras = movie->GetScene()->getCameras();
    if (cameras.getCount() == 0 || !cameras[0].camera)
        return;
    const Qv::Fp::Space* space = area.AsSpace();
    if (!space)
        return;
    // The factor 50 gives half of a size scaled by 100. For example, a node 2.56 wide on a display
    // 1280 wide gives 2.56 * 50 / 1280 = 0.1, so the area covers 0.2 of the width around its
    // centre.
    const float halfWidth = node->GetWidth() * 50.0f / static_cast<float>(width);
    const float halfHeight = node->GetHeight() * 50.0f / static_cast<float>(height);
    const Qv::Matrix_float& world = space->getWorldMatrix();
    const Qv::Point3_float ndc = cameras[0].camera->project(world.getTranslation());
    const float cx = (ndc.x + 1.0f) * 0.5f;
    // The vertical axis is turned over: a projected y of 1 becomes 0 (top), 0 becomes 0.5 and -1
    // becomes 1 (bottom).
    const float cy = std::fabs((ndc.y - 1.0f) * 0.5f);
    // A projection can yield infinity or NaN, which must not reach the controller as area bounds.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(halfWidth) || !std::isfinite(halfHeight))
        return;
    controller.addTouchBlankArea(key, cx - halfWidth, cx + halfWidth, cy - halfHeight, cy + halfHeight);
}

RTI_DEFINE_CLASS(cInGamePlaneButton)

void cInGamePlaneButton::InitClass(cClassRTIBase* rti, cInGamePlaneButton* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(Base::TouchInterface(p));
}

cInGamePlaneButton::cInGamePlaneButton()
{
    m_TouchArea.SetComponent(this);
    m_Flags |= FlagNavigable | FlagTouchable;
}

cInGamePlaneButton::cInGamePlaneButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                       const Qv::PureString& path, int id)
    : Base(group, movie, path, id)
{
    m_TouchArea.SetComponent(this);
    m_Flags |= FlagNavigable | FlagTouchable;
}

cInGamePlaneButton::~cInGamePlaneButton()
{
    // The plane must not keep pointing at a handle that goes away.
    if (cGUIQVPlaneNode* plane = m_Icon.AsPlane()) {
        // The plane is reset only if it shows this button's own handle; another texture set on it
        // stays.
        if (plane->GetCurrentTexture() == &m_IconTexture)
            plane->SetDefaultTexture(true);
    }
}

Qv::String cInGamePlaneButton::CheckedIconName(const Qv::PureString& name)
{
    if (name.length() == 0 || !isPlainTableFileName(name) || HasSeparator(name) || !EndsWithQvt(name))
        return Qv::String();
    return Qv::String(name);
}

Qv::String cInGamePlaneButton::TablePath() const
{
    if (const cInGameHudTable* table = cInGameHudTable::Get())
        return table->GetTablePath();
    return Qv::String();
}

void cInGamePlaneButton::SetupNodes()
{
    TOVMovieNodes::BindChild(m_Owner, m_Icon, "Icon");
    TOVMovieNodes::BindChild(m_Owner, m_Selection, "Selection");
    TOVMovieNodes::BindChild(m_Owner, m_AreaNode, "Area");
    TOVMovieNodes::BindChild(m_Owner, m_Anim, "Anim");
    m_Icon.Hide();
    m_Selection.Hide();
}

void cInGamePlaneButton::PostInitialize()
{
    SetupNodes();
    m_ShownState.enabled = true;
    m_AnimState = AnimHidden;
}

void cInGamePlaneButton::AddTo(GUI::cGUITouchHandler* handler)
{
    Base::AddTo(handler);
}

// False without an animation, so each waiting state then ends at the next Update instead of
// blocking the button.
bool cInGamePlaneButton::AnimPlaying() const
{
    const cGameGUIQVAnim* anim = m_Anim.AsAnim();
    return anim && anim->m_Playing;
}

void cInGamePlaneButton::PlayClip(int clip)
{
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    if (!anim || clip < 0)
        return;
    anim->ActivateClip(clip);
    // Clips run once, because ProcessAnimState takes the end of playing as its signal to move on;
    // even "loop" repeats by being started again there.
    anim->m_Loop = false;
    anim->m_Playing = true;
}

void cInGamePlaneButton::InvertClip(int from, int to)
{
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    if (!anim || from < 0 || to < 0)
        return;
    anim->InvertClip(from, to);
}

// Gives back the touch locked in OnGesture. The reset to -1 makes repeated calls harmless, so each
// way of ending a press can call it.
void cInGamePlaneButton::ReleaseHeldTouch()
{
    if (m_HeldTouch != -1)
        controller.releaseTouch(m_HeldTouch);
    m_HeldTouch = -1;
}

void cInGamePlaneButton::Activate()
{
    if (IsActive())
        return;
    m_Flags |= FlagActive | FlagProcessing;
    m_TouchArea.Activate();
    m_Owner.Show();
    m_Icon.Show();
    m_Selection.Hide();
    const cGameGUIQVAnim* anim = m_Anim.AsAnim();
    m_InClip = FindClip(anim, "in");
    m_OutClip = FindClip(anim, "out");
    m_LoopClip = FindClip(anim, "loop");
    m_HeldTouch = -1;
    m_Pressed = false;
    // The state may have been given while the button was inactive, when SetFRState only stores it,
    // so it is applied here.
    OnFRStateChanged();
}

void cInGamePlaneButton::SetFRState(const OSBState& state)
{
    m_GivenState = state;
    if (IsActive())
        OnFRStateChanged();
}

// Position and disabled icon are left out on purpose of the comparison: a change in those alone
// needs no out and in animation. An invisible state never counts as the same look.
bool cInGamePlaneButton::SameLook() const
{
    return m_GivenState.visible && m_GivenState.texture == m_ShownState.texture &&
           m_GivenState.enabled == m_ShownState.enabled;
}

// Example: "a.qvt" is shown and "b.qvt" is given. The look differs, so the out clip starts while
// "a.qvt" stays on the plane, and ProcessAnimState applies "b.qvt" once the clip ends. If "a.qvt"
// is given again before that, the button turns back to the in clip without waiting.
void cInGamePlaneButton::OnFRStateChanged()
{
    switch (m_AnimState) {
    case AnimHidden:
        ApplyFRState();
        break;
    case AnimIn:
    case AnimShown:
        if (SameLook()) {
            ApplyFRState();
        } else {
            InvertClip(m_InClip, m_OutClip);
            m_AnimState = AnimOut;
        }
        break;
    case AnimOut:
        if (SameLook()) {
            InvertClip(m_OutClip, m_InClip);
            ApplyFRState();
            m_AnimState = AnimIn;
        }
        break;
    }
}

void cInGamePlaneButton::ApplyFRState()
{
    // Only a hidden button starts the in clip from here; callers coming from AnimOut switch clips
    // and set AnimIn themselves.
    if (m_AnimState == AnimHidden) {
        PlayClip(m_InClip);
        m_AnimState = AnimIn;
    }
    // The block follows the position of the state being shown.
    m_ShownState.position = m_GivenState.position;
    // Reads the position from m_ShownState, so that field has to be set before this call.
    SetBlock();
    const Qv::String& name = m_GivenState.enabled ? m_GivenState.texture : m_GivenState.disabledTexture;
    ChangeIconTexture(m_GivenState.enabled, Qv::PureString(name));
    // Copied last, so that later comparisons in SameLook are made against what the plane now
    // shows.
    m_ShownState = m_GivenState;
}

// Tries the table's custom icon first. Without a usable name, a disabled button gets DisabledIcon
// and an enabled one keeps the plane's own texture. A disabled state naming "x/y.qvt" therefore
// shows DisabledIcon, since the separator makes the name count as empty.
void cInGamePlaneButton::ChangeIconTexture(bool enabled, const Qv::PureString& given)
{
    cGUIQVPlaneNode* plane = m_Icon.AsPlane();
    if (plane)
        plane->SetDefaultTexture(true);
    // The plane was put back on its default texture first, because it may still point at the
    // handle destroyed here.
    m_IconTexture.Destroy();
    const Qv::String name = CheckedIconName(given);
    if (name.length() != 0) {
        Qv::String path;
        path.format("%nmeta/custom_icons/%n", TablePath(), name);
        m_IconTexture.Create(Qv::PureString(path), true);
        Qv::bitmapRepository.updateBitmapManagers();
    } else if (!enabled) {
        m_IconTexture.Create(Qv::PureString(DisabledIcon), true);
    } else {
        return; // the plane keeps its own texture
    }
    m_IconTexture.Upload();
    if (plane)
        plane->SetTexture(&m_IconTexture);
}

// Top and bottom positions keep no dead area, so one left from an earlier position is removed.
// Left and the remaining positions share the same area and differ only in the recorded mode.
void cInGamePlaneButton::SetBlock()
{
    const int position = m_ShownState.position;
    if (position == OSBPosition_Top || position == OSBPosition_Bottom) {
        m_BlockMode = BlockNone;
        controller.removeTouchBlankArea(GetId());
        return;
    }
    m_BlockMode = position == OSBPosition_Left ? BlockLeft : BlockArea;
    SetupBlankArea();
}

void cInGamePlaneButton::SetupBlankArea()
{
    TOVSetTouchBlankArea(m_AreaNode, GetId());
}

void cInGamePlaneButton::Update(float)
{
    ProcessAnimState();
    if (!m_Pressed)
        return;
    // The launch input is written again in each Update while the finger stays over the area.
    // Sliding off ends the press just as lifting does.
    if (m_TouchArea.IsTouchOver(m_HeldTouch)) {
        Controller::Node& node = *controller.activeNode;
        node.buttons |= LaunchBit;
        node.launchState = 2;
        node.launchPull = 1.0f;
    } else {
        m_Pressed = false;
        ReleaseHeldTouch();
    }
}

void cInGamePlaneButton::ProcessAnimState()
{
    switch (m_AnimState) {
    case AnimHidden:
        m_Flags &= ~FlagProcessing;
        break;
    case AnimIn:
        if (!AnimPlaying())
            m_AnimState = AnimShown;
        break;
    case AnimShown:
        if (!AnimPlaying() && m_LoopClip >= 0)
            PlayClip(m_LoopClip);
        break;
    case AnimOut:
        if (AnimPlaying())
            break;
        // The out clip serves two purposes. On an active button it ends a change of look, so the
        // most recently given state comes in; on an inactive one it ends the deactivation, so the
        // button hides and stops processing.
        if (IsActive()) {
            InvertClip(m_OutClip, m_InClip);
            ApplyFRState();
            m_AnimState = AnimIn;
        } else {
            m_AnimState = AnimHidden;
            m_Flags &= ~FlagProcessing;
            if (m_Owner.IsVisible())
                m_Owner.Hide();
            ReleaseHeldTouch();
        }
        break;
    }
}

void cInGamePlaneButton::OnGesture(GUI::sGestureData& event)
{
    const int touch = static_cast<int>(event.m_TouchId);
    switch (event.m_Type) {
    case GUI::GESTURE_DOWN:
        // A gesture claimed elsewhere is left alone, and a second finger cannot take over while
        // one holds the button.
        if ((event.m_Flags & GUI::sGestureData::FlagClaimed) == 0 && m_TouchArea.IsTouchOver(touch) && !m_Pressed) {
            event.m_Flags |= GUI::sGestureData::FlagClaimed;
            Controller::Node& node = *controller.activeNode;
            node.launchPull = 1.0f;
            node.launchState = 2;
            node.launchPressed = 1;
            // The pressed bits are set once, at the start of the press; the held bit in buttons
            // comes from Update.
            node.buttonsPressed |= LaunchBit;
            m_Pressed = true;
            m_HeldTouch = touch;
            controller.lockTouch(touch);
        }
        break;
    case GUI::GESTURE_TAP:
    case GUI::GESTURE_SCROLL_END:
        // Only the finger that began the press can end it; lifting another one changes nothing.
        if (m_Pressed && touch == m_HeldTouch) {
            event.m_Flags |= GUI::sGestureData::FlagClaimed;
            m_Pressed = false;
            ReleaseHeldTouch();
        }
        break;
    default:
        break;
    }
}

void cInGamePlaneButton::OnTouchEnter(int)
{
    m_Selection.Show();
}

void cInGamePlaneButton::OnTouchLeave(int)
{
    m_Selection.Hide();
}

bool cInGamePlaneButton::CheckTouch(const GUI::sTouchEventData& event) const
{
    // A button playing out after Deactivate is no longer active, so it takes no hits although it
    // is still visible.
    if (!IsActive() || (event.m_Flags & GUI::sTouchEventData::FlagRayValid) == 0)
        return false;
    const Qv::Point3_float origin(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float direction(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    return m_AreaNode.IntersectSegmentMin(origin, direction) < 1.5f;
}

void cInGamePlaneButton::Deactivate()
{
    if (!IsActive())
        return;
    m_TouchArea.Deactivate();
    InvertClip(m_InClip, m_OutClip);
    m_AnimState = AnimOut;
    controller.removeTouchBlankArea(GetId());
    m_Flags &= ~FlagActive;
    // Processing has to stay on after the active flag is cleared, or ProcessAnimState would not
    // run to hide the button at the end of the out clip.
    m_Flags |= FlagProcessing;
}

void cInGamePlaneButton::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing);
    m_TouchArea.Deactivate();
    if (m_Owner.IsVisible()) {
        if (cGameGUIQVAnim* anim = m_Anim.AsAnim(); anim && m_OutClip >= 0) {
            anim->ActivateClip(m_OutClip);
            // Jumps to the clip's last moment, leaving the nodes posed as if the out clip had
            // played through.
            anim->m_Iterator.setToAndApply(anim->ClipEnd(m_OutClip));
            anim->m_Playing = false;
        }
        m_Owner.Hide();
    }
    ReleaseHeldTouch();
    m_Pressed = false;
    m_AnimState = AnimHidden;
    controller.removeTouchBlankArea(GetId());
}
