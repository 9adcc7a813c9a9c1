/*
 * Declares the constant nodes: each has one property holding the value, a "get" slot and a
 * "number" signal of the same type. The handlers are inline in the header, so the type text given
 * to a signal here must match what its Onget emits.
 */
#include "CFrond/Common/Nodes/Constants.h"

#include "CFrond/Common/FRDeclare.h"

FR_NODE_BEGIN(ConstBOOL, "ConstBOOL")
    FR_PROP_FN("Const", SetConst, GetConst, FRBoolPVP, false, 2);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_number, "number", "bool");
FR_NODE_END()

FR_NODE_BEGIN(ConstINT, "ConstINT")
    FR_PROP_FN("Const", SetConst, GetConst, FRInt64PVP, 0, 2);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_number, "number", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(ConstFLOAT, "ConstFLOAT")
    FR_PROP_FN("Const", SetConst, GetConst, FRFloatPVP, 0.0f, 2);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_number, "number", "float");
FR_NODE_END()

FR_NODE_BEGIN(ConstSTRING, "ConstSTRING")
    FR_PROP_FN("Const", SetConst, GetConst, FRUcs2PVP, "", 2);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_number, "number", "FRUcs2");
FR_NODE_END()

FR_NODE_BEGIN(IntConst, "IntConst")
    FR_PROP_FN("Number", SetNumber, GetNumber, FRInt64PVP, 0, 2);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_number, "number", "Qv::s64");
FR_NODE_END()
