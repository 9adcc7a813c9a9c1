#pragma once
// Object movers and showers: table logic that changes the table's scene
// without physics.
//
//   "ObjectMoverBase"        the placement, node name, reset placement and
//                            save switches of a mover; moves nothing itself
//   "ObjectMover"            puts its model node ("geometry") at one of up to
//                            32 placements ("position_00".., each a model
//                            node) and shows or hides it with each
//                            ("visible_00"..); reset after the other objects
//   "ObjectMoverInterface"   a game mode's "move", and the placement to go
//                            back to after the mode was paused
//   "ObjectShower"           shows or hides one model node
//   "ObjectShowerInterdace"  a game mode's "show", "hide" and "visible", and
//                            the visibility to go back to after a pause
//
// A mover copies the placement node's local matrix ("moveLocaly", the
// default) or matches its world matrix. A placement without a name changes
// only the visibility. Both keep their state in the table's stored state;
// "skipHotseat" keeps it out of the players' snapshots of hot-seat games
// (so players share it), a mover's "skipSave" out of every snapshot.
//
// Table data never stops the table: a model node that is missing leaves the
// object without it (one log line); a placement outside the mover's
// placements (a "move" past them, a continue without a pause, the reset of
// a mover without placements) changes neither the placement nor the
// visibility.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

#include <climits>

namespace Qv {
namespace Fp {
class Transformable;
} // namespace Fp
} // namespace Qv

class ObjectMoverBase : public FRTarget {
    FR_NODE(ObjectMoverBase, FRTarget);

    static constexpr Qv::s64 kNone = LLONG_MIN;

    // Moves to the placement; nothing in the base.
    virtual void Move(int placement);

    // Properties, in their order.
    int Pos = 0;
    FRStr geometry;
    Qv::s64 defaultPos = kNone;
    bool skipHotseat = false;
    bool skipSave = false;
    bool moveLocaly = true;

    // The saving rule of the movers and their interfaces: a saved property,
    // never with skipSave; in hot-seat snapshots (and in every snapshot of a
    // save version up to 12) only without skipHotseat.
    bool IsSavedWith(const FRPropertyDesc& property) const;
};

class ObjectMover : public ObjectMoverBase, public FRResource {
    FR_NODE(ObjectMover, ObjectMoverBase);

    enum { kMaxPlacements = 32 };

    ObjectMover();

    // The nodes; up to logic version 6 an unset "default" is placement 0.
    void InitializeGeometry() override;
    // To "default" (placement 0 when none).
    void Reset() override;
    // To the loaded Pos unless skipSave.
    bool PostLoad() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;
    void AutoDump() override { FRResource::AutoDump(); }
    FRTarget* GetFRTarget() override { return this; }
    void Move(int placement) override;

    Qv::Fp::Transformable* GetObjectNode() const { return objectNode; }

    FRStr position_[kMaxPlacements];
    bool visible_[kMaxPlacements];

private:
    Qv::Fp::Transformable* positionNodes[kMaxPlacements] = {};
    int positionCount = 0;
    Qv::Fp::Transformable* objectNode = nullptr;
};

FR_OBJECT_PVP(FRObjectMoverBasePVP, ObjectMoverBase, "ObjectMoverBase");

class ObjectMoverInterface : public FRResourceInterface {
    FR_NODE(ObjectMoverInterface, FRResourceInterface);

    // PausedState = the mover's placement.
    void Pause(bool release) override;
    // Back to PausedState, whether the mode runs or not; then none.
    void Continue() override;
    void Reset() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;

    // "move": while the mode runs.
    void Onmove(const Qv::s64& placement);

    int PausedState = -1;
    ObjectMoverBase* Resource = nullptr;
};

class ObjectShower : public FRResourceTarget {
    FR_NODE(ObjectShower, FRResourceTarget);

    void InitializeGeometry() override;
    // defaultVisible.
    void Reset() override;
    // Shown only when the loaded State is 1.
    bool PostLoad() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;

    void SetVisible(bool visible);
    Qv::Fp::Transformable* GetNode() const { return node; }

    // Properties, in their order.
    Qv::s64 State = ObjectMoverBase::kNone;
    bool Visible = true;
    FRStr geometry;
    bool defaultVisible = true;
    bool skipHotseat = false;

private:
    Qv::Fp::Transformable* node = nullptr;
};

FR_OBJECT_PVP(FRObjectShowerPVP, ObjectShower, "ObjectShower");

class ObjectShowerInterface : public FRResourceInterface {
    FR_NODE(ObjectShowerInterface, FRResourceInterface);

    // PausedState = whether the shower shows.
    void Pause(bool release) override;
    // Shows unless PausedState is 0, whether the mode runs or not; then none.
    void Continue() override;
    void Reset() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;

    // "show", "hide", "visible": while the mode runs.
    void Onshow() { Onvisible(true); }
    void Onhide() { Onvisible(false); }
    void Onvisible(const bool& visible);

    int PausedState = -1;
    ObjectShower* Resource = nullptr;
};
