/*
 * Turns the rows of node tests into engine calls, and a node's type description into one line of
 * text. The three lists walk the descriptor that the node returns and keep its order, so a test
 * can compare a whole layout with one string.
 */
#include "flowrows.h"

#include "CFrond/Common/FRTypes.h"
#include "support/logic/logictext.h"

namespace flowrows {

namespace {

std::string text(const FRStr& s)
{
    return std::string(s.GetText(), s.GetLength());
}

void join(std::string& out, const std::string& item)
{
    // The blank goes in front of each item but the first, so an empty list gives an empty text.
    if (!out.empty())
        out += ' ';
    out += item;
}

} // namespace

void apply(zztest::TestLogicEngine& engine, const SlotCall& call)
{
    switch (call.kind) {
    case SlotCall::None:
        zztest::call(engine, call.node, call.slot);
        break;
    case SlotCall::Int:
        zztest::callInt(engine, call.node, call.slot, call.i);
        break;
    case SlotCall::Float:
        zztest::callFloat(engine, call.node, call.slot, call.f);
        break;
    // A flag travels in the integer field as 1 or 0.
    case SlotCall::Bool:
        zztest::call(engine, call.node, call.slot, call.i != 0);
        break;
    }
}

std::string propertyList(const FRTarget& node)
{
    std::string out;
    for (const FRPropertyDesc& p : node.GetDesc()->m_Properties)
        join(out, text(p.m_Name) + ":" + text(p.m_TypeText) + ":" + (p.IsSaved() ? "1" : "0"));
    return out;
}

std::string slotList(const FRTarget& node)
{
    std::string out;
    for (const FRSlotDesc& s : node.GetDesc()->m_Slots)
        join(out, text(s.m_Name));
    return out;
}

std::string signalList(const FRTarget& node)
{
    std::string out;
    for (const FRSignalDesc& s : node.GetDesc()->m_Signals)
        join(out, text(s.m_Name));
    return out;
}

} // namespace flowrows
