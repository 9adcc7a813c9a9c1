#pragma once
// State arrays: read-only tables of up to 32 items ("Item0" .. "Item31",
// from the logic file or a stored state) indexed by the state of the node in
// "StateHolder". "get" reads the holder's state (the low 32 bits, signed)
// and sends exactly one of "item", "noItem" and "outOfRange":
//
//   - StateArrayINT: states 0 .. N - 1 are in range (N, the member count, is
//     0 for a type name without a count); an item unless it is the lowest
//     integer.
//   - StateArrayFLOAT: states 0 .. 31 are in range, whatever N; an item only
//     above -1.7014117e38 (so NaN is no item).
//   - StateArraySTRING: states 0 .. 31; an item only when its text is not
//     empty (a set empty text is none); "item" carries the host's display
//     text of it.
//
// Without a state holder "get" sends nothing. The holder and items
// 0 .. N - 1 are stored with the graph state.
#include "CFrond/Common/Flow/FlowCommon.h"
#include "CFrond/Common/Nodes/StateHolder.h"

class StateArrayBase : public FRTarget {
    FR_NODE(StateArrayBase, FRTarget);

    static constexpr int kItems = 32;

    StateHolder* m_StateHolder = nullptr;
    static inline int s_noItem = -1;
    static inline int s_outOfRange = -1;

    // "get"; nothing here.
    virtual void Onget() {}
};

// The three stamps: T is Qv::s64, float or FRUcs2.
template<class T>
class StateArrayOf : public StateArrayBase {
    FR_NODE(StateArrayOf, StateArrayBase);

    T Item[kItems];
    static inline int s_item = -1;

    void Onget() override;
};

typedef StateArrayOf<Qv::s64> StateArrayINT;
typedef StateArrayOf<float> StateArrayFLOAT;
typedef StateArrayOf<FRUcs2> StateArraySTRING;
