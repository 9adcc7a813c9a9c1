#include "CFrond/Common/FRReplicator.h"

#include "CFrond/Common/FRDeclare.h"

namespace {

template<class T>
const char* frReplicatorName();
template<>
const char* frReplicatorName<FRVoid>()
{
    return "ReplicatorVOID";
}
template<>
const char* frReplicatorName<bool>()
{
    return "ReplicatorBOOL";
}
template<>
const char* frReplicatorName<Qv::s64>()
{
    return "ReplicatorINT";
}
template<>
const char* frReplicatorName<float>()
{
    return "ReplicatorFLOAT";
}
template<>
const char* frReplicatorName<FRUcs2>()
{
    return "ReplicatorSTRING";
}

} // namespace

FR_NODE_TEMPLATE_BEGIN((class T), Replicator, (T), frReplicatorName<T>())
    FR_SLOT("input", Oninput);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kSignalCount, FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(Replicator, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(Replicator, (bool))
FR_NODE_TEMPLATE_INSTANCE(Replicator, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(Replicator, (float))
FR_NODE_TEMPLATE_INSTANCE(Replicator, (FRUcs2))

void FRLinkCoreNodeTypes() {}
