/*
 * Looks up one item by the state of another node and reports it, its absence or a bad index. The
 * base declares the holder, the "get" slot and the two payload-free signals; each stamp overrides
 * Onget and adds its items and typed "item" signal.
 */
#include "CFrond/Common/Flow/StateArrays.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Flow/FlowValues.h"
#include "CFrond/Common/Nodes/NodeText.h"

FR_NODE_BEGIN(StateArrayBase, "StateArrayBase")
    FR_PROP_NAMED("StateHolder", m_StateHolder, FRObjectPVPStateHolder, nullptr, 2);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_noItem, "noItem", "void");
    FR_SIGNAL(s_outOfRange, "outOfRange", "void");
FR_NODE_END()

template<class T>
void StateArrayOf<T>::Onget()
{
    if (!m_StateHolder)
        return;
    const Qv::s32 state = m_StateHolder->GetState();
    // Only the integer kind bounds the state by its member count.
    const int count = std::is_same_v<T, Qv::s64> ? (m_MemberCount < kItems ? m_MemberCount : kItems) : kItems;
    // Must come before the indexing below. With a member count of 4, state 4 is out of range for
    // integers, while the other kinds go on to test Item[4].
    if (state < 0 || state >= count) {
        EmitSignal(s_outOfRange);
        return;
    }
    const T& item = Item[state];
    bool present;
    if constexpr (std::is_same_v<T, Qv::s64>)
        present = item != kFREmptyInt;
    else if constexpr (std::is_same_v<T, float>)
        present = item > kFRUnsetLimitBound;
    else
        present = item.GetLength() != 0;
    if (!present) {
        EmitSignal(s_noItem);
    } else if constexpr (std::is_same_v<T, FRUcs2>) {
        const FRUcs2 text = FRNodeDisplayText(*this, item);
        EmitSignal(s_item, text);
    } else {
        // The signal gets the address of a local copy, not a reference into Item.
        const T value = item;
        EmitSignal(s_item, value);
    }
}

FR_NODE_TEMPLATE_BEGIN((class T), StateArrayOf, (T), FR_VARIANT_NAME(T, "StateArray"))
    FR_PROP_FAMILY_FROM("Item", 0, Item, typename FRItemKind<T>::Provider, FRItemKind<T>::Empty(), 2);
    FR_SIGNAL(s_item, "item", FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(StateArrayOf, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(StateArrayOf, (float))
FR_NODE_TEMPLATE_INSTANCE(StateArrayOf, (FRUcs2))
