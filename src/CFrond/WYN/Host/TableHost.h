#pragma once
// The table behind a logic node or engine: the host's rule objects reach the
// table's lists, settings and scene through it.
#include "CFrond/Common/FRTarget.h"
#include "CFrond/WYN/WYN.h"

namespace WYNHost {

// Null when the engine is not a table's.
inline FRTable* HostOf(FREngine* engine)
{
    return dynamic_cast<FRTable*>(engine);
}

inline FRTable* HostOf(const FRTarget& node)
{
    return HostOf(node.GetEngine());
}

} // namespace WYNHost
