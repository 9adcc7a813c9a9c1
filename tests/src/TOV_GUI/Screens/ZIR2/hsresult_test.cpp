// The hot-seat result without a movie: ranking (equal scores keep the
// selection sort's order), card markers and delays by orientation and
// count, medals, colours, the card's fly-in and fly-out timing, the table's
// hand-over and the restart by game type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/Components/GUIComponent.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "support/callrecord.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/HSResultScreen.h"
#include "hotseat_result.h"
#include "../screentestkit.h"

namespace {

using sPlayer = cHSResultScreen::sPlayer;

// RankPlayers sorts in place by swapping the best remaining score forward, so ties can change
// order. In the first case {4,10} {3,20} {2,10} {1,20}, player 3 swaps with player 4, then player
// 1 swaps with player 4, which gives 3, 1, 2, 4. A stable sort would give 3, 1, 4, 2 and fail
// here.
TEST(HSResultRanking, HighestFirstAndEqualScoresInSelectionSortOrder)
{
    struct Case {
        std::vector<sPlayer> stored; // as the table fills them
        std::vector<int> ranked;     // player numbers, first place first
    } const cases[] = {
        {{{4, 10}, {3, 20}, {2, 10}, {1, 20}}, {3, 1, 2, 4}},
        {{{2, 5}, {1, 7}}, {1, 2}},
        {{{3, 0}, {2, 0}, {1, 0}}, {3, 2, 1}},
        {{{4, 1}, {3, 2}, {2, 3}, {1, 4}}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // The case table is const and RankPlayers reorders the array it is given, so each case
        // ranks a copy.
        std::vector<sPlayer> players = c.stored;
        cHSResultScreen::RankPlayers(players.data(), static_cast<int>(players.size()));
        std::vector<int> ranked;
        for (const sPlayer& p : players)
            ranked.push_back(p.m_Player);
        EXPECT_EQ(ranked, c.ranked);
    }
}

// CardPlace turns a rank counted from 0 into a marker number and a fly-in delay. The delay depends
// on the rank alone: rank 0 waits 0.05, rank 3 waits 0.2.
TEST(HSResultCards, MarkersAndDelaysByOrientationAndCount)
{
    // Orientations 0 and 2 share one arrangement and 1 and 3 the other. With two players all four
    // agree on markers 3 and 5, so the counts three and four are what tell them apart.
    struct Case {
        int orientation;
        int count;
        std::vector<int> positions;
    } const cases[] = {
        {0, 2, {3, 5}}, {0, 3, {2, 4, 6}}, {0, 4, {1, 3, 5, 7}}, {2, 2, {3, 5}},
        {1, 2, {3, 5}}, {1, 3, {1, 2, 6}}, {1, 4, {1, 2, 6, 7}}, {3, 4, {1, 2, 6, 7}},
    };
    for (const Case& c : cases) {
        for (int rank = 0; rank < c.count; ++rank) {
            int position = 0;
            float delay = 0.0f;
            // ASSERT rather than EXPECT, because position and delay mean nothing when CardPlace
            // refuses the count.
            ASSERT_TRUE(cHSResultScreen::CardPlace(c.orientation, c.count, rank, position, delay));
            EXPECT_EQ(position, c.positions[size_t(rank)]) << c.orientation << "/" << c.count << " rank " << rank;
            EXPECT_FLOAT_EQ(delay, 0.05f * float(rank + 1));
        }
    }
    // Counts of one and five have no arrangement, and CardPlace reports that through its return
    // value.
    int position = 0;
    float delay = 0.0f;
    EXPECT_FALSE(cHSResultScreen::CardPlace(1, 5, 0, position, delay)) << "no arrangement for five";
    EXPECT_FALSE(cHSResultScreen::CardPlace(1, 1, 0, position, delay));
}

// Places count from 1 here, unlike the ranks of CardPlace. A place without a medal gives an empty
// string and not a null pointer, which EXPECT_STREQ tells apart.
TEST(HSResultCards, MedalsForThreePlacesAndColoursFromRgb)
{
    EXPECT_STREQ(cHSPlayerResultComponent::MedalFile(1), "gui_rank_gold.pxt");
    EXPECT_STREQ(cHSPlayerResultComponent::MedalFile(2), "gui_rank_silver.pxt");
    EXPECT_STREQ(cHSPlayerResultComponent::MedalFile(3), "gui_rank_bronze.pxt");
    EXPECT_STREQ(cHSPlayerResultComponent::MedalFile(4), "");
    float rgb[3];
    // Red sits in the high byte and each byte is divided by 255: 0xFF gives 1.0, 0x80 is 128 / 255
    // = 0.502, 0x00 gives 0.
    cHSPlayerResultComponent::ColourOf(0xFF8000, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    EXPECT_NEAR(rgb[1], 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(rgb[2], 0.0f);
}

// Walks two cards without a movie through waiting, animating and done, then through the start of
// the fly-out. Their delays of 0.05 and 0.1 are those of ranks 0 and 1.
TEST(HSResultCards, FlyInAfterTheDelayAndFlyOutInReverse)
{
    GUI::cGUIComponentGroup group;
    auto* first = new cHSPlayerResultComponent(&group, Qv::SharedPointer<cGUIQVMovie>(), Qv::PureString("Root.P1"), 2,
                                               0.05f, nullptr);
    auto* last = new cHSPlayerResultComponent(&group, Qv::SharedPointer<cGUIQVMovie>(), Qv::PureString("Root.P2"), 3,
                                              0.1f, nullptr);
    EXPECT_FALSE(first->HasFlags(GUI::cGUIComponent::FlagEnabled)) << "activated by the screen alone";
    for (cHSPlayerResultComponent* card : {first, last}) {
        // The fly-out delay is this base minus the card's own fly-in delay, so the base has to
        // equal the longest delay, here that of the second of two cards. A smaller base would put
        // the last card below zero.
        card->m_FlyOutBase = 2 * 0.05f;
        card->Activate();
        EXPECT_TRUE(card->HasFlags(GUI::cGUIComponent::FlagProcessing));
    }
    // 0.06 lies between the two delays, so the same step starts the first card and leaves the
    // second waiting.
    first->Update(0.06f);
    last->Update(0.06f);
    EXPECT_EQ(first->GetPhase(), cHSPlayerResultComponent::PhaseAnimating);
    EXPECT_EQ(last->GetPhase(), cHSPlayerResultComponent::PhaseWaiting);
    first->Update(0.01f);
    EXPECT_EQ(first->GetPhase(), cHSPlayerResultComponent::PhaseDone) << "no clip: done at once";
    EXPECT_FALSE(first->HasFlags(GUI::cGUIComponent::FlagProcessing));

    // With a base of 0.1 the first card gets 0.1 - 0.05 = 0.05 and the last 0.1 - 0.1 = 0, the
    // reverse of the order they came in.
    first->Deactivate();
    last->Deactivate();
    EXPECT_FLOAT_EQ(first->GetTimer(), 0.05f) << "the first card leaves last";
    EXPECT_FLOAT_EQ(last->GetTimer(), 0.0f);
}

// The running table with a game type; starts recorded.
class TypedTableGame : public cRunningTableGame {
public:
    // Construction makes this the running game and destruction clears it again, so a test scopes
    // the object to the time the game should exist.
    explicit TypedTableGame(int type) : m_Type(type) { Set(this); }
    ~TypedTableGame() override { Set(nullptr); }
    int GetRunningGameType() const override { return m_Type; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return false; }
    bool HasTableGuideState() const override { return false; }
    // This number comes back as the first argument of the recorded start.
    int GetRunningTableID() const override { return 42; }
    int m_Type;
};

// Joins the recorded starts with commas, so a restart that starts two games no longer equals the
// single expected text. Other recorded calls are left out.
std::string Starts()
{
    std::string out;
    for (const Qv::String& recorded : zztest::recordedCalls()) {
        const std::string call(recorded.chars(), size_t(recorded.length()));
        // Searching backwards from position 0 can match at the very beginning alone, which makes
        // this a prefix test.
        if (call.rfind("cMEKStartGameBaseProcess::Create", 0) == 0)
            out += (out.empty() ? "" : ", ") + call;
    }
    return out;
}

TEST(HSResultScreenHandler, TheTableFillsThePlayersAndRestartFollowsTheGameType)
{
    cHSResultScreen screen;
    EXPECT_EQ(cHotSeatResultTarget::GetCurrent(), &screen);
    EXPECT_FALSE(screen.m_UseAutoNav);
    // This player must vanish with ClearPlayers; if it stayed, it would be player 0 in the checks
    // below.
    screen.AddPlayer(9, 1);
    screen.ClearPlayers();
    for (int player = 4; player >= 1; --player)
        screen.AddPlayer(player, 10 * player);
    screen.AddPlayer(5, 99);
    ASSERT_EQ(screen.GetPlayerCount(), 4) << "a fifth player is not kept";
    EXPECT_EQ(screen.GetPlayer(0).m_Player, 4);
    screen.Show(); // no screen: nothing happens

    // Types 0, 2 and 4 start the same table again with their own type as the second argument; 1
    // and -1 start nothing.
    struct Case {
        int type;
        const char* start;
    } const cases[] = {
        {0, "cMEKStartGameBaseProcess::Create 42 0 true true"},
        {2, "cMEKStartGameBaseProcess::Create 42 2 true true"},
        {4, "cMEKStartGameBaseProcess::Create 42 4 true true"},
        {1, ""},
        {-1, ""},
    };
    for (const Case& c : cases) {
        TypedTableGame game(c.type);
        // Cleared for each case, or the start of the case before would still be in the list.
        zztest::clearRecordedCalls();
        screen.OnComponentEvent(0, cHSResultScreen::RestartButton);
        EXPECT_EQ(Starts(), c.start) << c.type;
    }
}

// The screen has two bases and its colours are an array: the registry's
// places of the colours and of its first base's switches are the members of
// a real screen.
TEST(HSResultScreenHandler, ItsRegisteredColoursAndSwitchesAreItsOwnMembers)
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    cHSResultScreen screen;
    // Pairs the screen's address with its own class information, from which a property's address
    // is worked out. A base at a wrong offset would show up as a different address below.
    const cObjectPtr object(&screen, &cHSResultScreen::s_ClassRTI);
    const struct {
        const char* name;
        const void* place;
    } cases[] = {
        {"Color1", &screen.m_Colours[0]},
        {"Color2", &screen.m_Colours[1]},
        {"Color3", &screen.m_Colours[2]},
        {"Color4", &screen.m_Colours[3]},
        {"LockScreen", &screen.m_LockScreen},
        {"UseHomeButton", &screen.m_UseHomeButton},
    };
    for (const auto& c : cases) {
        cRTIProperty* property = object.GetProperty(c.name);
        ASSERT_NE(property, nullptr) << c.name;
        EXPECT_EQ(property->GetAddress(object), c.place) << c.name;
    }
}

TEST(HSResultScreenHandler, ItStopsBeingTheTargetWhenItGoes)
{
    {
        // The inner scope ends the screen's life before the check, since its destructor is what
        // gives up the target.
        cHSResultScreen screen;
    }
    EXPECT_EQ(cHotSeatResultTarget::GetCurrent(), nullptr);
}

} // namespace
