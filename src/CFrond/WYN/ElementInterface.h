#pragma once
// What the game modes' interfaces on playfield elements share: whether the
// interface's game mode runs, the binding with its one log line when the
// element or the mode is missing, the switch rule of "set" (at once while the
// mode runs, otherwise kept until the mode continues), the pause, and the
// choice of one contact per ball from a body's contacts of a frame.
//
// A pause keeps whether the interface was on and switches it off. An
// interface without a mode keeps requests and never switches on.
#include "base/dynamicarray.h"

class FRResourceInterfaceBase;
class FRTarget;

namespace Physics {
struct Contact;
class RigidBodyBase;
} // namespace Physics

// The interface's game mode ("Owner") runs; never without one.
bool IsOwnerRunning(FRResourceInterfaceBase& iface);
// Binds the interface to its element and its mode (InitializeResources).
// One log line when it has no element (the property named) or no mode: it
// then does nothing.
void BindElementInterface(FRResourceInterfaceBase& iface, bool hasElement, const char* elementProperty = "Resource");
// While the mode runs, processing goes on or off at once; otherwise only the
// request is kept.
void SwitchOrKeep(FRResourceInterfaceBase& iface, bool on, bool& kept);
// Pause: last = whether it is on; then off.
void PauseInterface(FRResourceInterfaceBase& iface, bool& last);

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
