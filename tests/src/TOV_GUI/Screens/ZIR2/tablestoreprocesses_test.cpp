// The store's table processes and the competition-game process as the menus
// start them: each records its start with its table and ends at its first
// step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/ProcessManager.h"
#include "Standins/Screens/StartGameProcess.h"
#include "Standins/Screens/TableStoreProcesses.h"
#include "Standins/StandinCalls.h"
#include "../screentestkit.h"

namespace {

using zzscreens::Calls;

TEST(TableStoreProcesses, EachRecordsItsStartAndEndsAtItsFirstStep)
{
    Standins::clearRecordedCalls();
    PlatformLib::PPtr<PlatformLib::Process> processes[] = {
        PlatformLib::PPtr<PlatformLib::Process>(new cKORUpdateTableProcess(12)),
        PlatformLib::PPtr<PlatformLib::Process>(new cDeleteTableProcess(13)),
        PlatformLib::PPtr<PlatformLib::Process>(new cKORRestorePurchasesProcess()),
        PlatformLib::PPtr<PlatformLib::Process>(new cQPSkillzGameProcess()),
    };
    EXPECT_EQ(Calls(), (std::vector<std::string>{"cKORUpdateTableProcess 12", "cDeleteTableProcess 13",
                                                 "cKORRestorePurchasesProcess"}));
    for (int i = 0; i < 10; ++i)
        PlatformLib::gProcessManager.Update();
    for (const auto& process : processes) {
        EXPECT_TRUE(process->IsEnded()) << process->GetName().chars();
        EXPECT_FALSE(process->HasError()) << process->GetName().chars();
    }
}

} // namespace
