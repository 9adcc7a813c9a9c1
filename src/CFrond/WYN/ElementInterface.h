#pragma once
// What element interfaces share: switching by their game mode, and the
// choice of one contact per ball from a body's contacts of a frame.
//
// Switching: "set" (and its "setOn", "setOff") acts at once only while the
// interface's game mode runs; otherwise the request is only kept (in
// "LastProcessEnabled") and applied when the mode continues. A pause keeps
// whether the interface was on and switches it off. An interface without a
// mode keeps requests and never switches on.
#include "base/dynamicarray.h"

class FRResourceInterfaceBase;
class FRTarget;

namespace Physics {
struct Contact;
class RigidBodyBase;
} // namespace Physics

// The interface's game mode runs (false without one).
bool IsInterfaceOwnerRunning(FRResourceInterfaceBase& iface);
// "set": on (EnableProcess) or off (DisableProcess) while the mode runs;
// otherwise last = on.
void SetInterface(FRResourceInterfaceBase& iface, bool on, bool& last);
// Pause: last = whether it is on; then off.
void PauseInterface(FRResourceInterfaceBase& iface, bool& last);
// At pre-initialisation, after binding: one log line when the interface has
// no "Resource" (hasResource false) or no "Owner".
void ReportUnboundInterface(FRResourceInterfaceBase& iface, bool hasResource);

// One contact per ball from a list of contacts: of each ball the fastest
// contact (the earlier one of equal speeds), in the order in which the balls
// first appear in the list. Holds at most kCapacity balls (more than a
// scene ever has); the contacts of further balls are dropped. The chosen
// contacts are those of the list, valid while it is unchanged. Allocates
// nothing.
class BallContactSelection {
public:
    enum { kCapacity = 128 };

    explicit BallContactSelection(const Qv::DynamicArray<Physics::Contact>& contacts);

    int GetCount() const { return m_Count; }
    const Physics::Contact& Get(int i) const { return *m_Chosen[i]; }

private:
    const Physics::Contact* m_Chosen[kCapacity];
    int m_Count = 0;
};

// Fires the node's signal once with each contact the selection chooses from
// the body's list of the frame, in its order; nothing without a body or
// without contacts.
void EmitBallContacts(FRTarget& node, int signal, const Physics::RigidBodyBase* body);
