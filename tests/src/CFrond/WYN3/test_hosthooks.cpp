// What the challenges ask of the table host: the selected challenge (none),
// the arrow resources (not requested while none is selected), the score
// keeper's "Score" on "ResetChallenge"; and the engine's saved state of the
// challenge nodes.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN3/Challenge.h"
#include "support/logcapture.h"
#include "support/logic/logictext.h"
#include "support/table/hosttable.h"
#include "table_path.h"

namespace {

// A slot of a node of the host that takes nothing.
bool callSlot(FREngine& engine, const char* node, const char* slot)
{
    FRTarget* target = engine.FindObjectByShortID(node);
    const int index = target ? target->FindSlot(slot) : -1;
    if (index < 0)
        return false;
    unsigned char zero[32] = {};
    target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, zero);
    return true;
}

std::vector<std::string> hostLines()
{
    // A model name past the 128-byte buffer.
    return {"sb = ScoreBoard('ScoreBoard')",
            "c = Challenge('Goal')",
            "c.Timeout = 30",
            "t = ChallengeTask('Task')",
            "t.Parent = c",
            "t.Count = 2",
            "t.ModelName = '" + std::string(300, 'm') + "'",
            "s = ChallengeSelectorInterface('Selector')",
            "p = LogicProbe('selected')",
            "s.connect('ChallengeID', p, 'int')"};
}

TEST(ChallengeHost, NothingIsSelectedAndNoArrowIsLoaded)
{
    zztest::LogCapture table(log_table);
    zztest::LogCapture wyn(log_wyn);
    zztest::TableFolder folder;
    folder.addLogic("game/FR", "skeleton_00.py", hostLines());
    auto host = zztest::makeHost(folder);
    ASSERT_TRUE(host->logicLoaded) << std::string(host->loadMessages.chars(), size_t(host->loadMessages.length()));
    EXPECT_EQ(host->GetSelectedChallengeID(), -1);
    // The arrow's model and animations were never asked for.
    for (const std::string& line : table.lines)
        EXPECT_EQ(line.find("challenge_arrow"), std::string::npos) << line;
    for (const std::string& line : table.lines)
        EXPECT_EQ(line.find("mmmm"), std::string::npos) << line;

    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    ASSERT_TRUE(callSlot(*host, "s", "Get"));
    EXPECT_EQ(zztest::nodeSummary(log), "selected(-1)");
}

TEST(ChallengeHost, ResetChallengeZeroesTheScoreKeepersScore)
{
    zztest::TableFolder folder;
    folder.addLogic("game/FR", "skeleton_00.py", hostLines());
    auto host = zztest::makeHost(folder);
    ASSERT_NE(host->scoreBoard, nullptr);
    auto* goal = static_cast<Challenge*>(host->FindObjectByShortID("c"));
    ASSERT_NE(goal, nullptr);
    host->scoreBoard->Score = 123456;
    ASSERT_TRUE(callSlot(*host, "t", "Activate"));
    ASSERT_TRUE(callSlot(*host, "t", "Progress"));
    ASSERT_TRUE(callSlot(*host, "c", "ResetChallenge"));
    EXPECT_EQ(host->scoreBoard->Score, 0);
    EXPECT_EQ(goal->GetProgressCount(), 1);
    EXPECT_EQ(static_cast<ChallengeTask*>(host->FindObjectByShortID("t"))->GetCounter(), 1);
    EXPECT_NEAR(goal->GetTimer()->Remaining(), 30.0f, 1e-3f);
}

} // namespace
