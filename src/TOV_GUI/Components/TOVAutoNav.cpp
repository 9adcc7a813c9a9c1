/*
 * Finds the entry that should take the focus in a given direction by comparing the world
 * rectangles of a list of entries. The scoring overload of DoNavigation rates each candidate as
 * seen from one source entry. DoPlainNavigation runs it strictly, then loosely, and picks a member
 * when the winner is a group. A group searches among its own members and the outer entries
 * together, starting from its focused member. The artificial group node supplies such a group from
 * a given list of members and an inner layout.
 */
#include "TOV_GUI/Components/TOVAutoNav.h"

#include <algorithm>
#include <cmath>

#include "scene/transformablekinds.h"

#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "display_manager.h"

namespace {

// Half extents are taken slightly under half so that touching neighbours do
// not count as overlapping.
constexpr float HalfExtentDivisor = 2.1f;
// Across the axis, a gap up to this much still counts as overlapping.
constexpr float OverlapTolerance = 0.05f;
// Scores closer than this are a tie.
constexpr float TieTolerance = 0.1f;
// Candidates level with the source along the axis are not in any direction.
constexpr float LevelTolerance = 0.0001f;
// One unit of gap across the axis costs as much as 3.5 units of distance ahead, so a farther entry
// in line can beat a nearer one off to the side.
constexpr float GapWeight = 3.5f;
constexpr float AheadWeight = 1.0f;
// Behind the source, the farther the better: the focus wraps to the far end.
constexpr float BehindWeight = -2.0f;
// Display pixels to GUI units.
constexpr float PixelToUnit = 0.01f;

struct Placement {
    float x, y;   // centre
    float hx, hy; // half extents
};

Placement PlacementOf(const cTOVAutoNavInterfaceBase& entry)
{
    // Elements 12 and 13 are the centre, 0 and 5 the scale in x and y; rotation is not considered.
    // A width of 2.1 at scale 1 gives a half extent of 1.0, not 1.05.
    const Qv::Matrix_float m = entry.GetWorldMatrix();
    const Qv::Point2_float size = entry.GetSize();
    return {m[12], m[13], size.x * m[0] / HalfExtentDivisor, size.y * m[5] / HalfExtentDivisor};
}

} // namespace

RTI_DEFINE_ABSTRACT_CLASS(cTOVAutoNavInterfaceBase)
void cTOVAutoNavInterfaceBase::InitClass(cClassRTIBase*, cTOVAutoNavInterfaceBase*) {}

RTI_DEFINE_ABSTRACT_CLASS(cTOVAutoNavInterfaceGroupBase)
void cTOVAutoNavInterfaceGroupBase::InitClass(cClassRTIBase*, cTOVAutoNavInterfaceGroupBase*) {}

cTOVAutoNavInterfaceBase::cTOVAutoNavInterfaceBase() = default;
cTOVAutoNavInterfaceBase::~cTOVAutoNavInterfaceBase() = default;

bool cTOVAutoNavInterfaceBase::Append(tTOVAutoNavList& list, cTOVAutoNavInterfaceBase* entry)
{
    if (list.isFull())
        return false;
    list.add(entry);
    return true;
}

cTOVAutoNavInterfaceBase* cTOVAutoNavInterfaceBase::DoNavigation(const tTOVAutoNavList& list,
                                                                 const Qv::Point2_float& direction,
                                                                 bool strictOverlap, bool allowBackward)
{
    if (list.isEmpty())
        return nullptr;
    // The larger component of the direction picks the axis, and a tie such as (1, 1) counts as
    // vertical.
    const bool vertical = std::fabs(direction.y) >= std::fabs(direction.x);
    const float widthUnits = static_cast<float>(displayManager.m_Width) * PixelToUnit;
    const float heightUnits = static_cast<float>(displayManager.m_Height) * PixelToUnit;
    const float extentAlong = vertical ? heightUnits : widthUnits;
    const float stepAlong = vertical ? direction.y : direction.x;

    const Placement source = PlacementOf(*this);
    const float sourceHalfAlong = vertical ? source.hy : source.hx;
    const float sourceHalfAcross = vertical ? source.hx : source.hy;

    // Starts far below what a candidate on the screen can score: a display of 1280 by 720 is 12.8
    // by 7.2 units and gives -344. The first candidate that passes the tests is therefore taken.
    float bestScore = -10.0f * (widthUnits + 3.0f * heightUnits);
    float bestAcross = vertical ? widthUnits : heightUnits;
    cTOVAutoNavInterfaceBase* best = nullptr;

    for (cTOVAutoNavInterfaceBase* candidate : list) {
        if (!candidate)
            continue;
        const Placement c = PlacementOf(*candidate);
        const float dx = c.x - source.x;
        const float dy = c.y - source.y;
        const float along = vertical ? dy : dx;
        const float across = std::fabs(vertical ? dx : dy);
        // Positive when the candidate lies in the direction of the step, negative when it lies
        // behind.
        const float p = along * stepAlong;
        if (p < 0.0f && !allowBackward)
            continue;
        // This also drops the source itself when it is in the list, as its distance is 0.
        if (std::fabs(p) < LevelTolerance)
            continue;
        const float dist = std::fabs(along);
        const float candidateHalfAcross = vertical ? c.hx : c.hy;
        const float gap = std::max(0.0f, across - sourceHalfAcross - candidateHalfAcross);
        // A centre still within the source's own extent along the axis is beside it, not ahead or
        // behind.
        if (dist < sourceHalfAlong)
            continue;
        if (strictOverlap && gap > OverlapTolerance)
            continue;
        // With an extent of 7.2 and no gap, entries 1 and 3 ahead score 6.2 and 4.2, so the nearer
        // wins. Entries 1 and 5 behind score -12.4 and -4.4, so the farther wins, though both lose
        // to one ahead.
        const float weight = p > 0.0f ? AheadWeight : BehindWeight;
        const float score = -GapWeight * gap + weight * (extentAlong - dist);
        // Near-equal scores go to the candidate closer to the source's line. If that is equal too,
        // the later one in the list wins, so list order matters.
        const bool take = std::fabs(score - bestScore) < TieTolerance ? across <= bestAcross : score > bestScore;
        if (take) {
            bestScore = score;
            bestAcross = across;
            best = candidate;
        }
    }
    return best;
}

GUI::cGUINavigationNode* cTOVAutoNavInterfaceBase::DoNavigation(const tTOVAutoNavList& list,
                                                               const Qv::Point2_float& direction)
{
    return DoPlainNavigation(list, direction);
}

GUI::cGUINavigationNode* cTOVAutoNavInterfaceBase::DoPlainNavigation(const tTOVAutoNavList& list,
                                                                    const Qv::Point2_float& direction)
{
    // The strict pass already allows wrapping, so an entry in line behind the source is preferred
    // to one ahead but off to the side. The loose pass runs only when nothing is in line.
    cTOVAutoNavInterfaceBase* target = DoNavigation(list, direction, true, true);
    if (!target)
        target = DoNavigation(list, direction, false, true);
    if (!target)
        return nullptr;
    // A group is entered at the member that suits the direction as seen from this entry, not at
    // the member it last had focused. The caller still gets the group's own node.
    if (target->IsGroup()) {
        tTOVAutoNavList members;
        target->GetSubNodes(members, true);
        if (!members.isEmpty())
            target->SetFocused(DoNavigation(members, direction));
    }
    return target->GetNavNode();
}

GUI::cGUINavigationNode* cTOVAutoNavInterfaceGroupBase::DoNavigation(const tTOVAutoNavList& list,
                                                                    const Qv::Point2_float& direction)
{
    // With no focused member there is no inner starting point, so the group acts as a plain entry.
    cTOVAutoNavInterfaceBase* focused = GetFocused(direction);
    if (!focused)
        return DoPlainNavigation(list, direction);

    tTOVAutoNavList inner;
    // False leaves out the focused member, which is the source of the search.
    GetSubNodes(inner, false);
    cTOVAutoNavInterfaceBase* innerBest = focused->DoNavigation(inner, direction, true, true);

    // The inner candidate in front of as much of the outer list as fits. The
    // group itself is no neighbour of its members: its centre may coincide
    // with one of them and would win their tie.
    tTOVAutoNavList combined;
    if (innerBest)
        combined.add(innerBest);
    for (cTOVAutoNavInterfaceBase* entry : list)
        if (entry != this && !Append(combined, entry))
            break;

    // Distances are measured from the focused member, not from the group's centre. On the last
    // button of a row, a step right finds innerBest only by wrapping back, with a negative score,
    // so an outer entry in line ahead wins.
    cTOVAutoNavInterfaceBase* best = focused->DoNavigation(combined, direction, true, true);
    if (!best)
        best = focused->DoNavigation(combined, direction, false, true);
    if (!best)
        return DoPlainNavigation(list, direction);
    // The focus moves inside the group only; returning the group's own node keeps the outer focus
    // where it is.
    if (best == innerBest) {
        SetFocused(innerBest->GetNavNode());
        return GetNavNode();
    }
    return best->GetNavNode();
}

namespace TOVAutoNav {

Qv::Matrix_float WorldMatrixOf(const Qv::Fp::Transformable_MaxRectangle* rectangle)
{
    // Without a rectangle, the entry is placed at the origin with unit scale.
    return rectangle ? rectangle->getWorldMatrix() : Qv::Matrix_float::identity;
}

Qv::Point2_float SizeOf(const Qv::Fp::Transformable_MaxRectangle* rectangle)
{
    return rectangle ? Qv::Point2_float(rectangle->m_extentX, rectangle->m_extentY) : Qv::Point2_float();
}

const Qv::Fp::Transformable_MaxRectangle* AreaOf(const cGUIQVMovieNodeOwner& area)
{
    // Both the node type and the kind of its space are checked before the cast; anything else
    // counts as having no area.
    if (!area.IsValid() || area.GetNode()->GetType() != eGUIMovieNode_RectangleArea)
        return nullptr;
    Qv::Fp::Space* space = area.AsSpace();
    return space && space->getTypeId() == Qv::Fp::kTypeTransformable_MaxRectangle
               ? static_cast<const Qv::Fp::Transformable_MaxRectangle*>(space)
               : nullptr;
}

const Qv::Fp::Transformable_MaxRectangle* TextBoxOf(const cGUIQVMovieNodeOwner& text)
{
    if (!text.IsValid() || text.GetNode()->GetType() != eGUIMovieNode_Text)
        return nullptr;
    const cGUIQVTextNode* node = text.AsTextNode();
    return node ? node->GetRectangle() : nullptr;
}

} // namespace TOVAutoNav

// ---------------------------------------------------------------------------
// cTOVArtificalAutoNavGroupNode

void cTOVArtificalAutoNavGroupNode::Setup(GUI::cGUINavigationLayout* innerLayout, GUI::cGUINavigationNode* node,
                                          Qv::Fp::Transformable_MaxRectangle* area,
                                          Qv::StaticArray<cTOVAutoNavInterfaceBase*> members)
{
    // The former node is detached first, or it would go on pointing at a layout this group no
    // longer manages for it. The new node gets its layout in SetNavigationLayout.
    if (m_Node)
        m_Node->m_Layout = nullptr;
    m_InnerLayout = innerLayout;
    m_Node = node;
    m_Area = area;
    m_Members.resize(0);
    // Only pointers are copied, so the members have to outlive their use here.
    m_Members.addArray(members.begin(), members.getCount());
}

void cTOVArtificalAutoNavGroupNode::SetNavigationLayout(GUI::cGUINavigationLayout* layout)
{
    // Two levels are kept apart: the group's node joins the given layout, while the members go to
    // the inner layout whatever is passed.
    if (m_Node)
        m_Node->m_Layout = layout;
    for (cTOVAutoNavInterfaceBase* member : m_Members)
        if (member)
            member->SetNavigationLayout(m_InnerLayout);
}

void cTOVArtificalAutoNavGroupNode::GetSubNodes(tTOVAutoNavList& list, bool all)
{
    GUI::cGUINavigationNode* focused = m_InnerLayout ? m_InnerLayout->GetFocusedNode() : nullptr;
    for (cTOVAutoNavInterfaceBase* member : m_Members) {
        if (!member)
            continue;
        if (!all && focused && member->GetNavNode() == focused)
            continue;
        // A full list ends the collection, so later members are left out.
        if (!Append(list, member))
            return;
    }
}

void cTOVArtificalAutoNavGroupNode::SetFocused(GUI::cGUINavigationNode* node)
{
    // Nothing is done when the node already has the focus or there is no inner layout.
    if (m_InnerLayout && m_InnerLayout->GetFocusedNode() != node)
        m_InnerLayout->SetFocused(node);
}

cTOVAutoNavInterfaceBase* cTOVArtificalAutoNavGroupNode::GetFocused(const Qv::Point2_float&) const
{
    GUI::cGUINavigationNode* focused = m_InnerLayout ? m_InnerLayout->GetFocusedNode() : nullptr;
    if (!focused)
        return nullptr;
    // The inner layout's focus may be on a node that is no member; the null answer then makes the
    // group navigate as a plain entry.
    for (cTOVAutoNavInterfaceBase* member : m_Members)
        if (member && member->GetNavNode() == focused)
            return member;
    return nullptr;
}
