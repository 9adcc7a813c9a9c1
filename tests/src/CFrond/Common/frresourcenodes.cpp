/*
 * Records what resource interfaces are told to do, as one ordered list of short texts. Each
 * callback builds an entry from the node's own name and the event, with the name of the resource
 * where there is one, and appends it to the shared trace. Tests then compare the whole sequence,
 * most simply through traceText. The trace is kept for the life of the process and nothing here
 * empties it.
 */
#include "frresourcenodes.h"

#include "CFrond/Common/FRDeclare.h"

namespace frres {

std::vector<std::string>& trace()
{
    static std::vector<std::string> s_trace;
    return s_trace;
}

// Puts the separator in front of an entry once there is text before it, so an empty trace gives an
// empty string and no comma trails.
std::string traceText()
{
    std::string out;
    for (const std::string& s : trace())
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

namespace {
// A null resource, or one without a node behind it, is written as "?", so the callbacks can record
// it without a check of their own.
std::string frresName(FRResource* resource)
{
    FRTarget* node = resource ? resource->GetFRTarget() : nullptr;
    return node ? std::string(node->GetName().GetText(), node->GetName().GetLength()) : "?";
}
} // namespace

FR_NODE_BEGIN(TstLamp, "TstLamp")
FR_NODE_END()

void TstLampInterface::record(const std::string& what)
{
    trace().push_back(std::string(GetName().GetText(), GetName().GetLength()) + ":" + what);
}
void TstLampInterface::Allocate(FRResource* resource)
{
    record("Allocate(" + frresName(resource) + ")");
}
void TstLampInterface::Deallocate(FRResource* resource)
{
    record("Deallocate(" + frresName(resource) + ")");
}
// The flag becomes part of the entry, so a pause that releases and one that does not can be told
// apart in the trace.
void TstLampInterface::Pause(bool release)
{
    record(release ? "Pause(1)" : "Pause(0)");
}
void TstLampInterface::Continue()
{
    record("Continue");
}
void TstLampInterface::OnsetOn()
{
    record("setOn");
}
void TstLampInterface::OnsetOff()
{
    record("setOff");
}

FR_NODE_BEGIN(TstLampInterface, "TstLampInterface")
    FR_PROP(Lamp, FRObjectPVPFRTarget, nullptr, 0);
    FR_PROP(Lamp2, FRObjectPVPFRTarget, nullptr, 0);
    FR_PROP(Owner2, FRResourceOwnerPVP, nullptr, 0);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
FR_NODE_END()

namespace {
// Writes the same "name:event" form as TstLampInterface::record, for the read-only interface,
// which derives from another base and has no such member.
void frresRecord(FRTarget* node, const std::string& what)
{
    trace().push_back(std::string(node->GetName().GetText(), node->GetName().GetLength()) + ":" + what);
}
} // namespace

void TstLampInterfaceRo::Allocate(FRResource* resource)
{
    frresRecord(this, "Allocate(" + frresName(resource) + ")");
}
void TstLampInterfaceRo::Deallocate(FRResource* resource)
{
    frresRecord(this, "Deallocate(" + frresName(resource) + ")");
}
void TstLampInterfaceRo::Pause(bool release)
{
    frresRecord(this, release ? "Pause(1)" : "Pause(0)");
}
void TstLampInterfaceRo::Continue()
{
    frresRecord(this, "Continue");
}

FR_NODE_BEGIN(TstLampInterfaceRo, "TstLampInterfaceRo")
    FR_PROP(Lamp, FRObjectPVPFRTarget, nullptr, 0);
FR_NODE_END()

void TstTrace::Onhit()
{
    trace().push_back(std::string(GetName().GetText(), GetName().GetLength()));
}
// Uses brackets instead of a colon: a node named "T" that receives 7 leaves "T(7)", while its
// "hit" leaves just "T".
void TstTrace::Onvalue(const Qv::s64& value)
{
    trace().push_back(std::string(GetName().GetText(), GetName().GetLength()) + "(" + std::to_string(value) + ")");
}

FR_NODE_BEGIN(TstTrace, "TstTrace")
    FR_SLOT("hit", Onhit);
    FR_SLOT("value", Onvalue);
FR_NODE_END()

} // namespace frres
