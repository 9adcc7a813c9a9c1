#pragma once
// What the logic types of the balls, players and scoring share: the order
// in which they register, the enumerations of their properties, and the
// ball-out order of the ball manager.
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/dynamicarray.h"

// The logic type names of the ball classes, in their registration order.
inline constexpr int kBallTypeCount = 36;
extern const char* const kBallTypeNames[kBallTypeCount];

// The dot-matrix display's default place (the ball manager's
// "dotmatrixDefaultPosition").
struct DotmatrixPositionList {
    enum { kCount = 5 };
    static FRStr GetLabel(unsigned i);
};
typedef FREnumPVP<DotmatrixPositionList, int> FRDotmatrixPositionPVP;

// Integer enumerations without labels (the launcher's
// "LaunchSequenceInitiated", the ball saver's "Active"): the integer
// provider's text, one signed byte in the binary logic file and the saved
// state.
class FRIntEnumPVP : public FRIntPVP {
public:
    FR_PVP_OVERLOADS(FRIntPVP);

    void SaveValue(DataBufferIOHandler& handler, const int& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, int& value, unsigned version) override;
};
typedef FRIntEnumPVP FRPLLaunchSequenceStatePVP;
typedef FRIntEnumPVP FRBSNGStatePVP;

// Orders the ball-outs by priority, the higher first: up to seven by
// selection (each place takes the first of the strictly highest after it),
// longer lists by the engine's quick sort with the same order.
template<class T, class Priority>
void SortBalloutsByPriority(Qv::DynamicArray<T*>& items, const Priority& priority)
{
    const Qv::s32 n = items.getCount();
    if (n > 7) {
        items.sort([&priority](T* a, T* b) { return priority(a) > priority(b); });
        return;
    }
    for (Qv::s32 i = 0; i + 1 < n; ++i) {
        Qv::s32 best = i;
        for (Qv::s32 j = i + 1; j < n; ++j) {
            if (priority(items[j]) > priority(items[best]))
                best = j;
        }
        T* swap = items[i];
        items[i] = items[best];
        items[best] = swap;
    }
}
