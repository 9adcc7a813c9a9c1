/*
 * Counts inputs and decides by a chosen comparison whether each one passes. A filter's input
 * handler calls Count, which raises the counter, emits "count" and returns Evaluate's verdict; the
 * handler then emits "true" or "false". The counter and limit live in the shared base, and the
 * typed filters add just their input and two outputs.
 */
#include "CFrond/Common/Nodes/CounterFilters.h"

#include "CFrond/Common/FRDeclare.h"

FRStr FRExpressionList::GetLabel(unsigned index)
{
    // The order must match the cases in Evaluate, where the index is the expression.
    static const char* const labels[kCount] = {"First Occurrence (=)", "Every Occurrence (mod)", ">= Occurrence",
                                               "> Occurrence",         "< Occurrence",           "<= Occurrence"};
    return FRStr::Ref(index < kCount ? labels[index] : "");
}

FR_NODE_BEGIN(CounterFilterBase, "CounterFilterBase")
    desc.m_BaseClassMark = 1;
    FR_PROP_FN("counter", Setcounter, Getcounter, FRIntPVP, 0, 3);
    FR_PROP_FN("expression", Setexpression, Getexpression, FRExpressionPVP, 0, 0);
    FR_PROP_FN("limit", Setlimit, Getlimit, FRInt64PVP, 1, 2);
    FR_SLOT("reset", SlotHandlerreset);
    FR_SLOT("resetCounter", SlotHandlerresetCounter);
    FR_SLOT("setLimit", OnsetLimit);
    FR_SIGNAL(s_count, "count", "Qv::s64");
FR_NODE_END()

void CounterFilterBase::Reset()
{
    counter = 0;
    // Returns to the limit captured by Initialize, dropping later changes made through "setLimit".
    limit = initialLimit;
}

bool CounterFilterBase::Evaluate() const
{
    const Qv::s64 c = counter;
    const Qv::s64 L = limit;
    switch (expression) {
    case 0:
        return c == L;
    case 1:
        // A limit of 0 has no multiples; -1 divides everything.
        if (c < 1 || L == 0)
            return false;
        return L == -1 || c % L == 0;
    case 2:
        // The limit stands on the left in this and the next three cases: with a limit of 3, ">=
        // Occurrence" passes counts 1 to 3 and "< Occurrence" passes from 4 on.
        return L >= c;
    case 3:
        return L > c;
    case 4:
        return L < c;
    case 5:
        return L <= c;
    default:
        return false;
    }
}

bool CounterFilterBase::Count()
{
    // The counter wraps rather than overflowing.
    counter = static_cast<int>(static_cast<unsigned>(counter) + 1u);
    const Qv::s64 count = counter;
    EmitSignal(s_count, count);
    // Evaluated after the emission, so a change to the counter or limit made during it affects the
    // verdict.
    return Evaluate();
}

// The last entry has no semicolon; the line using the macro supplies it.
#define FR_FILTER_MEMBERS(kind)                                                                                        \
    FR_SLOT("input", Oninput);                                                                                         \
    FR_SIGNAL(s_true, "true", kind);                                                                                   \
    FR_SIGNAL(s_false, "false", kind)

FR_NODE_BEGIN(CounterFilterVOID, "CounterFilterVOID")
    FR_FILTER_MEMBERS("void");
FR_NODE_END()

FR_NODE_BEGIN(CounterFilterBOOL, "CounterFilterBOOL")
    FR_FILTER_MEMBERS("bool");
FR_NODE_END()

FR_NODE_BEGIN(CounterFilterINT, "CounterFilterINT")
    FR_FILTER_MEMBERS("Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(CounterFilterFLOAT, "CounterFilterFLOAT")
    FR_FILTER_MEMBERS("float");
FR_NODE_END()

FR_NODE_BEGIN(CounterFilterSTRING, "CounterFilterSTRING")
    FR_FILTER_MEMBERS("FRUcs2");
FR_NODE_END()
