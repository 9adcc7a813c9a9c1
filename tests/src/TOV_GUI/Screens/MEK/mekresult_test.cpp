// The reused screen set's two result screens without a movie, over a
// scripted finish-game process: the friends' board that the lean screen
// shows (hidden until the player connects to the social network, the
// super-score board when the table's board does not move, the climb over 60
// frames), the television's missing prompt and social button; the detailed
// screen's count lines offline and with the friends' data validated, its
// team-score message, the trophies it takes from the game's pending list,
// and the numbers its post carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Game/MEK/MEKGame.h"
#include "Process/Facebook/FacebookPublishProcess.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "achievement_handler.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/MEK/MEKDetailedSingleResultScreen.h"
#include "TOV_GUI/Screens/MEK/MEKSingleResultScreen.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "applet.h"
#include "net.h"
#include "producttestkit.h"
#include "support/online/fakeonlineservices.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace zzmekresult {

using Event = cResultEventHandler::sEvent;
constexpr int kContext = 2;
constexpr int kBoard = 302;

// Gives the tests a way to put the process into the Finished state: SetState is reached from
// inside the subclass, so no real end-of-game sequence has to run before a screen may read the
// scores.
class FinishedGame : public cZoruzozFinishSingleGameProcess {
public:
    FinishedGame(Qv::s64 score, int legal) : cZoruzozFinishSingleGameProcess(kContext, score, legal, true, false) {}
    void MarkFinished() { SetState(PlatformLib::eProcessState::Finished); }
};

// Works over both screen classes, so the two tested types differ only in the base they are given.
// It stands in for the activation that a screen layer would otherwise bring, because the tests
// here build the screens directly on the stack.
template<class T>
class Activated : public T {
public:
    // The this-> is required: the base class depends on T, so a bare member name would not be
    // looked up there.
    void SetActivation(int value) { this->m_ActivationParam = value; }
};
using Variant = Activated<cMEKSingleResultScreen>;
using Detailed = Activated<cMEKDetailedSingleResultScreen>;

// A text may have a null character pointer, and std::string must not be built from null, so the
// empty literal takes its place. The length is passed on, so the result does not depend on a
// terminating zero.
std::string Str(const Qv::PureString& text) { return std::string(text.chars() ? text.chars() : "", size_t(text.length())); }

// The screens read their surroundings from program-wide objects (the profile, the network state,
// the friends' boards, the social login). The fixture therefore sets these to known values before
// each test and puts them back afterwards, so that no test depends on the one before it.
class MEKResultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FriendsLBInfoHolder::ResetForTest();
        cFacebookHandler::Get()->ResetForTest();
        m_Table.contextId = kContext;
        m_Table.leaderboardIdAllTime = kBoard;
        // The stored best is the one the profile would hold after the game of 5000 that Game
        // builds. The detailed screen's first line counts to this value and not to the game's own
        // score, as the last part of the lines test shows by setting it to 0.
        userProfile.tableNode(kContext).bestScore = 5000;
        // The rating fields are cleared here and not in TearDown, so a prompt opened by one test
        // cannot influence the next.
        userProfile.m_AA.m_Values.rateUsState = 0;
        userProfile.m_AdSystem.rateUsMark = 0;
    }
    void TearDown() override
    {
        gApplet.SetTVDevice(false);
        Online(false, false);
        cFacebookHandler::Get()->ResetForTest();
        FriendsLBInfoHolder::ResetForTest();
        userProfile.tableNode(kContext).bestScore = 0;
        // SetUp does not touch this counter, so the television test, which raises it to 3, relies
        // on this line to leave nothing behind.
        userProfile.m_AdSystem.gamesStarted = 0;
    }
    // Sets the two conditions that the screens tell apart: internet access, and a user known to
    // the game server. They are independent, so a test can be online and signed out. The signed-in
    // user gets the id 1, the same that Board gives to the player's own entry.
    void Online(bool internet, bool signedIn)
    {
        m_Online.SetInternet(internet);
        // Runs after the fake has its new internet value, so that net works from that value and
        // not from the previous one.
        net.Update();
        if (signedIn)
            net.m_GameServerUser = PlatformLib::OnlineID(Qv::PureString("1"), 1);
        else
            net.m_GameServerUser.SetInvalid();
    }
    void Connect() { cFacebookHandler::Get()->SetLoginForTest(Qv::PureString("55"), Qv::PureString("Me"), Qv::PureString("t")); }
    // The board's friends (the player's id is 1); own: the player's index.
    static void Board(int board, std::initializer_list<long long> scores, int own)
    {
        Qv::SharedPointer<FriendsLBData> data(new FriendsLBData);
        int i = 0;
        for (long long score : scores) {
            // Friends share the text "2" and differ in the number. With scores 9000, 4000, 2000
            // and own = 2, the numeric ids are 100, 101 and 1.
            data->Add(PlatformLib::OnlineID(Qv::PureString(i == own ? "1" : "2"), i == own ? 1 : 100 + i), score,
                      Qv::PureUcs2());
            ++i;
        }
        FriendsLBInfoHolder::FindOrCreateNode(board)->SetData(data);
        // The player's index is set through the node once the data is in place, because m_Data is
        // what the node holds after SetData.
        FriendsLBInfoHolder::FindOrCreateNode(board)->m_Data->m_OwnIndex = own;
    }
    // A finished game of 5000 over a best of 3000; the public super score
    // went from 20 to 25.
    PlatformLib::PPtr<FinishedGame> Game(int legal = 0, bool friendsValidated = false)
    {
        PlatformLib::PPtr<FinishedGame> game(new FinishedGame(5000, legal));
        cZoruzozScoreCounter& c = game->GetScoreCounter();
        // The numbers fit together, so that the detailed lines read as a sum: 5000 + 20000 =
        // 25000, shown as 25 in public points, and then (25 + 40) * 3 = 195. Whoever changes one
        // of them has to change the others and the table of expected lines too.
        c.m_Score = 5000;
        c.m_PreviousBest = 3000;
        c.m_OthersSum = 20000;
        c.m_Total = 25000;
        c.m_MultiplierSum = 3;
        c.m_PreviousTotalPublic = 20;
        c.m_TotalPublic = 25;
        c.m_FriendsSum = 40;
        c.m_FriendsDone = friendsValidated;
        c.m_FriendsResult = 195;
        // The state changes last, when the counter already holds its numbers, so that a finished
        // process is never seen with half of them.
        game->MarkFinished();
        return game;
    }
    // Takes a screen through the order the tests need: the game's end with its table, the
    // activation as a new result, the rows, then a single update. That update does the setup that
    // waits for a frame, and it also counts as the first frame of whatever the screen then plays,
    // which the climb test allows for.
    template<class S>
    void Finish(S& screen, FinishedGame* game)
    {
        screen.OnGameEnd(game, &m_Table);
        screen.SetActivation(S::NewResult);
        screen.SetupRows();
        screen.OnUpdate(0.016f);
    }

    // As a member it outlives the body of TearDown, which still calls Online and so needs the
    // fake.
    zztest::FakeOnlineServices m_Online;
    TableInfo m_Table{};
};

TEST_F(MEKResultTest, TheFriendsListWaitsForTheSocialConnectionWhateverTheScores)
{
    Online(true, true);
    // The user is signed in and the board is filled, so the missing social connection is the one
    // thing left that can keep the list hidden.
    Board(kBoard, {9000, 4000, 2000}, 2);
    Variant screen;
    auto game = Game();
    screen.OnGameEnd(game.Get(), &m_Table);
    screen.SetActivation(Variant::NewResult);
    // OnGameEnd alone sets nothing up. The phase stays 0 until the first update, and so the
    // description is read only after it.
    EXPECT_EQ(screen.GetSetupPhase(), 0);
    screen.OnUpdate(0.016f);
    ASSERT_EQ(screen.GetSetupPhase(), 1);
    ASSERT_GT(screen.GetDescription()->GetEntryCount(), 0);
    EXPECT_FALSE(screen.IsListShown());
    EXPECT_EQ(Str(screen.GetLabelKey(cMEKSingleResultScreen::DisabledLB)), "FACEBOOK_CONNECT_COMPETE");
    EXPECT_TRUE(screen.IsSocialOffered());
    EXPECT_EQ(Str(screen.GetSocialCaption()), "FACEBOOK_CONNECT");
    // A second run of the text setup must arrive at the same key and must not clear the message.
    screen.SetupText();
    EXPECT_EQ(Str(screen.GetLabelKey(cMEKSingleResultScreen::DisabledLB)), "FACEBOOK_CONNECT_COMPETE");

    // Connected: the list shows, the message goes and the button posts.
    Connect();
    // Connect has to come first, so that the screen finds the login in place when it is told of
    // the sign-in.
    screen.OnFBSigninStateChanged(cFacebookHandler::SignedIn);
    EXPECT_TRUE(screen.IsListShown());
    EXPECT_EQ(Str(screen.GetLabelKey(cMEKSingleResultScreen::DisabledLB)), "");
    EXPECT_EQ(Str(screen.GetSocialCaption()), "PUBLISH");
    // The 5000 beats the previous best of 3000, so the post is about a new best and carries the
    // game's score.
    EXPECT_EQ(screen.GetShareKind(), MEKResult::ShareBest);
    EXPECT_EQ(screen.GetShareScore(), 5000);
}

TEST_F(MEKResultTest, WithoutABoardTheMessageSaysWhyOfflineOrSignedOut)
{
    // With neither internet nor a user, the offline message wins; the sign-in message needs the
    // internet to be there. No board is filled in either case.
    struct Case {
        bool internet, signedIn;
        const char* key;
    } const cases[] = {{false, false, "SR_OFFLINE_SCOREBOARD"}, {true, false, "SR_SIGN_IN_SCOREBOARD"}};
    for (const Case& c : cases) {
        Online(c.internet, c.signedIn);
        Variant variant;
        Detailed detailed;
        auto game = Game();
        Finish(variant, game.Get());
        Finish(detailed, game.Get());
        EXPECT_EQ(Str(variant.GetLabelKey(cMEKSingleResultScreen::DisabledLB)), c.key);
        EXPECT_EQ(Str(detailed.GetLabelKey(cMEKDetailedSingleResultScreen::DisabledLB)), c.key);
        EXPECT_FALSE(variant.IsSocialOffered()) << "signed out of the game server: the base buttons only";
    }
}

TEST_F(MEKResultTest, ABestThatDoesNotMoveThePlayerOnTheTableClimbsOnTheSuperScoreBoard)
{
    Online(true, true);
    Connect();
    struct Case {
        std::initializer_list<long long> table;
        int board;
    } const cases[] = {
        {{9000, 8000, 2000}, SingleResultLBDesc::SuperScoreBoard}, // 5000 stays third
        {{9000, 4000, 2000}, kBoard},                              // 5000 passes 4000
    };
    for (const auto& c : cases) {
        // Clears the boards of the previous case, so that each choice between the two rests on its
        // own scores.
        FriendsLBInfoHolder::ResetForTest();
        Board(kBoard, c.table, 2);
        // The super-score board offers a climb in both cases, but in the second the table's own
        // board must be preferred because the player moves there as well.
        Board(SingleResultLBDesc::SuperScoreBoard, {30, 22, 10}, 2); // 20 -> 25 passes 22
        Variant screen;
        auto game = Game();
        Finish(screen, game.Get());
        const SingleResultLBDesc& list = *screen.GetDescription();
        EXPECT_EQ(list.GetBoard(), c.board);
        ASSERT_TRUE(list.IsPlaceChangePending());
        ASSERT_EQ(screen.GetEvents().GetEventCount(), 1) << "the climb is the only event";
        EXPECT_EQ(screen.GetEvents().GetEvent(0).m_Kind, cResultEventHandler::KindPlaceChange);
    }
    // A disabled score only shows the table's board: no climb, no share.
    FriendsLBInfoHolder::ResetForTest();
    Board(kBoard, {9000, 4000, 2000}, 2);
    Variant screen;
    // The same 5000 on the same board did climb in the second case above, so the missing event
    // here comes from the disabled score alone.
    auto game = Game(1);
    Finish(screen, game.Get());
    EXPECT_EQ(screen.GetDescription()->GetBoard(), kBoard);
    EXPECT_EQ(screen.GetEvents().GetEventCount(), 0);
    EXPECT_EQ(screen.GetShareKind(), MEKResult::ShareNone);
    EXPECT_EQ(Str(screen.GetLabelKey(cMEKSingleResultScreen::DisabledMsg)), "GAMEOVER_SLOW_KEY");
}

TEST_F(MEKResultTest, ThePlayersRowClimbsOverSixtyFrames)
{
    Online(true, true);
    Connect();
    Board(kBoard, {9000, 4000, 2000}, 2);
    Variant screen;
    // No movie supplies rows here, so the count is given by hand, and before Finish, which sets
    // the rows up. Five rows leave room for all three entries.
    screen.GetDescription()->SetRowCountForTest(5);
    auto game = Game();
    Finish(screen, game.Get());
    const SingleResultLBDesc& list = *screen.GetDescription();
    ASSERT_TRUE(list.IsPlaceChangePending());
    const int from = list.GetOldRow();
    const int to = list.GetNewRow();
    // Rows are numbered from the top, so a climb goes from a larger number to a smaller one.
    ASSERT_GT(from, to);
    // Starts at 1 because Finish has already made one update. The loop below adds 29 more, which
    // makes 30.
    int frames = 1;
    for (; frames < 30; ++frames)
        screen.OnUpdate(0.016f);
    // The shift is measured in rows from the old place. For a climb of one row it should be near
    // 0.5 here, and the tolerance of 0.05 is worth about three of the sixty frames.
    EXPECT_NEAR(list.GetRowShift(from), (from - to) * 0.5f, 0.05f) << "half-way after 30 frames";
    // The limit of 200 ends the loop even if the event never does; the check on the frame count
    // then fails instead of the test hanging.
    for (; frames < 200 && screen.GetEvents().HasCurrentEvent(); ++frames)
        screen.OnUpdate(0.016f);
    // One frame either way is allowed, since the end depends on summed time steps.
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
    EXPECT_FALSE(list.IsPlaceChangePending());
}

TEST_F(MEKResultTest, ATelevisionOffersNoRatingAndNoSocialButton)
{
    Online(true, true);
    // SetUp stored 5000 here; the rating case needs a table without a stored best.
    userProfile.tableNode(kContext).bestScore = 0;
    userProfile.m_AdSystem.gamesStarted = 3;
    for (bool tv : {false, true}) {
        gApplet.SetTVDevice(tv);
        Variant screen;
        auto game = Game();
        game->GetScoreCounter().m_PreviousBest = 0; // a first game: 100 %
        screen.OnGameEnd(game.Get(), &m_Table);
        screen.SetActivation(Variant::NewResult);
        // Called directly, in place of the whole Finish sequence, so that the prompt can be
        // checked before the first update sets up the social button.
        screen.SetupRateUs();
        EXPECT_EQ(screen.DidOpenRateUs(), !tv) << tv;
        screen.OnUpdate(0.016f);
        EXPECT_EQ(screen.IsSocialOffered(), !tv) << tv;
        // The detailed screen asks on every device.
        Detailed detailed;
        detailed.OnGameEnd(game.Get(), &m_Table);
        detailed.SetActivation(Detailed::NewResult);
        // In the pass without a television the lean screen has just opened its prompt, and the
        // detailed one must still open its own.
        detailed.SetupRateUs();
        EXPECT_TRUE(detailed.DidOpenRateUs()) << tv;
    }
}

TEST_F(MEKResultTest, TheDetailedLinesCountFourOfflineAndEightWithTheFriendsDataValidated)
{
    struct Case {
        bool internet, signedIn, validated;
        int lines;
        const char* teamKey;
    } const cases[] = {
        {false, false, false, 4, "SR_OFFLINE_TEAMFORCE"},
        {true, false, false, 4, "SR_SIGN_IN_TEAMFORCE"},
        {true, true, false, 4, ""},
        {true, true, true, 8, ""},
    };
    // The events hold the sound ids that the sound table hands out, so the expected ids are looked
    // up there and not written as constants.
    const int clap1 = gGUISFX.GetSFX(cGUISFX::SRClap1);
    const int clap2 = gGUISFX.GetSFX(cGUISFX::SRClap2);
    // The eight lines in playing order; a case with four lines reads only the first half. A prefix
    // of 0 means that no sign is shown. The two results, 25 and 195, are the highlighted ones and
    // have the other clap.
    struct Line {
        char prefix;
        long long target;
        int sound;
        bool highlight;
    } const lines[] = {
        {0, 5000, clap2, false}, {'+', 20000, clap2, false}, {'=', 25000, clap2, false}, {'=', 25, clap1, true},
        {0, 25, clap2, false},   {'+', 40, clap2, false},    {'*', 3, clap2, false},     {'=', 195, clap1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.internet << c.signedIn << c.validated);
        Online(c.internet, c.signedIn);
        Detailed screen;
        auto game = Game(0, c.validated);
        Finish(screen, game.Get());
        const cResultEventHandler& events = screen.GetEvents();
        ASSERT_EQ(events.GetEventCount(), c.lines);
        for (int i = 0; i < c.lines; ++i) {
            const Event& e = events.GetEvent(i);
            EXPECT_EQ(e.m_Kind, cResultEventHandler::KindScoreCount) << i;
            EXPECT_EQ(e.m_Prefix, lines[i].prefix) << i;
            EXPECT_EQ(e.m_Target, lines[i].target) << i;
            EXPECT_EQ(e.m_Sound, lines[i].sound) << i;
            EXPECT_EQ(e.m_Highlight, lines[i].highlight) << i;
            if (i > 0) {
                EXPECT_EQ(e.m_Current, 0) << i << ": only the first line has counted";
            }
        }
        EXPECT_EQ(Str(screen.GetLabelKey(cMEKDetailedSingleResultScreen::DisabledWizardScore)), c.teamKey);
    }
    // No stored best on the table: the first line counts to 0; a disabled
    // score still counts its lines and offers nothing.
    userProfile.tableNode(kContext).bestScore = 0;
    Detailed screen;
    // The last case left the player online and signed in, so the four lines here come from
    // friends' data that is not validated.
    auto game = Game(2);
    Finish(screen, game.Get());
    ASSERT_EQ(screen.GetEvents().GetEventCount(), 4);
    EXPECT_EQ(screen.GetEvents().GetEvent(0).m_Target, 0);
    EXPECT_EQ(screen.GetShareKind(), MEKResult::ShareNone);
    EXPECT_EQ(Str(screen.GetLabelKey(cMEKDetailedSingleResultScreen::DisabledMsg)), "GAMEOVER_NOT_DEFAULT");
}

TEST_F(MEKResultTest, TwoTrophiesOfTheGameFollowTheLinesAndLeaveThePendingList)
{
    // The first trophy group A, B, C: all three base tables at 50,000,000
    // unlock C, a friend below the player on the played table unlocks A.
    constexpr int kA = 901, kB = 902, kC = 903;
    cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
    achievements.Reset();
    achievements.m_Enabled = true;
    achievements.m_SocialTrophyGroups.clear();
    achievements.m_SocialTrophyGroups.emplace_back();
    for (int id : {kA, kB, kC})
        achievements.m_SocialTrophyGroups[0].m_Trophies.emplace_back().m_AchievementId = id;
    // Remembers whether the table entry was there before, so that the clean-up removes it only if
    // this test added it.
    const bool created = gTableInfoHolder.FindTableInfoByContextID(kContext) < 0;
    gTableInfoHolder.GetCreateTableInfo(kContext)->leaderboardIdAllTime = kBoard;
    const int savedActive = gActiveTableID;
    gActiveTableID = kContext;
    // The tables 1 to 3 each get 60,000,000, above the 50,000,000 that C asks for.
    for (int t = 1; t <= 3; ++t)
        userProfile.tableNode(t).bestScore = 60000000;
    // The player leads with 70,000,000 and the friend has 100, which fulfils the condition for A.
    Board(kBoard, {70000000, 100}, 0);
    cMEKAchiChecker& checker = cMEKGame::Get().GetAchiChecker();
    // Empties the pending list first, so that it holds exactly the three ids added next. The 77
    // belongs to no trophy of the group and must survive.
    checker.Destroy();
    checker.AddUnlockedAchi(77);
    checker.AddUnlockedAchi(kC);
    checker.AddUnlockedAchi(kA);

    auto game = Game();
    game->GetScoreCounter().m_Score = 70000000;
    auto* check = new cCheckMEKAchievements;
    ASSERT_TRUE(game->AddState(check));
    check->Init(game.Get());
    check->Finish();
    // C and A are unlocked and B is not, which leaves two.
    ASSERT_EQ(check->GetUnlockedCount(), 2);

    Detailed screen;
    Finish(screen, game.Get());
    const cResultEventHandler& events = screen.GetEvents();
    ASSERT_EQ(screen.GetTrophyCount(), 2);
    // Four count lines for data without validated friends, then one event for each trophy, at the
    // indices 4 and 5.
    ASSERT_EQ(events.GetEventCount(), 6);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(events.GetEvent(4 + i).m_Kind, cResultEventHandler::KindCustom);
        EXPECT_EQ(events.GetEvent(4 + i).m_Custom, screen.GetTrophy(i));
    }
    // The index is the place in the group (A is 0, C is 2), so the order of the events is that of
    // unlocking and not that of the group.
    EXPECT_EQ(screen.GetTrophy(0)->m_Index, 2) << "C first, as the check unlocked it";
    EXPECT_EQ(screen.GetTrophy(1)->m_Index, 0);
    ASSERT_EQ(checker.GetUnlockedAchis().getCount(), 1);
    EXPECT_EQ(checker.GetUnlockedAchis()[0], 77) << "only the trophies shown here leave the list";

    // The fixture knows nothing of the trophies, the active table or the table entry, so this test
    // undoes them itself.
    checker.Destroy();
    achievements.Reset();
    achievements.m_Enabled = false;
    achievements.m_SocialTrophyGroups.clear();
    gActiveTableID = savedActive;
    if (created)
        gTableInfoHolder.entries.removeAt(gTableInfoHolder.FindTableInfoByContextID(kContext));
    for (int t = 1; t <= 3; ++t)
        userProfile.tableNode(t).bestScore = 0;
}

TEST_F(MEKResultTest, TheDetailedPostCarriesScoreBestAndBoosters)
{
    Online(true, true);
    Connect();
    Detailed screen;
    auto game = Game();
    Finish(screen, game.Get());
    ASSERT_EQ(screen.GetShareKind(), MEKResult::ShareBest);
    screen.OnComponentEvent(0, cMEKDetailedSingleResultScreen::SocialButton);
    const PlatformLib::PPtr<cFacebookPublishProcess>& post = screen.GetPublishProcess();
    ASSERT_TRUE(post);
    EXPECT_EQ(post->GetShareType(), cFacebookPublishProcess::eFacebookShare_Share);
    // The parameters are read by position: the game's score, the best before it, then the booster
    // number.
    EXPECT_EQ(post->GetParam(0), 5000);
    EXPECT_EQ(post->GetParam(1), 3000);
    EXPECT_EQ(post->GetParam(2), cMEKBoosterHandler::Get()->GetBoosterNum(0));
    EXPECT_EQ(Str(screen.GetShareTitleKey()), "FB_POST_BEST_SCORE_TITLE");
    // Only the 15 characters of the common beginning are compared, because the rest of the key is
    // not fixed by this test.
    EXPECT_EQ(Str(screen.GetShareBodyKey()).substr(0, 15), "BEST_SCORE_POST");
    // The press has started a process, which is cancelled so that it does not go on after the
    // test.
    post->Cancel();

    // Not connected, the same button starts the social login instead.
    cFacebookHandler::Get()->ResetForTest();
    Variant variant;
    // The same finished game is shown by a second screen; only the login has changed in between.
    Finish(variant, game.Get());
    variant.OnComponentEvent(0, cMEKSingleResultScreen::SocialButton);
    EXPECT_TRUE(variant.GetLoginProcess());
    EXPECT_FALSE(variant.GetPublishProcess());
}

} // namespace zzmekresult
