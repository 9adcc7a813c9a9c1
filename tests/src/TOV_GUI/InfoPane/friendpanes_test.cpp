// The challenge pane and the best-friend (king) pane on the program's own
// friend-pane movie, hosted as screens of a screen layer and processed
// frame by frame as the info-pane layer does: the display types over test
// nodes of the friends' leaderboards and test readings of the king holder,
// the needed scores,
// the texts with their parameters, the sign-in and connect lines, a table
// that cannot be played yet, a late avatar, the social names, and the
// king pane's own icon in an info-pane layer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/MEK/MEKUserData.h"
#include "Process/TextureManager.h"
#include "Process/ZoruzozKingInfoHolder.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "support/callrecord.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/InfoPane/ChallengePane.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/TableIconComponent.h"
#include "TOV_GUI/InfoPane/ZoruzozKingPane.h"
#include "base/format.h"
#include "lbpanekit.h"
#include "net.h"
#include "online_services.h"
#include "table_info_holder.h"

namespace {

using zzpane::kBoard;
using zzpane::Narrow;
using zzpane::Seen;
using zzpane::U;
using Catalogue = zzgui::TestCatalogue;

// The id of the test services' signed-in user. Rows with this id stand for the player in the lists
// below.
constexpr long long kOwn = zzpane::PaneServices::UserID;

// One row of a friends' leaderboard. The tests write the rows in ranking order, best score first,
// since Friends() adds them as given.
struct Entry {
    long long id;
    long long score;
    const char* name;
};

// Builds a leaderboard as the cache would hold it. own is the index of the player's row, or -1 for
// no row. It is stored unchecked, which lets a case pass 7 for a list of one and see how the pane
// treats it.
Qv::SharedPointer<FriendsLBData> Friends(const std::vector<Entry>& entries, int own, int view = kBoard)
{
    Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
    data->m_ViewID = view;
    for (const Entry& entry : entries)
        data->Add(PlatformLib::OnlineID(entry.id), entry.score, U(entry.name));
    data->m_OwnIndex = own;
    return data;
}

// The text "name(a,b,...)" the test string table makes of a key.
std::string Call(const char* name, std::initializer_list<std::string> parameters)
{
    // For example, Call("need", {"ann", "4,300"}) gives "need(ann,4,300)". The comma inside a
    // formatted number is not escaped, so a text has to be read together with the parameters that
    // made it.
    std::string text = std::string(name) + "(";
    bool first = true;
    for (const std::string& parameter : parameters) {
        if (!first)
            text += ",";
        text += parameter;
        first = false;
    }
    return text + ")";
}

// Puts a known friends' leaderboard under the active table and a connected social network under
// the panes. The holders and handlers involved are global, so SetUp and TearDown both reset them,
// and the tests may run in any order.
class FriendPaneTest : public zzpane::PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        if (HasFatalFailure())
            return;
        // The active table's all-time leaderboard gets the id of the node installed below. The
        // challenge pane finds its data through this id, so the two must stay the same.
        gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable)->leaderboardIdAllTime = kBoard;
        gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable)->local.name = U("Two");
        m_Node = Qv::SharedPointer<FriendsLBNode>(new FriendsLBNode(kBoard));
        FriendsLBInfoHolder::SetLBDataForTest(m_Node);
        cFacebookHandler::Get()->SetStateForTest(true, 1);
        cFacebookFriendsHandler::Get().ClearFriendsForTest();
        TextureManager::Get()->ResetForTest();
        // The king's holder asks for its board when it starts (in the
        // program's first test): that is over before this test's calls count.
        const PlatformLib::Process& king = *ZoruzozKingInfoHolder::Get();
        // The wait is limited to 100 frames, so a holder that never gets to work cannot hang the
        // run. The reset comes after it because a request still on its way could otherwise fill
        // the holder again, and the recorded calls are cleared last to drop what the start asked
        // for.
        for (int i = 0; i < 100 && king.GetState() != PlatformLib::eProcessState::Work; ++i)
            Frames(1);
        ZoruzozKingInfoHolder::Get()->ResetForTest();
        zztest::clearRecordedCalls();
        m_TableName = Narrow(gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable)->GetName());
        // The expected texts below contain the table's name. Checking it here makes a name that
        // was not taken over fail once, at its cause, and not in every text.
        ASSERT_EQ(m_TableName, "Two");
    }
    void TearDown() override
    {
        FriendsLBInfoHolder::SetLBDataForTest(Qv::SharedPointer<FriendsLBNode>());
        cFacebookHandler::Get()->SetStateForTest(false, 0);
        cFacebookFriendsHandler::Get().ClearFriendsForTest();
        ZoruzozKingInfoHolder::Get()->ResetForTest();
        TextureManager::Get()->ResetForTest();
        PaneTest::TearDown();
    }
    // One frame of the pane as the layer gives it.
    template<class P>
    void Step(P* pane, int table = Catalogue::ActiveTable)
    {
        // The table's index is looked up for each frame, and the online state comes from net, so a
        // test changes what the pane sees by changing those and not through extra arguments. The
        // frame runs after the pane is processed, letting the movie follow.
        pane->ProcessPane(net.IsUserOnline(), table, gTableInfoHolder.FindTableInfoByContextID(table));
        Frames(1);
    }
    template<class P>
    void Steps(P* pane, int count, int table = Catalogue::ActiveTable)
    {
        for (int i = 0; i < count; ++i)
            Step(pane, table);
    }
    void Arrive(const Qv::SharedPointer<FriendsLBData>& data, float time)
    {
        // The node stays the same and only its data are exchanged, as when a request finishes. The
        // time is the stamp the pane compares with the one it has read, so newer data need a
        // higher value than the last call used.
        m_Node->m_Data = data;
        m_Node->m_UpdateTime = time;
    }
    // Internet without sign-in (or neither), the facade told.
    void SignedOut(bool internet, bool signingIn, const char* status)
    {
        // The texts' sources are set before the states change, and net hears of the change last,
        // so a redraw caused by the change already finds the new status key.
        m_Services->m_SigningIn = signingIn;
        m_Services->m_StatusKey = status;
        m_Services->SetInternet(internet);
        m_Services->SetState(0);
        net.OnSiginStateChanged(0);
        net.Update();
    }
    cChallengePane* Challenge() { return Handler<cChallengePane>("Challenge"); }
    cZoruzozKingPane* King() { return Handler<cZoruzozKingPane>("King"); }

    Qv::SharedPointer<FriendsLBNode> m_Node;
    std::string m_TableName;
};

// --- the challenge pane ------------------------------------------------------------

TEST_F(FriendPaneTest, ChallengeTypesAndNeededScoresFollowTheFriendsList)
{
    // One friends' list and what the pane has to make of it. shownId and needed count only for the
    // two types that show an avatar; the other cases leave them at 0.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        int own;
        int type;
        long long shownId;
        long long needed;
        std::string top;
        std::string bonus;
        std::string bottom;
        std::string centre;
    };
    const std::string table = m_TableName;
    // The needed score is the difference to the friend shown, but at least 1: 5,000 - 700 = 4,300,
    // 701 - 700 = 1, and 700 - 700 = 0 becomes 1. A player without a score, or without a valid
    // row, is set against the last friend who has one. With bob at 900 and ann at 300 that is ann,
    // and her whole 300 are needed. The type is 4 for a leading player, 2 for one alone, 3 for a
    // friend to beat and 5 when nobody has a score.
    const Case cases[] = {
        {"the player leads others: champion",
         {{kOwn, 9000, "me"}, {55, 700, "ann"}},
         0, 4, kOwn, 0, Call("lead", {"9,000", table}), "", "", ""},
        {"the player leads alone", {{kOwn, 9000, "me"}}, 0, 2, 0, 0, "", "", "", "c-nofriends"},
        {"a friend one point above",
         {{55, 701, "ann"}, {kOwn, 700, "me"}},
         1, 3, 55, 1, Call("part1", {"ann", "701", table}), Call("part2", {"ann", "701", table}),
         Call("need", {"ann", "1"}), ""},
        {"an equal score needs one point",
         {{55, 700, "ann"}, {kOwn, 700, "me"}},
         1, 3, 55, 1, Call("part1", {"ann", "700", table}), Call("part2", {"ann", "700", table}),
         Call("need", {"ann", "1"}), ""},
        {"the friend directly above, not the leader",
         {{56, 90000, "bob"}, {55, 5000, "ann"}, {kOwn, 700, "me"}},
         2, 3, 55, 4300, Call("part1", {"ann", "5,000", table}), Call("part2", {"ann", "5,000", table}),
         Call("need", {"ann", "4,300"}), ""},
        {"a score of 0: the last friend with a score, all of it needed",
         {{56, 900, "bob"}, {55, 300, "ann"}, {kOwn, 0, "me"}, {57, 0, "cid"}},
         2, 3, 55, 300, Call("part1", {"ann", "300", table}), Call("part2", {"ann", "300", table}),
         Call("need", {"ann", "300"}), ""},
        {"no entry and a friend with 1 point", {{55, 1, "ann"}}, -1, 3, 55, 1,
         Call("part1", {"ann", "1", table}), Call("part2", {"ann", "1", table}), Call("need", {"ann", "1"}), ""},
        {"nobody with a score", {{kOwn, 0, "me"}, {55, 0, "ann"}}, 0, 5, 0, 0, "", "", "", "c-notranked"},
        {"an own index past the list counts as none", {{55, 40, "ann"}}, 7, 3, 55, 40,
         Call("part1", {"ann", "40", table}), Call("part2", {"ann", "40", table}), Call("need", {"ann", "40"}), ""},
    };
    Show("Challenge");
    cChallengePane* pane = Challenge();
    ASSERT_NE(pane, nullptr);
    float time = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting over keeps one case's type, texts and avatar from passing as the result of the
        // next. The rising time also marks each list as newer than the one before it.
        pane->Reset();
        Arrive(Friends(c.entries, c.own), time);
        time += 1.0f;
        Steps(pane, 2);
        EXPECT_EQ(pane->GetProcessingState(), cFriendPaneBase::ProcessShown);
        EXPECT_EQ(pane->GetDisplayType(), c.type);
        EXPECT_EQ(Narrow(pane->GetTopText()), c.top);
        EXPECT_EQ(Narrow(pane->GetTopBonusText()), c.bonus);
        EXPECT_EQ(Narrow(pane->GetBottomText()), c.bottom);
        EXPECT_EQ(Narrow(pane->GetCenterText()), c.centre);
        // The friend to beat and the champion are the types with a picture. The champion mark
        // belongs to the second alone, so type 3 must show an avatar without it.
        const bool avatar = c.type == 3 || c.type == 4;
        EXPECT_EQ(Seen(pane->GetAvatarIcon()), avatar);
        EXPECT_EQ(Seen(pane->GetAvatarBG()), avatar);
        EXPECT_EQ(Seen(pane->GetChampion()), c.type == 4);
        EXPECT_FALSE(Seen(pane->GetOverlay()));
        if (avatar) {
            EXPECT_EQ(pane->GetShownID().GetID(), c.shownId);
            EXPECT_EQ(pane->GetNeededScore(), c.needed);
        }
    }
}

TEST_F(FriendPaneTest, WithoutASecondTopLineTheTopLineSaysItAll)
{
    // This movie has no node for the second top line. The pane then uses the "top" text, which
    // takes name, score and table in one line, where the other movie splits them into "part1" and
    // "part2".
    Show("PlainChallenge");
    auto* pane = Handler<cChallengePane>("PlainChallenge");
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->GetTopBonus().IsValid());
    Arrive(Friends({{55, 800, "ann"}, {kOwn, 500, "me"}}, 1), 2.0f);
    Steps(pane, 2);
    EXPECT_EQ(Narrow(pane->GetTopText()), Call("top", {"ann", "800", m_TableName}));
    EXPECT_EQ(Narrow(pane->GetTopBonusText()), "");
    EXPECT_EQ(Narrow(pane->GetBottomText()), Call("need", {"ann", "300"}));
}

TEST_F(FriendPaneTest, ChallengeKeepsItsTableForAnActiveTableOutsideTheCatalogue)
{
    Show("Challenge");
    cChallengePane* pane = Challenge();
    // A friend at 800 above the player's 500 brings the pane to a settled state first, so the
    // checks after the unknown table can tell "kept" from "never set".
    Arrive(Friends({{55, 800, "ann"}, {kOwn, 500, "me"}}, 1), 2.0f);
    Steps(pane, 2);
    ASSERT_EQ(pane->GetProcessingState(), cFriendPaneBase::ProcessShown);
    ASSERT_EQ(pane->GetTableID(), int(Catalogue::ActiveTable));
    // Id 999 with index -1 is what a table outside the catalogue looks like. Table, state, display
    // type and leaderboard all have to survive it.
    pane->ProcessPane(true, 999, -1);
    EXPECT_EQ(pane->GetTableID(), int(Catalogue::ActiveTable));
    EXPECT_EQ(pane->GetProcessingState(), cFriendPaneBase::ProcessShown);
    EXPECT_EQ(pane->GetDisplayType(), cFriendPaneBase::DisplayFriend);
    EXPECT_EQ(pane->GetViewID(), kBoard);
}

TEST_F(FriendPaneTest, ChallengeOnATableThatCannotBePlayedYetAsksForNothing)
{
    // This state is what makes the store table count as not yet playable here. The pane then shows
    // the "not ranked" line and finishes without waiting for any data.
    gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::StoreTable)->state = 2;
    Show("Challenge");
    cChallengePane* pane = Challenge();
    Steps(pane, 3, Catalogue::StoreTable);
    EXPECT_EQ(pane->GetDisplayType(), cFriendPaneBase::DisplayNotRanked);
    EXPECT_EQ(pane->GetProcessingState(), cFriendPaneBase::ProcessShown);
    EXPECT_EQ(Narrow(pane->GetCenterText()), "c-notranked");
    // Three frames would have been enough to send a request, so a count of 0 shows that none is
    // made for such a table.
    EXPECT_EQ(zzpane::CallsStartingWith("FriendsLBInfoHolder::GetLBData"), 0);
}

TEST_F(FriendPaneTest, SignedOutPanesShowTheirSignInLines)
{
    // One signed-out situation and the line each pane shows for it. status is a key of the string
    // table: "LBFRIENDS" comes out as "Friends", the same for both panes, while the other lines
    // are each pane's own.
    struct Case {
        const char* what;
        bool internet;
        bool signingIn;
        const char* status;
        const char* challenge;
        const char* king;
    };
    // The order of precedence shows in the cases: signing in gives the loading line, a status
    // message replaces the plain sign-in line, and without internet the offline line appears.
    const Case cases[] = {
        {"signing in", true, true, "", "c-load", "k-load"},
        {"a status message", true, false, "LBFRIENDS", "Friends", "Friends"},
        {"internet, not signed in", true, false, "", "c-signin", "k-signin"},
        {"no internet", false, false, "", "c-offline", "k-offline"},
    };
    Show("Challenge");
    cChallengePane* challenge = Challenge();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignedOut(c.internet, c.signingIn, c.status);
        // All the cases end in the same display type. Clearing the type first makes the pane draw
        // its line anew, so the text of the case before cannot stand in for this one.
        challenge->SetType(cFriendPaneBase::DisplayNone, true);
        Step(challenge);
        EXPECT_EQ(challenge->GetProcessingState(), cFriendPaneBase::ProcessOffline);
        EXPECT_EQ(challenge->GetDisplayType(), cFriendPaneBase::DisplaySignIn);
        EXPECT_EQ(Narrow(challenge->GetCenterText()), c.challenge);
        EXPECT_FALSE(Seen(challenge->GetAvatarIcon()));
    }
    // The king pane is a screen of its own and goes through the same cases, but ends in its own
    // sign-in type.
    Show("King");
    cZoruzozKingPane* king = King();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignedOut(c.internet, c.signingIn, c.status);
        king->SetType(cFriendPaneBase::DisplayNone, true);
        Steps(king, 2);
        EXPECT_EQ(king->GetProcessingState(), cFriendPaneBase::ProcessOffline);
        EXPECT_EQ(king->GetDisplayType(), cFriendPaneBase::DisplayKingSignIn);
        EXPECT_EQ(Narrow(king->GetCenterText()), c.king);
    }
}

TEST_F(FriendPaneTest, WithoutTheSocialNetworkTheConnectOverlayStartsItsLogin)
{
    // SetUp connected the social network; taking it away before the pane shows leads to the
    // connect overlay although the user is signed in and a leaderboard is there.
    cFacebookHandler::Get()->SetStateForTest(false, 0);
    Show("Challenge");
    cChallengePane* pane = Challenge();
    Step(pane);
    EXPECT_EQ(pane->GetDisplayType(), cFriendPaneBase::DisplayConnect);
    EXPECT_EQ(Narrow(pane->GetTopText()), "");
    EXPECT_EQ(Narrow(pane->GetBottomText()), "");
    EXPECT_EQ(Narrow(pane->GetCenterText()), "");
    EXPECT_TRUE(Seen(pane->GetOverlay()));
    ASSERT_NE(pane->GetConnectButton(), nullptr);
    EXPECT_TRUE(pane->GetConnectButton()->IsActive());
    EXPECT_TRUE(pane->IsLoading());
    // The connect button is the one thing the player can reach on the pane in this state, so
    // exactly one navigation node is handed out.
    Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256> nav;
    pane->GetActiveExternalNavNodes(nav);
    EXPECT_EQ(nav.getCount(), 1);

    // Requests are counted from here because the handler is global and its counter may not start
    // at 0. Event 0 of the connect component is the one that starts the login; the two calls after
    // it change first the event and then the component.
    const int before = cFacebookHandler::Get()->GetConnectRequests();
    pane->OnComponentEvent(0, cFriendPaneBase::ComponentConnect);
    EXPECT_EQ(cFacebookHandler::Get()->GetConnectRequests(), before + 1);
    // Other events and components start nothing.
    pane->OnComponentEvent(1, cFriendPaneBase::ComponentConnect);
    pane->OnComponentEvent(0, cFriendPaneBase::ComponentTop);
    EXPECT_EQ(cFacebookHandler::Get()->GetConnectRequests(), before + 1);

    // The login succeeds: the pane starts over and shows the challenge.
    cFacebookHandler::Get()->SetStateForTest(true, 1);
    // No frame has run since the login, so the table id of -1 shows that the pane is reset by the
    // state change itself. The next frames then take the table as if for the first time.
    EXPECT_EQ(pane->GetTableID(), -1);
    Arrive(Friends({{55, 800, "ann"}, {kOwn, 500, "me"}}, 1), 3.0f);
    Steps(pane, 2);
    EXPECT_EQ(pane->GetDisplayType(), cFriendPaneBase::DisplayFriend);
    EXPECT_FALSE(Seen(pane->GetOverlay()));
    EXPECT_FALSE(pane->GetConnectButton()->IsActive());
}

TEST_F(FriendPaneTest, ALateAvatarShowsInItsFirstLoadedFrame)
{
    Show("Challenge");
    cChallengePane* pane = Challenge();
    Arrive(Friends({{55, 800, "ann"}, {kOwn, 500, "me"}}, 1), 2.0f);
    Steps(pane, 2);
    ASSERT_EQ(pane->GetDisplayType(), cFriendPaneBase::DisplayFriend);
    // The friend's texts do not wait for the picture: the display type is already final here while
    // the avatar is still pending.
    EXPECT_TRUE(pane->IsAvatarPending());
    Step(pane);
    EXPECT_TRUE(pane->IsLoading()) << "waiting for the picture";
    cGUIQVPlaneNode* plane = pane->GetAvatarIcon().AsPlane();
    ASSERT_NE(plane, nullptr);
    // Until the picture is there, the plane must not use the pane's own avatar texture, which has
    // nothing loaded yet.
    EXPECT_NE(plane->GetCurrentTexture(), &pane->GetAvatarTexture());

    // The picture is delivered between two frames. A single step afterwards has to end both the
    // pending and the loading state and put the texture on the plane; a second frame would be too
    // late.
    TextureManager::Get()->ArriveForTest(PlatformLib::OnlineID(55), 0x3366CC);
    Step(pane);
    EXPECT_FALSE(pane->IsAvatarPending());
    EXPECT_FALSE(pane->IsLoading());
    EXPECT_EQ(plane->GetCurrentTexture(), &pane->GetAvatarTexture());
    EXPECT_TRUE(Seen(pane->GetAvatarIcon()));
    EXPECT_TRUE(Seen(pane->GetAvatarFrame()));
}

TEST_F(FriendPaneTest, NewerFriendsDataAreReadAgainAndOldOnesRefreshedAfterThirtySeconds)
{
    Show("Challenge");
    cChallengePane* pane = Challenge();
    Arrive(Friends({{55, 800, "ann"}, {kOwn, 500, "me"}}, 1), 2.0f);
    Steps(pane, 2);
    // 800 - 500 = 300, the result of the first list. The later list must replace it.
    ASSERT_EQ(pane->GetNeededScore(), 300);
    zztest::clearRecordedCalls();
    Step(pane);
    // The calls were cleared after the pane had settled, so this one request comes from a single
    // frame in the shown state. Its last parameter is the age of thirty seconds after which the
    // data are asked for again.
    EXPECT_EQ(zzpane::CallsStartingWith("FriendsLBInfoHolder::GetLBData 40 30"), 1);
    // The player passed the friend: newer data are read from scratch.
    Arrive(Friends({{kOwn, 900, "me"}, {55, 800, "ann"}}, 0), 9.0f);
    Steps(pane, 2);
    // The new stamp of 9 is above the 2 already read, which makes the pane drop the friend and
    // evaluate the list again. The player now leads, so the type changes from friend to champion.
    EXPECT_EQ(pane->GetDisplayType(), cFriendPaneBase::DisplayChampion);
    EXPECT_EQ(pane->GetDataStamp(), 9.0f);
}

TEST_F(FriendPaneTest, AKnownSocialFriendIsShownByTheSocialName)
{
    cFacebookFriendsHandler::Get().AddFriendForTest(PlatformLib::OnlineID(55), Qv::PureString("Ann Social"));
    // The friend's extra data keep the social name off the friend's rows.
    cMEKUserData record;
    // A value of 0 turns the social name off in the friend's record. The pane is still expected to
    // use "Ann Social" in its text, so this setting must not reach the challenge line.
    record.m_ShowSocialName = 0;
    const PlatformLib::RCOReference<PlatformLib::DataBuffer> stored = record.Serialize(1);
    // The record is handed over with its length, so the string does not depend on a terminator in
    // the serialized bytes.
    cFacebookFriendsHandler::Get().SetFriendExtraDataForTest(PlatformLib::OnlineID(55),
                                                            Qv::PureString(stored->GetData(), stored->GetLength()));
    Show("Challenge");
    cChallengePane* pane = Challenge();
    Arrive(Friends({{55, 800, "ann"}, {kOwn, 500, "me"}}, 1), 2.0f);
    Steps(pane, 2);
    EXPECT_EQ(Narrow(pane->GetBottomText()), Call("need", {"Ann Social", "300"}));
    // The stored name stays the leaderboard's.
    EXPECT_EQ(Narrow(pane->GetShownName()), "ann");
    // A change of the friends list redraws the shown type at once.
    cFacebookFriendsHandler::Get().AddFriendForTest(PlatformLib::OnlineID(55), Qv::PureString("Ann Renamed"));
    // No frame is run between the change and the check: the friends handler's change reaches the
    // pane directly. Clearing the list afterwards brings back the leaderboard's name, which works
    // because the pane kept it apart from the text.
    EXPECT_EQ(Narrow(pane->GetBottomText()), Call("need", {"Ann Renamed", "300"}));
    cFacebookFriendsHandler::Get().ClearFriendsForTest();
    EXPECT_EQ(Narrow(pane->GetBottomText()), Call("need", {"ann", "300"}));
}

TEST_F(FriendPaneTest, AGameServerChangeRedrawsTheSignInLine)
{
    SignedOut(true, false, "");
    Show("Challenge");
    cChallengePane* pane = Challenge();
    Step(pane);
    ASSERT_EQ(Narrow(pane->GetCenterText()), "c-signin");
    // Setting the key alone informs nobody. The text changes when the game server event is
    // triggered, again without a frame in between.
    m_Services->m_StatusKey = "LBFRIENDS";
    GetOnlineServices().GetGameServerStateEvent().Trigger(2);
    EXPECT_EQ(Narrow(pane->GetCenterText()), "Friends");
    // Another type is left alone.
    pane->SetType(cFriendPaneBase::DisplayNotRanked, true);
    m_Services->m_StatusKey = "";
    GetOnlineServices().GetGameServerStateEvent().Trigger(2);
    EXPECT_EQ(Narrow(pane->GetCenterText()), "c-notranked");
}

// --- the king pane ---------------------------------------------------------------

TEST_F(FriendPaneTest, KingTypesFollowTheHolder)
{
    // A state of the king's holder, the king it names and the friends' list beside it. The list is
    // needed for the player's own score, while the king's name and score come from the holder.
    struct Case {
        const char* what;
        int state;
        long long king;
        const char* name;
        long long kingScore;
        std::vector<Entry> entries;
        int own;
        int type;
        long long needed;
        std::string top;
        std::string bottom;
        std::string centre;
    };
    // States 3 to 6 lead to display types 5, 2, 3 and 4 in that order. For a friend king the
    // needed score follows the challenge pane's rule: all 5,000 without an own row, 701 - 700 = 1,
    // and 1 again at an equal 700. A player who is king needs nothing, and the empty list does not
    // matter.
    const Case cases[] = {
        {"a friend king, no own entry: the whole score", 5, 55, "ann", 5000, {{55, 5000, "ann"}}, -1, 3, 5000,
         Call("king", {"ann", "5,000"}), Call("kneed", {"5,000"}), ""},
        {"a friend king one point above", 5, 55, "ann", 701, {{55, 701, "ann"}, {kOwn, 700, "me"}}, 1, 3, 1,
         Call("king", {"ann", "701"}), Call("kneed", {"1"}), ""},
        {"a friend king level with the player", 5, 55, "ann", 700, {{55, 700, "ann"}, {kOwn, 700, "me"}}, 1, 3, 1,
         Call("king", {"ann", "700"}), Call("kneed", {"1"}), ""},
        {"the player is king", 6, kOwn, "me", 9000, {}, -1, 4, 0, Call("youking", {"9,000"}), "", ""},
        {"only the player", 4, 0, "", 0, {}, -1, 2, 0, "", "", "k-needsfriends"},
        {"no king yet", 3, 0, "", 0, {}, -1, 5, 0, "", "", "k-noking"},
    };
    Show("King");
    cZoruzozKingPane* pane = King();
    ASSERT_NE(pane, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a node of its own under the holder's view id, so the pane cannot go on
        // with the previous case's list. It is not reset here and has to notice the holder's
        // change itself.
        Qv::SharedPointer<FriendsLBNode> node(new FriendsLBNode(ZoruzozKingInfoHolder::ViewID));
        node->m_Data = Friends(c.entries, c.own, ZoruzozKingInfoHolder::ViewID);
        ZoruzozKingInfoHolder::Get()->SetForTest(c.state, PlatformLib::OnlineID(c.king), U(c.name), c.kingScore, node);
        Steps(pane, 3);
        EXPECT_EQ(pane->GetProcessingState(), cFriendPaneBase::ProcessShown);
        EXPECT_EQ(pane->GetDisplayType(), c.type);
        EXPECT_EQ(Narrow(pane->GetTopText()), c.top);
        EXPECT_EQ(Narrow(pane->GetBottomText()), c.bottom);
        EXPECT_EQ(Narrow(pane->GetCenterText()), c.centre);
        EXPECT_EQ(Narrow(pane->GetTopBonusText()), "");
        EXPECT_EQ(Seen(pane->GetChampion()), c.type == 4);
        // The other types name no king, so their id and needed score are not compared.
        if (c.type == 3 || c.type == 4) {
            EXPECT_EQ(pane->GetNeededScore(), c.needed);
            EXPECT_EQ(pane->GetShownID().GetID(), c.king);
            EXPECT_TRUE(Seen(pane->GetAvatarIcon()));
        }
    }
}

TEST_F(FriendPaneTest, KingWaitsForTheFriendsListAndWhileTheHolderLoads)
{
    Show("King");
    cZoruzozKingPane* pane = King();
    // While the holder loads there is neither a king nor a node. The pane has to stay in its
    // request state and show the loading line without touching the empty pointer.
    ZoruzozKingInfoHolder::Get()->SetForTest(ZoruzozKingInfoHolder::StateLoading, PlatformLib::OnlineID(), U(""), 0,
                                             Qv::SharedPointer<FriendsLBNode>());
    Steps(pane, 2);
    EXPECT_EQ(pane->GetProcessingState(), cFriendPaneBase::ProcessRequest);
    EXPECT_EQ(Narrow(pane->GetCenterText()), "k-load");

    // The king is known now, but the node has no data yet. Showing him at this point would leave
    // the player's own score unknown, so the pane goes on waiting until the list is set.
    Qv::SharedPointer<FriendsLBNode> node(new FriendsLBNode(ZoruzozKingInfoHolder::ViewID));
    ZoruzozKingInfoHolder::Get()->SetForTest(ZoruzozKingInfoHolder::StateFriendKing, PlatformLib::OnlineID(55),
                                             U("ann"), 400, node);
    Steps(pane, 3);
    EXPECT_EQ(pane->GetProcessingState(), cFriendPaneBase::ProcessRequest) << "no friends' list yet";
    node->m_Data = Friends({{55, 400, "ann"}, {kOwn, 100, "me"}}, 1, ZoruzozKingInfoHolder::ViewID);
    Steps(pane, 2);
    EXPECT_EQ(pane->GetProcessingState(), cFriendPaneBase::ProcessShown);
    // 400 for the king less the player's 100 leaves 300.
    EXPECT_EQ(pane->GetNeededScore(), 300);
    // Shown: the holder asks the cache again for data older than 300 s.
    node->m_UpdateTime = -1000.0f;
    zztest::clearRecordedCalls();
    Step(pane);
    EXPECT_EQ(zzpane::CallsStartingWith("FriendsLBInfoHolder::GetLBData 1 300"), 1);
}

TEST_F(FriendPaneTest, AKingWhoIsNoSocialFriendKeepsTheHoldersName)
{
    Show("King");
    cZoruzozKingPane* pane = King();
    Qv::SharedPointer<FriendsLBNode> node(new FriendsLBNode(ZoruzozKingInfoHolder::ViewID));
    node->m_Data = Friends({{55, 400, "ann"}}, -1, ZoruzozKingInfoHolder::ViewID);
    cFacebookFriendsHandler::Get().AddFriendForTest(PlatformLib::OnlineID(55), Qv::PureString("Ann Social"));
    ZoruzozKingInfoHolder::Get()->SetForTest(5, PlatformLib::OnlineID(55), U("ann"), 400, node);
    Steps(pane, 3);
    // Here the social name replaces the stored name itself, unlike in the challenge pane, where
    // GetShownName() keeps the leaderboard's. That is why a change of king needs its own check
    // below.
    EXPECT_EQ(Narrow(pane->GetShownName()), "Ann Social");
    // Another king who is not a social friend: the holder's name, not the
    // earlier king's.
    node->m_Data = Friends({{56, 900, "bob"}}, -1, ZoruzozKingInfoHolder::ViewID);
    // The second king has no entry in the social friends list, so nothing would overwrite a name
    // left over from the first. The pane has to take the holder's "bob" first.
    ZoruzozKingInfoHolder::Get()->SetForTest(5, PlatformLib::OnlineID(56), U("bob"), 900, node);
    Steps(pane, 3);
    EXPECT_EQ(pane->GetShownID().GetID(), 56);
    EXPECT_EQ(Narrow(pane->GetShownName()), "bob");
    EXPECT_EQ(Narrow(pane->GetTopText()), Call("king", {"bob", "900"}));
}

TEST_F(FriendPaneTest, AKingIconThatIsNotPreloadedLeavesNoIcon)
{
    // This layer holds a single king pane in a rotation, next to the table icon. A wrong type
    // gives a null pointer from the cast, which the checks after it catch before anything is used.
    auto* box = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Kings")).get());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetPaneCount(), 1);
    auto* pane = dynamic_cast<cZoruzozKingPane*>(box->GetPane(0));
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->HasIconOverride());
    // The pane of the "King" screen has no such entry, which shows that the override comes from
    // the pane's own movie and not from the class.
    EXPECT_FALSE(King()->HasIconOverride()) << "no \"Icon\", no override";
    auto* icon = dynamic_cast<cTableIconComponent*>(box->GetComponents().GetComponent(cInfoPaneLayer::ComponentTableIcon));
    ASSERT_NE(icon, nullptr);
    // The active table is chosen before the layer is activated, so the layer opens on it. The loop
    // then allows up to 120 frames for the opening, and the check after it tells a timeout from a
    // wrong icon.
    gActiveTableID = Catalogue::StoreTable;
    box->Activate();
    for (int i = 0; i < 120 && box->GetState() != cInfoPaneLayer::StateShown; ++i)
        Frames(1);
    ASSERT_EQ(box->GetState(), cInfoPaneLayer::StateShown);
    Frames(3);
    // The override names an icon that was not loaded beforehand. The result has to be no texture
    // at all, not the table's own icon, and the pane's header still works.
    EXPECT_EQ(icon->GetTexture(), nullptr);
    EXPECT_EQ(Narrow(pane->GetHeaderText()), "King");
}

} // namespace
