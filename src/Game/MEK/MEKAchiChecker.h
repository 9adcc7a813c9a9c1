#pragma once
// The achievements unlocked but not yet shown, in the order they came: the
// main menu's root screen shows them on the achievement flip layer
// ("AchiFlip") when it opens, while achievements are enabled; the detailed
// result screen takes out those it shows itself. Main thread only.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

class cMEKAchiChecker {
public:
    // Makes the friends' leaderboards service on first use.
    void Init();
    // Forgets the pending ids.
    void Destroy();
    // Shows every pending id on "AchiFlip" and empties the list; without
    // the flip layer, or with achievements disabled, the list stays.
    void FlushUnlockedAchis();
    // Takes out the first occurrence of the id (the others keep their order).
    void RemoveUnlockedAchi(Qv::s32 id);
    void AddUnlockedAchi(Qv::s32 id) { m_UnlockedAchis.add(id); }

    const Qv::DynamicArray<Qv::s32>& GetUnlockedAchis() const { return m_UnlockedAchis; }

private:
    Qv::DynamicArray<Qv::s32> m_UnlockedAchis;
};
