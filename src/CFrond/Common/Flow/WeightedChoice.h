#pragma once
// WeightedChoice: "setDifferentRandom" draws an option index at random with
// probabilities proportional to the weights in the array "field" (option i
// weighs item i read as a float; there are as many options as the array has
// items in use), leaving out the options remembered in the array "memory",
// and fires "option" with it, or "noOtherOption" when no option can be
// drawn (every weight negative or remembered, an empty "field", or none).
//
//   - A weight below 0 is never drawn; 0 counts as drawable but is chosen
//     only as option 0 when every counted weight is 0.
//   - Remembered options weigh 0, except under logic version 19 and older,
//     where a remembered option i >= 1 weighs what option i - 1 weighs.
//   - The draw takes one number of the program's shared generator
//     Qv::goodRandom: its top 23 bits as a fraction u of 2^23, and the first
//     option whose running sum of weights is not below total x u.
//     Weights that are not finite can leave no such sum: then the last
//     option counted is taken.
//   - The memory: after each draw "memory" rotates up one place, item 0
//     becomes the pick and item "memoryLength" is emptied, so items
//     0 .. memoryLength - 1 hold the latest picks, most recent first.
#include "CFrond/Common/Flow/Arrays.h"
#include "base/dynamicarray.h"

class WeightedChoice : public FRTarget {
    FR_NODE(WeightedChoice, FRTarget);

    ArrayBase* field = nullptr;
    Qv::s64 memoryLength = 0;
    ArrayBase* memory = nullptr;

    // Rebuilt at every draw: the running sums of the counted weights, one per
    // option, their total and the number of options that may be drawn.
    Qv::DynamicArray<float> m_cumulative;
    float m_total = 0.0f;
    int m_optionCount = 0;

    static inline int s_option = -1;
    static inline int s_noOtherOption = -1;

    void SlotHandlersetDifferentRandom();
    void Initialize() override {}

private:
    // Fills the running sums; returns the last option counted (-1 for none).
    int RebuildWeights();
    bool IsRemembered(int option);
};
