// The leaderboard and description panes in an info-pane layer, which
// processes them every frame with the online state and the active table:
// the local list and the description follow the active table, the online
// pane asks for its friends' list, and turning to a leaderboard by the
// player reports the change of leaderboard, once until another one is
// turned to.
#include <gtest/gtest.h>

#include "support/callrecord.h"
#include "TOV_GUI/InfoPane/DescriptionPane.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/LBPane.h"
#include "lbpanekit.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

using zzpane::U;
using Catalogue = zzgui::TestCatalogue;

class LBPaneInLayerTest : public zzpane::PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Box = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Box")).get());
        ASSERT_NE(m_Box, nullptr);
        ASSERT_EQ(m_Box->GetPaneCount(), 3);
        gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable)->leaderboardIdAllTime = 40;
        gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable)->local.description = U("Active.");
        userProfile.AddLocalHighScore(Catalogue::ActiveTable, U("ONE"), 5000);
        userProfile.AddLocalHighScore(Catalogue::ActiveTable, U("TWO"), 4000);
    }
    // Frames until the layer is settled (state 3); false after two seconds.
    bool Settle()
    {
        for (int i = 0; i < 120; ++i) {
            if (m_Box->GetState() == cInfoPaneLayer::StateShown)
                return true;
            Frames(1);
        }
        return m_Box->GetState() == cInfoPaneLayer::StateShown;
    }
    template<class T>
    T* PaneAt(int index) const
    {
        return dynamic_cast<T*>(m_Box->GetPane(index));
    }

    cInfoPaneLayer* m_Box = nullptr;
};

TEST_F(LBPaneInLayerTest, ThePanesFollowTheActiveTable)
{
    m_Box->Activate();
    ASSERT_TRUE(Settle());
    auto* scores = PaneAt<cLBPane>(0);
    auto* friends = PaneAt<cLBPane>(1);
    auto* about = PaneAt<cDescriptionPane>(2);
    ASSERT_NE(scores, nullptr);
    ASSERT_NE(friends, nullptr);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(m_Box->GetCurrentPane(), scores);
    EXPECT_EQ(scores->GetCurrentTable(), int(Catalogue::ActiveTable));
    ASSERT_EQ(scores->GetData()->GetEntryCount(), 2);
    EXPECT_EQ(scores->GetData()->GetEntry(0).m_Name.view(), U("ONE"));
    EXPECT_EQ(scores->GetHeaderText(), Text("LB_HEADER_LOCAL"));
    EXPECT_EQ(friends->GetLeaderboard(), 40);
    EXPECT_EQ(friends->GetState(), cLBPane::StateWaitFriends);
    EXPECT_EQ(about->GetTableId(), int(Catalogue::ActiveTable));

    // Another table: the local list and the description follow it.
    gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::BaseTable)->local.description = U("Base.");
    gActiveTableID = Catalogue::BaseTable;
    Frames(2);
    EXPECT_EQ(scores->GetCurrentTable(), int(Catalogue::BaseTable));
    EXPECT_EQ(scores->GetData()->GetEntryCount(), 0);
    EXPECT_EQ(about->GetTableId(), int(Catalogue::BaseTable));
    EXPECT_EQ(friends->GetCurrentTable(), int(Catalogue::BaseTable));
}

TEST_F(LBPaneInLayerTest, TurningToALeaderboardIsReportedOnceUntilAnotherOne)
{
    m_Box->Activate();
    ASSERT_TRUE(Settle());
    zztest::clearRecordedCalls();
    m_Box->OnNextPane(true);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Box->GetCurrentPane(), PaneAt<cLBPane>(1));
    Frames(2);
    EXPECT_EQ(zzpane::CallsStartingWith("cLeaderboardFilterChangedEvent 2 Friends"), 1);
    // To the description and back to the same leaderboard: not reported
    // again (the layer remembers the last leaderboard turned to).
    m_Box->OnNextPane(true);
    ASSERT_TRUE(Settle());
    m_Box->OnPrevPane(true);
    ASSERT_TRUE(Settle());
    Frames(2);
    ASSERT_EQ(m_Box->GetCurrentPane(), PaneAt<cLBPane>(1));
    EXPECT_EQ(zzpane::CallsStartingWith("cLeaderboardFilterChangedEvent 2 Friends"), 1);
    // The other leaderboard is reported, and then this one again.
    m_Box->OnPrevPane(true);
    ASSERT_TRUE(Settle());
    Frames(2);
    EXPECT_EQ(zzpane::CallsStartingWith("cLeaderboardFilterChangedEvent 2 Scores"), 1);
}

} // namespace
