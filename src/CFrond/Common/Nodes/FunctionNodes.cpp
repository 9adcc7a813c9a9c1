// The descriptors of the 5 + 25 function node types.
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Nodes/FunctionCall.h"

FR_NODE_TEMPLATE_BEGIN((class A), FunctionCallArg, (A), FRFunctionBaseName<A>())
    desc.m_BaseClassMark = 1;
    // EntryPVP and QueuePVP are typedefs of the class itself, so the argument's provider follows
    // A: for Qv::s64 it is FRCallArgInt64PVP, for bool FRBoolPVP.
    FR_PROP(CallInProgress, EntryPVP, FRKeepDefault(), 3);
    FR_PROP(Queue, QueuePVP, FRKeepDefault(), 3);
    // The type text comes from A as well, because CallCalled passes the call's argument on as the
    // signal's value.
    FR_SIGNAL(s_Called, "Called", FRTypeText<A>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class A, class R), FunctionCallTyped, (A, R), FRFunctionName<A, R>())
    FR_SLOT("Return", OnReturn);
FR_NODE_END()

#define FR_FUNCTION_PAIR_INSTANCE_(AN, A, RN, R) FR_NODE_TEMPLATE_INSTANCE(FunctionCallTyped, (A, R))
#define FR_FUNCTION_ARG_INSTANCES_(AN, A)                                                                              \
    FR_NODE_TEMPLATE_INSTANCE(FunctionCallArg, (A))                                                                    \
    FR_CALL_RET_KINDS_(FR_FUNCTION_PAIR_INSTANCE_, AN, A)

FR_CALL_ARG_KINDS_(FR_FUNCTION_ARG_INSTANCES_)
