#pragma once
// Arrays: a store of 256 numbered items of one value kind inside the node,
// with a pointer into it. Only the first N items take part, N being the
// node's member count (the count after the type name, else the type's
// first size; an array never has more than 256).
//
//   - "set" writes at the pointer and advances it, "get" reads at the
//     pointer and advances it, "pop" steps back and takes the item out,
//     "idx" reads any item, "shiftUp"/"shiftDown" rotate items 0 .. N - 1,
//     "deleteItem" empties one item, "setPointer" moves the pointer.
//   - The pointer wraps at both ends: every move is reduced modulo N and
//     fires "pointer" with the new position, then "underflow" when the
//     value was negative or "overflow" when it was N or more.
//   - Empty items (never written, or taken out) read as "noItem". The
//     empty item: the lowest integer (ArrayINT), the lowest float
//     (ArrayFLOAT; "idx" takes only that value for empty, "get" every value
//     below -1.7014117e38, "pop" every value not above it and NaN), the null
//     text (ArraySTRING; an empty text that was set is an item, also after
//     the graph state is stored and restored).
//   - ArraySTRING sends the host's display text of an item (section: the
//     node's name), and hands its items to the host at initialisation.
//   - Initialisation keeps a copy of the 256 items and sets the pointer to
//     0; Reset restores both. The pointer and items 0 .. N - 1 are stored
//     with the graph state (the items from state version 8 on).
//
// Other nodes reach the items through ArrayBase: the slot handlers and six
// accessors that convert between the kinds (a float to an integer: plus
// 0.5, truncated toward zero, saturating; numbers to text in decimal or
// "%f"; a text to a number only when it is wholly one, else 0 with a log
// line). Accessors and "deleteItem" take any index: one outside the store
// reads an empty item and writes nothing. A bare ArrayBase has no items:
// it reads 0, 0.0 and the null text and does nothing else.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/Flow/FlowCommon.h"

class ArrayBase : public FRTarget {
    FR_NODE(ArrayBase, FRTarget);

    // The store of every array.
    static constexpr int kItems = 256;

    // The current item's index; a logic file or a stored state may give
    // any value (slots that read or write at it then meet an empty item).
    Qv::s64 Pointer = 0;

    static inline int s_noItem = -1;
    static inline int s_outOfRange = -1;
    static inline int s_underflow = -1;
    static inline int s_overflow = -1;
    static inline int s_pointer = -1;

    // The slots, also called by other nodes; they do nothing here.
    virtual void Onidx(const Qv::s64& index) {}
    virtual void OnsetPointer(const Qv::s64& value) {}
    virtual void Onget() {}
    virtual void Onpop() {}
    virtual void OnshiftUp() {}
    virtual void OnshiftDown() {}
    virtual void OndeleteItem(const Qv::s64& index) {}
    // Item access for other nodes, converting to and from the array's kind.
    virtual Qv::s64 GetItemAsInt(unsigned index) { return 0; }
    virtual float GetItemAsFloat(unsigned index) { return 0.0f; }
    virtual FRUcs2 GetItemAsStr(unsigned index) { return FRUcs2(); }
    virtual void SetItemAsInt(unsigned index, int value) {}
    virtual void SetItemAsFloat(unsigned index, float value) {}
    virtual void SetItemAsStr(unsigned index, FRUcs2 value) {}

    // N: the items in use.
    int GetItemCount() const { return m_MemberCount < kItems ? m_MemberCount : kItems; }

protected:
    // Pointer = value modulo N (never negative), then "pointer" with it,
    // then "underflow" (value < 0) or "overflow" (value >= N). N is not 0.
    void ReducePointer(Qv::s64 value);
};

// References to an array (or a node of a derived class).
FR_OBJECT_PVP(FRObjectPVPArrayBase, ArrayBase, "ArrayBase");

// The three stamps: T is Qv::s64, float or FRUcs2.
template<class T>
class ArrayOf : public ArrayBase {
    FR_NODE(ArrayOf, ArrayBase);

    // "Item0" .. "Item255".
    T Item[kItems];
    // The items as initialisation found them; Reset restores them.
    T m_initialItems[kItems];

    static inline int s_item = -1;

    void Onset(const T& value);

    void Onidx(const Qv::s64& index) override;
    void OnsetPointer(const Qv::s64& value) override;
    void Onget() override;
    void Onpop() override;
    void OnshiftUp() override;
    void OnshiftDown() override;
    void OndeleteItem(const Qv::s64& index) override;
    Qv::s64 GetItemAsInt(unsigned index) override;
    float GetItemAsFloat(unsigned index) override;
    FRUcs2 GetItemAsStr(unsigned index) override;
    void SetItemAsInt(unsigned index, int value) override;
    void SetItemAsFloat(unsigned index, float value) override;
    void SetItemAsStr(unsigned index, FRUcs2 value) override;

    void Initialize() override;
    void Reset() override;

private:
    // The item at the index, or an empty item outside the store.
    const T& ItemAt(Qv::s64 index) const;
    // Sends "item" with the item (a copy, or the display text).
    void SendItem(const T& item);
};

typedef ArrayOf<Qv::s64> ArrayINT;
typedef ArrayOf<float> ArrayFLOAT;
typedef ArrayOf<FRUcs2> ArraySTRING;
