// The room left in the RTI registry once the whole program's classes are
// registered. The registry's layout keeps 512 slots; later subsystems add
// event, listener and provider classes of their own, so this fails while
// 32 slots are still free, to show the limit coming.
#include <gtest/gtest.h>

#include <cstdio>

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"

namespace {

TEST(RegistryRoom, TheProgramLeavesAtLeast32Of512Slots)
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    constexpr int kSlots = 512;
    constexpr int kRoom = 32;
    const int count = cClassRTIRegistry::GetInstance()->GetCount();
    std::printf("RTI classes registered after start-up: %d of %d slots\n", count, kSlots);
    EXPECT_LE(count, kSlots - kRoom) << count << " classes leave fewer than " << kRoom << " of " << kSlots
                                     << " slots";
}

} // namespace
