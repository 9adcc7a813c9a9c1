#pragma once
// Stand-ins of the dot-matrix message classes the ball manager uses until
// the display's own message and layer classes exist: "Message" (a message
// template of the logic file) and "DMInterface" (a layer that holds
// run-time messages). Nothing is painted; a run-time message keeps its text
// and counts its changes, so the texts can be checked.
#include "CFrond/Common/FRStr.h"
#include "base/ucs2.h"
#include "CFrond/WYN/DotMatrix.h"
#include "base/dynamicarray.h"

class Message;

// A run-time message made from a template.
class MsgBase {
public:
    // Nothing when the text is unchanged; otherwise the text is taken and
    // the change counted (the display would lay it out again).
    void SetText(const Qv::PureUcs2& text);
    void SetTimerOff() { timerOn = false; }

    const Message* source = nullptr;
    FRUcs2 text;
    bool timerOn = true;
    int changes = 0;
};

// "Message": a template.
class Message : public FRTarget {
    FR_NODE(Message, FRTarget);

    // Makes the run-time message into a fresh one of this template: no
    // animation, no clip, empty text, its timer on.
    void GetMsg(MsgBase& into) const;
};

// "DMInterface": a layer of run-time messages, shown in the order added.
class DMInterface : public DMInterfaceBase {
    FR_NODE(DMInterface, DMInterfaceBase);

    void Clear() override { messages.removeAll(); }
    bool IsEmpty() override { return messages.getCount() == 0; }
    void AddMsg(MsgBase* message) { messages.add(message); }

    Qv::DynamicArray<MsgBase*> messages;
};

FR_OBJECT_PVP(FRObjectPVPMessage, Message, "Message");
FR_OBJECT_PVP(FRObjectPVPDMInterface, DMInterface, "DMInterface");
