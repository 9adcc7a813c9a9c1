/*
 * Places and shows table model nodes for the game logic, and keeps just enough state to do it
 * again after a load or a pause. InitializeGeometry turns the node names into cached pointers, so
 * until it has run a move or a visibility change reaches no node. Signals, resets, loads and
 * continues all end in Move or SetVisible, which record the new state and change the node
 * together. The interface objects forward signals only while their owner runs, and keep the state
 * to return to in PausedState, where -1 means none.
 */
#include "CFrond/WYN/ObjectMover.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/ElementInterface.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "scene/space.h"

namespace {

// The table model's node of the name; null (one log line) when the table has
// none, or without a table.
Qv::Fp::Transformable* FindNode(FRTarget& element, const FRStr& name, const char* property)
{
    // The callers test for an empty name first, so an unnamed node stays null without a log line.
    ElementHost* host = ElementHost::Of(element.GetEngine());
    Qv::Fp::Transformable* node = host ? host->FindTransformable(name.View()) : nullptr;
    if (!node) {
        Qv::EmbeddedString<512> problem;
        problem.format("no model node \"%n\" for \"%n\"; it goes without it", name.View(), Qv::PureString(property));
        LogElementProblem(element, problem);
    }
    return node;
}

// The saving rule shared by movers, showers and their interfaces.
bool SavedUnderHotseatRule(const FRTarget& target, const FRPropertyDesc& property, bool skipHotseat)
{
    if (!property.IsSaved())
        return false;
    // With skipHotseat set, save version 13 drops the property only in hot-seat mode, while
    // version 12 drops it in both modes. Without skipHotseat, every property marked as saved is
    // kept.
    if (target.GetEngine()->GetSaveVersion() > 12 && !target.IsHotseatSaveMode())
        return true;
    return !skipHotseat;
}

} // namespace

// ---------------------------------------------------------------------------
// ObjectMoverBase

void ObjectMoverBase::Move(int) {}

bool ObjectMoverBase::IsSavedWith(const FRPropertyDesc& property) const
{
    return !skipSave && SavedUnderHotseatRule(*this, property, skipHotseat);
}

FR_NODE_BEGIN(ObjectMoverBase, "ObjectMoverBase")
    FR_PROP(Pos, FRIntPVP, 0, 3);
    FR_PROP(geometry, FRGeometryPVPTable, "", 0);
    // The field cannot share the property's name because "default" is a C++ keyword.
    FR_PROP_NAMED("default", defaultPos, FRInt64PVP, ObjectMoverBase::kNone, 0);
    FR_PROP(skipHotseat, FRBoolPVP, false, 0);
    FR_PROP(skipSave, FRBoolPVP, false, 0);
    FR_PROP(moveLocaly, FRBoolPVP, true, 0);
FR_NODE_END()

// ---------------------------------------------------------------------------
// ObjectMover

ObjectMover::ObjectMover()
{
    // One step past the default priority, so the matrix Reset copies from a placement node is read
    // after the default-priority objects have reset.
    SetResetPriority(kDefaultResetPriority + 1);
}

void ObjectMover::InitializeGeometry()
{
    if (defaultPos == kNone && m_Engine->GetLogicVersion() <= 6)
        defaultPos = 0;
    objectNode = geometry.IsEmpty() ? nullptr : FindNode(*this, geometry, "geometry");
    positionCount = 0;
    // The clamp keeps the loop inside the fixed arrays: 40 members would still fill only 32
    // entries.
    const int members = GetMemberCount() < kMaxPlacements ? GetMemberCount() : kMaxPlacements;
    for (int n = 0; n < members; ++n) {
        positionNodes[n] = position_[n].IsEmpty() ? nullptr : FindNode(*this, position_[n], "position_");
        // A placement without a node counts too. Its null entry keeps the later indices in line
        // with position_ and visible_.
        positionCount = n + 1;
    }
}

void ObjectMover::Move(int placement)
{
    // Outside the placements: nothing (the logic passes 0 to N - 1).
    if (placement < 0 || placement >= positionCount)
        return;
    // Pos follows only placements that have a node. For one without, Pos and the matrix stay as
    // they were and just the visibility below is applied.
    if (Qv::Fp::Transformable* place = positionNodes[placement]) {
        Pos = placement;
        // The two ways differ when the parents differ. With the object's parent at x = 10 and a
        // placement at local x = 5 under a parent at 0, the local copy puts the object at world x
        // = 15, the world match at 5.
        if (objectNode && moveLocaly) {
            objectNode->m_matrix = place->getLocalMatrix();
            // The matrix was written straight into the field, so the node has to be told of the
            // change.
            objectNode->transformChanged();
        } else if (objectNode) {
            objectNode->setWorldMatrix(place->getWorldMatrix());
        }
    }
    if (objectNode)
        objectNode->setVisible(visible_[placement]);
}

void ObjectMover::Reset()
{
    // An unset default is LLONG_MIN, whose low 32 bits are zero, so the cast gives placement 0.
    Move(static_cast<int>(static_cast<Qv::s32>(defaultPos)));
}

bool ObjectMover::PostLoad()
{
    // Loading restores only the number. Move then brings the node's matrix and visibility in line
    // with it. With skipSave, Pos was never in the snapshot.
    if (!skipSave)
        Move(Pos);
    return false;
}

bool ObjectMover::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsSavedWith(property);
}

FR_NODE_BEGIN(ObjectMover, "ObjectMover")
    FR_INTERFACE(FRResource);
    b.SetFamilyDigits(2);
    FR_PROP_FAMILY_FROM("position_", 0, position_, FRGeometryPVPTable, "", 0);
    FR_PROP_FAMILY_FROM("visible_", 0, visible_, FRBoolPVP, true, 0);
    // Back to unpadded numbering; the two digits are meant for this class's families alone, as in
    // "position_00".
    b.SetFamilyDigits(0);
FR_NODE_END()

// ---------------------------------------------------------------------------
// ObjectMoverInterface

void ObjectMoverInterface::Pause(bool)
{
    if (Resource)
        PausedState = Resource->Pos;
}

void ObjectMoverInterface::Continue()
{
    if (Resource)
        Resource->Move(PausedState);
    // Cleared so that a second Continue passes -1, which ObjectMover::Move ignores as out of
    // range.
    PausedState = -1;
}

void ObjectMoverInterface::Reset()
{
    PausedState = -1;
    ResetProcess();
}

bool ObjectMoverInterface::IsPropertySerializable(const FRPropertyDesc& property)
{
    // Asks the mover so that PausedState is saved or left out along with the mover's own Pos.
    return Resource ? Resource->IsSavedWith(property) : SavedUnderHotseatRule(*this, property, false);
}

void ObjectMoverInterface::Onmove(const Qv::s64& placement)
{
    // A move that arrives while the owner is not running is dropped, not kept for later.
    if (Resource && IsOwnerRunning(*this))
        Resource->Move(static_cast<Qv::s32>(placement));
}

FR_NODE_BEGIN(ObjectMoverInterface, "ObjectMoverInterface")
    desc.SetMultiSizes(2, 4, 8, 16, 32);
    FR_PROP(PausedState, FRIntPVP, -1, 3).Versions(24, FRTargetDesc::kAllVersions);
    FR_PROP(Resource, FRObjectMoverBasePVP, nullptr, 0);
    FR_SLOT("move", Onmove);
FR_NODE_END()

// ---------------------------------------------------------------------------
// ObjectShower

void ObjectShower::InitializeGeometry()
{
    node = geometry.IsEmpty() ? nullptr : FindNode(*this, geometry, "geometry");
}

void ObjectShower::SetVisible(bool visible)
{
    // State and Visible hold the same fact for different save versions and must change together.
    // Both are set even without a node, so saving and pausing still work.
    State = visible ? 1 : 0;
    Visible = visible;
    if (node)
        node->setVisible(visible);
}

void ObjectShower::Reset()
{
    SetVisible(defaultVisible);
}

bool ObjectShower::PostLoad()
{
    // Visible is not stored from version 13 on, so it is rebuilt here from State.
    // ObjectShowerInterface::Pause reads it.
    SetVisible(State == 1);
    return false;
}

bool ObjectShower::IsPropertySerializable(const FRPropertyDesc& property)
{
    return SavedUnderHotseatRule(*this, property, skipHotseat);
}

FR_NODE_BEGIN(ObjectShower, "ObjectShower")
    FR_PROP(State, FRInt64PVP, ObjectMoverBase::kNone, 3).Versions(13, FRTargetDesc::kAllVersions);
    FR_PROP(Visible, FRBoolPVP, true, 2).Versions(0, 12);
    FR_PROP(geometry, FRGeometryPVPTable, "", 0);
    FR_PROP(defaultVisible, FRBoolPVP, true, 0);
    FR_PROP(skipHotseat, FRBoolPVP, false, 0);
FR_NODE_END()

// ---------------------------------------------------------------------------
// ObjectShowerInterface

void ObjectShowerInterface::Pause(bool)
{
    if (Resource)
        PausedState = Resource->Visible ? 1 : 0;
}

void ObjectShowerInterface::Continue()
{
    if (Resource)
        Resource->SetVisible(PausedState != 0);
    PausedState = -1;
}

void ObjectShowerInterface::Reset()
{
    PausedState = -1;
    ResetProcess();
}

bool ObjectShowerInterface::IsPropertySerializable(const FRPropertyDesc& property)
{
    // Without a shower, skipHotseat counts as false and PausedState is saved like an ordinary
    // property.
    return SavedUnderHotseatRule(*this, property, Resource && Resource->skipHotseat);
}

void ObjectShowerInterface::Onvisible(const bool& visible)
{
    if (Resource && IsOwnerRunning(*this))
        Resource->SetVisible(visible);
}

FR_NODE_BEGIN(ObjectShowerInterface, "ObjectShowerInterdace")
    FR_PROP(PausedState, FRIntPVP, -1, 3).Versions(24, FRTargetDesc::kAllVersions);
    FR_PROP(Resource, FRObjectShowerPVP, nullptr, 2);
    FR_SLOT("show", Onshow);
    FR_SLOT("hide", Onhide);
    FR_SLOT("visible", Onvisible);
FR_NODE_END()
