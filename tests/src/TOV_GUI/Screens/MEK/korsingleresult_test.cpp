// The product's single result screen without a movie, over a scripted
// finish-game process and table-unlock progress: what it waits for, the
// events it queues and their targets, the share kind, the egg texts, the
// rate prompt's rule, the share texts' variants and the friends-first test.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Process/FriendsLBInfoHolder.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/Facebook/Session/FBPublishProcesses.h"
#include "Process/MEK/KOREggUnlockProgressMetaGame.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "support/callrecord.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/MEK/KORSingleResultScreen.h"
#include "game_config.h"
#include "producttestkit.h"
#include "table_info.h"
#include "user_profile.h"

namespace {

using Screen = cKORSingleResultScreen;
using Event = cResultEventHandler::sEvent;

// The state setter is not public on the process, so this subclass exposes the one transition the
// tests need. The process never has to run: it counts as unfinished until MarkFinished is called,
// which lets a test hold the screen in its waiting phase for as long as it likes.
class FinishedGame : public cZoruzozFinishSingleGameProcess {
public:
    FinishedGame(int table, Qv::s64 score, int legal) : cZoruzozFinishSingleGameProcess(table, score, legal, true, false)
    {
    }
    void MarkFinished() { SetState(PlatformLib::eProcessState::Finished); }
};

// Sets the activation parameter directly, since no screen layer activates the screen here.
// Screen::NewResult stands for a fresh result and 0 for coming back to the screen, which is what
// the rate prompt depends on.
class TestScreen : public Screen {
public:
    void SetActivation(int value) { m_ActivationParam = value; }
};

class EggsOn : public cQGSOnlineConfigBase {
public:
    bool IsEggUnlockEnabled() const override { return true; }
};

// Owned by the tests through a raw pointer: Eggs allocates it and TearDown deletes it. Eggs
// overwrites the pointer without deleting, so a test that calls it in a loop must delete the old
// game itself. Null means that the finder finds no game.
cKOREggUnlockProgressMetaGame* gEggGame = nullptr;
// Reads the global at each call, so the finder can be installed in SetUp before Eggs has made a
// game.
cKOREggUnlockProgressMetaGame* FindEggGame() { return gEggGame; }

// Builds the string from pointer and length, so that comparisons work on content and a failed
// check prints the key.
std::string Key(const Qv::PureString& key) { return std::string(key.chars(), size_t(key.length())); }

class KORSingleResultTest : public ::testing::Test {
protected:
    // Puts the shared state that the screen reads into a known condition: the friends' boards, the
    // current configuration, the unlock progress, the user profile and the recorded calls. These
    // are globals or statics, so whatever an earlier test left there would otherwise reach this
    // one.
    void SetUp() override
    {
        FriendsLBInfoHolder::ResetForTest();
        // Must be read before SetCurrent replaces it, because TearDown has no other way to find
        // the earlier configuration.
        m_ConfigBefore = &cQGSOnlineConfigBase::Current();
        cQGSOnlineConfigBase::SetCurrent(&m_Eggs);
        Screen::SetEggGameFinder(&FindEggGame);
        Screen::SetEggBlocksWithoutMovie(true);
        EggUnlockProgressHandler().ClearProgressForTest();
        EggUnlockProgressHandler().m_AvailableReward = 0;
        // The three row counts take these bests as their targets. Table 2, the one being played,
        // starts at 0.
        userProfile.tableNode(1).bestScore = 60000000;
        userProfile.tableNode(2).bestScore = 0;
        userProfile.tableNode(3).bestScore = 7000000;
        m_Table.contextId = 2;
        // FirstAmongFriends uses the same board number. No friends' data is set for it here, so
        // the other tests see a result without friends.
        m_Table.leaderboardIdAllTime = 302;
        zztest::clearRecordedCalls();
        // A rating left in the profile would silence the prompt, so both of its traces are
        // cleared.
        userProfile.m_AA.m_Values.rateUsState = 0;
        userProfile.m_AdSystem.rateUsMark = 0;
    }
    void TearDown() override
    {
        // Deleting null does nothing, so tests that never call Eggs need no check.
        delete gEggGame;
        gEggGame = nullptr;
        Screen::SetEggGameFinder(nullptr);
        Screen::SetEggBlocksWithoutMovie(false);
        // The configuration this test found (the program's own, when an
        // earlier test made it) is current again.
        cQGSOnlineConfigBase::SetCurrent(m_ConfigBefore);
        EggUnlockProgressHandler().ClearProgressForTest();
        FriendsLBInfoHolder::ResetForTest();
        for (int t = 1; t <= 3; ++t)
            userProfile.tableNode(t).bestScore = 0;
    }
    // Table 2's unlock progress: the state bits at the game's start, then
    // those it ends with.
    void Eggs(int startBits, int endBits, Qv::s64 cumulative, Qv::s64 target, int reward)
    {
        // The handler holds the start bits while Restart runs and gets the end bits only
        // afterwards. The difference between the two is what the screen presents as reached in
        // this game, so swapping the steps would make every result look unchanged. Passing equal
        // bits gives a game without a new step.
        cKOREggUnlockProgressHandler::sTableProgress p;
        p.m_Bits = startBits;
        p.m_RequiredCumulative = target;
        p.m_Cumulative = cumulative;
        p.m_RequiredOneGame = 30000000;
        p.m_RequiredOneBall = 10000000;
        EggUnlockProgressHandler().SetProgressForTest(2, p);
        gEggGame = new cKOREggUnlockProgressMetaGame(2);
        gEggGame->Restart();
        // Only the bits change in the reused struct. The cumulative score is the final one from
        // the beginning and already includes this game's points.
        p.m_Bits = endBits;
        EggUnlockProgressHandler().SetProgressForTest(2, p);
        EggUnlockProgressHandler().m_AvailableReward = reward;
    }
    PlatformLib::PPtr<FinishedGame> Game(int legal = 0)
    {
        // Table 2 is the one Eggs prepares and m_Table names. A legal value of 0 is an ordinary
        // score; the other values make the screen show it as disabled.
        PlatformLib::PPtr<FinishedGame> game(new FinishedGame(2, 60000000, legal));
        cZoruzozScoreCounter& c = game->GetScoreCounter();
        c.m_Score = 60000000;
        // Lower than the score of 60000000, so the game is a new best. That selects ShareBest and
        // puts the rate prompt's percentage over its limit.
        c.m_PreviousBest = 50000000;
        c.m_Total = 12345678901LL;
        c.m_TotalPublic = 12345;
        // The process records the game's best at once: the stored bests the
        // rows count to are set after it.
        userProfile.tableNode(1).bestScore = 60000000;
        userProfile.tableNode(2).bestScore = 0;
        userProfile.tableNode(3).bestScore = 7000000;
        return game;
    }

    // The static configuration points at this member, so TearDown must put the old one back before
    // the fixture is destroyed.
    EggsOn m_Eggs;
    cQGSOnlineConfigBase* m_ConfigBefore = nullptr;
    // Value-initialised, so every field that SetUp does not fill is zero.
    TableInfo m_Table{};
};

// Ten events are expected in a fixed order: three table rows, their sum, the super score, the
// unlock progress, the egg animation, two egg texts and the reward. The checks below use these
// positions as indexes, so an event added in the middle shifts all that follow.
TEST_F(KORSingleResultTest, AFreshResultWaitsForTheProcessThenQueuesRowsSumSuperScoreEggsAndTheRewardLast)
{
    // Going from 0x00 to 0x01 completes one step in this game. The reward of 5 is what adds the
    // last event.
    Eggs(0x00, 0x01, 60000000, 100000000, 5);
    TestScreen screen;
    auto game = Game();
    screen.OnGameEnd(game.Get(), &m_Table);
    // Several updates show that the wait depends on the process and not on elapsed time.
    for (int i = 0; i < 5; ++i)
        screen.OnUpdate(0.016f);
    EXPECT_EQ(screen.GetEvents().GetEventCount(), 0) << "nothing before the process has finished";
    EXPECT_EQ(screen.GetSetupPhase(), 0);
    game->MarkFinished();
    // A token award still running holds the sequence too.
    cMEKAwardBuyInTokenProcess::m_Running = 1;
    screen.OnUpdate(0.016f);
    EXPECT_EQ(screen.GetEvents().GetEventCount(), 0);
    // The counter is static, so it has to return to 0 here or it would hold the screens of later
    // tests too.
    cMEKAwardBuyInTokenProcess::m_Running = 0;
    screen.OnUpdate(0.016f);
    EXPECT_EQ(screen.GetSetupPhase(), 1);

    const cResultEventHandler& events = screen.GetEvents();
    // An assertion that stops the test, because the lines below index up to event 9.
    ASSERT_EQ(events.GetEventCount(), 10);
    const Qv::s64 rows[] = {60000000, 0, 7000000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events.GetEvent(i).m_Kind, cResultEventHandler::KindCurrentScoreCount) << i;
        EXPECT_EQ(events.GetEvent(i).m_Target, rows[i]) << i;
        EXPECT_EQ(events.GetEvent(i).m_Sound, gGUISFX.GetSFX(cGUISFX::SRClap2)) << i;
    }
    EXPECT_EQ(events.GetEvent(3).m_Target, 12345678901LL) << "LeftSum";
    EXPECT_EQ(events.GetEvent(4).m_Kind, cResultEventHandler::KindCustom);
    EXPECT_EQ(events.GetEvent(4).m_Custom, &screen.GetSuperScoreEvent());
    EXPECT_EQ(screen.GetSuperScoreEvent().m_Target, 12345678901LL);
    EXPECT_TRUE(screen.GetSuperScoreEvent().m_Positive);
    // The progress counts this game's share up to the target.
    EXPECT_EQ(events.GetEvent(5).m_Kind, cResultEventHandler::KindCurrentScoreCount);
    // The cumulative 60000000 is also this game's score, so nothing was collected before it and
    // the count starts at 0.
    EXPECT_EQ(events.GetEvent(5).m_Current, 0);
    EXPECT_EQ(events.GetEvent(5).m_Target, 60000000);
    EXPECT_EQ(events.GetEvent(5).m_Maximum, 100000000);
    // The egg cracks (clip 1) with one of the egg sounds.
    EXPECT_EQ(events.GetEvent(6).m_Kind, cResultEventHandler::KindAnimation);
    EXPECT_EQ(events.GetEvent(6).m_Clip, 1);
    // The sound is one of four, so the check accepts any member of the set instead of a fixed one.
    std::set<int> eggSounds;
    for (int n = 1; n <= 4; ++n)
        eggSounds.insert(gGUISFX.FindSFX(Qv::PureString(("sfx_egg_open_" + std::to_string(n)).c_str())));
    EXPECT_TRUE(eggSounds.count(events.GetEvent(6).m_Sound));
    EXPECT_EQ(events.GetEvent(7).m_Kind, cResultEventHandler::KindSimpleText);
    EXPECT_EQ(events.GetEvent(8).m_Kind, cResultEventHandler::KindSimpleText);
    EXPECT_EQ(Key(screen.GetEggTextKey(0)), "EGG_CONDITION_COMPLETE");
    EXPECT_EQ(Key(screen.GetEggTextKey(1)), "EGG_RESULT_1_SESSION");
    EXPECT_EQ(events.GetEvent(9).m_Custom, &screen.GetEggEvent());
    EXPECT_EQ(screen.GetEggEvent().m_Reward, 5);
    // No friends' data: a new best is the story to share.
    EXPECT_EQ(screen.GetShareKind(), Screen::ShareBest);
    EXPECT_EQ(screen.GetShareScore(), 60000000);

    // A confirm press skips everything but the reward, which stays to run.
    GUI::sButtonEventData confirm{};
    confirm.m_Type = 0;
    confirm.m_Button = 0;
    EXPECT_TRUE(screen.OnButtonEvent(confirm));
    // Index 9 is the tenth and last event, so the nine before it were skipped in one press.
    EXPECT_EQ(events.GetCurrentIndex(), 9);
    EXPECT_FALSE(screen.GetEggEvent().m_Done);
    // A skipped super score must still end with its final text. Only its presence is checked, not
    // the wording.
    EXPECT_EQ(std::string(screen.GetSuperScoreEvent().GetFinalText().length() ? "set" : ""), "set");
}

// Calls the two setup steps directly, so the process need not finish first. The label must exist
// after SetupRows alone, and SetupEvents must then leave both the queue and the share kind empty.
TEST_F(KORSingleResultTest, ADisabledScoreShowsWhyAndQueuesNothing)
{
    // A legal value with no text of its own, such as 5, still disables the score but leaves the
    // label key empty.
    struct Case {
        int legal;
        const char* key;
    } const cases[] = {{1, "GAMEOVER_SLOW_KEY"}, {2, "GAMEOVER_NOT_DEFAULT"}, {5, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legal);
        TestScreen screen;
        auto game = Game(c.legal);
        screen.OnGameEnd(game.Get(), &m_Table);
        screen.SetupRows();
        EXPECT_EQ(Key(screen.GetLabelKey(Screen::DisabledMsg)), c.key);
        screen.SetupEvents();
        EXPECT_EQ(screen.GetEvents().GetEventCount(), 0);
        EXPECT_EQ(screen.GetShareKind(), Screen::ShareNone);
    }
}

// Both steps are reached within one game (0x00 to 0x03). The texts are read twice because
// SetupRows gives the state at the start of the game and SetupEvents replaces it with the result;
// the second text is the same in both.
TEST_F(KORSingleResultTest, TwoStepsInOneGameShowTheBallTextAndKeepTheSecondStepsText)
{
    Eggs(0x00, 0x03, 60000000, 100000000, 0);
    TestScreen screen;
    auto game = Game();
    screen.OnGameEnd(game.Get(), &m_Table);
    screen.SetupRows();
    EXPECT_EQ(Key(screen.GetEggTextKey(0)), "EGG_RESULT_SCORE");
    EXPECT_EQ(Key(screen.GetEggTextKey(1)), "EGG_UNLOCK_1ST_EGG_FIRST");
    screen.SetupEvents();
    EXPECT_EQ(Key(screen.GetEggTextKey(0)), "EGG_CONDITION_COMPLETE");
    EXPECT_EQ(Key(screen.GetEggTextKey(1)), "EGG_UNLOCK_1ST_EGG_FIRST");
    EXPECT_EQ(Key(screen.GetEggTextKey(2)), "EGG_RESULT_BALL");
    const cResultEventHandler& events = screen.GetEvents();
    // Without a reward the queue ends with the animation and two texts, so the egg animation is
    // third from the end. Clip 2 replaces the clip 1 of the single step.
    EXPECT_EQ(events.GetEvent(events.GetEventCount() - 3).m_Clip, 2);
    EXPECT_NE(events.GetEvent(events.GetEventCount() - 1).m_Kind, cResultEventHandler::KindCustom)
        << "no reward, no reward event";
}

TEST_F(KORSingleResultTest, StartingStepsPickTheirTextsAndAZeroTargetNeverDivides)
{
    struct Case {
        int bits;
        const char* texts[3];
    } const cases[] = {
        {0x01, {"EGG_CONDITION_COMPLETE", "EGG_RESULT_1_SESSION", "EGG_UNLOCK_2ND_EGG_FIRST"}},
        {0x03, {"EGG_CONDITION_COMPLETE", "EGG_CONDITION_COMPLETE", "EGG_RESULT_BALL"}},
        {0x07, {"EGG_CONDITION_COMPLETE", "EGG_CONDITION_COMPLETE", "EGG_CONDITION_COMPLETE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Equal start and end bits mean that nothing is reached in this game, so the texts come
        // from the starting state alone.
        Eggs(c.bits, c.bits, 0, 100, 0);
        TestScreen screen;
        auto game = Game();
        screen.OnGameEnd(game.Get(), &m_Table);
        screen.SetupRows();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Key(screen.GetEggTextKey(i)), c.texts[i]) << i;
        // The next Eggs call would overwrite the pointer and leak this game.
        delete gEggGame;
        gEggGame = nullptr;
    }
    // The bar's fraction: a target of 0 is full with any progress.
    EXPECT_EQ(Screen::EggFraction(0, 0), 0.0f);
    EXPECT_EQ(Screen::EggFraction(5, 0), 1.0f);
    EXPECT_EQ(Screen::EggFraction(50, 100), 0.5f);
    // 500 of 100 would be 5, so the result is capped at a full bar.
    EXPECT_EQ(Screen::EggFraction(500, 100), 1.0f);
    // A zero cumulative target queues its count without a progress bar.
    for (Qv::s64 progress : {0LL, 5LL}) {
        Eggs(0x00, 0x00, progress, 0, 0);
        TestScreen screen;
        auto game = Game();
        screen.OnGameEnd(game.Get(), &m_Table);
        screen.SetupEvents();
        // Index 5 follows three rows, the sum and the super score.
        const Event& count = screen.GetEvents().GetEvent(5);
        EXPECT_FALSE(count.m_HasProgress);
        EXPECT_EQ(count.m_Target, 0);
        delete gEggGame;
        gEggGame = nullptr;
    }
}

// Needs no fixture, since the rule is a static function that gets everything it depends on as
// arguments.
TEST(KORSingleResultRateUs, ThePromptFollowsScoreThresholdCountVersionAndFreshness)
{
    struct Case {
        Qv::s64 score, best;
        Qv::u64 started;
        int threshold;
        bool rated, fresh;
        float percent;
        bool open;
    } const cases[] = {
        {90, 100, 3, 3, false, true, 0.0f, false},   // 90 % of the best counts as 0
        {100, 100, 3, 3, false, true, 100.0f, true}, // equal: 100
        {500, 0, 3, 3, false, true, 100.0f, true},   // first game on the table
        {250, 100, 3, 3, false, true, 200.0f, true},
        {100, 100, 2, 3, false, true, 100.0f, false},
        {100, 100, 6, 3, false, true, 100.0f, true},
        {100, 100, 7, 0, false, true, 100.0f, true},  // 0 ignores the count
        {100, 100, 7, -1, false, true, 100.0f, true}, // so does a negative one
        {100, 100, 3, 3, true, true, 100.0f, false},  // rated this version
        {100, 100, 3, 3, false, false, 100.0f, false} // coming back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << "/" << c.best << " started " << c.started << " threshold "
                                        << c.threshold);
        // The percentage is reported even when the prompt stays closed, so both results are
        // checked separately. 250 against 100 gives 200, not 250. With a threshold of 3 the prompt
        // opens at 3 and 6 started games but not at 2.
        const Screen::sRateUs r = Screen::RateUsFor(c.score, c.best, c.started, c.threshold, 80.0f, c.rated, c.fresh);
        EXPECT_EQ(r.m_Percent, c.percent);
        EXPECT_EQ(r.m_Open, c.open);
    }
}

TEST_F(KORSingleResultTest, TheRatePromptFiresItsEventAndARatingSilencesItUntilTheVersionChanges)
{
    userProfile.m_AdSystem.gamesStarted = 3;
    // The version is a global, so it is kept here and put back at the end. Pinning it makes the
    // mark checked below predictable.
    const int version = gGameConfig.AppVersion;
    gGameConfig.AppVersion = cGameConfig::InitAppVersion;
    auto game = Game();
    {
        TestScreen screen;
        screen.OnGameEnd(game.Get(), &m_Table);
        screen.SetActivation(Screen::NewResult);
        screen.SetupRateUs();
        EXPECT_TRUE(screen.DidOpenRateUs());
        EXPECT_EQ(userProfile.rateUsResultScreens(), 1);
        EXPECT_TRUE(userProfile.IsDirty()) << "the count is saved";
        // Looks for a recorded call that begins with the event's name, the score and the previous
        // best. Whatever follows them in the record is ignored.
        bool fired = false;
        for (const Qv::String& call : zztest::recordedCalls())
            fired |= std::string(call.chars(), size_t(call.length())).rfind("cRateUsPopupEvent 60000000 50000000", 0) == 0;
        EXPECT_TRUE(fired);
        screen.OnRateOK(nullptr);
        EXPECT_TRUE(userProfile.hasRatedAppVersion(gGameConfig.AppVersion));
        EXPECT_EQ(userProfile.m_AdSystem.rateUsMark, Qv::u32(cGameConfig::InitAppVersion));
        screen.SetupRateUs();
        EXPECT_FALSE(screen.DidOpenRateUs());
        screen.SetActivation(0);
        // With an older version marked as rated, the rating no longer blocks the prompt, so only
        // the activation parameter can be what keeps it closed.
        userProfile.setRatedAppVersion(gGameConfig.AppVersion - 1);
        screen.SetupRateUs();
        EXPECT_FALSE(screen.DidOpenRateUs()) << "never when coming back";
        // The first two setups ran as a new result and both counted, although the second was
        // silenced by the rating. The third came back to the screen and did not count.
        EXPECT_EQ(userProfile.rateUsResultScreens(), 2) << "only fresh results count";
    }
    userProfile.m_AdSystem.gamesStarted = 0;
    gGameConfig.AppVersion = version;
}

TEST(KORSingleResultShare, VariantsStayWithinTheirKeys)
{
    // A fixed seed repeats the same draws on each run, so the coverage checks below cannot fail by
    // chance.
    Qv::FastRandom random(12345);
    std::set<int> best, friends;
    for (int i = 0; i < 2000; ++i) {
        const int b = Screen::ShareVariant(Screen::ShareBest, random);
        const int f = Screen::ShareVariant(Screen::ShareFriendsFirst, random);
        ASSERT_GE(b, 1);
        ASSERT_LE(b, 6);
        ASSERT_GE(f, 1);
        ASSERT_LE(f, 3);
        best.insert(b);
        friends.insert(f);
    }
    // The last variant of each needs the draw's one top value, so it is rare.
    EXPECT_GE(best.size(), 5u);
    EXPECT_GE(friends.size(), 2u);
    // The plain share has a single variant, whatever the generator yields.
    EXPECT_EQ(Screen::ShareVariant(Screen::SharePlain, random), 1);
}

TEST_F(KORSingleResultTest, ShareTitlesFollowTheKindAndASuccessfulPostEndsTheShare)
{
    cZoruzozFBPublishProcess::ResetRecordForTest();
    TestScreen screen;
    auto game = Game();
    // Finished before the first update, so one update is enough to set up the events and the share
    // kind.
    game->MarkFinished();
    screen.OnGameEnd(game.Get(), &m_Table);
    screen.OnUpdate(0.016f);
    ASSERT_EQ(screen.GetShareKind(), Screen::ShareBest);
    screen.PublishToFacebook();
    EXPECT_EQ(Key(screen.GetShareTitleKey()), "FB_POST_BEST_SCORE_TITLE");
    const std::string body = Key(screen.GetShareBodyKey());
    // The first 15 characters are the part shared by all variants; the rest depends on the random
    // draw.
    EXPECT_EQ(body.substr(0, 15), "BEST_SCORE_POST");
    EXPECT_EQ(cZoruzozFBPublishProcess::GetPostCount(), 1);
    // The manager runs the publishing process and the screen notices its end in its own update, so
    // both are driven in turn. The limit of ten rounds turns a share that never ends into a failed
    // check instead of a hang.
    for (int i = 0; i < 10 && screen.GetShareKind() != Screen::ShareNone; ++i) {
        PlatformLib::gProcessManager.Update();
        screen.OnUpdate(0.016f);
    }
    EXPECT_EQ(screen.GetShareKind(), Screen::ShareNone);
    cZoruzozFBPublishProcess::ResetRecordForTest();
}

TEST_F(KORSingleResultTest, FirstAmongFriendsFollowsThePlayersPlaceOnTheBoard)
{
    // An own index of -1 means that the player is not on the board. The board may hold either the
    // old or the new score of the player, so the cases cover both.
    struct Case {
        std::initializer_list<long long> scores;
        int own;
        long long score, best;
        bool first;
    } const cases[] = {
        {{900, 400}, -1, 1000, 500, true},  // not listed, above the first
        {{900, 400}, -1, 800, 500, false},  // not listed, below
        {{900, 400}, 0, 1000, 900, false},  // already first with the old best
        {{1000, 950}, 0, 1000, 940, true},  // was below the second
        {{1200, 1000}, 1, 1000, 500, false}, // holds the new score, not first
        {{900, 800}, 1, 1000, 500, true},   // listed with the old score, now above
        {{900, 800}, 1, 400, 500, false},   // no better than the best
    };
    for (const Case& c : cases) {
        Qv::SharedPointer<FriendsLBData> data(new FriendsLBData);
        int i = 0;
        for (long long s : c.scores) {
            // The entry at the own index gets the identity 1 and the others get numbers from 100
            // up, so that the player's row stays distinct from the friends' rows.
            data->Add(PlatformLib::OnlineID(Qv::PureString(i == c.own ? "1" : "2"), i == c.own ? 1 : 100 + i), s,
                      Qv::PureUcs2());
            ++i;
        }
        FriendsLBInfoHolder::FindOrCreateNode(302)->SetData(data);
        // Set by hand after SetData, because the test decides which row is the player's, including
        // none.
        FriendsLBInfoHolder::FindOrCreateNode(302)->m_Data->m_OwnIndex = c.own;
        EXPECT_EQ(Screen::CheckNewPosOnLB(302, c.score, c.best), c.first) << c.own << " " << c.score;
    }
    // Board 999 was never filled, and a missing board must not be taken as first place, even with
    // a score far above the best.
    EXPECT_FALSE(Screen::CheckNewPosOnLB(999, 1000, 0)) << "no data";
}

} // namespace
