/*
 * Turns the info-pane layer's dial into a page switch: options are built from the panes, and the
 * option near the centre makes its pane the layer's current one. Dial and layer call each other.
 * The layer hands in its page mask and may put the dial on a pane, while the dial activates panes
 * coming on view and reports the start of a drag and the end of a scroll. Visible entries refer to
 * options by index, so both are rebuilt together when the set of pages changes.
 */
#include "TOV_GUI/InfoPane/InfoPaneDialSwitch.h"

#include <cmath>

#include "base/format.h"
#include "base/matrix.h"
#include "render/effectmaterial.h"
#include "scene/animation.h"
#include "scene/model.h"
#include "scene/space.h"

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPane.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/TOVGUIParamHolder.h"

RTI_DEFINE_ABSTRACT_CLASS(cInfoPaneDialSwitchBase)
void cInfoPaneDialSwitchBase::InitClass(cClassRTIBase* rti, cInfoPaneDialSwitchBase* p)
{
    rti->AddParent<cDialSwitchBaseComponent>(p);
}
RTI_DEFINE_CLASS(cInfoPaneDefaultDialSwitch)
void cInfoPaneDefaultDialSwitch::InitClass(cClassRTIBase* rti, cInfoPaneDefaultDialSwitch* p)
{
    rti->AddParent<cInfoPaneDialSwitchBase>(p);
}
RTI_DEFINE_CLASS(cInfoPaneQVADialSwitch)
void cInfoPaneQVADialSwitch::InitClass(cClassRTIBase* rti, cInfoPaneQVADialSwitch* p)
{
    rti->AddParent<cInfoPaneDialSwitchBase>(p);
}

// ---------------------------------------------------------------------------
// cInfoPaneDialSwitchBase

cInfoPaneDialSwitchBase::cInfoPaneDialSwitchBase()
{
    m_Axis = cGUITouchAreaBase::eFilter_Horizontal;
    m_ButtonSpeed = MaxSpeed;
    m_Scroller.m_MaxSpeed = MaxSpeed;
    m_Scroller.m_Acceleration = Acceleration;
    m_Scroller.m_Deceleration = Deceleration;
    // One option per pane at most: the option list never grows past it.
    m_Options.reserve(cInfoPaneLayer::MaxPanes);
}

cInfoPaneDialSwitchBase::~cInfoPaneDialSwitchBase() = default;

// Lays the pages end to end, each as wide as the touch area and positioned by its centre. Three
// pages of width 200 sit at 100, 300 and 500, with a period of 600 and an arrival tolerance of
// 300.
void cInfoPaneDialSwitchBase::InitOptions()
{
    m_Options.removeAll();
    m_OptionMask = 0;
    const float areaWidth = AreaLength();
    // A dial without an area still needs options that ascend.
    const float width = areaWidth > 0.0f ? areaWidth : 1.0f;
    float total = 0.0f;
    if (m_Layer) {
        GUI::cGUIScreen* current = m_Layer->GetCurrentPaneScreen();
        for (int i = 0; i < m_Layer->GetPaneCount(); ++i) {
            GUI::cGUIScreen* screen = m_Layer->GetPaneScreen(i);
            cInfoPane* pane = m_Layer->GetPane(i);
            // The current pane keeps its option even when its data is gone, so FindOption still
            // finds it and the dial can rest there until the layer pages away.
            if (!pane->IsDataValid() && screen != current)
                continue;
            sOption& option = m_Options.add();
            option.m_Position = (static_cast<float>(m_Options.getCount() - 1) + 0.5f) * width;
            option.m_Width = width;
            option.m_Screen = screen;
            option.m_Pane = pane;
            option.m_Root.Set(screen->GetMovie(), screen->GetMovie() ? screen->GetMovie()->GetRoot() : nullptr);
            total += width;
            // The bit is the pane's index, not the option's: panes 0 and 2 give mask 5 but options
            // 0 and 1. cInfoPaneLayer::UpdatePanes follows the same rule; if the two differed,
            // CheckOptions would rebuild the dial every frame.
            m_OptionMask |= 1u << i;
        }
    }
    // An empty dial keeps the period of one page, so the period is never zero.
    m_Period = total > 0.0f ? total : width;
    // A further step is taken while the dial is still up to one and a half
    // pages from its target.
    m_ArrivalTolerance = 1.5f * width;
}

Qv::Point2_float cInfoPaneDialSwitchBase::GetOptionInfo(int option) const
{
    const sOption& entry = m_Options[option];
    return Qv::Point2_float(entry.m_Position, entry.m_Width);
}

int cInfoPaneDialSwitchBase::FindOption(const GUI::cGUIScreen* screen) const
{
    for (int i = 0; i < m_Options.getCount(); ++i)
        if (m_Options[i].m_Screen == screen)
            return i;
    return -1;
}

// Takes off at most one period: with a period of 600, dial position 710 and position 100 are 610
// apart, which becomes 10.
float cInfoPaneDialSwitchBase::WrappedDistance(float dialPosition, float position) const
{
    float d = std::fabs(dialPosition - position);
    if (m_Period > 0.0f && d >= m_Period)
        d -= m_Period;
    return d;
}

void cInfoPaneDialSwitchBase::PlayPageSound(float speed)
{
    gGUISFX.PlaySlot(speed < 0.0f ? cGUISFX::Page02 : cGUISFX::Page02R);
}

namespace {

// The screen of a visible option: its pane's index is kept in the entry.
GUI::cGUIScreen* ScreenOf(const cInfoPaneLayer* layer, const cDialSwitchBaseComponent::sVisibleOption& entry)
{
    // The unsigned comparison also turns away a pane index of -1, which becomes a huge number when
    // stored in the entry.
    if (!layer || entry.m_UserData >= static_cast<Qv::u32>(layer->GetPaneCount()))
        return nullptr;
    return layer->GetPaneScreen(static_cast<int>(entry.m_UserData));
}

} // namespace

// Both calls run back to back, so the pane goes off without waiting for a move out. The entry
// itself stays in the visible list; removing it is left to the caller.
void cInfoPaneDialSwitchBase::DeactivateVisibleOption(int index)
{
    if (index < 0 || index >= m_VisibleOptions.getCount())
        return;
    GUI::cGUIScreen* screen = ScreenOf(m_Layer, m_VisibleOptions[index]);
    if (!screen)
        return;
    screen->Deactivate(cInfoPane::DialActivation);
    screen->Deactivated();
    m_Layer->RemoveFromActivePanes(screen);
}

void cInfoPaneDialSwitchBase::DeactivateVisibleOptions(bool)
{
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        DeactivateVisibleOption(i);
}

void cInfoPaneDialSwitchBase::SetupVisibleOption(sVisibleOption& entry, float offset)
{
    const sOption& option = m_Options[entry.m_Option];
    entry.m_Position = option.m_Position + offset;
    entry.m_Size = option.m_Width;
    entry.m_UserData = static_cast<Qv::u32>(option.m_Pane->GetIndex());
    option.m_Screen->Activate(cInfoPane::DialActivation);
    // The current pane is kept off the layer's list of visible panes, because the layer updates
    // and draws it separately.
    if (m_Layer && option.m_Screen != m_Layer->GetCurrentPaneScreen())
        m_Layer->AddToActivePanes(option.m_Screen);
}

// A screen without an option leaves the dial where it is. An inactive dial only takes the new
// position and reports nothing.
void cInfoPaneDialSwitchBase::UpdateDialPos_Silent(GUI::cGUIScreen* screen, bool force)
{
    const int index = FindOption(screen);
    if (index < 0)
        return;
    m_Position = m_Options[index].m_Position;
    if (IsActive() && (force || m_State != eState_Idle)) {
        // Idle must be set before OnScrollFinished: the layer answers that by calling this method
        // again without force, and the idle state ends the recursion there.
        m_State = eState_Idle;
        OnDialPositionChanged();
        OnScrollFinished();
    }
}

void cInfoPaneDialSwitchBase::CheckOptions(unsigned int mask)
{
    if (mask == m_OptionMask)
        return;
    // The old entries are switched off and dropped before InitOptions, since their option indices
    // mean nothing in the new list.
    DeactivateVisibleOptions(false);
    m_VisibleOptions.removeAll();
    InitOptions();
    // Forcing the finish also lets the layer reactivate its current pane, which may have been
    // among the entries just switched off.
    if (m_Layer && m_Layer->GetCurrentPaneScreen())
        UpdateDialPos_Silent(m_Layer->GetCurrentPaneScreen(), true);
}

void cInfoPaneDialSwitchBase::OnScrollStarted()
{
    m_SwitchedByTouch = false;
    // Steps of the arrows, keys and the timer were announced by the layer
    // itself; only a drag is news to it.
    if (m_State != eState_Touch)
        return;
    // The flag stays set until UpdateVisibleOption plays a page sound for this drag.
    m_ScrollByUser = true;
    if (m_Layer)
        m_Layer->OnScrollStarted(true);
}

void cInfoPaneDialSwitchBase::OnScrollFinished()
{
    m_SwitchedByTouch = false;
    // The layer goes first: it deactivates the panes that were passing by, and the loop below then
    // drops the entries whose screens are no longer active.
    if (m_Layer)
        m_Layer->OnScrollFinished();
    for (int i = 0; i < m_VisibleOptions.getCount();) {
        GUI::cGUIScreen* screen = ScreenOf(m_Layer, m_VisibleOptions[i]);
        if (!screen || !screen->IsActive())
            m_VisibleOptions.removeAt(i);
        else
            ++i;
    }
}

// ---------------------------------------------------------------------------
// cInfoPaneDefaultDialSwitch

void cInfoPaneDefaultDialSwitch::InitAnimations(const cGUIQVMovieNodeOwner&)
{
    if (!m_Layer)
        return;
    Qv::Fp::Space* main = m_Layer->GetDummySpaceMain();
    Qv::Fp::Space* right = m_Layer->GetDummySpaceRight();
    Qv::Fp::Space* left = m_Layer->GetDummySpaceLeft();
    if (!main || !right || !left)
        return;
    // Left and right are taken relative to the main space, so the slide does not depend on where
    // the box stands at this moment.
    Qv::Matrix_float inverse;
    main->getWorldMatrix().getInverse(inverse);
    Qv::Matrix_float toRight;
    Qv::Matrix_float toLeft;
    Qv::multiply(&toRight, &inverse, &right->getWorldMatrix());
    Qv::multiply(&toLeft, &inverse, &left->getWorldMatrix());
    for (int i = 0; i < m_Layer->GetPaneCount(); ++i) {
        cInfoPane* pane = m_Layer->GetPane(i);
        if (!pane->UsesQVA())
            pane->GetModelAnimation().Init(toRight, toLeft);
    }
}

void cInfoPaneDefaultDialSwitch::UpdateVisibleOption(const sVisibleOption& entry, float offset, float position)
{
    const sOption& option = m_Options[entry.m_Option];
    // Maps the offset from the centre to animation time. At width 200, offset 200 gives 0 (right),
    // 0 gives 0.5 (main), -200 gives 1 (left), and 50 gives 0.375.
    if (!option.m_Pane->UsesQVA() && option.m_Width > 0.0f)
        option.m_Pane->GetModelAnimation().Seek(offset / (-2.0f * option.m_Width) + 0.5f);
    if (!m_Layer)
        return;
    if (WrappedDistance(position, entry.m_Position) >= entry.m_Size * 0.5f)
        return;
    // False means the pane was current already, so the sound below is tied to a real change of
    // page and not to every frame near the centre.
    if (!m_Layer->SetFocusedPane(option.m_Screen))
        return;
    const float speed = m_Scroller.m_Speed;
    if (std::fabs(speed) > SoundSpeed && (m_State == eState_Flick || m_ScrollByUser)) {
        PlayPageSound(speed);
        m_ScrollByUser = false;
    }
}

// ---------------------------------------------------------------------------
// cInfoPaneQVADialSwitch

cInfoPaneQVADialSwitch::cInfoPaneQVADialSwitch()
{
    // The dial's area reports touches mirrored.
    m_TouchNode.SetMirrored(true);
}

void cInfoPaneQVADialSwitch::SetupNodes()
{
    cInfoPaneDialSwitchBase::SetupNodes();
    // Cleared first, so that a movie without "Anim" does not leave the node of the previous movie
    // bound.
    m_Anim.Invalidate();
    if (m_Owner.IsValid())
        if (cGUIQVMovieNode* anim = m_Owner.FindNodeByName(Qv::PureString("Anim")))
            m_Anim.Set(m_Owner.GetMovie(), anim);
}

void cInfoPaneQVADialSwitch::Activate()
{
    m_DummyPages.removeAll();
    m_ColorMaterials.removeAll();
    // The dial's own model, or the model its group node lies in.
    cGUIQVModelNode* model = nullptr;
    for (cGUIQVMovieNode* node = m_Owner.GetNode(); node && !model; node = node->GetParent())
        model = dynamic_cast<cGUIQVModelNode*>(node);
    Qv::Fp::Model* dialModel = model ? model->GetModel() : nullptr;
    // Pages are numbered from 1 and the first gap ends the search: with pages 1, 2 and 4 only two
    // are used. The colour materials below are found the same way.
    for (int n = 1; dialModel; ++n) {
        Qv::EmbeddedString<64> name;
        name.format(Qv::PureString("dummy_info_page%n"), n);
        Qv::Fp::Space* page = model->FindSpaceByName(name.view());
        if (!page)
            break;
        m_DummyPages.add(page);
    }
    for (int n = 1; m_Owner.IsValid(); ++n) {
        Qv::EmbeddedString<64> name;
        name.format(Qv::PureString("ColorMat%n"), n);
        cGUIQVMovieNode* node = m_Owner.FindNodeByName(name.view());
        if (!node)
            break;
        cGUIQVMovieNodeOwner& material = m_ColorMaterials.add();
        material.Set(m_Owner.GetMovie(), node);
    }
    cInfoPaneDialSwitchBase::Activate();
}

void cInfoPaneQVADialSwitch::UpdateVisibleOption(const sVisibleOption& entry, float, float position)
{
    const float total = m_Period;
    // Signed distance from the dial to the entry, brought back by one period when it exceeds it:
    // entry 700, dial 20 and period 600 give 680, then 80.
    float a = entry.m_Position - position;
    if (a > total)
        a -= total;
    else if (a < -total)
        a += total;
    // The option at the centre does the work for the whole dial; the others leave here.
    if (std::fabs(a) > m_DialLength * 0.5f)
        return;
    const sOption& option = m_Options[entry.m_Option];
    if (m_Layer && m_Layer->SetFocusedPane(option.m_Screen) && (m_State == eState_Flick || m_ScrollByUser)) {
        PlayPageSound(m_Scroller.m_Speed);
        m_ScrollByUser = false;
    }
    if (cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
        player && player->m_Animation && player->m_Animation->m_clips.getCount() >= 2 && m_DialLength > 0.0f) {
        const Qv::Fp::Animation& animation = *player->m_Animation;
        const float rate = animation.m_rate > 0.0f ? animation.m_rate : 1.0f;
        const float first = animation.m_clips[0].start / rate;
        const float second = animation.m_clips[1].start / rate;
        const float length = (animation.m_clips[0].end - animation.m_clips[0].start) / rate;
        // The sign picks the clip and the size picks the time in it. If clip 0 runs from 0 to 1
        // second and clip 1 starts at 2 seconds, r = 0.4 seeks to 2.4 and r = -0.4 to 0.4. The
        // length of clip 0 serves both.
        const float r = a / m_DialLength;
        player->m_Iterator.setToAndApply(r > 0.0f ? second + r * length : first - r * length);
    }
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        sOption& visible = m_Options[m_VisibleOptions[i].m_Option];
        auto* root = visible.m_Root.IsValid() ? dynamic_cast<cGUIQVModelNode*>(visible.m_Root.GetNode()) : nullptr;
        if (!root)
            continue;
        root->InvalidateWorldMatrix();
        // The place in the visible list picks the dummy page, and each further page gets a render
        // priority lower by 10. A pane with no dummy page left is hidden.
        if (i < m_DummyPages.getCount()) {
            root->m_PosDummy = m_DummyPages[i];
            root->InvalidateWorldMatrix();
            visible.m_Root.SetRenderPriority(-10 * i);
        } else {
            visible.m_Root.Hide();
        }
    }
    if (!m_VisibleOptions.isEmpty())
        SetColors(m_VisibleOptions[0].m_Option);
}

void cInfoPaneQVADialSwitch::OnScrollFinished()
{
    // At rest the animation is back at its start, and the current pane must hang on the first
    // dummy page with its normal render priority, whatever page it had during the turn.
    if (cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr; player && player->m_Animation)
        player->m_Iterator.setToAndApply(0.0f);
    if (m_Layer && !m_DummyPages.isEmpty()) {
        const int index = FindOption(m_Layer->GetCurrentPaneScreen());
        if (index >= 0) {
            sOption& option = m_Options[index];
            if (auto* root = option.m_Root.IsValid() ? dynamic_cast<cGUIQVModelNode*>(option.m_Root.GetNode())
                                                     : nullptr) {
                option.m_Root.RestoreRenderPriority();
                root->InvalidateWorldMatrix();
                root->m_PosDummy = m_DummyPages[0];
                root->InvalidateWorldMatrix();
            }
            SetColors(index);
        }
    }
    cInfoPaneDialSwitchBase::OnScrollFinished();
}

// k is an index into the options, not a pane index, so the colours follow the order on the dial.
void cInfoPaneQVADialSwitch::SetColors(int k)
{
    InfoPaneParts::TintColorMaterials(m_ColorMaterials, m_Options.getCount(), k);
}
