// A finished single game's scores reach our game server: the game's score
// on the table's all-time board and the super score on board 1, through the
// set-score transaction of the signed-in player, while the end-of-game
// process waits for both answers. Signed out the scores stay in the
// profile's pending list, and the next game end (even one that does not
// count) sends them.
#include <gtest/gtest.h>

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Standins/Account/FinishScoreServerSender.h"
#include "signedinfixture.h"
#include "table_info_holder.h"

namespace {

using PlatformLib::eScoreboardTaskType_QueryRange;
using PlatformLib::GameServerTransactionManager;
using PlatformLib::GSScoreboardQueryTransaction;
using PlatformLib::PPtr;
using PlatformLib::SetCredentialsOnUnencryptedLinks;

constexpr int kTable = 31;
constexpr int kTableBoard = 1031;
constexpr long long kScore = 7000000;

class FinishScoresToServer : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        SetCredentialsOnUnencryptedLinks(true);
        gTableInfoHolder.GetCreateTableInfo(kTable)->leaderboardIdAllTime = kTableBoard;
        cZoruzozFinishSingleGameProcess::SetScoreSender(&cFinishScoreServerSender::Get());
        m_SavedStamp = GSScoreboardQueryTransaction::m_LastQueryTimeStamp;
    }
    void TearDown() override
    {
        GSScoreboardQueryTransaction::m_LastQueryTimeStamp = m_SavedStamp;
        cZoruzozFinishSingleGameProcess::SetScoreSender(nullptr);
        const int index = gTableInfoHolder.FindTableInfoByContextID(kTable);
        if (index >= 0)
            gTableInfoHolder.entries.removeAt(index);
        SetCredentialsOnUnencryptedLinks(false);
        SignedInFixture::TearDown();
    }

    // A game end on the table; the process stepped until it finished.
    PPtr<cZoruzozFinishSingleGameProcess> GameEnd(long long score, int legalState)
    {
        PPtr<cZoruzozFinishSingleGameProcess> process =
            cZoruzozFinishSingleGameProcess::Create(kTable, score, legalState, false);
        EXPECT_TRUE(StepUntil([&] { return Ended(process.Get()); }));
        return process;
    }

    // The player's score on a board, -1 when the board has none of the player.
    long long ServerScore(int board)
    {
        const PPtr<GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
        if (!manager)
            return -1;
        GSScoreboardQueryTransaction::m_LastQueryTimeStamp = 0.0;
        PlatformLib::RCOReference<GSScoreboardQueryTransaction> query(new GSScoreboardQueryTransaction(
            *manager, eScoreboardTaskType_QueryRange, board, gQANGameServer.GetUserID(), 1, 10, int(0x80000000u), 7));
        if (!StepUntil([&] { return query->IsEnded(); }) || query->HasError())
            return -1;
        for (int i = 0; i < query->GetEntryCount(); ++i)
            if (query->GetEntry(i)->GetUserID() == gQANGameServer.GetUserID())
                return static_cast<long long>(query->GetEntry(i)->GetScore());
        return -1;
    }

    static int Pending() { return userProfile.m_ScoreList.GetEntries().getCount(); }

    double m_SavedStamp = 0.0;
};

TEST_F(FinishScoresToServer, SignedInTheTableScoreAndTheSuperScoreReachTheServer)
{
    ASSERT_TRUE(SignIn());
    userProfile.m_ScoreList.Clear();
    const PPtr<cZoruzozFinishSingleGameProcess> game = GameEnd(kScore, 0);
    // The super score in millions: 7 on board 1.
    EXPECT_EQ(game->GetScoreCounter().m_TotalPublic, 7);
    EXPECT_EQ(game->GetSentCount(), 2);
    EXPECT_EQ(game->GetDeliveredCount(), 2);
    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(ServerScore(kTableBoard), kScore);
    EXPECT_EQ(ServerScore(cZoruzozFinishSingleGameProcess::SuperScoreBoard), 7);
}

TEST_F(FinishScoresToServer, SignedOutTheScoresWaitAndTheNextGameEndSendsThem)
{
    userProfile.m_ScoreList.Clear();
    const PPtr<cZoruzozFinishSingleGameProcess> offline = GameEnd(kScore, 0);
    EXPECT_EQ(offline->GetSentCount(), 0);
    ASSERT_EQ(Pending(), 2);
    EXPECT_EQ(userProfile.m_ScoreList.FindEntry(kTableBoard), 0);
    EXPECT_EQ(userProfile.m_ScoreList.FindEntry(cZoruzozFinishSingleGameProcess::SuperScoreBoard), 1);

    ASSERT_TRUE(SignIn());
    // A game in slow motion adds nothing of its own but sends what waits.
    const PPtr<cZoruzozFinishSingleGameProcess> slow = GameEnd(kScore * 2, 1);
    EXPECT_EQ(slow->GetSentCount(), 2);
    EXPECT_EQ(slow->GetDeliveredCount(), 2);
    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(ServerScore(kTableBoard), kScore);
}

} // namespace
