/*
 * Keeps numbered values of one kind and walks a wrapping pointer over them. The slots of ArrayOf
 * do the work on the items and hand each pointer move to ReducePointer, which also sends the
 * position and wrap signals. What differs by kind sits mostly in the overloads of IsItem, AsInt,
 * AsFloat, AsText, Assign and Empty, so one template body serves integers, floats and texts.
 * Receivers run inside EmitSignal and may move the pointer or change items before the sending slot
 * goes on. Initialize has to run before Reset, which copies back what it saved.
 */
#include "CFrond/Common/Flow/Arrays.h"

#include <algorithm>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Flow/FlowValues.h"
#include "CFrond/Common/Nodes/NodeText.h"

// ---------------------------------------------------------------------------
// ArrayBase

void ArrayBase::ReducePointer(Qv::s64 value)
{
    const Qv::s64 n = GetItemCount();
    // The remainder takes the sign of value, so a negative one is lifted by n. With n = 8, -1
    // gives -1 and then 7 with underflow, -8 gives 0 with underflow, and 8 gives 0 with overflow.
    Qv::s64 reduced = value % n;
    if (reduced < 0)
        reduced += n;
    // Stored before any signal goes out, so receivers already see the new position. The wrap test
    // below uses the local value and n, so a receiver that moves the pointer cannot change which
    // wrap signal follows.
    Pointer = reduced;
    EmitSignal(s_pointer, reduced);
    if (value < 0)
        EmitSignal(s_underflow);
    else if (value >= n)
        EmitSignal(s_overflow);
}

FR_NODE_BEGIN(ArrayBase, "ArrayBase")
    FR_PROP(Pointer, FRInt64PVP, 0, 2);
    FR_SLOT("idx", Onidx);
    FR_SLOT("setPointer", OnsetPointer);
    FR_SLOT("get", Onget);
    FR_SLOT("pop", Onpop);
    FR_SLOT("shiftUp", OnshiftUp);
    FR_SLOT("shiftDown", OnshiftDown);
    FR_SLOT("deleteItem", OndeleteItem);
    FR_SIGNAL(s_noItem, "noItem", "void");
    FR_SIGNAL(s_outOfRange, "outOfRange", "void");
    FR_SIGNAL(s_underflow, "underflow", "void");
    FR_SIGNAL(s_overflow, "overflow", "void");
    FR_SIGNAL(s_pointer, "pointer", "Qv::s64");
FR_NODE_END()

// ---------------------------------------------------------------------------
// The item kinds

namespace {

// Which reading slot asks whether an item is there: ArrayFLOAT answers each
// differently.
enum class ItemTest { Idx, Get, Pop };

bool IsItem(Qv::s64 item, ItemTest)
{
    return item != kFREmptyInt;
}

bool IsItem(float item, ItemTest test)
{
    switch (test) {
    case ItemTest::Idx:
        return item != kFRLowestFloat;
    case ItemTest::Get:
        // Negated so that NaN, for which every comparison is false, counts as an item here; the
        // plain comparison for Pop rejects it.
        return !(item < kFRUnsetLimitBound);
    default:
        return item > kFRUnsetLimitBound;
    }
}

bool IsItem(const FRUcs2& item, ItemTest)
{
    return !FRIsNullText(item);
}

// An item of one kind read as another.
Qv::s64 AsInt(const FRTarget&, Qv::s64 item)
{
    return item;
}
Qv::s64 AsInt(const FRTarget&, float item)
{
    return FRRoundHalfUp(item);
}
Qv::s64 AsInt(const FRTarget& node, const FRUcs2& item)
{
    return FRTextAsS32(node, item.View());
}

float AsFloat(const FRTarget&, Qv::s64 item)
{
    return static_cast<float>(item);
}
float AsFloat(const FRTarget&, float item)
{
    return item;
}
float AsFloat(const FRTarget& node, const FRUcs2& item)
{
    return FRTextAsFloat(node, item.View());
}

FRUcs2 AsText(Qv::s64 item)
{
    return FRIntText(item);
}
FRUcs2 AsText(float item)
{
    return FRFloatText(item);
}
FRUcs2 AsText(const FRUcs2& item)
{
    FRUcs2 copy;
    FRCopyText(copy, item);
    return copy;
}

// A value of one kind stored into an item of another.
void Assign(const FRTarget&, Qv::s64& item, Qv::s64 value)
{
    item = value;
}
void Assign(const FRTarget&, Qv::s64& item, float value)
{
    item = FRRoundHalfUp(value);
}
void Assign(const FRTarget& node, Qv::s64& item, const FRUcs2& value)
{
    item = FRTextAsS32(node, value.View());
}
void Assign(const FRTarget&, float& item, Qv::s64 value)
{
    item = static_cast<float>(value);
}
void Assign(const FRTarget&, float& item, float value)
{
    item = value;
}
void Assign(const FRTarget& node, float& item, const FRUcs2& value)
{
    item = FRTextAsFloat(node, value.View());
}
void Assign(const FRTarget&, FRUcs2& item, Qv::s64 value)
{
    item = FRIntText(value);
}
void Assign(const FRTarget&, FRUcs2& item, float value)
{
    item = FRFloatText(value);
}
void Assign(const FRTarget&, FRUcs2& item, const FRUcs2& value)
{
    FRCopyText(item, value);
}

void Empty(Qv::s64& item)
{
    item = kFREmptyInt;
}
void Empty(float& item)
{
    item = kFRLowestFloat;
}
void Empty(FRUcs2& item)
{
    item.Clear();
}

bool InStore(Qv::s64 index)
{
    return index >= 0 && index < ArrayBase::kItems;
}

} // namespace

// ---------------------------------------------------------------------------
// The stamps

template<class T>
const T& ArrayOf<T>::ItemAt(Qv::s64 index) const
{
    // ItemAt returns a reference, so the empty item needs static storage to outlive the call.
    static const T empty = FRItemKind<T>::Empty();
    return InStore(index) ? Item[index] : empty;
}

template<class T>
void ArrayOf<T>::SendItem(const T& item)
{
    if constexpr (std::is_same_v<T, FRUcs2>) {
        const FRUcs2 text = FRNodeDisplayText(*this, item);
        EmitSignal(s_item, text);
    } else {
        // Item may refer into the store; the copy keeps the sent value unchanged if a receiver
        // overwrites that item meanwhile.
        const T value = item;
        EmitSignal(s_item, value);
    }
}

template<class T>
void ArrayOf<T>::Onset(const T& value)
{
    if (GetItemCount() == 0)
        return;
    // A pointer outside the store skips the write but still advances: 300 with N = 8 writes
    // nothing and becomes 301 modulo 8 = 5, with overflow.
    if (InStore(Pointer))
        Assign(*this, Item[Pointer], value);
    // Added as unsigned because signed overflow at the largest integer would be undefined
    // behaviour.
    ReducePointer(static_cast<Qv::s64>(static_cast<Qv::u64>(Pointer) + 1u));
}

template<class T>
void ArrayOf<T>::Onidx(const Qv::s64& index)
{
    const Qv::s64 i = index;
    // Tested against N, not the store size, so an item at N or above is out of range here even if
    // an accessor has filled it. N is at most 256, which keeps Item[i] inside the array.
    if (i < 0 || i >= GetItemCount())
        EmitSignal(s_outOfRange);
    else if (IsItem(Item[i], ItemTest::Idx))
        SendItem(Item[i]);
    else
        EmitSignal(s_noItem);
}

template<class T>
void ArrayOf<T>::OnsetPointer(const Qv::s64& value)
{
    if (GetItemCount() > 0)
        ReducePointer(value);
}

template<class T>
void ArrayOf<T>::Onget()
{
    if (GetItemCount() == 0)
        return;
    // Only the store bounds this read: a pointer of 10 with N = 8 reads Item[10], then moves to 11
    // modulo 8 = 3.
    const T& item = ItemAt(Pointer);
    if (IsItem(item, ItemTest::Get))
        SendItem(item);
    else
        EmitSignal(s_noItem);
    // From the pointer as the signal's receivers left it.
    ReducePointer(static_cast<Qv::s64>(static_cast<Qv::u64>(Pointer) + 1u));
}

template<class T>
void ArrayOf<T>::Onpop()
{
    if (GetItemCount() == 0)
        return;
    // Moves first, so the pointer signals precede the item. From 0 with N = 8 it goes to 7 with
    // underflow, and it stays there even when no item is found.
    ReducePointer(static_cast<Qv::s64>(static_cast<Qv::u64>(Pointer) - 1u));
    const T& item = ItemAt(Pointer);
    if (IsItem(item, ItemTest::Pop)) {
        // Sent before the deletion, since item refers into the store and would otherwise already
        // be empty.
        SendItem(item);
        // The item at the pointer as the signal's receivers left it.
        const Qv::s64 at = Pointer;
        OndeleteItem(at);
    } else {
        EmitSignal(s_noItem);
    }
}

template<class T>
void ArrayOf<T>::OnshiftUp()
{
    const int n = GetItemCount();
    // The last item in use moves to the front: A, B, C becomes C, A, B. At N = 0 the middle
    // iterator would lie before the array, hence the guard.
    if (n >= 1)
        std::rotate(Item, Item + n - 1, Item + n);
}

template<class T>
void ArrayOf<T>::OnshiftDown()
{
    const int n = GetItemCount();
    // The opposite turn: A, B, C becomes B, C, A.
    if (n >= 1)
        std::rotate(Item, Item + 1, Item + n);
}

template<class T>
void ArrayOf<T>::OndeleteItem(const Qv::s64& index)
{
    // Neither the pointer nor the other items move; the gap stays and reads as no item.
    if (InStore(index))
        Empty(Item[index]);
}

template<class T>
Qv::s64 ArrayOf<T>::GetItemAsInt(unsigned index)
{
    return AsInt(*this, ItemAt(index));
}

template<class T>
float ArrayOf<T>::GetItemAsFloat(unsigned index)
{
    return AsFloat(*this, ItemAt(index));
}

template<class T>
FRUcs2 ArrayOf<T>::GetItemAsStr(unsigned index)
{
    return AsText(ItemAt(index));
}

template<class T>
void ArrayOf<T>::SetItemAsInt(unsigned index, int value)
{
    if (InStore(index))
        Assign(*this, Item[index], Qv::s64(value));
}

template<class T>
void ArrayOf<T>::SetItemAsFloat(unsigned index, float value)
{
    // The unsigned index widens to 64 bits without turning negative, so 4294967295 fails the upper
    // bound. Items from N to 255 can be written.
    if (InStore(index))
        Assign(*this, Item[index], value);
}

template<class T>
void ArrayOf<T>::SetItemAsStr(unsigned index, FRUcs2 value)
{
    if (InStore(index))
        Assign(*this, Item[index], value);
}

template<class T>
void ArrayOf<T>::Initialize()
{
    if constexpr (std::is_same_v<T, FRUcs2>) {
        for (int k = 0; k < GetItemCount(); ++k)
            FRNodeRegisterText(*this, Item[k]);
    }
    // Covers the whole store, not just N, because accessors and deletion reach items beyond N.
    for (int k = 0; k < kItems; ++k)
        m_initialItems[k] = Item[k];
    Pointer = 0;
}

template<class T>
void ArrayOf<T>::Reset()
{
    for (int k = 0; k < kItems; ++k)
        Item[k] = m_initialItems[k];
    // Set directly, so a reset sends no pointer signal.
    Pointer = 0;
}

FR_NODE_TEMPLATE_BEGIN((class T), ArrayOf, (T), FR_VARIANT_NAME(T, "Array"))
    if constexpr (std::is_same_v<T, float>)
        desc.SetMultiSizes(8, 16, 24, 32, 64, 128, 256);
    else
        desc.SetMultiSizes(8, 16, 24, 32, 64);
    // Taken before the item family is added, so it is the index of the first item property and the
    // version range below starts there.
    const int firstItem = desc.GetPropertyCount();
    FR_PROP_FAMILY_FROM("Item", 0, Item, typename FRItemKind<T>::Provider, FRItemKind<T>::Empty(), 2);
    // Stored with the graph state from version 8 on.
    FRSetPropertyVersions(desc, firstItem, 8, FRTargetDesc::kAllVersions);
    // Declared here rather than in ArrayBase because the type of its value depends on T.
    FR_SLOT("set", Onset);
    FR_SIGNAL(s_item, "item", FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(ArrayOf, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(ArrayOf, (float))
FR_NODE_TEMPLATE_INSTANCE(ArrayOf, (FRUcs2))
