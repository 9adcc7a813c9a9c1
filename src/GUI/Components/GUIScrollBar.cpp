/*
 * Keeps a thumb in step with a scrollable target and lets a drag or a button click move that
 * target. PostInitialize finds the child nodes and hands one to the touch area; Activate then
 * enables or disables the bar to match the target. Update drives the rest: it follows the target's
 * IsEnabled, copies the target's position to the thumb while idle, and during a drag sends the
 * touch's position to both thumb and target. Clicks arrive through m_ButtonTarget and are refused
 * during a drag. The animated bar places its thumb by seeking in a clip instead.
 */
#include "GUI/Components/GUIScrollBar.h"

#include <algorithm>

#include "base/format.h"
#include "scene/animation.h"
#include "scene/transformablekinds.h"

#include "GUI/Components/ComponentClips.h"
#include "GUI/Components/ComponentMotion.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVPlaneNode.h"

namespace {

constexpr int ClipShow = 0;
constexpr int ClipHide = 1;

using GUIComponents::Clamp01;

void ActivateButton(cGUIAnimatedTouchButton* button)
{
    if (button)
        button->Activate();
}

void DeactivateButton(cGUIAnimatedTouchButton* button)
{
    if (button)
        button->Deactivate();
}

} // namespace

// ---------------------------------------------------------------------------
// cGUIScrollBarTouchArea

void cGUIScrollBarTouchArea::AddTo(GUI::cGUITouchHandler* handler)
{
    // The bar's AddTo registers the area through AddEventHandler and not through this method,
    // which would recurse without end.
    if (m_Bar)
        m_Bar->AddTo(handler);
    else
        cGUITouchArea::AddTo(handler);
}

// ---------------------------------------------------------------------------
// cGUIScrollBar

RTI_DEFINE_CLASS_NAMED(cGUIScrollBar, "cGUIScrollBar", tClassRTI)

void cGUIScrollBar::InitClass(cClassRTIBase* rti, cGUIScrollBar* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(TouchInterface(p));
}

void cGUIScrollBar::cTouchButtonInterface::OnClick(int buttonId)
{
    if (m_Bar)
        m_Bar->OnClicked(buttonId);
}

bool cGUIScrollBar::cTouchButtonInterface::IsEnabled() const { return m_Bar && m_Bar->IsButtonTouchEnabled(); }

cGUIScrollBar::cGUIScrollBar() : m_ButtonTarget(this)
{
    // A locked area owns the touch from its first accepted move on, so the drag goes on when the
    // finger slides off the track.
    m_TouchArea.SetBar(this);
    m_TouchArea.SetLockTouch(true);
}

cGUIScrollBar::cGUIScrollBar(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                             const Qv::PureString& path, int id)
    : tBasicTouchComponent(group, movie, path, id), m_ButtonTarget(this)
{
    m_TouchArea.SetBar(this);
    m_TouchArea.SetLockTouch(true);
}

cGUIScrollBar::~cGUIScrollBar() = default;

void cGUIScrollBar::BindChild(cGUIQVMovieNodeOwner& owner, const char* name, bool required)
{
    // Cleared first, so that a rebinding that finds no such child does not keep the earlier node.
    owner.Invalidate();
    cGUIQVMovieNode* node = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString(name)) : nullptr;
    if (node) {
        owner.Set(m_Owner.GetMovie(), node);
        return;
    }
    if (required)
        GUI::log_gui.log_(Qv::LogError, "GUI scroll bar at \"%n\": no node \"%n\", the bar stays inert",
                          GetNodePath(), Qv::PureString(name));
}

void cGUIScrollBar::SetupNodes()
{
    BindChild(m_Thumb, "Thumb", true);
    BindChild(m_Track, "Bar", true);
    BindChild(m_Background, "BG", false);
    BindChild(m_TrackTouch, "BarTouch", false);
    // Must come after "Bar" is bound, since the fallback copies that owner.
    if (!m_TrackTouch.IsValid())
        m_TrackTouch = m_Track;
    BindChild(m_Anim, "Anim", false);
    if (m_Anim.IsValid() && m_Anim.GetNode()->GetType() != eGUIMovieNode_Anim) {
        GUI::log_gui.log_(Qv::LogError, "GUI scroll bar %n: \"Anim\" is no animation node, the bar does not animate",
                          m_Id);
        m_Anim.Invalidate();
    }
}

void cGUIScrollBar::InitTouchArea()
{
    // eType_Position makes the area's value the hit in its own coordinates, measured from the
    // centre, which is the form GetTouchPosFromArea converts.
    m_TouchArea.Init(m_TrackTouch.GetMovie(), m_TrackTouch.GetNode(),
                     static_cast<cGUITouchAreaBase::eFilters>(m_TouchFilter), cGUITouchAreaBase::eType_Position);
}

void cGUIScrollBar::PostInitialize()
{
    SetupNodes();
    InitTouchArea();
}

void cGUIScrollBar::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    tBasicTouchComponent::SetMovie(movie);
    InitTouchArea();
}

void cGUIScrollBar::AddTo(GUI::cGUITouchHandler* handler)
{
    if (!handler)
        return;
    handler->AddEventHandler(&m_TouchArea);
    if (m_NextButton)
        handler->AddEventHandler(m_NextButton.get());
    if (m_PrevButton)
        handler->AddEventHandler(m_PrevButton.get());
}

void cGUIScrollBar::ShowButtons(bool show)
{
    for (cGUIAnimatedTouchButton* button : {m_NextButton.get(), m_PrevButton.get()}) {
        if (!button)
            continue;
        if (show)
            button->m_Button.Show();
        else
            button->m_Button.Hide();
    }
}

void cGUIScrollBar::SetButtons(cGUIAnimatedTouchButton* next, cGUIAnimatedTouchButton* prev)
{
    // Deletes the buttons held before. The two arguments must be different objects, since each
    // unique_ptr deletes its own. New buttons are not activated here; Enable does that.
    m_NextButton.reset(next);
    m_PrevButton.reset(prev);
    if (next) {
        next->SetTarget(&m_ButtonTarget);
        next->SetButtonId(ButtonNext);
    }
    if (prev) {
        prev->SetTarget(&m_ButtonTarget);
        prev->SetButtonId(ButtonPrev);
    }
}

void cGUIScrollBar::SetPlayAnimOnDeactivate(bool play)
{
    if (play)
        m_Flags |= FlagPlayAnimOnDeactivate;
    else
        m_Flags &= ~FlagPlayAnimOnDeactivate;
}

void cGUIScrollBar::SetTarget(cScrollableInterface* target)
{
    m_Target = target;
    if (!target && IsBarEnabled())
        Disable(false);
    if (IsBarEnabled() && m_Target)
        SetScrollPos(m_Target->GetScrollPos());
}

void cGUIScrollBar::Activate()
{
    m_DragState = DragIdle;
    m_Flags |= FlagActive;
    ShowButtons(true);
    // FlagBarEnabled may still stand from the last activation although Deactivate stopped the
    // touch area, so the state is applied anew instead of compared as in Update.
    if (m_Target && m_Target->IsEnabled())
        Enable(true);
    else
        Disable(true);
}

void cGUIScrollBar::Update(float)
{
    if (!IsActive()) {
        // After Deactivate the hide clip may still run: FlagProcessing stays until it has ended,
        // and nothing else is updated meanwhile.
        if (!(m_Anim.IsValid() && GUIComponentClips::IsPlaying(m_Anim)))
            m_Flags &= ~FlagProcessing;
        return;
    }
    if (m_Target) {
        // The target interface has no notification, so a change is found by comparing with the
        // bar's flag. Acting just on a difference keeps the clips from restarting on each update.
        if (m_Target->IsEnabled() != IsBarEnabled()) {
            if (m_Target->IsEnabled())
                Enable(false);
            else
                Disable(false);
        }
    } else if (IsBarEnabled()) {
        Disable(false);
    }
    if (!IsBarEnabled())
        return;
    switch (m_DragState) {
    case DragIdle:
        if (!m_TouchArea.IsProcessing()) {
            if (m_Target)
                SetScrollPos(m_Target->GetScrollPos());
            return;
        }
        // Control goes on below the switch, so the first position is applied in the same update
        // that notices the drag.
        m_DragState = DragDragging;
        break;
    case DragDragging:
        if (!m_TouchArea.IsProcessing()) {
            // Nothing is sent to the target here; from the next update on, the idle branch takes
            // the thumb from the target again.
            m_DragState = DragIdle;
            return;
        }
        break;
    default:
        GUI::log_gui.log_(Qv::LogError, "GUI scroll bar %n: drag state %n, back to idle", m_Id, m_DragState);
        m_DragState = DragIdle;
        return;
    }
    // The area measures from the bottom up, scroll positions from the top down. On a touch node
    // 200 high, a touch at y = 50 gives (50 + 100) / 200 = 0.75 and so the position 0.25.
    const float pos = 1.0f - GetTouchPosFromArea();
    SetScrollPos(pos);
    if (m_Target)
        m_Target->SetScrollPos(pos);
}

void cGUIScrollBar::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_TouchArea.Deactivate();
    DeactivateButton(m_NextButton.get());
    DeactivateButton(m_PrevButton.get());
    if (m_Anim.IsValid() && (m_Flags & FlagPlayAnimOnDeactivate) != 0) {
        GUIComponentClips::Play(m_Anim, ClipHide);
        ShowButtons(false);
        // Lets Update wait for the hide clip although the bar is inactive; it drops the flag when
        // the clip stops playing.
        m_Flags |= FlagProcessing;
    }
}

void cGUIScrollBar::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing);
    m_TouchArea.Deactivate();
    DeactivateButton(m_NextButton.get());
    DeactivateButton(m_PrevButton.get());
}

void cGUIScrollBar::Enable(bool)
{
    m_Flags |= FlagBarEnabled;
    m_TouchArea.Activate();
    ActivateButton(m_NextButton.get());
    ActivateButton(m_PrevButton.get());
    if (m_Anim.IsValid()) {
        GUIComponentClips::Play(m_Anim, ClipShow);
        ShowButtons(true);
        m_Flags |= FlagProcessing;
    } else {
        if (m_Thumb.IsValid())
            m_Thumb.Show();
        if (m_Background.IsValid())
            m_Background.Show();
    }
    // The thumb may be out of date, because Update does not place it while the bar is disabled.
    if (m_Target)
        SetScrollPos(m_Target->GetScrollPos());
}

void cGUIScrollBar::Disable(bool immediate)
{
    m_Flags &= ~FlagBarEnabled;
    m_TouchArea.Deactivate();
    DeactivateButton(m_NextButton.get());
    DeactivateButton(m_PrevButton.get());
    if (!m_Anim.IsValid()) {
        if (m_Thumb.IsValid())
            m_Thumb.Hide();
        if (m_Background.IsValid())
            m_Background.Hide();
        return;
    }
    if (immediate)
        GUIComponentClips::SetToEnd(m_Anim, ClipHide);
    else
        GUIComponentClips::PlayFrom(m_Anim, ClipShow, ClipHide);
    ShowButtons(false);
    m_Flags |= FlagProcessing;
}

void cGUIScrollBar::SetScrollPos(float pos)
{
    const cGUIQVRectangleAreaNode* track = m_Track.IsValid() ? m_Track.AsArea() : nullptr;
    const Qv::Fp::Transformable_MaxRectangle* rectangle = track ? track->GetRectangle() : nullptr;
    if (!rectangle || !m_Thumb.IsValid())
        return;
    const float h = track->GetHeight();
    Qv::Matrix_float offset = Qv::Matrix_float::identity;
    // The offset lies in the track's own space, with y upward from its centre, so the thumb
    // follows the track's rotation and scale. With h = 200, position 0 gives 100, 0.25 gives 100 -
    // 50 = 50 and 1 gives -100.
    offset.setTranslation(Qv::Tuple3_float(0.0f, h * 0.5f - Clamp01(pos) * h, 0.0f));
    Qv::Matrix_float world;
    Qv::multiply(&world, &rectangle->getWorldMatrix(), &offset);
    m_Thumb.SetWorldMatrix(world);
}

float cGUIScrollBar::GetTouchPosFromArea()
{
    const float h = m_TouchArea.GetAreaHeight();
    // Without a usable height the result is the top, which Update turns into scroll position 0.
    // The negated test also catches a NaN.
    if (!(h > 0.0f))
        return 1.0f;
    return Clamp01((m_TouchArea.GetValue().y + h * 0.5f) / h);
}

void cGUIScrollBar::OnClicked(int button)
{
    // A step during a drag would be overwritten by the drag's position in the next update.
    if (!m_Target || !m_Target->IsEnabled() || m_DragState != DragIdle)
        return;
    if (button == ButtonNext) {
        m_Target->OnNext();
        if (m_NextButton)
            m_NextButton->Flash();
    } else {
        m_Target->OnPrev();
        if (m_PrevButton)
            m_PrevButton->Flash();
    }
}

bool cGUIScrollBar::IsButtonTouchEnabled() const
{
    return m_DragState == DragIdle && m_Target && m_Target->IsEnabled();
}

// ---------------------------------------------------------------------------
// cGUIAnimatedScrollBar

RTI_DEFINE_CLASS_NAMED(cGUIAnimatedScrollBar, "cGUIAnimatedScrollBar", tClassRTI)

void cGUIAnimatedScrollBar::InitClass(cClassRTIBase* rti, cGUIAnimatedScrollBar* p)
{
    rti->AddParent<cGUIScrollBar>(p);
}

void cGUIAnimatedScrollBar::SetupNodes()
{
    cGUIScrollBar::SetupNodes();
    BindChild(m_PosAnim, "PosAnim", true);
    if (m_PosAnim.IsValid() && m_PosAnim.GetNode()->GetType() != eGUIMovieNode_Anim) {
        GUI::log_gui.log_(Qv::LogError, "GUI scroll bar %n: \"PosAnim\" is no animation node, the thumb stays", m_Id);
        m_PosAnim.Invalidate();
    }
}

void cGUIAnimatedScrollBar::SetScrollPos(float pos)
{
    cGameGUIQVAnim* player = GUIComponentClips::Player(m_PosAnim, 0);
    if (!player)
        return;
    const float start = player->ClipStart(0);
    const float end = player->ClipEnd(0);
    // Stopped, so that the player does not advance the clip by itself. For a clip from 2 to 6,
    // position 0.25 seeks to 2 + 0.25 * 4 = 3.
    player->m_Playing = false;
    player->m_Iterator.setToAndApply(start + Clamp01(pos) * (end - start));
    // The matrix held so far belongs to the previous animation time.
    m_Thumb.InvalidateWorldMatrix();
}
