#include "Standins/Logic/DMDStandins.h"

#include "CFrond/Common/FRDeclare.h"

void MsgBase::SetText(const Qv::PureUcs2& value)
{
    if (value == text.View())
        return;
    text.Set(value.units(), static_cast<unsigned>(value.length()));
    ++changes;
}

void Message::GetMsg(MsgBase& into) const
{
    into.source = this;
    into.text.Clear();
    into.timerOn = true;
    into.changes = 0;
}

FR_NODE_BEGIN(Message, "Message")
FR_NODE_END()

FR_NODE_BEGIN(DMInterface, "DMInterface")
FR_NODE_END()
