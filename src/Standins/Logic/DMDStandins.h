#pragma once
// Stand-in of the dot-matrix layer the ball manager uses until the
// display's own layer classes exist: "DMInterface" (a layer that holds
// run-time messages, shown in the order added). Nothing is painted.
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotMatrixMessage.h"
#include "base/dynamicarray.h"

class DMInterface : public DMInterfaceBase {
    FR_NODE(DMInterface, DMInterfaceBase);

    void Clear() override { messages.removeAll(); }
    bool IsEmpty() override { return messages.getCount() == 0; }
    void AddMsg(MsgBase* message) { messages.add(message); }

    Qv::DynamicArray<MsgBase*> messages;
};

FR_OBJECT_PVP(FRObjectPVPDMInterface, DMInterface, "DMInterface");
