// The descriptors of the 5 + 25 caller node types.
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Nodes/FunctionCall.h"

// The slots and the "calling" signal depend on the argument type A alone, so they are described
// here and instantiated one time per argument kind; whatever also depends on the return type R
// belongs to FunctionCallerTyped.
FR_NODE_TEMPLATE_BEGIN((class A), FunctionCallerArg, (A), FRCallerBaseName<A>())
    desc.m_BaseClassMark = 1;
    FR_SLOT("cancelIfNotStarted", SlotHandlercancelIfNotStarted);
    FR_SLOT("cancel", Oncancel);
    FR_SLOT("Call", OnCall);
    FR_SIGNAL(s_calling, "calling", FRTypeText<A>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class A, class R), FunctionCallerTyped, (A, R), FRCallerName<A, R>())
    FR_PROP_FN("Function", SetFunction, GetFunction, FunctionPVP, nullptr, 2);
    // The signal's type text comes from R, so each argument and return pair needs its own instance
    // of this descriptor.
    FR_SIGNAL(s_Return, "Return", FRTypeText<R>::Get());
FR_NODE_END()

#define FR_CALLER_PAIR_INSTANCE_(AN, A, RN, R) FR_NODE_TEMPLATE_INSTANCE(FunctionCallerTyped, (A, R))
#define FR_CALLER_ARG_INSTANCES_(AN, A)                                                                                \
    FR_NODE_TEMPLATE_INSTANCE(FunctionCallerArg, (A))                                                                  \
    FR_CALL_RET_KINDS_(FR_CALLER_PAIR_INSTANCE_, AN, A)

FR_CALL_ARG_KINDS_(FR_CALLER_ARG_INSTANCES_)
