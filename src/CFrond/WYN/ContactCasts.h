#pragma once
// The nodes that turn a contact ("contact" of collider, bumper and other
// element interfaces, a whole Physics::Contact record) into what ordinary
// nodes take: a plain event, the ball's index, the approach speed, a text or
// the depth the ball reaches into the surface; and the replicator that
// copies a contact to several outputs. Everything happens in the slot call;
// they keep nothing.
//
// The ball's index is its slot among the table's registered balls; a
// contact of a ball the table does not list (any more) gives -1.
#include "CFrond/Common/FRTarget.h"

namespace Physics {
struct Contact;
} // namespace Physics

// The slot of the table's registered ball that is the contact's ball, or -1.
Qv::s64 ContactBallIndex(FRTarget& node, const Physics::Contact& contact);

// "Cast_Contact_VOID": "cast" fires "signal" without data.
class Cast_Contact_VOID : public FRTarget {
    FR_NODE(Cast_Contact_VOID, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const Physics::Contact& contact);
};

// "Cast_Contact_INT": the ball's index.
class Cast_Contact_INT : public FRTarget {
    FR_NODE(Cast_Contact_INT, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const Physics::Contact& contact);
};

// "Cast_Contact_FLOAT": the approach speed.
class Cast_Contact_FLOAT : public FRTarget {
    FR_NODE(Cast_Contact_FLOAT, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const Physics::Contact& contact);
};

// "Cast_Contact_STRING": "v: " and the approach speed with six decimals, as
// a pooled FRStr (receivers may keep it).
class Cast_Contact_STRING : public FRTarget {
    FR_NODE(Cast_Contact_STRING, FRTarget);
    static inline int s_signal = -1;
    void Oncast(const Physics::Contact& contact);
};

// "Contact2BallIdx": "contact" fires "ballIdx", the ball's index.
class Contact2BallIdx : public FRTarget {
    FR_NODE(Contact2BallIdx, FRTarget);
    static inline int s_ballIdx = -1;
    void Oncontact(const Physics::Contact& contact);
};

// "Contact2Velocity": "contact" fires "velocity", the approach speed.
class Contact2Velocity : public FRTarget {
    FR_NODE(Contact2Velocity, FRTarget);
    static inline int s_velocity = -1;
    void Oncontact(const Physics::Contact& contact);
};

// "Contact2Depth": "contact" fires "depth", the ball's radius less its
// centre's distance from the contact point.
class Contact2Depth : public FRTarget {
    FR_NODE(Contact2Depth, FRTarget);
    static inline int s_depth = -1;
    void Oncontact(const Physics::Contact& contact);
};

// "ReplicatorContact" (from logic version 7): the contact member of the
// replicator family. "input" copies the contact once and fires the copy
// through "Signal1" up to the node's size ("ReplicatorContact3": Signal1 to
// Signal3), in order; a size above 32 counts as 32.
class ReplicatorContact : public FRTarget {
    FR_NODE(ReplicatorContact, FRTarget);
    enum { kSignalCount = 32 };
    // The index of "Signal1"; "SignalN" is s_Signal + N - 1.
    static inline int s_Signal = -1;
    void Oninput(const Physics::Contact& contact);
};
