#pragma once
// Rows of node tests: slot calls given as data, and the members of a node's
// type as texts (to check a type's layout whole).
#include <string>

#include "CFrond/Common/FRTarget.h"
#include "support/logic/logicengine.h"

namespace flowrows {

// One slot call on a node: with nothing, an integer, a float or a flag.
struct SlotCall {
    enum Kind { None, Int, Float, Bool };
    std::string node;
    std::string slot;
    Kind kind;
    long long i;
    float f;
};
inline SlotCall callNone(const std::string& node, const std::string& slot)
{
    return SlotCall{node, slot, SlotCall::None, 0, 0.0f};
}
inline SlotCall callInt(const std::string& node, const std::string& slot, long long value)
{
    return SlotCall{node, slot, SlotCall::Int, value, 0.0f};
}
inline SlotCall callFloat(const std::string& node, const std::string& slot, float value)
{
    return SlotCall{node, slot, SlotCall::Float, 0, value};
}
inline SlotCall callBool(const std::string& node, const std::string& slot, bool value)
{
    return SlotCall{node, slot, SlotCall::Bool, value ? 1 : 0, 0.0f};
}
// Makes the call (as a connected signal would).
void apply(zztest::TestLogicEngine& engine, const SlotCall& call);

// "name:type text:saved" per property (saved 1 or 0), joined by blanks.
std::string propertyList(const FRTarget& node);
// The full names of the slots, then of the signals, joined by blanks.
std::string slotList(const FRTarget& node);
std::string signalList(const FRTarget& node);

} // namespace flowrows
