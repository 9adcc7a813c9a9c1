// The store's table processes and the tournament game process as the menus
// start them: with no store installed, each store process records its start
// with its table and ends at its first step; the tournament game runs, doing nothing, until it is
// stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/DeleteTableProcess.h"
#include "Process/KORUpdateTableProcess.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/QPSkillzGameProcess.h"
#include "TOV_GUI/Screens/RestorePurchases.h"
#include "support/callrecord.h"
#include "../screentestkit.h"

namespace {

using zzscreens::Calls;

TEST(TableStoreProcesses, EachRecordsItsStartAndEndsAtItsFirstStep)
{
    zztest::clearRecordedCalls();
    PlatformLib::PPtr<PlatformLib::Process> processes[] = {
        PlatformLib::PPtr<PlatformLib::Process>(cKORUpdateTableProcess::Create(12)),
        PlatformLib::PPtr<PlatformLib::Process>(cDeleteTableProcess::Create(13)),
        PlatformLib::PPtr<PlatformLib::Process>(new cKORRestorePurchasesProcess()),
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

TEST(TableStoreProcesses, TheTournamentGameRunsDoingNothingUntilStopped)
{
    zztest::clearRecordedCalls();
    const PlatformLib::PPtr<cQPSkillzGameProcess> game(new cQPSkillzGameProcess());
    EXPECT_EQ(game->GetName(), Qv::PureString("cSkillzGameProcess"));
    for (int i = 0; i < 10; ++i)
        PlatformLib::gProcessManager.Update();
    EXPECT_EQ(game->GetState(), PlatformLib::eProcessState::Work);
    EXPECT_EQ(game->GetValue(), 0u);
    EXPECT_TRUE(Calls().empty());
    game->Stop();
    for (int i = 0; i < 10 && !game->IsEnded(); ++i)
        PlatformLib::gProcessManager.Update();
    EXPECT_TRUE(game->IsEnded());
    EXPECT_FALSE(game->HasError());
}

} // namespace
