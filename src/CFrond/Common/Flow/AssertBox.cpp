/*
 * Registers the check's text as a property of the shared base, and for each of four value kinds an
 * input slot whose empty handler drops what arrives.
 */
#include "CFrond/Common/Flow/AssertBox.h"

#include "CFrond/Common/FRDeclare.h"

FR_NODE_BEGIN(AssertBoxBase, "AssertBoxBase")
    FR_PROP(haFalse_akkor_megall, FRUcs2PVP, FRKeepDefault(), 2);
FR_NODE_END()

FR_NODE_TEMPLATE_BEGIN((class T), AssertBox, (T), FR_VARIANT_NAME(T, "AssertBox"))
    FR_SLOT("input", Oninput);
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(AssertBox, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(AssertBox, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(AssertBox, (float))
FR_NODE_TEMPLATE_INSTANCE(AssertBox, (FRUcs2))
