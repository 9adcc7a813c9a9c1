#pragma once
// Assert boxes: checkpoints that carry the text of a check
// ("haFalse_akkor_megall", saved) and check nothing. Every input is accepted
// and dropped; a box sends nothing and never stops the table.
//
//   AssertBoxBase: the text. AssertBoxVOID, AssertBoxINT, AssertBoxFLOAT,
//   AssertBoxSTRING: "input" of their kind.
#include "CFrond/Common/Flow/FlowCommon.h"

class AssertBoxBase : public FRTarget {
    FR_NODE(AssertBoxBase, FRTarget);

    FRUcs2 haFalse_akkor_megall;
};

template<class T>
class AssertBox : public AssertBoxBase {
    FR_NODE(AssertBox, AssertBoxBase);

    void Oninput(const T&) {}
};

typedef AssertBox<FRVoid> AssertBoxVOID;
typedef AssertBox<Qv::s64> AssertBoxINT;
typedef AssertBox<float> AssertBoxFLOAT;
typedef AssertBox<FRUcs2> AssertBoxSTRING;
