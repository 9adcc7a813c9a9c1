#include "flowtest.h"

#include "CFrond/Common/FRDeclare.h"

namespace flowtest {

void FlowBump::Onbump()
{
    if (Number)
        Number->value += 100;
}

FR_NODE_BEGIN(FlowBump, "FlowBump")
    FR_PROP(Number, FRObjectPVPIntNumber, nullptr, 2);
    FR_SLOT("bump", Onbump);
FR_NODE_END()

FR_NODE_BEGIN(FlowAddress, "FlowAddress")
    FR_SLOT("int", Onint);
FR_NODE_END()

std::vector<std::string> withProbes(const std::vector<std::string>& lines, const std::vector<std::string>& probes)
{
    std::vector<std::string> all;
    for (const std::string& p : probes)
        all.push_back(p + " = LogicProbe('" + p + "')");
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

} // namespace flowtest
