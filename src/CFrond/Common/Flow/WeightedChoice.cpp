/*
 * Draws one option at random by weight while avoiding recent picks. Each draw first rebuilds the
 * running sums from the weights and the memory, then finds where a random point falls in them,
 * records the pick and fires the signal. Nothing of the sums is kept from one draw to the next.
 */
#include "CFrond/Common/Flow/WeightedChoice.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "base/random.h"

namespace {

// Items in use of an array, within its store.
int ItemsOf(const ArrayBase& array)
{
    const int n = array.GetMemberCount();
    return n < ArrayBase::kItems ? n : ArrayBase::kItems;
}

} // namespace

bool WeightedChoice::IsRemembered(int option)
{
    if (!memory)
        return false;
    const int n = ItemsOf(*memory);
    for (int k = 0; k < n; ++k) {
        if (memory->GetItemAsInt(static_cast<unsigned>(k)) == Qv::s64(option))
            return true;
    }
    return false;
}

// Weights 2, -1, 3 with none remembered give the sums 2, 2, 5, a total of 5, two drawable options
// and a return value of 2. A skipped option still adds an entry, so positions in the sums match
// option indices.
int WeightedChoice::RebuildWeights()
{
    m_cumulative.removeAll();
    m_total = 0.0f;
    m_optionCount = 0;
    if (!field)
        return -1;
    const bool olderTables = m_Engine && m_Engine->GetLogicVersion() <= 19;
    const int options = ItemsOf(*field);
    int lastCounted = -1;
    for (int i = 0; i < options; ++i) {
        const bool remembered = IsRemembered(i);
        float x = 0.0f;
        // Older tables let a remembered option weigh what the one before it
        // weighs, whatever its sign.
        if (i >= 1 && olderTables)
            x = field->GetItemAsFloat(static_cast<unsigned>(i - 1));
        if (!remembered) {
            const float w = field->GetItemAsFloat(static_cast<unsigned>(i));
            if (w < 0.0f) {
                x = 0.0f;
            } else {
                x = w;
                ++m_optionCount;
                lastCounted = i;
            }
        }
        m_total += x;
        m_cumulative.add(m_total);
    }
    return lastCounted;
}

void WeightedChoice::SlotHandlersetDifferentRandom()
{
    const int lastCounted = RebuildWeights();
    // Returns before the generator is used, so a failed draw takes no random number and leaves the
    // memory alone.
    if (m_optionCount == 0) {
        EmitSignal(s_noOtherOption);
        return;
    }
    // The top 23 bits as the mantissa of a float in [1, 2), less 1.
    const Qv::u32 g = Qv::goodRandom.getU32();
    const float u = (1.0f + static_cast<float>(g >> 9) * (1.0f / 8388608.0f)) - 1.0f;
    const float r = m_total * u;
    int chosen = lastCounted;
    // With sums 2, 2, 5 and u = 0.5, r is 2.5: options 0 and 1 fall short and option 2 is chosen.
    for (int i = 0; i < m_cumulative.getCount(); ++i) {
        if (r <= m_cumulative[i]) {
            chosen = i;
            break;
        }
    }
    // Updated before "option" fires, so a slot that draws again at once already finds this pick in
    // the memory.
    if (memory) {
        memory->OnshiftUp();
        memory->SetItemAsInt(0, chosen);
        const Qv::s64 emptied = memoryLength;
        memory->OndeleteItem(emptied);
    }
    EmitSignal(s_option, Qv::s64(chosen));
}

FR_NODE_BEGIN(WeightedChoice, "WeightedChoice")
    FR_PROP(field, FRObjectPVPArrayBase, nullptr, 2);
    FR_PROP(memoryLength, FRInt64PVP, 0, 2);
    FR_PROP(memory, FRObjectPVPArrayBase, nullptr, 2);
    FR_SLOT("setDifferentRandom", SlotHandlersetDifferentRandom);
    FR_SIGNAL(s_option, "option", "Qv::s64");
    FR_SIGNAL(s_noOtherOption, "noOtherOption", "void");
FR_NODE_END()
