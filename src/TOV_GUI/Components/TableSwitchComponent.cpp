/*
 * Shows the tables, and extra entries a callback may add, as a strip of icons that is dragged,
 * stepped by buttons or tapped, with the option at the strip's centre selected. SetupNodes
 * collects a pool of icon nodes from the movie; InitOptions then builds m_Options from the table
 * list, and as the dial moves, nodes are bound to options in sight, placed and tested for
 * selection. Node and option are linked by m_Option, an index into m_Options, so the nodes must be
 * released before that list is rebuilt, as RefreshList does. InitOptions reads the clips and the
 * icon scale from the first node, so it needs SetupNodes to have run.
 */
#include "TOV_GUI/Components/TableSwitchComponent.h"

#include <cmath>
#include <cstdio>

#include "base/format.h"
#include "base/log.h"
#include "render/particleemitter.h"
#include "scene/animation.h"
#include "scene/model.h"
#include "scene/space.h"

#include "GUI/Components/ComponentClips.h"
#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "achievement_handler.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "table_info_holder.h"

// ---------------------------------------------------------------------------
// class information

RTI_DEFINE_CLASS(cTableSwitchComponent)

void cTableSwitchComponent::InitClass(cClassRTIBase* rti, cTableSwitchComponent* p)
{
    rti->AddParent<cLinearSwitchBaseComponent>(p);
    rti->AddInterface(TableSwitch::Interface(p));
    rti->AddInterface(TOVAutoNav::Interface(p));
}

RTI_DEFINE_CLASS(cWIIUTableSwitchComponent)

void cWIIUTableSwitchComponent::InitClass(cClassRTIBase* rti, cWIIUTableSwitchComponent* p)
{
    // Both interfaces are taken from the cTableSwitchComponent part of the object, which is where
    // they are implemented.
    rti->AddParent<cTableSwitchComponent>(p);
    rti->AddInterface(TableSwitch::Interface(static_cast<cTableSwitchComponent*>(p)));
    rti->AddInterface(TOVAutoNav::Interface(static_cast<cTableSwitchComponent*>(p)));
}

RTI_DEFINE_CLASS(cQP2TableSwitchComponent)

void cQP2TableSwitchComponent::InitClass(cClassRTIBase* rti, cQP2TableSwitchComponent* p)
{
    rti->AddParent<cTableSwitchComponent>(p);
    rti->AddInterface(TableSwitch::Interface(static_cast<cTableSwitchComponent*>(p)));
    rti->AddInterface(TOVAutoNav::Interface(static_cast<cTableSwitchComponent*>(p)));
}

namespace {

// The clip of that name in the owner's animation, -1 when it has none (or
// the node is not shown).
int ClipIndexIfShown(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    // A hidden node counts as having no clips. The -1 reaches the clip members, and steps that
    // test them with >= 0 are then skipped.
    if (!owner.IsValid() || !owner.GetNode()->IsShown())
        return -1;
    const cGameGUIQVAnim* player = owner.AsAnim();
    if (!player || !player->m_Animation)
        return -1;
    return player->m_Animation->findClipIndexByName(Qv::PureString(name));
}

// Stands at the clip's first frame, not playing.
void SetToStart(const cGUIQVMovieNodeOwner& owner, int clip)
{
    if (cGameGUIQVAnim* player = GUIComponentClips::Player(owner, clip)) {
        player->ActivateClip(clip);
        player->m_Iterator.setToAndApply(player->ClipStart(clip));
        player->m_Playing = false;
    }
}

using TOVGUIHelpers::ModelNodeOf;

// A required part of a pool node: one log line when it is missing.
bool BindPart(cGUIQVMovieNodeOwner& part, const cGUIQVMovieNodeOwner& node, const char* name, bool required)
{
    // A missing part leaves the owner invalid, which later code tests with IsValid. The result is
    // false only for a missing required part, so optional parts can be bound without looking at
    // it.
    cGUIQVMovieNode* found = node.FindNodeByName(Qv::PureString(name));
    if (found) {
        part.Set(node.GetMovie(), found);
        return true;
    }
    part.Invalidate();
    if (required)
        GUI::log_gui.log_(Qv::LogError, "table switch: icon node %n has no \"%n\", it is not used",
                          Qv::PureString(node.GetNode()->GetName()), Qv::PureString(name));
    return !required;
}

} // namespace

// ---------------------------------------------------------------------------
// life cycle

cTableSwitchComponent::cTableSwitchComponent() { Construct(); }

cTableSwitchComponent::cTableSwitchComponent(GUI::cGUIComponentGroup* group,
                                             const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                             int id)
    : cLinearSwitchBaseComponent(group, movie, path, id)
{
    Construct();
}

// The nodes hold their textures by plain pointer, so they are freed here by hand.
cTableSwitchComponent::~cTableSwitchComponent() { ClearNodes(); }

void cTableSwitchComponent::Construct()
{
    m_Axis = cGUITouchAreaBase::eFilter_Horizontal;
    m_Flags |= FlagAutoChangeFilter;
    m_ButtonSpeed = 15.0f;
    m_Scroller.m_MaxSpeed = 15.0f;
    m_Scroller.m_Acceleration = 50.0f;
    m_Scroller.m_Deceleration = 50.0f;
}

// Frees the pool's textures and empties it. A plane lets go of its texture before the delete, so
// it is not left pointing at freed memory; a plane that shows some other texture by now keeps it.
void cTableSwitchComponent::ClearNodes()
{
    for (sTableNode& node : m_Nodes) {
        if (cGUIQVPlaneNode* plane = node.m_Icon.IsValid() ? node.m_Icon.AsPlane() : nullptr) {
            if (plane->GetCurrentTexture() == node.m_Texture)
                plane->SetTexture(nullptr);
        }
        delete node.m_Texture;
        node.m_Texture = nullptr;
    }
    m_Nodes.removeAll();
}

void cTableSwitchComponent::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    cLinearSwitchBaseComponent::SetMovie(movie);
    // A new movie starts with the axis that fits the display's current orientation instead of
    // waiting for the next turn.
    ApplyAutoChangeFilter(GUI::gGUI.GetCurrentOrientation());
}

// Takes 2 as the second axis and every other value as 1. The choice is kept in m_ConfiguredAxis as
// well, because m_Axis may be swapped by the orientation.
void cTableSwitchComponent::SetFilter(int axis)
{
    const int a = axis == 2 ? 2 : 1;
    m_ConfiguredAxis = a;
    m_Axis = static_cast<cGUITouchAreaBase::eFilters>(a);
}

void cTableSwitchComponent::SetAutoChangeFilter(bool on)
{
    if (on)
        m_Flags |= FlagAutoChangeFilter;
    else
        m_Flags &= ~FlagAutoChangeFilter;
}

// Swaps the axis for orientations 1 and 3. It works from m_ConfiguredAxis and not from the current
// m_Axis, so calling it twice does not swap back: configured 1 gives 2 at orientation 3, still 2
// on a second call, and 1 again at orientation 0.
void cTableSwitchComponent::ApplyAutoChangeFilter(int orientation)
{
    if ((m_Flags & FlagAutoChangeFilter) == 0)
        return;
    int axis = m_ConfiguredAxis;
    if (orientation == 1 || orientation == 3)
        axis = m_ConfiguredAxis == 1 ? 2 : 1;
    m_Axis = static_cast<cGUITouchAreaBase::eFilters>(axis);
}

void cTableSwitchComponent::SetupNodes()
{
    cLinearSwitchBaseComponent::SetupNodes();
    // Nodes of an earlier setup go first, even when there is no owner any more, so the pool does
    // not keep nodes of a movie that was replaced.
    ClearNodes();
    if (!m_Owner.IsValid()) {
        m_ClipArea.Invalidate();
        return;
    }
    if (cGUIQVMovieNode* clip = m_Owner.FindNodeByName(Qv::PureString("ClipArea"))) {
        m_ClipArea.Set(m_Owner.GetMovie(), clip);
    } else {
        m_ClipArea.Invalidate();
        GUI::log_gui.log_(Qv::LogError, "table switch %n: no \"ClipArea\", the icons are not clipped",
                          Qv::PureString(m_Owner.GetNode()->GetName()));
    }
    cGUIQVMovieNode* icons = m_Owner.FindNodeByName(Qv::PureString("Icons"));
    if (!icons)
        return;
    // Each model child of "Icons" becomes one pool node if its required parts exist. The number of
    // such children limits how many options can be drawn at once.
    for (Qv::s32 i = 0; i < icons->GetChildCount(); ++i) {
        cGUIQVMovieNode* child = icons->GetChild(i);
        if (!child || child->GetType() != eGUIMovieNode_Model)
            continue;
        sTableNode node;
        node.m_Node.Set(m_Owner.GetMovie(), child);
        if (!BindPart(node.m_Icon, node.m_Node, "Icon", true) || !BindPart(node.m_Area, node.m_Node, "Area", true) ||
            !BindPart(node.m_Anim, node.m_Node, "Anim", true))
            continue;
        BindPart(node.m_FocusAnim, node.m_Node, "FocusAnim", false);
        BindPart(node.m_FlashAnim, node.m_Node, "FlashAnim", false);
        BindPart(node.m_Selection, node.m_Node, "Selection", false);
        BindPart(node.m_Flash, node.m_Node, "Flash", false);
        BindPart(node.m_Particle, node.m_Node, "Particle", false);
        // Trophies are numbered without gaps: the search stops at the first missing name, so
        // Trophy1, Trophy2 and Trophy4 give a count of 2.
        for (int t = 0; t < MaxTrophies; ++t) {
            char name[32];
            std::snprintf(name, sizeof name, "Trophy%d", t + 1);
            BindPart(node.m_Trophies[t], node.m_Node, name, false);
            if (!node.m_Trophies[t].IsValid())
                break;
            node.m_TrophyCount = t + 1;
        }
        // Created only once the required parts are bound: ClearNodes frees just the textures of
        // nodes in m_Nodes, so one made for a skipped node would leak.
        node.m_Texture = new cGUIQVTexture;
        child->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
        node.m_Node.Hide();
        m_Nodes.add(node);
    }
}

// ---------------------------------------------------------------------------
// options

int cTableSwitchComponent::GetFillerNum(float optionSize) const
{
    // Number of empty slots at each end, enough to fill half the strip so that the first and last
    // real options can reach the centre. A strip of 12 with options of 2 gives 12 / 4 = 3, plus
    // one spare, so 4. The negated comparisons also catch a size or quotient that is not a number.
    // The result lies between 1 and MaxOptions / 4.
    if (!(optionSize > 0.0f))
        return 1;
    const float fillers = std::rint(AreaLength() / (2.0f * optionSize));
    // A strip far longer than its icons would only need more empty slots.
    if (!(fillers < static_cast<float>(MaxOptions / 4)))
        return MaxOptions / 4;
    return fillers > 0.0f ? static_cast<int>(fillers) + 1 : 1;
}

// Decides whether a table of the holder gets an icon: it must be visible, no group, at least in
// the store and without a parent entry. A table marked hidden still passes when it can be started.
bool cTableSwitchComponent::Accepts(int index) const
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetTableInfo(index);
    if (!entry || !entry->IsVisible() || entry->IsGroup() || entry->state < cTableInfoBase::kInStore)
        return false;
    if (m_TableFilter == eFilter_Startable && !entry->IsStartable())
        return false;
    if (entry->parent)
        return false;
    return entry->IsStartable() || !entry->IsHidden();
}

// Reads the clip indices from the first pool node only and uses them for the whole pool, so the
// nodes must hold their clips in the same order. An empty pool leaves all four at -1.
void cTableSwitchComponent::FindClips(const char* selectName, const char* defaultName)
{
    m_SelectClip = m_DefaultClip = m_FocusOnClip = m_FocusOffClip = -1;
    if (m_Nodes.isEmpty())
        return;
    const sTableNode& first = m_Nodes[0];
    m_SelectClip = ClipIndexIfShown(first.m_Anim, selectName);
    m_DefaultClip = ClipIndexIfShown(first.m_Anim, defaultName);
    if (!m_Navigable)
        return;
    // A node with its own focus animation has "select" and "default" clips there; without one, the
    // focus poses are clips of the main animation and share it with the selection poses.
    // UsesFocusOffPose depends on this difference.
    if (first.m_FocusAnim.IsValid()) {
        m_FocusOnClip = ClipIndexIfShown(first.m_FocusAnim, "select");
        m_FocusOffClip = ClipIndexIfShown(first.m_FocusAnim, "default");
    } else {
        m_FocusOnClip = ClipIndexIfShown(first.m_Anim, "focus_on");
        m_FocusOffClip = ClipIndexIfShown(first.m_Anim, "focus_off");
    }
}

// Builds the strip in a fixed order: fillers, extra options, tables, fillers. FinishOptions gets
// the bounds of the real part, so nothing may be inserted before it afterwards.
void cTableSwitchComponent::InitOptions()
{
    m_Options.removeAll();
    // Icons are sized by the strip's extent across the scroll axis: its height when it runs
    // horizontally, its width when vertically.
    const cGUIQVRectangleAreaNode* area = HasArea() ? m_AreaOwner.AsArea() : nullptr;
    const float iconSize = area ? (m_Axis == cGUITouchAreaBase::eFilter_Horizontal ? area->GetHeight() : area->GetWidth())
                                : 0.0f;
    // The 0.1 is the gap between neighbours: a strip 3.0 high gives slots of 3.1.
    const float size = iconSize + 0.1f;
    m_Scale = 1.0f;
    if (!m_Nodes.isEmpty()) {
        const cGUIQVRectangleAreaNode* iconArea = m_Nodes[0].m_Area.AsArea();
        // Scales the icon's own width to the strip: a strip 3.0 high with an icon area 2.0 wide
        // gives 1.5. PlacementOf applies this factor.
        if (iconArea && iconArea->GetWidth() > 0.0f)
            m_Scale = iconSize / iconArea->GetWidth();
    }
    FindClips("select", "default");

    const int fillers = GetFillerNum(size);
    for (int i = 0; i < fillers; ++i)
        m_Options.add().m_Size = size;
    const int first = m_Options.getCount();
    if (m_ExtraOptions)
        m_ExtraOptions(m_Options);
    bool cut = false;
    // The cap counts the leading fillers too. It is applied before the tables are added, so extra
    // options take precedence over tables when room is short.
    if (m_Options.getCount() > MaxOptions) {
        m_Options.removeArrayAt(MaxOptions, m_Options.getCount() - MaxOptions);
        cut = true;
    }
    // Overrides any size the callback set, as all slots of the strip share one size.
    for (int i = first; i < m_Options.getCount(); ++i)
        m_Options[i].m_Size = size;
    if (m_TableFilter != eFilter_ExtraOnly) {
        for (int i = 0; i < gTableInfoHolder.entries.getCount(); ++i) {
            if (!Accepts(i))
                continue;
            // Tested only after Accepts, so a list that is exactly full is not reported as cut; it
            // takes one more acceptable table to set the flag.
            if (m_Options.getCount() >= MaxOptions) {
                cut = true;
                break;
            }
            sOption& option = m_Options.add();
            option.m_TableId = gTableInfoHolder.entries[i]->contextId;
            option.m_Size = size;
        }
    }
    if (cut)
        GUI::log_gui.log_(Qv::LogWarning, "table switch %n: more than %n options, the rest are left out",
                          Qv::PureString(m_Owner.IsValid() ? m_Owner.GetNode()->GetName() : Qv::String()),
                          static_cast<Qv::s32>(MaxOptions));
    // One past the last real option. The fillers added below come on top of MaxOptions, but end
    // itself stays within it.
    const int end = m_Options.getCount();
    for (int i = 0; i < fillers; ++i)
        m_Options.add().m_Size = size;
    FinishOptions(first, end, true);
}

// Lays the options out end to end and derives the selection and the scroll limits. Positions are
// centres: three options of size 2 stand at 1, 3 and 5 with a period of 6. first and end bound the
// real options, end excluded.
void cTableSwitchComponent::FinishOptions(int first, int end, bool fillersAtEnds)
{
    float length = 0.0f;
    for (sOption& option : m_Options) {
        option.m_Position = length + option.m_Size * 0.5f;
        length += option.m_Size;
    }
    m_Period = length;
    m_First = static_cast<Qv::u8>(first);
    m_End = static_cast<Qv::u8>(end);
    m_RealOptions = static_cast<Qv::u8>(end - first);

    m_Selection = -1;
    for (int i = first; i < end; ++i) {
        // The test against -1 keeps an unset request from matching an option that has no table.
        if (m_RequestedTable != -1 && m_Options[i].m_TableId == m_RequestedTable) {
            m_Selection = i;
            break;
        }
    }
    // Without a match the first real option is selected; with no real options the selection stays
    // -1.
    if (m_Selection == -1 && end > first)
        m_Selection = first;

    const int count = m_Options.getCount();
    if (count > 0) {
        // With no real options the limits span all the slots, so low and high are valid indices in
        // either case.
        const int low = end > first ? first : 0;
        const int high = end > first ? end - 1 : count - 1;
        const float lowPosition = m_Options[low].m_Position;
        const float highPosition = m_Options[high].m_Position;
        // Snaps rest on a real option; a drag may take an icon up to its
        // own edge past the centre.
        m_TargetMin = lowPosition;
        m_TargetMax = highPosition;
        // With slots of size 2 and real options at 5, 7 and 9, snaps are held to 5..9 while a drag
        // may go from 4 to 10.
        m_DragMin = end > first && fillersAtEnds ? lowPosition - m_Options[low].m_Size * 0.5f : lowPosition;
        m_DragMax = end > first && fillersAtEnds ? highPosition + m_Options[high].m_Size * 0.5f : highPosition;
        // The base keeps these two in signed bytes, so larger indices are held at 127 rather than
        // wrapping to negative.
        m_FirstOption = static_cast<Qv::s8>(low < 127 ? low : 127);
        m_LastOption = static_cast<Qv::s8>(high < 127 ? high : 127);
        m_Position = m_Options[m_Selection >= 0 ? m_Selection : low].m_Position;
        // The dial is where the selection is: the first activation must not
        // move it back to option 0.
        m_FirstActivation = false;
    } else {
        m_TargetMin = m_TargetMax = m_DragMin = m_DragMax = 0.0f;
        m_FirstOption = m_LastOption = 0;
        m_Position = 0.0f;
    }
    // The scroller keeps a position of its own; left at the old one it would pull the dial away
    // from the selection.
    m_Scroller.SetPosition(m_Position);
    // m_Selection is already set, so the next update would see no change. The flag makes
    // UpdateSelection pose the icon and send the event once anyway.
    m_ReselectPending = true;
}

// x is the option's centre on the strip, y its size; an index out of range gives zeros for both.
Qv::Point2_float cTableSwitchComponent::GetOptionInfo(int option) const
{
    if (option < 0 || option >= m_Options.getCount())
        return Qv::Point2_float(0.0f, 0.0f);
    return Qv::Point2_float(m_Options[option].m_Position, m_Options[option].m_Size);
}

int cTableSwitchComponent::GetSelectedTable() const
{
    return m_Selection >= 0 && m_Selection < m_Options.getCount() ? m_Options[m_Selection].m_TableId : -1;
}

// Rebuilds the options from the current table list and keeps the selected table if it is still
// there. While inactive only the wish is stored, and the next InitOptions picks it up through
// m_RequestedTable.
void cTableSwitchComponent::RefreshList()
{
    m_RequestedTable = GetSelectedTable();
    if (!IsActive())
        return;
    // Nodes and visible entries hold indices into the old m_Options and have to go before
    // InitOptions fills it anew. This call also clears m_ReselectPending, which FinishOptions sets
    // again, so the order matters for the selection event too.
    DeactivateVisibleOptions(true);
    m_VisibleOptions.removeAll();
    m_State = eState_Idle;
    m_FixedTarget = false;
    m_SelectionLock = false;
    InitOptions();
    m_DragStart = m_Position;
    OnDialPositionChanged();
}

// ---------------------------------------------------------------------------
// the icon nodes

int cTableSwitchComponent::FindNodeOfOption(int option) const
{
    // Released nodes carry -1 as their option, so a search for -1 would return one of them.
    if (option < 0)
        return -1;
    for (int i = 0; i < m_Nodes.getCount(); ++i) {
        if (m_Nodes[i].m_Option == option)
            return i;
    }
    return -1;
}

void cTableSwitchComponent::SetupVisibleOption(sVisibleOption& entry, float offset)
{
    const Qv::Point2_float info = GetOptionInfo(entry.m_Option);
    entry.m_Size = info.y;
    entry.m_Position = info.x + offset;
    SetupTableNode(entry.m_Option);
}

// Binds a pool node to the option and fills in its icon and trophies. A node that still holds the
// option is preferred, then the first one not in use; when the pool is used up the option is
// simply not drawn.
void cTableSwitchComponent::SetupTableNode(int option)
{
    if (option < 0 || option >= m_Options.getCount())
        return;
    int index = FindNodeOfOption(option);
    if (index == -1) {
        for (int i = 0; i < m_Nodes.getCount() && index == -1; ++i) {
            if (!m_Nodes[i].m_InUse)
                index = i;
        }
    }
    if (index == -1)
        return;
    sTableNode& node = m_Nodes[index];
    const sOption& source = m_Options[option];
    // A filler holds its place on the strip but draws nothing: an empty
    // frame there would look like a table that failed to load.
    if (source.m_TableId != -1)
        node.m_Node.Show();
    else
        node.m_Node.Hide();
    node.m_Option = option;
    node.m_TableId = source.m_TableId;
    node.m_InUse = true;

    const Qv::SharedPointer<cTableInfoBase> entry =
        source.m_TableId != -1 ? gTableInfoHolder.FindTableInfoPtrByContextID(source.m_TableId)
                               : Qv::SharedPointer<cTableInfoBase>();
    // All are hidden first because the node may have shown another table. Only full versions show
    // trophies, and only as many as the node has places for.
    for (int t = 0; t < node.m_TrophyCount; ++t)
        node.m_Trophies[t].Hide();
    if (m_ShowTrophies && entry && entry->IsFullVersion()) {
        cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
        const int count = entry->GetAchivementNum();
        for (int i = 0; i < count && i < node.m_TrophyCount; ++i) {
            if (achievements.IsAchivementUnlocked(entry->GetAchivementId(i)))
                node.m_Trophies[i].Show();
        }
    }
    // SetNodeDeselected returns at once for a hidden node, so it must come after the Show above; a
    // filler gets its rest pose from ResetAnimState alone.
    SetNodeDeselected(node, false);
    ResetAnimState(node);

    cGUIQVPlaneNode* plane = node.m_Icon.AsPlane();
    if (!plane)
        return;
    // An option's own texture, as an extra option may bring, wins over the table's icon.
    Qv::PlaneTexture* texture = source.m_Texture;
    if (!texture && entry && entry->GetIconTexture(false))
        texture = entry->icon.GetTexture();
    if (texture) {
        node.m_Texture->CreateRef(texture);
        plane->SetTexture(node.m_Texture);
    } else {
        // The plane lets go first, so that it does not refer to the texture while it is destroyed.
        plane->SetTexture(nullptr);
        node.m_Texture->Destroy();
    }
}

// Uniform scale on the diagonal, with p as the x translation (element 12) on a horizontal strip or
// the y translation (element 13) on a vertical one.
Qv::Matrix_float cTableSwitchComponent::PlacementOf(float p) const
{
    Qv::Matrix_float placement = Qv::Matrix_float::identity;
    placement.m[0] = placement.m[5] = placement.m[10] = m_Scale;
    if (m_Axis == cGUITouchAreaBase::eFilter_Horizontal)
        placement.m[12] = p;
    else
        placement.m[13] = p;
    return placement;
}

// Selects the option when the dial position d lies within half a slot of its position p. A
// distance of a whole period or more is wrapped once: with period 6, p = 1 and d = 7.5 the
// distance 6.5 becomes 0.5. Exactly halfway between two options neither matches, and the selection
// stays.
void cTableSwitchComponent::SelectByPosition(int option, float p, float d, float size)
{
    float distance = std::fabs(d - p);
    if (distance >= m_Period)
        distance -= m_Period;
    if (distance < size * 0.5f)
        UpdateSelection(option);
}

void cTableSwitchComponent::UpdateVisibleOption(const sVisibleOption& entry, float relative, float position)
{
    const int index = FindNodeOfOption(entry.m_Option);
    if (index == -1)
        return;
    sTableNode& node = m_Nodes[index];
    const Qv::Matrix_float placement = PlacementOf(relative);
    Qv::Fp::Model* model = node.m_Node.AsModel();
    auto* anchor = model ? dynamic_cast<Qv::Fp::Transformable*>(
                               model->findSpaceByName(Qv::PureString("dummy_table_icon")))
                         : nullptr;
    // A model with the "dummy_table_icon" space is moved through that space, which takes a world
    // matrix, hence the product with the strip area's own. Other models get the placement as an
    // offset to their node.
    if (anchor) {
        Qv::Matrix_float world;
        const Qv::Matrix_float areaWorld = TOVAutoNav::WorldMatrixOf(GetAutoNavArea());
        Qv::multiply(&world, &areaWorld, &placement);
        anchor->setWorldMatrix(world);
    } else if (cGUIQVModelNode* modelNode = ModelNodeOf(node.m_Node)) {
        modelNode->SetOffsetMatrix(placement);
        modelNode->ValidateWorldMatrix();
    }
    if (m_ClipArea.IsValid()) {
        node.m_Node.SetWorldBorder(m_ClipArea, 0);
        node.m_Icon.SetWorldBorder(m_ClipArea, 1);
    }
    // Selection is tested last, when the node already stands at its new place.
    SelectByPosition(entry.m_Option, entry.m_Position, position, entry.m_Size);
}

// Takes the node off the display and drops its texture. With forget false it keeps m_Option, so
// that SetupTableNode can find it again for the same option; with true the link is cut and the
// node is blank.
void cTableSwitchComponent::HideNode(sTableNode& node, bool forget)
{
    if (forget)
        ResetAnimState(node);
    node.m_Node.Hide();
    node.m_InUse = false;
    if (cGUIQVPlaneNode* plane = node.m_Icon.AsPlane())
        plane->SetTexture(nullptr);
    if (node.m_Texture)
        node.m_Texture->Destroy();
    if (forget) {
        node.m_Option = -1;
        node.m_TableId = -1;
        node.m_Selected = false;
    }
}

void cTableSwitchComponent::DeactivateVisibleOptions(bool deactivated)
{
    for (sTableNode& node : m_Nodes)
        HideNode(node, deactivated);
    // Nodes that are only hidden will need their selection pose back when they return, so the next
    // UpdateSelection is told to restore it.
    m_ReselectPending = !deactivated;
}

// index counts in m_VisibleOptions, not in m_Options. The node becomes free for other options at
// once, but keeps its old option until OnDialPositionChanged releases it or SetupTableNode rebinds
// it.
void cTableSwitchComponent::DeactivateVisibleOption(int index)
{
    if (index < 0 || index >= m_VisibleOptions.getCount())
        return;
    const int node = FindNodeOfOption(m_VisibleOptions[index].m_Option);
    if (node == -1)
        return;
    HideNode(m_Nodes[node], false);
    ResetAnimState(m_Nodes[node]);
}

void cTableSwitchComponent::OnDialPositionChanged()
{
    // The base update comes first, since it may take a just hidden node into use again. Whatever
    // is still unused afterwards loses its option, so FindNodeOfOption no longer returns it.
    DefaultOnDialPositionChanged();
    for (sTableNode& node : m_Nodes) {
        if (!node.m_InUse && node.m_Option != -1) {
            ResetAnimState(node);
            node.m_Option = -1;
            node.m_Selected = false;
        }
    }
}

// ---------------------------------------------------------------------------
// selection and poses

void cTableSwitchComponent::UpdateSelection(int option)
{
    // Called again and again while an option is at the centre, so an unchanged selection normally
    // ends here. With a reselect pending the pose is set without animation and the event sent, but
    // no sound is played.
    if (option == m_Selection) {
        if (!m_ReselectPending)
            return;
        m_ReselectPending = false;
        const int node = FindNodeOfOption(option);
        if (node != -1)
            SetNodeSelected(m_Nodes[node], false);
        GenerateEvent(eEvent_SelectionChanged);
        return;
    }
    // The lock holds the selection while the dial travels to a tapped icon, so that icons passing
    // the centre are not selected on the way. Options without a table, such as fillers, are
    // refused.
    if (m_SelectionLock || option < 0 || option >= m_Options.getCount() || m_Options[option].m_TableId == -1)
        return;
    const int old = FindNodeOfOption(m_Selection);
    if (old != -1)
        SetNodeDeselected(m_Nodes[old], true);
    m_Selection = option;
    const int now = FindNodeOfOption(option);
    if (now != -1)
        SetNodeSelected(m_Nodes[now], true);
    // Sent after m_Selection is updated, so a listener that calls GetSelectedTable gets the new
    // table.
    GenerateEvent(eEvent_SelectionChanged);
    gGUISFX.PlaySlot(cGUISFX::Navigate);
}

void cTableSwitchComponent::SetEmitter(const cGUIQVMovieNodeOwner& particle, bool on, bool reset)
{
    if (!particle.IsValid() || !particle.GetNode()->IsShown())
        return;
    Qv::Fp::Space* space = particle.AsSpace();
    auto* emitter = space ? dynamic_cast<Qv::Fp::ParticleEmitter*>(space->getRenderable()) : nullptr;
    if (!emitter)
        return;
    if (reset)
        emitter->reset();
    emitter->setEmissionStopped(!on);
}

// Without a focus animation of its own, an unfocused node can show either the select or the
// focus-off pose in its main animation, and focus-off wins. With a separate one both can be shown
// together, so the select pose stays.
bool cTableSwitchComponent::UsesFocusOffPose(const sTableNode& node) const
{
    return !IsFocused() && m_FocusOffClip >= 0 && !node.m_FocusAnim.IsValid();
}

// Gives the node its selected look, either by playing the clips or by jumping to their last frame.
// The particles run only while the component has focus.
void cTableSwitchComponent::SetNodeSelected(sTableNode& node, bool animate)
{
    if (!node.m_Node.IsVisible() || node.m_TableId == -1)
        return;
    const bool focused = IsFocused();
    if (focused)
        SetEmitter(node.m_Particle, true, false);
    node.m_Selected = true;
    const bool focusOffPose = UsesFocusOffPose(node);
    if (animate) {
        if (focusOffPose)
            GUIComponentClips::SetToEnd(node.m_Anim, m_FocusOffClip);
        else
            GUIComponentClips::PlayFrom(node.m_Anim, m_DefaultClip, m_SelectClip);
        if (focused && node.m_FocusAnim.IsValid())
            GUIComponentClips::PlayFrom(node.m_FocusAnim, m_FocusOffClip, m_FocusOnClip);
        GUIComponentClips::Play(node.m_FlashAnim, 0);
        node.m_Phase = ePhase_Selecting;
    } else {
        GUIComponentClips::SetToEnd(node.m_Anim, focusOffPose ? m_FocusOffClip : m_SelectClip);
        if (focused)
            GUIComponentClips::SetToEnd(node.m_FocusAnim, m_FocusOnClip);
        // The flash rests at its first frame here: it belongs to a change of selection, not to a
        // restored pose.
        SetToStart(node.m_FlashAnim, 0);
        node.m_Phase = ePhase_Selected;
    }
}

// Counterpart of SetNodeSelected. The particles stop with or without focus, while the focus
// animation is touched only when focused, as OnFocusLost has already played it to its off pose
// otherwise.
void cTableSwitchComponent::SetNodeDeselected(sTableNode& node, bool animate)
{
    if (!node.m_Node.IsVisible())
        return;
    node.m_Selected = false;
    SetEmitter(node.m_Particle, false, false);
    if (animate) {
        if (node.m_TableId != -1) {
            GUIComponentClips::PlayFrom(node.m_Anim, m_SelectClip, m_DefaultClip);
            if (IsFocused() && node.m_FocusAnim.IsValid())
                GUIComponentClips::PlayFrom(node.m_FocusAnim, m_FocusOnClip, m_FocusOffClip);
        } else {
            GUIComponentClips::SetToEnd(node.m_Anim, m_DefaultClip);
        }
        node.m_Phase = ePhase_Deselecting;
    } else {
        GUIComponentClips::SetToEnd(node.m_Anim, m_DefaultClip);
        if (IsFocused())
            GUIComponentClips::SetToEnd(node.m_FocusAnim, m_FocusOffClip);
        node.m_Phase = ePhase_Idle;
    }
}

// Puts every animation of the node in its rest pose and restarts the particle emitter in the
// stopped state. It does not ask whether the node is visible, so it also works on hidden nodes.
void cTableSwitchComponent::ResetAnimState(sTableNode& node)
{
    node.m_Phase = ePhase_Idle;
    GUIComponentClips::SetToEnd(node.m_Anim, m_DefaultClip);
    GUIComponentClips::SetToEnd(node.m_FocusAnim, m_FocusOffClip);
    SetToStart(node.m_FlashAnim, 0);
    SetEmitter(node.m_Particle, false, true);
}

// Replays the selection's animation and flash on the current icon. m_Selection does not change,
// and neither event nor sound follows.
void cTableSwitchComponent::RefreshSelection()
{
    const int index = FindNodeOfOption(m_Selection);
    if (index == -1)
        return;
    sTableNode& node = m_Nodes[index];
    if (!node.m_InUse || !node.m_Node.IsVisible() || node.m_TableId == -1)
        return;
    if (UsesFocusOffPose(node))
        GUIComponentClips::SetToEnd(node.m_Anim, m_FocusOffClip);
    else
        GUIComponentClips::PlayFrom(node.m_Anim, m_DefaultClip, m_SelectClip);
    GUIComponentClips::Play(node.m_FlashAnim, 0);
    if (IsFocused())
        SetEmitter(node.m_Particle, true, false);
}

// ---------------------------------------------------------------------------
// input

bool cTableSwitchComponent::IsNavigationActive() const { return m_Navigable && IsActive() && IsEnabled(); }

void cTableSwitchComponent::Next()
{
    if (m_RealOptions > 0)
        cLinearSwitchBaseComponent::Next();
}

void cTableSwitchComponent::Prev()
{
    if (m_RealOptions > 0)
        cLinearSwitchBaseComponent::Prev();
}

// Aims the dial at a neighbouring option, held to the real ones: with m_First 2 and m_End 5,
// option 6 becomes 4 and option 1 becomes 2.
void cTableSwitchComponent::StepButtonSwitch(int option)
{
    if (m_End <= m_First)
        return;
    if (option < m_First)
        option = m_First;
    if (option > m_End - 1)
        option = m_End - 1;
    // A step is dropped while the dial is still on its way, so held or repeated presses do not
    // pile up.
    if (std::fabs(m_Scroller.m_Target - m_Scroller.m_Position) > m_ArrivalTolerance)
        return;
    m_TargetOption = option;
    m_Scroller.m_Target = Clamp(GetOptionInfo(option).x, m_TargetMin, m_TargetMax);
    m_FixedTarget = true;
}

bool cTableSwitchComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Buttons are left to others while a drag or snap is running, or when there is nothing to
    // choose.
    if ((m_State != eState_Idle && m_State != eState_Button) || m_RealOptions == 0)
        return false;
    const bool horizontal = m_Axis == cGUITouchAreaBase::eFilter_Horizontal;
    const Qv::u32 next = horizontal ? GUI::GUI_BUTTON_RIGHT : GUI::GUI_BUTTON_UP;
    const Qv::u32 prev = horizontal ? GUI::GUI_BUTTON_LEFT : GUI::GUI_BUTTON_DOWN;
    if (event.m_Button == next) {
        Next();
        return true;
    }
    if (event.m_Button == prev) {
        Prev();
        return true;
    }
    return false;
}

void cTableSwitchComponent::OnGesture(GUI::sGestureData& event)
{
    if ((event.m_Flags & GUI::sGestureData::FlagClaimed) != 0 || m_RealOptions == 0)
        return;
    // Only a tap, or a scroll ending while the dial is idle, picks an icon; every other gesture
    // goes to the base class, which handles the dragging.
    if (m_State != eState_Idle || (event.m_Type != GUI::GESTURE_TAP && event.m_Type != GUI::GESTURE_SCROLL_END)) {
        cLinearSwitchBaseComponent::OnGesture(event);
        return;
    }
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float vector(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    int hit = -1;
    for (const sTableNode& node : m_Nodes) {
        // Hidden fillers are passed over. The first node hit in pool order is taken, not the
        // nearest one.
        if (node.m_InUse && node.m_TableId != -1 && node.m_Area.IntersectSegmentMin(start, vector) < 1.5f) {
            hit = node.m_Option;
            break;
        }
    }
    if (hit < 0 || hit >= m_Options.getCount())
        return;
    // Claimed even when the icon is already selected, so that the tap does not also act on
    // something else.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    if (!IsFocused())
        m_NavNode.SetFocused();
    if (hit == m_Selection)
        return;
    // Has to come before the lock is set, as UpdateSelection refuses changes while it is on. The
    // selection, its event and its sound thus come at once, ahead of the dial's movement.
    UpdateSelection(hit);
    m_SelectionLock = true;
    // The scroller starts from where the dial stands and at rest, so no leftover speed carries
    // into the snap.
    m_Scroller.m_Position = m_Position;
    m_Scroller.m_Target = Clamp(m_Options[hit].m_Position, m_TargetMin, m_TargetMax);
    m_Scroller.m_Speed = 0.0f;
    m_TargetOption = hit;
    m_FixedTarget = true;
    m_State = eState_Snap;
    OnSwitchAnimStart();
}

void cTableSwitchComponent::OnScrollStarted()
{
    // A new scroll ends the hold a tap put on the selection. If it interrupts a move to a fixed
    // target, the selected option is posed and reported again when it is next at the centre.
    m_SelectionLock = false;
    if (m_FixedTarget)
        m_ReselectPending = true;
}

void cTableSwitchComponent::OnScrollFinished()
{
    m_FixedTarget = false;
    m_SelectionLock = false;
    m_ReselectPending = false;
    m_State = eState_Idle;
}

void cTableSwitchComponent::OnFocused()
{
    // A repeated call is ignored, so the focus clip and the event come once per change.
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    const int index = FindNodeOfOption(m_Selection);
    if (index != -1 && m_Nodes[index].m_InUse && m_Nodes[index].m_TableId != -1) {
        sTableNode& node = m_Nodes[index];
        SetEmitter(node.m_Particle, true, false);
        if (m_FocusOnClip >= 0) {
            // Plays on the node's own focus animation if there is one, else on the main animation;
            // FindClips looked the index up in the same place.
            GUIComponentClips::Play(node.m_FocusAnim.IsValid() ? node.m_FocusAnim : node.m_Anim, m_FocusOnClip);
            node.m_Phase = ePhase_FocusGained;
        }
    }
    GenerateEvent(eEvent_Focused);
}

void cTableSwitchComponent::OnFocusLost()
{
    if (!IsFocused())
        return;
    m_Flags &= ~FlagFocused;
    // All nodes in use are stopped, not just the selected one, so no particles keep running on an
    // unfocused strip.
    for (sTableNode& node : m_Nodes) {
        if (node.m_InUse)
            SetEmitter(node.m_Particle, false, false);
    }
    const int index = FindNodeOfOption(m_Selection);
    if (index != -1 && m_FocusOffClip >= 0) {
        sTableNode& node = m_Nodes[index];
        GUIComponentClips::Play(node.m_FocusAnim.IsValid() ? node.m_FocusAnim : node.m_Anim, m_FocusOffClip);
        node.m_Phase = ePhase_FocusLost;
    }
    GenerateEvent(eEvent_FocusLost);
}
