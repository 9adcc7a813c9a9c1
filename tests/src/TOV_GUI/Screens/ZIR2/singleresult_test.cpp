// The single-game result without a movie, over the end-of-game process with
// scripted counters: the count-ups it queues, the story of the score post,
// the record and legal texts, the offline messages, the friends-first
// decision and the rate prompt's schedule.
#include <gtest/gtest.h>

#include <string>

#include "Process/FriendsLBInfoHolder.h"
#include "Game/TOVGame.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultScreen.h"
#include "../screentestkit.h"
#include "support/gui/offerpopups.h"
#include "support/gui/screenfixtures.h"
#include "table_info.h"

namespace {

using Screen = cSingleResultScreen;

// The friends' boards sit in a static holder, so both ends of each test reset it; otherwise a
// board set in one test would decide the story of another.
class SingleResultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Sounds = std::make_unique<zzgui::RecordingMenuSounds>();
        FriendsLBInfoHolder::ResetForTest();
        // The context id 7 is what the tests expect back as the story's table. Board 300 is the
        // one Board() fills when a test wants friends on this table.
        m_Table.contextId = 7;
        m_Table.leaderboardIdAllTime = 300;
    }
    void TearDown() override
    {
        FriendsLBInfoHolder::ResetForTest();
        m_Sounds.reset();
    }
    // A finished game of the sample counters.
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> Game(int legalState, bool wizard)
    {
        PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> process(
            new cZoruzozFinishSingleGameProcess(7, 5000, legalState, true, false));
        // The counters agree with each other: 5000 + 20000 = 25000, which is 25 in the public
        // thousands, and (25 + 40) * 3 = 195. Change one and the targets expected in the two event
        // tests no longer add up.
        cZoruzozScoreCounter& c = process->GetScoreCounter();
        c.m_Score = 5000;
        c.m_PreviousBest = 3000;
        c.m_OthersSum = 20000;
        c.m_Multiplier = 1;
        c.m_MultiplierSum = 3;
        c.m_PreviousTotalPublic = 20;
        c.m_TotalPublic = 25;
        c.m_FriendsSum = 40;
        // Without this flag the events stop after the fourth count-up; with it the friends' part
        // follows.
        c.m_FriendsDone = wizard;
        c.m_FriendsResult = 195;
        return process;
    }
    // The board's friends (the player's id is 1); own: the player's index.
    void Board(int board, std::initializer_list<long long> scores, int own)
    {
        // The entries keep the order given, and nothing here sorts them, so callers list the
        // scores from the highest down. With own = -1 no entry gets the player's id and the player
        // counts as absent.
        Qv::SharedPointer<FriendsLBData> data(new FriendsLBData);
        int i = 0;
        for (long long score : scores) {
            data->Add(PlatformLib::OnlineID(Qv::PureString(i == own ? "1" : "2"), i == own ? 1 : 100 + i), score,
                      Qv::PureUcs2());
            ++i;
        }
        data->m_OwnIndex = own;
        FriendsLBInfoHolder::FindOrCreateNode(board)->SetData(data);
        // Set once more on the data the node now holds, so the index stands whatever SetData did
        // with it.
        FriendsLBInfoHolder::FindOrCreateNode(board)->m_Data->m_OwnIndex = own;
    }
    std::string Key(const Screen& s, int id) const
    {
        const Qv::PureString key = s.GetShownKey(id);
        return std::string(key.chars(), size_t(key.length()));
    }

    std::unique_ptr<zzgui::RecordingMenuSounds> m_Sounds;
    // Value-initialised, so the fields SetUp does not fill are zero.
    TableInfo m_Table{};
};

TEST_F(SingleResultTest, ALegalBestQueuesFourCountUpsAndOffersItsScore)
{
    Screen screen;
    auto game = Game(0, false);
    screen.OnGameEnd(game.Get(), &m_Table);
    screen.SetupEvents();
    const cResultEventHandler& events = screen.GetEvents();
    ASSERT_EQ(events.GetEventCount(), 4);
    // The first three spell out 5000 + 20000 = 25000 by their prefixes; the fourth gives the
    // public total 25 with its own sound and is the one highlighted.
    struct Expect {
        char prefix;
        long long target;
        int sound;
        bool highlight;
    } const table[] = {{0, 5000, cGUISFX::SRClap2, false},
                       {'+', 20000, cGUISFX::SRClap2, false},
                       {'=', 25000, cGUISFX::SRClap2, false},
                       {'=', 25, cGUISFX::SRClap1, true}};
    for (int i = 0; i < 4; ++i) {
        const cResultEventHandler::sEvent& e = events.GetEvent(i);
        EXPECT_EQ(e.m_Kind, cResultEventHandler::KindScoreCount) << i;
        EXPECT_EQ(e.m_Prefix, table[i].prefix) << i;
        EXPECT_EQ(e.m_Target, table[i].target) << i;
        EXPECT_EQ(e.m_Sound, gGUISFX.GetSFX(table[i].sound)) << i;
        EXPECT_EQ(e.m_Highlight, table[i].highlight) << i;
        EXPECT_EQ(e.m_Current, 0) << i;
    }
    // 5000 beats the previous best of 3000, and with no friends' data on either board no stronger
    // story applies.
    EXPECT_EQ(screen.GetStoryKind(), Screen::StoryBest);
    EXPECT_EQ(screen.GetStoryTable(), 7);
    EXPECT_EQ(screen.GetStoryValue(), 5000);
}

TEST_F(SingleResultTest, AValidWizardScoreAddsFourMoreAndTheClimbFollows)
{
    Board(300, {9000, 4000, 2000}, 2); // the game's 5000 climbs past 4000
    Screen screen;
    auto game = Game(0, true);
    screen.OnGameEnd(game.Get(), &m_Table);
    screen.SetupEvents();
    const cResultEventHandler& events = screen.GetEvents();
    // The place change is queued only while the list has a climb pending, so the count is 8 or 9.
    // When present it comes last, after the count-ups.
    ASSERT_EQ(events.GetEventCount(), 8 + (screen.GetDescription()->IsPlaceChangePending() ? 1 : 0));
    // The second group starts again from the public total: 25, plus the friends' sum, times 3,
    // giving 195 as its highlighted end.
    EXPECT_EQ(events.GetEvent(4).m_Target, 25);
    EXPECT_EQ(events.GetEvent(5).m_Prefix, '+');
    EXPECT_EQ(events.GetEvent(6).m_Prefix, '*');
    EXPECT_EQ(events.GetEvent(6).m_Target, 3);
    EXPECT_EQ(events.GetEvent(7).m_Target, 195);
    EXPECT_TRUE(events.GetEvent(7).m_Highlight);
    if (screen.GetDescription()->IsPlaceChangePending()) {
        EXPECT_EQ(events.GetEvent(8).m_Kind, cResultEventHandler::KindPlaceChange);
    }
}

TEST_F(SingleResultTest, InvalidGamesShowWhyWithoutStoryOrClimb)
{
    // The player stands third with 2000 and the game made 5000, so a missing climb is not due to
    // missing data.
    Board(300, {9000, 4000, 2000}, 2);
    // State 7 has no text of its own and must leave the message empty, yet it blocks the story and
    // the climb like the other two.
    struct Case {
        int legal;
        const char* key;
    } const cases[] = {{1, "GAMEOVER_SLOW_KEY"}, {2, "GAMEOVER_NOT_DEFAULT"}, {7, ""}};
    for (const Case& c : cases) {
        Screen screen;
        auto game = Game(c.legal, false);
        screen.OnGameEnd(game.Get(), &m_Table);
        screen.SetHighscoreText();
        screen.SetupEvents();
        EXPECT_EQ(Key(screen, Screen::DisabledMsg), c.key) << c.legal;
        // The reason for an invalid game is shown in the plain colour; the selection colour
        // belongs to records.
        EXPECT_FALSE(screen.IsShownSelected(Screen::DisabledMsg));
        EXPECT_EQ(screen.GetStoryKind(), Screen::StoryNone) << c.legal;
        EXPECT_FALSE(screen.GetDescription()->IsPlaceChangePending()) << c.legal;
    }
}

TEST_F(SingleResultTest, RecordKindsShowInTheSelectionColour)
{
    // Indexed by the record kind, so the order matters: kind 2 must give the weekly text. Kind 0
    // has neither text nor selection colour.
    const char* const keys[] = {"", "GAMEOVER_ALLTIMERECORD", "GAMEOVER_WEEKLYRECORD", "GAMEOVER_TOURNAMENTRECORD"};
    for (int kind = 0; kind <= 3; ++kind) {
        Screen screen;
        auto game = Game(0, false);
        game->m_RecordKind = kind;
        screen.OnGameEnd(game.Get(), &m_Table);
        screen.SetHighscoreText();
        EXPECT_EQ(Key(screen, Screen::DisabledMsg), keys[kind]);
        EXPECT_EQ(screen.IsShownSelected(Screen::DisabledMsg), kind != 0);
    }
}

TEST_F(SingleResultTest, OfflineTheBoardAndWizardScoreAskToSignIn)
{
    Screen screen;
    auto game = Game(0, false);
    screen.OnGameEnd(game.Get(), &m_Table);
    screen.SetupEvents();
    EXPECT_EQ(Key(screen, Screen::DisabledWizardScore), "SR_OFFLINE_TEAMFORCE");
    EXPECT_EQ(Key(screen, Screen::DisabledLB), "SR_SIGN_IN_TEAMFORCE");
}

TEST_F(SingleResultTest, TheStoryPrefersRecordThenSuperScoreThenTable)
{
    // The first row meets all the conditions at once and the following rows drop them one by one,
    // so each result shows which story wins over those below it.
    struct Case {
        const char* name;
        int allTime;
        bool superFirst;
        bool tableFirst;
        int story;
        long long value;
    } const cases[] = {
        {"record", 1, true, true, Screen::StoryRecord, 5000},
        {"super score", 0, true, true, Screen::StoryFirstOnSuperScore, 25},
        {"table", 0, false, true, Screen::StoryFirstOnTable, 5000},
        {"best only", 0, false, false, Screen::StoryBest, 5000},
    };
    for (const Case& c : cases) {
        FriendsLBInfoHolder::ResetForTest();
        // Board 1 is compared with the public total, which went from 20 to 25: a leader at 22 is
        // passed, one at 30 is not. Two entries are needed because a shorter board never counts as
        // a first place.
        Board(1, {c.superFirst ? 22 : 30, 21}, -1);
        // The same for the table's own board: 5000 passes a leader at 4500 but not one at 6000.
        Board(300, {c.tableFirst ? 4500 : 6000, 100}, -1);
        Screen screen;
        auto game = Game(0, false);
        game->m_AllTimeRecord = c.allTime;
        screen.OnGameEnd(game.Get(), &m_Table);
        screen.SetupEvents();
        EXPECT_EQ(screen.GetStoryKind(), c.story) << c.name;
        EXPECT_EQ(screen.GetStoryValue(), c.value) << c.name;
        // The end of the post takes the story away, whichever of the four kinds it was.
        screen.OnFBPublishFinished();
        EXPECT_EQ(screen.GetStoryKind(), Screen::StoryNone) << c.name;
    }
}

TEST_F(SingleResultTest, FirstAmongFriendsCases)
{
    // A first place counts only when this game won it. A leader whose board already shows the new
    // 600 has just passed a second at 400 if the old score was 300, but was ahead already if the
    // second has 200. A leader still shown with the old score was first before the game.
    struct Case {
        const char* name;
        std::initializer_list<long long> scores;
        int own;
        long long newValue;
        long long oldValue;
        bool first;
    } const cases[] = {
        {"old not below new", {100, 50}, -1, 500, 500, false},
        {"fewer than two", {100}, -1, 500, 10, false},
        {"absent, above the first", {400, 300}, -1, 500, 10, true},
        {"absent, below the first", {600, 300}, -1, 500, 10, false},
        {"below first, not yet the new value", {600, 300}, 1, 700, 300, true},
        {"first, still the old value", {500, 300}, 0, 600, 500, false},
        {"first, passed the second", {600, 400}, 0, 600, 300, true},
        {"first, was first already", {600, 200}, 0, 600, 300, false},
    };
    for (const Case& c : cases) {
        FriendsLBInfoHolder::ResetForTest();
        Board(55, c.scores, c.own);
        EXPECT_EQ(Screen::CheckNewPosOnLB(55, c.newValue, c.oldValue), c.first) << c.name;
    }
    FriendsLBInfoHolder::ResetForTest();
    // Board 56 was never given a node, and the answer is a plain no.
    EXPECT_FALSE(Screen::CheckNewPosOnLB(56, 10, 1)) << "no data";
}

TEST(SingleResultRatePrompt, TheTenthThirtiethFiftiethAndSeventiethGamesAsk)
{
    // The prompt depends on the step from one count to the next: 9 to 10 asks, 10 to 11 does not.
    // The step to 70 is the last to ask and yields RateNever in place of RateLater; 99 to 100
    // stays silent.
    struct Case {
        long long before;
        int prompt;
    } const cases[] = {{9, Screen::RateLater},  {29, Screen::RateLater}, {49, Screen::RateLater},
                       {69, Screen::RateNever}, {10, Screen::RateNone},  {8, Screen::RateNone},
                       {100, Screen::RateNone}, {99, Screen::RateNone}};
    for (const Case& c : cases) {
        EXPECT_EQ(Screen::RatePromptFor(c.before, c.before + 1), c.prompt) << c.before;
    }
}

TEST_F(SingleResultTest, TheGameEndFindsNoScreenWithoutTheLayerAndStaysQuiet)
{
    Screen screen;
    // The game object has to exist before Get() is used on the next line.
    cTOVGame::Create();
    cTOVGame::Get().OnSingleGameEnd(&m_Table, 1000, 0, 0, 0);
    EXPECT_FALSE(screen.IsSetupDone());
    // InterfaceOf has to lead to the very object GetResultInterface refers to, so the addresses
    // are compared.
    EXPECT_EQ(Screen::InterfaceOf(&screen), &screen.GetResultInterface());
}

} // namespace
