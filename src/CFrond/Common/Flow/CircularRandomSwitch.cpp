/*
 * Sends each input through a randomly drawn connected output, using up a shuffled list before
 * refilling it. Initialize records the connected outputs and must run before inputs arrive, since
 * Reset refills Cases from that record. HandleInput draws from Cases, redraws while the pick is
 * among LastCases, updates both lists and then emits through the virtual CallSignal.
 */
#include "CFrond/Common/Flow/CircularRandomSwitch.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"

void CircularRandomSwitchBase::Initialize()
{
    m_connectedOutputs.removeAll();
    for (int i = 0; i < m_MemberCount; ++i) {
        if (GetConnectionEntry(static_cast<unsigned>(i)) != kUnconnected)
            m_connectedOutputs.add(i);
    }
    Reset();
}

void CircularRandomSwitchBase::Reset()
{
    Cases.removeAll();
    Cases.addArray(m_connectedOutputs.getItems(), m_connectedOutputs.getCount());
}

bool CircularRandomSwitchBase::IsRecent(Qv::s64 output) const
{
    for (Qv::s64 recent : LastCases) {
        if (recent == output)
            return true;
    }
    return false;
}

// An output as picked: the low 32 bits of the entry, signed.
static Qv::s64 frPickedOutput(Qv::s64 entry)
{
    return static_cast<Qv::s32>(static_cast<Qv::u32>(static_cast<Qv::u64>(entry)));
}

bool CircularRandomSwitchBase::AllRecent() const
{
    for (Qv::s64 entry : Cases) {
        if (!IsRecent(frPickedOutput(entry)))
            return false;
    }
    return true;
}

void CircularRandomSwitchBase::HandleInput(void* value)
{
    if (Cases.getCount() == 0)
        Reset();
    // Still empty after the refill means nothing is connected. The input is dropped, and the bound
    // below cannot wrap.
    if (Cases.getCount() == 0)
        return;
    Qv::GoodRandom& random = m_Engine->GetRandom();
    const Qv::u32 bound = static_cast<Qv::u32>(Cases.getCount() - 1);
    // When every output left was picked lately the first draw is taken: the
    // redraw could never end.
    const bool takeFirst = AllRecent();
    Qv::s32 position;
    Qv::s64 output;
    do {
        position = static_cast<Qv::s32>(random.getU32(bound));
        output = frPickedOutput(Cases[position]);
    } while (!takeFirst && IsRecent(output));

    LastCases.add(output);
    // Adding first and trimming after keeps the newest picks: with minDistance 2, picks 0, 3, 1
    // leave 3, 1. With minDistance 0 the new entry goes at once, so nothing counts as recent.
    if (static_cast<Qv::s64>(LastCases.getCount()) > minDistance)
        LastCases.removeAt(0);
    // Removed before sending, so a handler that feeds another input back in draws from the updated
    // cycle and cannot invalidate position.
    Cases.removeAt(position);
    // Entries from a stored state or the logic file may name no output.
    if (output >= 0 && output < kMaxOutputs)
        CallSignal(static_cast<int>(output), value);
}

FR_NODE_BEGIN(CircularRandomSwitchBase, "CircularRandomSwitchBase")
    FR_PROP(Cases, FRInt64ArrayPVP, FRKeepDefault(), 3);
    FR_PROP(LastCases, FRInt64ArrayPVP, FRKeepDefault(), 3);
    FR_PROP(minDistance, FRInt64PVP, 0, 2);
    FR_SLOT("reset", Onreset);
FR_NODE_END()

template<class T>
void CircularRandomSwitch<T>::CallSignal(int index, void* value)
{
    if (index >= 0 && index < kMaxOutputs)
        FREmitVariant<T>(*this, s_Signal + index, value);
}

FR_NODE_TEMPLATE_BEGIN((class T), CircularRandomSwitch, (T), FR_VARIANT_NAME(T, "CircularRandomSwitch"))
    desc.SetMultiSizes(2, 4, 8, 12, 16, 32);
    FR_SLOT("input", Oninput);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kMaxOutputs, FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(CircularRandomSwitch, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(CircularRandomSwitch, (Qv::s64))
