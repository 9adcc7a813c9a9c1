/*
 * Registers the fan-out node for its five payload types and the start node with their slots and
 * signals.
 */
#include "CFrond/Common/FRReplicator.h"

#include "CFrond/Common/FRDeclare.h"

FR_NODE_TEMPLATE_BEGIN((class T), Replicator, (T), FR_VARIANT_NAME(T, "Replicator"))
    FR_SLOT("input", Oninput);
    // The family's signals have consecutive indices from s_Signal, which Oninput relies on when it
    // adds i.
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kSignalCount, FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(Replicator, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(Replicator, (bool))
FR_NODE_TEMPLATE_INSTANCE(Replicator, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(Replicator, (float))
FR_NODE_TEMPLATE_INSTANCE(Replicator, (FRUcs2))

FR_NODE_BEGIN(StartSignal, "StartSignal")
    FR_SIGNAL(s_Start, "Start", "void");
FR_NODE_END()

void FRLinkCoreNodeTypes() {}
