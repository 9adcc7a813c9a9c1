#pragma once
// SetupArrayFromSwitchForLooter: "copy" writes the limits of the switch in
// "switch" into the items of the array in "array", limit_1 into item 0 and
// so on for the switch's member count (at most the array's 256 items), each
// through the array's SetItemAsFloat (so an ArrayINT stores the limit plus
// 0.5 truncated, an ArraySTRING its "%f" text). Nothing is sent; the array's
// other items and its pointer stay. Every table reset copies too while
// "autoCopy" is set; the copy then survives only when the array was made
// before this node (nodes reset in the order they were made). Without a
// switch or an array nothing is copied.
#include "CFrond/Common/Flow/Arrays.h"
#include "CFrond/Common/Flow/Switch.h"

class SetupArrayFromSwitchForLooter : public FRTarget {
    FR_NODE(SetupArrayFromSwitchForLooter, FRTarget);

    bool autoCopy = true;
    SwitchBase* m_Switch = nullptr;
    ArrayBase* m_Array = nullptr;

    void SlotHandlercopy();
    void Initialize() override {}
    void Reset() override;
};
