#include "CFrond/WYN/DotMatrixMessage.h"

#include "CFrond/Common/FRDeclare.h"

FRPtr<MsgBase> MessageBase::GetMsg(DotmatrixAnimation*, DotmatrixMessageClip*, const FRUcs2&)
{
    return FRPtr<MsgBase>();
}

FR_NODE_BEGIN(MessageBase, "MessageBase")
FR_NODE_END()
