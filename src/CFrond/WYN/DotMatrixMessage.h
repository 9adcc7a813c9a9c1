#pragma once
// Dot-matrix message templates: the logic objects that describe a text of
// the display and make the run-time messages the layers show.
//
// MessageBase ("MessageBase") is the base of the templates. GetMsg makes a
// run-time message for an animation (or none), a clip (or none) and the
// text that fills the template's placeholder; the base makes none.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"

class DotmatrixAnimation;
class DotmatrixMessageClip;

// The base of the run-time messages that templates make (counted nodes held
// through FRPtr).
class MsgBase : public FRTarget {
};

class MessageBase : public FRTarget {
    FR_NODE(MessageBase, FRTarget);

    // An empty pointer in the base.
    virtual FRPtr<MsgBase> GetMsg(DotmatrixAnimation* animation, DotmatrixMessageClip* clip, const FRUcs2& parameter);
};

FR_OBJECT_PVP(FRObjectPVPMessageBase, MessageBase, "MessageBase");
