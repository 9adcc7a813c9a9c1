// The two presentations of the table switch: icons on the anchor points of
// the component's model, and the endless carousel over one group.
#include <cmath>
#include <cstdio>

#include "base/format.h"
#include "base/log.h"
#include "scene/animation.h"
#include "scene/model.h"

#include "GUI/Components/ComponentClips.h"
#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "TOV_GUI/Components/TableSwitchComponent.h"
#include "table_info_holder.h"

namespace {

// Puts the owner's animation at a time of its animation, not playing.
void ScrubTo(const cGUIQVMovieNodeOwner& owner, float time)
{
    // Hidden or unset nodes are skipped, so a hidden animation keeps the time it had.
    if (!owner.IsValid() || !owner.GetNode()->IsShown())
        return;
    cGameGUIQVAnim* player = owner.AsAnim();
    // The iterator has to be bound to an instance as well; without one there is nothing to apply
    // the time to.
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance)
        return;
    // Playback stops before the time is set, because from here on the dial position alone decides
    // which frame is shown.
    player->m_Playing = false;
    player->m_Iterator.setToAndApply(time);
}

// Looks up the node named Anim below the owner. Without a valid owner or such a node the result is
// an unset owner, so callers test IsValid before they scrub.
cGUIQVMovieNodeOwner FindAnim(const cGUIQVMovieNodeOwner& owner)
{
    cGUIQVMovieNodeOwner anim;
    if (cGUIQVMovieNode* node = owner.IsValid() ? owner.FindNodeByName(Qv::PureString("Anim")) : nullptr)
        anim.Set(owner.GetMovie(), node);
    return anim;
}

} // namespace

// ---------------------------------------------------------------------------
// cWIIUTableSwitchComponent

void cWIIUTableSwitchComponent::SetupNodes()
{
    cTableSwitchComponent::SetupNodes();
    m_ComponentAnim = FindAnim(m_Owner);
}

// Integer half of the node pool plus one, whatever the argument: 7 nodes give 4, one more than the
// 3 options that OnDialPositionChanged places before the current one.
int cWIIUTableSwitchComponent::GetFillerNum(float) const { return m_Nodes.getCount() / 2 + 1; }

void cWIIUTableSwitchComponent::Activate()
{
    // Anchors are collected afresh on each activation and counted from 1 without gaps: the first
    // missing number ends the search, so with icons 1, 2 and 4 in the model only two anchors are
    // used. Without a model the list stays empty and AttachToAnchors hides the icons it handles.
    m_Anchors.removeAll();
    Qv::Fp::Model* model = m_Owner.IsValid() ? m_Owner.AsModel() : nullptr;
    for (int n = 1; model && m_Anchors.getCount() < MaxAnchors; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "dummy_table_icon%d", n);
        Qv::Fp::Space* anchor = model->findSpaceByName(Qv::PureString(name));
        if (!anchor)
            break;
        m_Anchors.add(anchor);
    }
    // Reset before the base class activates: with -1 the next option found under the dial counts
    // as a change, so OnDialPositionChanged goes on to build the window and attach the icons.
    m_Current = -1;
    cTableSwitchComponent::Activate();
}

// Turns the distance from the current option's centre into an animation time: clip 0 serves
// positive offsets, clip 1 negative ones. The caller passes an offset of at most half the size, so
// the fraction stays within -0.5 to 0.5 and no more than the first half of a clip is used.
void cWIIUTableSwitchComponent::ScrubAnim(float offset, float size)
{
    // The negated comparison also turns away a NaN size, before the division below.
    if (!m_ComponentAnim.IsValid() || !m_ComponentAnim.GetNode()->IsShown() || !(size > 0.0f))
        return;
    const cGameGUIQVAnim* player = m_ComponentAnim.AsAnim();
    if (!player || !player->m_Animation)
        return;
    const int clips = player->m_Animation->m_clips.getCount();
    const float fraction = offset / size;
    if (fraction >= 0.0f && clips > 0) {
        const float start = player->ClipStart(0);
        ScrubTo(m_ComponentAnim, start + fraction * (player->ClipEnd(0) - start));
    } else if (fraction < 0.0f && clips > 1) {
        const float start = player->ClipStart(1);
        // The fraction is negative here, so subtracting it moves forward in the clip. Offset -20
        // at size 100 gives -0.2; in a clip from 2 to 4 seconds that is 2 + 0.2 * 2 = 2.4.
        ScrubTo(m_ComponentAnim, start - fraction * (player->ClipEnd(1) - start));
    }
}

void cWIIUTableSwitchComponent::OnDialPositionChanged()
{
    const int count = m_Options.getCount();
    if (count == 0)
        return;
    const float d = m_Position;
    // True while the dial lies within half an option's size of its centre, edges included. The
    // range check makes it usable with -1 and with an m_Current left from a longer list.
    auto holds = [&](int option) {
        return option >= 0 && option < count &&
               std::fabs(d - m_Options[option].m_Position) <= m_Options[option].m_Size * 0.5f;
    };
    int current = m_Current;
    // The current option is asked first and keeps the dial as long as it holds it. On an edge
    // shared by two options both would match, and this keeps the selection from flipping there.
    if (!holds(current)) {
        current = -1;
        for (int i = 0; i < count && current == -1; ++i) {
            if (holds(i))
                current = i;
        }
    }
    // Between options nothing is updated: the animation, the window and m_Current stay as they
    // were.
    if (current == -1)
        return;
    ScrubAnim(d - m_Options[current].m_Position, m_Options[current].m_Size);
    // The scrub above may have moved the anchors, so the icons' matrices are refreshed on each
    // dial move, even when the current option stays the same. Hidden icons are only marked stale.
    for (sTableNode& node : m_Nodes) {
        node.m_Node.InvalidateWorldMatrix();
        if (cGUIQVMovieNode* model = node.m_Node.GetNode(); model && model->IsShown())
            model->ValidateWorldMatrix();
    }
    if (current == m_Current)
        return;
    m_Current = current;

    // The window of pool-size options around the current one.
    const int window = m_Nodes.getCount();
    // With 10 options and 5 nodes, option 9 would start the window at 7; it is pulled back to 5 so
    // that all nodes find an option. With 3 options the start becomes -2 and is then raised to 0.
    int first = current - window / 2;
    if (first > count - window)
        first = count - window;
    if (first < 0)
        first = 0;
    const int end = first + window < count ? first + window : count;
    // Options that left the window go before new ones are added, so the list never outgrows the
    // pool. Walking from the back keeps the indices still to be visited valid.
    for (int i = m_VisibleOptions.getCount() - 1; i >= 0; --i) {
        const int option = m_VisibleOptions[i].m_Option;
        if (option < first || option >= end)
            RemoveVisibleOptions(i, 1);
    }
    // Each missing option is inserted before the first larger one, which keeps the list ascending.
    // AttachToAnchors relies on this order, since the place in the list selects the anchor.
    for (int option = first; option < end; ++option) {
        int at = 0;
        while (at < m_VisibleOptions.getCount() && m_VisibleOptions[at].m_Option < option)
            ++at;
        if (at < m_VisibleOptions.getCount() && m_VisibleOptions[at].m_Option == option)
            continue;
        sVisibleOption entry;
        entry.m_Option = option;
        SetupVisibleOption(entry, 0.0f);
        m_VisibleOptions.addAt(at, entry);
    }
    AttachToAnchors();
    m_ReselectPending = true;
    UpdateSelection(m_Current);
}

// Gives the j-th visible option the anchor numbered j + 1. It has to run after each change of the
// window, because an option that stays visible can move to another place in the list.
void cWIIUTableSwitchComponent::AttachToAnchors()
{
    for (int j = 0; j < m_VisibleOptions.getCount(); ++j) {
        const int index = FindNodeOfOption(m_VisibleOptions[j].m_Option);
        if (index == -1)
            continue;
        sTableNode& node = m_Nodes[index];
        cGUIQVMovieNode* movieNode = node.m_Node.GetNode();
        // An icon without an anchor, or one whose node is not a model, cannot be attached and is
        // hidden. The type check also guards the static_cast below.
        if (j >= m_Anchors.getCount() || movieNode->GetType() != eGUIMovieNode_Model) {
            node.m_Node.Hide();
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "dummy_table_icon%d", j + 1);
        static_cast<cGUIQVModelNode*>(movieNode)->SetPositionDummyName(Qv::PureString(name));
        // A filler keeps its anchor but draws nothing, as on the plain strip.
        if (node.m_TableId != -1)
            node.m_Node.Show();
        else
            node.m_Node.Hide();
    }
}

// ---------------------------------------------------------------------------
// cQP2TableSwitchComponent

void cQP2TableSwitchComponent::SetupNodes()
{
    cTableSwitchComponent::SetupNodes();
    m_ComponentAnim = FindAnim(m_Owner);
}

int cQP2TableSwitchComponent::GetFillerNum(float) const { return m_Nodes.getCount() / 2 + 1; }

// Switches off input only: the flag, navigation and touch change, while the visible options are
// left alone. Enable reverses these same three steps.
void cQP2TableSwitchComponent::Disable()
{
    m_Flags &= ~FlagEnabled;
    m_Navigable = false;
    m_TouchNode.Deactivate();
}

void cQP2TableSwitchComponent::Enable()
{
    m_Flags |= FlagEnabled;
    m_Navigable = true;
    m_TouchNode.Activate();
}

void cQP2TableSwitchComponent::InitOptions()
{
    m_Options.removeAll();
    FindClips("focus", "default");
    m_Scale = 1.0f;
    bool cut = false;
    for (int i = 0; i < gTableInfoHolder.entries.getCount(); ++i) {
        const Qv::SharedPointer<cTableInfoBase>& entry = gTableInfoHolder.entries[i];
        // Only visible top-level tables of this component's group become options; entries with a
        // parent are left out.
        if (!entry || !entry->IsVisible() || entry->parent || entry->guiCategory != m_Group)
            continue;
        if (m_Options.getCount() >= MaxOptions) {
            cut = true;
            break;
        }
        m_Options.add().m_TableId = entry->contextId;
    }
    if (cut)
        GUI::log_gui.log_(Qv::LogWarning,
                          Qv::PureString("table carousel: more than %n tables in group %n, the rest are left out"),
                          static_cast<Qv::s32>(MaxOptions), static_cast<Qv::s32>(m_Group));
    const int count = m_Options.getCount();
    const float length = AreaLength();
    // Half of an equal share of the strip for each table: 4 tables on a length of 800 get a size
    // of 100.
    float size = count > 0 ? length / static_cast<float>(count) * 0.5f : 0.0f;
    // Catches an empty group, an area without length and NaN, so that the size is positive in
    // every case.
    if (!(size > 0.0f))
        size = 1.0f;
    for (sOption& option : m_Options)
        option.m_Size = size;
    FinishOptions(0, count, false);
    if (count == 0) {
        // An empty group shows nothing; the dial still needs a turn to move in.
        m_Period = size;
        m_FirstActivation = false;
        return;
    }
    // The carousel turns endlessly: no limits.
    m_TargetMin = m_DragMin = -1.0e9f;
    m_TargetMax = m_DragMax = 1.0e9f;
}

void cQP2TableSwitchComponent::StepButtonSwitch(int option)
{
    // An empty group has no option to step to, so the button does nothing then.
    if (m_RealOptions > 0)
        cDialSwitchBaseComponent::StepButtonSwitch(option);
}

void cQP2TableSwitchComponent::UpdateDialAnim(const Qv::Point2_float& value)
{
    // The dial moves against the drag at a quarter of its length. From a start of 300, an
    // AlongStrip result of 0.5 on a length of 800 gives 300 - 100 = 200.
    m_Position = Clamp(m_DragStart + AlongStrip(value) * AreaLength() * -0.25f, m_DragMin, m_DragMax);
    OnDialPositionChanged();
}

void cQP2TableSwitchComponent::OnDialPositionChanged()
{
    const int count = m_Options.getCount();
    const float period = m_Period;
    // The period is a divisor below and the position goes through floor, so zero, negative and
    // non-finite values end here.
    if (count == 0 || !(period > 0.0f) || !std::isfinite(m_Position))
        return;
    float shift = 0.0f;
    // Folds the position into one turn. With a period of 400, -50 becomes 350 and 900 becomes 100.
    const float wrapped = m_Position - std::floor(m_Position / period) * period;
    shift = wrapped - m_Position;
    if (shift != 0.0f) {
        m_Position = wrapped;
        // The scroller's position and target shift by the same amount as the dial, so the distance
        // still to scroll is unchanged and a running scroll passes the seam without a jump.
        m_Scroller.m_Position += shift;
        m_Scroller.m_Target += shift;
    }
    // The whole group is visible at once, so the list is filled only when its length differs from
    // the option count and not on each move.
    if (m_VisibleOptions.getCount() != count) {
        DeactivateVisibleOptions(false);
        m_VisibleOptions.removeAll();
        for (int i = 0; i < count; ++i)
            AddVisibleOptionTo(m_VisibleOptions, i, 0);
    }
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const sVisibleOption& entry = m_VisibleOptions[i];
        // Takes the shorter way round the circle: with a period of 400, an entry at 350 seen from
        // 10 is 340 ahead, which becomes -60.
        float relative = entry.m_Position - m_Position;
        if (relative > period * 0.5f)
            relative -= period;
        else if (relative < -period * 0.5f)
            relative += period;
        UpdateVisibleOption(entry, relative, m_Position);
    }
    for (sTableNode& node : m_Nodes) {
        // Nodes no longer in use that still carry an option are reset once; with m_Option at -1
        // the next pass skips them.
        if (!node.m_InUse && node.m_Option != -1) {
            ResetAnimState(node);
            node.m_Option = -1;
            node.m_Selected = false;
        }
    }
    if (m_ComponentAnim.IsValid() && m_ComponentAnim.GetNode()->IsShown()) {
        if (const cGameGUIQVAnim* player = m_ComponentAnim.AsAnim(); player && player->m_Animation) {
            // The share of the turn, counted from half an option past zero and run backwards. With
            // period 400, size 100 and position 150, f is 0.25; a length of 120 at rate 30 then
            // gives 0.75 * 4 = 3 seconds.
            float f = (m_Position - m_Options[0].m_Size * 0.5f) / period;
            f -= std::floor(f);
            ScrubTo(m_ComponentAnim, (1.0f - f) * player->m_Animation->m_length / player->m_Animation->m_rate);
        }
    }
    m_Owner.InvalidateWorldMatrix();
}

void cQP2TableSwitchComponent::UpdateVisibleOption(const sVisibleOption& entry, float, float position)
{
    const int index = FindNodeOfOption(entry.m_Option);
    if (index == -1)
        return;
    sTableNode& node = m_Nodes[index];
    // This override sets no position itself. It limits the icon and, where present, its flash and
    // selection to the clip area, then lets SelectByPosition decide on the selection.
    if (m_ClipArea.IsValid()) {
        node.m_Icon.SetWorldBorder(m_ClipArea, 0);
        if (node.m_Flash.IsValid())
            node.m_Flash.SetWorldBorder(m_ClipArea, 0);
        if (node.m_Selection.IsValid())
            node.m_Selection.SetWorldBorder(m_ClipArea, 0);
    }
    SelectByPosition(entry.m_Option, entry.m_Position, position, entry.m_Size);
}
