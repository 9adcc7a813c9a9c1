// The continue offer with challenges on the popup layer with the program's
// own movie and binding ("mek_buyin_popup.cfg"), over a scripted token
// count, connection and offer list and a fake running game whose
// competition record the tests fill: the rows it lists, the countdown and
// its pause, the token press in each state with the purchase popups bound
// to a test screen that closes with the code a test gives, and the token
// tile.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Game/MetaGame.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKBoosterComponent.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKBuyInPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKMultiOfferPopupScreen.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "producttestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "user_profile.h"

// Stands for the purchase popups that follow the token press: it closes
// with the code the test sets once it is fully shown.
class cMEKBuyInFollowUpTestScreen : public cPopupScreenBase {
    // The menu configuration below names this class as a Handler, so it has to be known to the RTI
    // system by its name; the definition and InitClass after the class complete that.
    RTI_DECLARE_CLASS(cMEKBuyInFollowUpTestScreen)
public:
    // One value shared by every screen of this class, so it answers for the single purchase and
    // for the multi offer alike. At -1 the popup stays open.
    static int& Answer()
    {
        static int answer = -1;
        return answer;
    }
    // The value is looked at on each update, so a test can set it while the popup stands. A value
    // set beforehand would close the popup at its first update.
    void OnUpdate(float) override
    {
        if (Answer() >= 0)
            Close(Answer());
    }
};
RTI_DEFINE_CLASS(cMEKBuyInFollowUpTestScreen)
void cMEKBuyInFollowUpTestScreen::InitClass(cClassRTIBase* rti, cMEKBuyInFollowUpTestScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

namespace mekbuyinpopuptest {

using Popup = cMEKBuyInPopupScreen;
using zzgui::asciiOf;

// A single game with a competition record and a score.
class FakeGame : public cRunningTableGame {
public:
    // These fixed answers describe a game in progress on a table with no active booster; the score
    // and the competition record are what the tests vary.
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return true; }
    bool HasTableGuideState() const override { return false; }
    long long GetRunningGameScore() const override { return score; }
    // Hands out the record itself and not a copy, so the tests fill it before the offer opens.
    const cCompetitionStat* GetRunningCompetitionStat() const override { return &stat; }

    // Entry index used, with its name, score and beaten flag.
    void Entry(int index, const char* name, Qv::s64 value, bool beaten)
    {
        cCompetitionStat::sEntry& e = stat.m_Entries[index];
        e.name.setAsUtf8(name, Qv::s32(std::char_traits<char>::length(name)));
        e.value = value;
        // The beaten flag is stored in the field named list. The field present has to be 1 as
        // well, or ChooseCompetitions passes the entry over.
        e.list = beaten ? 1 : 0;
        e.present = 1;
    }

    cCompetitionStat stat;
    long long score = 0;
};

// The defaults are a signed-in, connected player without tokens or offers. SetUp assigns a new
// one, so a change made by one test does not reach the next.
struct FakeWorld {
    int tokens = 0;
    bool internet = true;
    bool signedIn = true;
    int offers = 0;
    int timer = 30;
};
FakeWorld gMEKWorld;

// The lambdas fill sServices by position: tokens, connection, sign-in, offers, timer. Swapping the
// two that return bool would still compile and mix up the signed-out and offline cases. They read
// the global at each call, so a test can change the world while the offer is open. Of the offer
// list they set the count and nothing else.
const Popup::sServices kFakeServices = {
    [] { return gMEKWorld.tokens; },
    [] { return gMEKWorld.internet; },
    [] { return gMEKWorld.signedIn; },
    [](const Qv::PureString&, cKOROnlineConfig::sOfferList& list) { list.m_Count = gMEKWorld.offers; },
    [] { return gMEKWorld.timer; },
};

// The program's layer-configuration entry that starts with the key, up to
// the line that closes its braces.
std::string ProgramEntry(const std::string& key)
{
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
    std::string line;
    std::string entry;
    // Open braces minus closed ones. For an entry "Key = {", a line "A = { }" and a line "}", the
    // depth after each line is 1, 1 and 0, and the last line ends the entry. The key's own line
    // has to open a brace, or the depth is 0 at once and that line alone is returned.
    int depth = 0;
    while (std::getline(in, line)) {
        // The space after the key keeps a longer key with the same beginning from matching. Once
        // the entry has begun, lines are taken whatever they start with.
        if (entry.empty() && line.rfind(key + " ", 0) != 0)
            continue;
        entry += line + "\n";
        for (char c : line)
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depth == 0)
            return entry;
    }
    // Reached when the key is missing, with an empty entry, or when its braces do not close, with
    // the rest of the file. ADD_FAILURE marks the test as failed but lets it run on with that
    // text.
    ADD_FAILURE() << "no " << key << " in the program's layers.cfg";
    return entry;
}

// Built at the first call and kept for the rest of the run, so the tests of this file share one
// set of packages and none of them may change it.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui/";
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, gui);
        for (const char* movie : {"mek_buyin_popup.cfg", "buyin_popup.cfg"})
            p->config[movie] = zzgui::packedConfig(gui, movie);
        // A model with nothing but the camera Cam_GUI, which the popup layer's configuration below
        // asks for by name.
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        // The offer's own entry is taken from the program, so the tests run its real handler and
        // movie binding. The two purchase popups keep their program names, which the offer opens
        // them by, but get the test screen as handler and a plain movie.
        p->config["mek_buyin_menu.cfg"] =
            "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n"
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI\n"
            "  LandscapeMovie = backdrop.cfg PortraitMovie = backdrop.cfg }\n" +
            ProgramEntry("PopupScreens.MEKBuyInPopupScreen") +
            "PopupScreens.PurchaseBoosterScreen = { Handler = cMEKBuyInFollowUpTestScreen Movie = buyin_popup.cfg "
            "MovieP = buyin_popup.cfg }\n"
            "PopupScreens.MultiOfferScreen = { Handler = cMEKBuyInFollowUpTestScreen Movie = buyin_popup.cfg "
            "MovieP = buyin_popup.cfg }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Each entry is a key in brackets and its text in braces. %n stands for a number, shown with
// separators: 750000 in "%n to go" gives "750,000 to go".
const char* const kStrings = "[BUYIN_ASK_USE_AND_CONTINUE]{Use one?}\n[CH_ATTEMPT_OWN_ALLTIME_BUYIN]{%n to go}\n"
                             "[BOOSTER_BUYIN_DESC]{Extra %n}\n[QGS_SIGNIN_ERROR]{Sign in}\n[MBOK]{OK}\n";

class MEKBuyInPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        // The world, the follow-up's answer, the purchase flag, the services, the running game and
        // the profile are shared by the whole process, so each is set here before the driver
        // starts and not left as the previous test had it.
        gMEKWorld = FakeWorld();
        cMEKBuyInFollowUpTestScreen::Answer() = -1;
        cMEKBuyBoosterProcess::s_HasActiveBuyProcess = false;
        Popup::SetServices(&kFakeServices);
        cRunningTableGame::Set(&m_Game);
        userProfile.tableNode(2).bestScore = 0;
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        m_Layer = zzgui::startPopupMenu(*m_Driver, "mek_buyin_menu.cfg");
        ASSERT_NE(m_Layer, nullptr);
        // The message-box channels (made with the first popup layer) start
        // working.
        m_Driver->frames(2);
    }
    void TearDown() override
    {
        // A follow-up that a test left open now closes by itself, so it does not keep standing
        // while the boxes are ended.
        cMEKBuyInFollowUpTestScreen::Answer() = 6;
        // There is no driver if SetUp stopped before making one.
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        // The driver goes first, while the game and the services its screens ask are still in
        // place. The game pointer is cleared after it, because m_Game dies with the fixture.
        m_Driver.reset();
        cRunningTableGame::Set(nullptr);
        Popup::SetServices(nullptr);
        cMEKBuyBoosterProcess::s_HasActiveBuyProcess = false;
        userProfile.tableNode(2).bestScore = 0;
    }
    // A new offer on table 2, run until fully shown.
    bool Open(bool timer = false, float seconds = 0.0f)
    {
        m_Instance = new cMEKBuyInMBoxInstance(2);
        // The timer is set on the instance before it is opened. Time may already run off while the
        // popup comes up, so a test that needs exact seconds sets m_RemainingTime again
        // afterwards.
        m_Instance->m_TimerEnabled = timer ? 1 : 0;
        m_Instance->m_RemainingTime = seconds;
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Instance.Get(), 0);
        const bool shown = zzgui::untilPopupShown(*m_Driver, *m_Layer);
        // The name is checked too, since a different popup fully shown on the same layer would
        // satisfy the wait.
        return shown && Current() == "MEKBuyInPopupScreen";
    }
    std::string Current() const
    {
        GUI::cGUIScreen* screen = m_Layer->GetCurrentScreen();
        if (!screen)
            return std::string();
        const Qv::PureString name = screen->GetName();
        return std::string(name.chars(), size_t(name.length()));
    }
    // Looks the offer up by name, so it is found even when a purchase popup is the current screen.
    // The result is null if the screen is missing or has another handler; the helpers below use it
    // unchecked, so they need a successful Open before them.
    Popup* Screen() const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("MEKBuyInPopupScreen"));
        return screen ? dynamic_cast<Popup*>(screen->GetHandler()) : nullptr;
    }
    bool UntilEnded()
    {
        return zzgui::untilBoxEnded(*m_Driver, *m_Instance);
    }
    // Hands the id straight to the screen's component group, so a press needs neither a pointer
    // position nor the focus.
    void Press(int id) { Screen()->GetComponentGroup()->OnComponentEvent(0, id); }
    // The rows shown: their texts, "+" after a beaten one's.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        // Rows without a challenge are inactive and left out, so the list has one text for each
        // row in use, in the order of the popup's rows.
        for (cMEKBuyInCompetitionRow* row : Screen()->GetRows()) {
            if (!row->IsActive())
                continue;
            // A row may have no icon name, and a std::string must not be built from null.
            const std::string icon = row->GetIconName() ? row->GetIconName() : "";
            rows.push_back(asciiOf(row->GetText()) + (icon == cMEKBuyInCompetitionRow::AchievedIcon ? "+" : ""));
        }
        return rows;
    }

    // Made together with the fixture and so before SetUp, which means the texts are there when the
    // popup layer starts.
    zzgui::TestStrings m_Strings{kStrings};
    FakeGame m_Game;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cGUIPopupScreenLayer* m_Layer = nullptr;
    PlatformLib::PPtr<cMEKBuyInMBoxInstance> m_Instance;
};


// Lower numbers go first: the purchase popups' 10 beats the offer's 20. A new offer is unanswered,
// with no timer, no time and no follow-up, until its opener or the popup fills these in.
TEST(MEKBuyInRules, TheInstanceCarriesTheAnswerRecordBelowItsFollowUps)
{
    PlatformLib::PPtr<cMEKBuyInMBoxInstance> instance(new cMEKBuyInMBoxInstance(3));
    EXPECT_EQ(instance->m_ScreenName, Qv::PureString("MEKBuyInPopupScreen"));
    EXPECT_EQ(instance->m_Priority, 20);
    EXPECT_GT(instance->m_Priority, 10) << "the purchase popups pre-empt it";
    EXPECT_EQ(instance->m_TableId, 3);
    EXPECT_EQ(instance->m_Accepted, 0);
    EXPECT_EQ(instance->m_TimerEnabled, 0);
    EXPECT_EQ(instance->m_RemainingTime, 0.0f);
    EXPECT_EQ(instance->m_FollowUp, nullptr);
}

// ChooseCompetitions is static and works on a bare record, so its rules are tried without a driver
// or layer. The strings are needed because the own-record row builds its text from them.
TEST(MEKBuyInRules, TheListKeepsTheOwnRecordAndTheLargestOpenChallenges)
{
    zzgui::TestStrings strings(kStrings);
    struct Entry {
        int index;
        const char* name;
        Qv::s64 score;
        bool beaten;
    };
    const struct {
        const char* label;
        std::vector<Entry> entries;
        // The most rows the list may fill. In the first case the beaten own record, entry 2, takes
        // one of three, and the two greatest open scores, 400 and 300, take the others; 200 and
        // 100 find no room.
        int rows;
        // These two matter when no challenge is listed. 1,000,000 less 250,000 leaves "750,000 to
        // go", an equal score still gives "0 to go", and 250,001 against 250,000 gives no row.
        Qv::s64 current, best;
        std::vector<std::string> shown;
    } cases[] = {
        {"own record and four open",
         {{2, "Own", 900, true},
          {0, "A", 100, false},
          {4, "B", 400, false},
          {7, "C", 300, false},
          {9, "D", 200, false}},
         3, 0, 0, {"Own+", "B", "C"}},
        {"beaten entries other than the own record are left out",
         {{1, "Beaten", 5000, true}, {3, "Open", 10, false}}, 3, 0, 0, {"Open"}},
        {"only the own record beaten: it takes a row alone", {{2, "Own", 900, true}}, 3, 0, 0, {"Own+"}},
        {"more open ones than rows: the greatest", {{5, "A", 1, false}, {6, "B", 3, false}, {8, "C", 2, false}},
         2, 0, 0, {"B", "C"}},
        {"none: the own record still to beat", {}, 3, 250000, 1000000, {"750,000 to go"}},
        {"none, the best reached exactly", {}, 3, 1000, 1000, {"0 to go"}},
        {"none and the best already passed: no row", {}, 3, 250001, 250000, {}},
    };
    for (const auto& c : cases) {
        // A new game for each case, so entries of the case before do not linger in the record.
        FakeGame game;
        for (const Entry& e : c.entries)
            game.Entry(e.index, e.name, e.score, e.beaten);
        std::vector<std::string> shown;
        const Qv::DynamicArray<Popup::cCompInfo> list =
            Popup::ChooseCompetitions(&game.stat, c.rows, c.current, c.best);
        for (Qv::s32 i = 0; i < list.getCount(); ++i)
            shown.push_back(asciiOf(list[i].text) + (list[i].achieved ? "+" : ""));
        EXPECT_EQ(shown, c.shown) << c.label;
    }
    // An entry that is not used counts for nothing.
    FakeGame game;
    game.Entry(4, "Unused", 50, false);
    game.stat.m_Entries[4].present = 0;
    // A score of 10 is already past the best of 5, so no own-record row can appear either, and the
    // count of 0 proves that the unused entry was skipped.
    EXPECT_EQ(Popup::ChooseCompetitions(&game.stat, 3, 10, 5).getCount(), 0);
    EXPECT_EQ(Popup::ChooseCompetitions(nullptr, 3, 10, 5).getCount(), 0) << "no table runs";
}

// Takes the chosen list through to the movie's rows and then opens further offers with fewer, to
// show that the popup clears what an earlier showing left.
TEST_F(MEKBuyInPopupTest, TheRowsShowTheChosenChallengesWithTheirMarks)
{
    m_Game.Entry(2, "Own best", 900, true);
    m_Game.Entry(0, "Ada", 100, false);
    m_Game.Entry(4, "Bela", 400, false);
    m_Game.Entry(7, "Cili", 300, false);
    m_Game.Entry(9, "Dora", 200, false);
    ASSERT_TRUE(Open());
    ASSERT_EQ(Screen()->GetRows().getCount(), 3) << "one row per Challenge node of the movie";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Own best+", "Bela", "Cili"}));
    // The layout's count has to follow the rows in use: 3 here, and 1 in the next offer, so that a
    // single row is not arranged as if three stood there.
    EXPECT_EQ(Screen()->GetChallengeArea()->GetLayout()->GetObjectCount(), 3);
    EXPECT_EQ(asciiOf(Screen()->GetMsgText()), "Use one?");
    EXPECT_EQ(asciiOf(Screen()->GetCounterText()), "") << "no countdown";
    Press(Popup::IdBack);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 6);
    EXPECT_EQ(m_Instance->m_Accepted, 0);

    // The next offer without challenges: one own-record row, open, and the
    // other rows gone.
    m_Game.stat.Reset();
    m_Game.score = 250000;
    userProfile.tableNode(2).bestScore = 1000000;
    ASSERT_TRUE(Open());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"750,000 to go"}));
    EXPECT_STREQ(Screen()->GetRows()[0]->GetIconName(), cMEKBuyInCompetitionRow::OpenIcon);
    // An unused row has to lose its node's Visible flag as well, or the text of the previous offer
    // would stay on screen.
    EXPECT_FALSE(Screen()->GetRows()[1]->GetOwner().GetNode()->HasFlag(eGUIMovieNodeFlag_Visible));
    EXPECT_EQ(Screen()->GetChallengeArea()->GetLayout()->GetObjectCount(), 1);
    Press(Popup::IdBack);
    ASSERT_TRUE(UntilEnded());

    // One point above the best of 1,000,000, the smallest score that leaves no row; an equal one
    // would still show "0 to go".
    m_Game.score = 1000001;
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Rows().empty()) << "a score above the best shows no row";
}

TEST_F(MEKBuyInPopupTest, TheCountdownShowsTwoDigitsAndEndsTheOfferBelowZero)
{
    ASSERT_TRUE(Open(true, 30.0f));
    // Counted from a full 30 once the popup stands.
    m_Instance->m_RemainingTime = 30.0f;
    // A frame of zero length refreshes the counter without taking time off, so exactly 30.0 can be
    // seen as "30".
    m_Driver->frame(0.0f);
    EXPECT_EQ(asciiOf(Screen()->GetCounterText()), "30");
    std::vector<std::string> seen{"30"};
    // Steps of 0.05 s down to 26.5 need about 70 frames; 140 is a bound in case the time stands
    // still. Fractions are cut off, so 29.95 already reads "29". A text is noted when it changes,
    // so a skipped or repeated second would show up in the list.
    for (int i = 0; i < 140 && m_Instance->m_RemainingTime > 26.5f; ++i) {
        m_Driver->frame(0.05f);
        const std::string text = asciiOf(Screen()->GetCounterText());
        if (seen.empty() || seen.back() != text)
            seen.push_back(text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"30", "29", "28", "27", "26"})) << "the instance counts down";
    EXPECT_LT(m_Instance->m_RemainingTime, 30.0f) << "the opener sees the time left";

    // 1.5 less 0.6 leaves 0.9, which reads "00" with the offer still open. The next full second
    // takes it to about -0.1, and below zero the offer ends with 6, the same as Back.
    m_Instance->m_RemainingTime = 1.5f;
    m_Driver->frame(0.6f);
    EXPECT_EQ(asciiOf(Screen()->GetCounterText()), "00") << "between 0 and 1";
    EXPECT_TRUE(m_Instance->m_Open);
    m_Driver->frame(1.0f);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 6);
    EXPECT_EQ(m_Instance->m_Accepted, 0);
}

TEST_F(MEKBuyInPopupTest, ABoosterPurchaseElsewhereBlanksTheCounterAndFreezesTheTime)
{
    ASSERT_TRUE(Open(true, 20.0f));
    cMEKBuyBoosterProcess::s_HasActiveBuyProcess = true;
    // One frame lets the popup notice the purchase, and the time is noted after it. The 30 frames
    // that follow add up to 15 s, which a running countdown could not hide.
    m_Driver->frame(0.5f);
    const float frozen = m_Instance->m_RemainingTime;
    m_Driver->frames(30, 0.5f);
    EXPECT_EQ(m_Instance->m_RemainingTime, frozen);
    EXPECT_EQ(asciiOf(Screen()->GetCounterText()), "");
    EXPECT_TRUE(m_Instance->m_Open);
    // Once the purchase ends the same second shows again at once.
    cMEKBuyBoosterProcess::s_HasActiveBuyProcess = false;
    m_Driver->frame(0.01f);
    // Less than a second of the 20 had run off when the purchase began, and nothing since, so the
    // counter still reads 19.
    EXPECT_EQ(asciiOf(Screen()->GetCounterText()), "19");
}

TEST_F(MEKBuyInPopupTest, OneTokenContinuesAtOnceAndTheTileShowsTheCount)
{
    gMEKWorld.tokens = 1;
    ASSERT_TRUE(Open());
    cMEKBoosterComponent* tile = Screen()->GetTokenTile();
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->IsActive());
    EXPECT_FALSE(tile->IsTileEnabled()) << "the tile only shows";
    EXPECT_FALSE(tile->IsNavigationActive()) << "so the focus passes it by";
    EXPECT_EQ(tile->GetTooltip().GetDelay(), 0.5f);
    EXPECT_FALSE(tile->GetTooltip().GetTapSwitch());
    EXPECT_EQ(asciiOf(tile->GetTooltipText()).rfind("Extra ", 0), 0u);
    EXPECT_EQ(tile->GetState(), cMEKBoosterComponent::StatePlain);
    EXPECT_EQ(tile->GetBoosterType(), cMEKBoosterComponent::TypeBuyIn);
    EXPECT_EQ(tile->GetCount(), 1);
    EXPECT_TRUE(tile->m_NumberValue.GetNode()->HasFlag(eGUIMovieNodeFlag_Visible));
    gMEKWorld.tokens = 4;
    // The fake count changes without telling anyone, so the event is triggered by hand; it is what
    // makes the tile read the number again.
    cMEKBoosterHandler::Get()->m_BoostersChangedEvent.Trigger();
    EXPECT_EQ(tile->GetCount(), 4) << "the boosters-changed event";

    Press(Popup::IdBuyIn);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 0);
    EXPECT_EQ(m_Instance->m_Accepted, 1);
    EXPECT_EQ(m_Instance->m_FollowUp, nullptr) << "no purchase";
}

// Two or more offers lead to the multi-offer popup, one or none to the single purchase. The
// follow-up's code becomes the offer's own result: 0 and 1 count as accepted, 6 does not.
TEST_F(MEKBuyInPopupTest, WithoutATokenAPurchasePopupFollowsAndItsAnswerIsForwarded)
{
    const struct {
        int offers;
        const char* followUp;
        int answer;
        int result;
        int accepted;
    } cases[] = {
        {3, "MultiOfferScreen", 1, 1, 1},
        {2, "MultiOfferScreen", 0, 0, 1},
        {1, "PurchaseBoosterScreen", 0, 0, 1},
        {0, "PurchaseBoosterScreen", 6, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offers);
        gMEKWorld.offers = c.offers;
        // Has to be -1 again before the offer opens, or the answer of the previous case would
        // close the follow-up before the test could look at it.
        cMEKBuyInFollowUpTestScreen::Answer() = -1;
        ASSERT_TRUE(Open(true, 25.0f));
        Press(Popup::IdBuyIn);
        ASSERT_NE(m_Instance->m_FollowUp, nullptr);
        ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));
        EXPECT_EQ(Current(), c.followUp) << "the purchase pre-empts the offer";
        // An interim result: it says that the offer was pushed aside, and the forwarded answer
        // replaces it once the follow-up has closed.
        EXPECT_EQ(m_Instance->m_Result, cGUIMsgBoxInstance::ResultPreempted);
        EXPECT_EQ(m_Instance->m_FollowUp->m_Priority, 10);
        if (c.offers >= 2) {
            auto* multi = dynamic_cast<cMEKMultiOfferMBoxInstance*>(m_Instance->m_FollowUp.Get());
            ASSERT_NE(multi, nullptr);
            EXPECT_EQ(multi->m_OfferList.m_Count, c.offers);
            // The 30 comes from the timer service's default and not from the 25 seconds the offer
            // was opened with.
            EXPECT_EQ(multi->m_RemainingTime, 30.0f) << "the buy-in popup timer";
            EXPECT_EQ(multi->m_Quiet, 0);
        } else {
            auto* single = dynamic_cast<cMEKBuyBoosterMBoxInstance*>(m_Instance->m_FollowUp.Get());
            ASSERT_NE(single, nullptr);
            EXPECT_EQ(single->m_BoosterIndex, 0);
            EXPECT_EQ(single->m_Quiet, 0);
        }
        // Closes the follow-up, after which the offer returns to the layer and ends without a
        // further press.
        cMEKBuyInFollowUpTestScreen::Answer() = c.answer;
        ASSERT_TRUE(UntilEnded()) << "shown again, it answers as its follow-up did";
        EXPECT_EQ(m_Instance->m_FollowUp->m_Result, c.answer);
        EXPECT_EQ(m_Instance->m_Result, c.result);
        EXPECT_EQ(m_Instance->m_Accepted, c.accepted);
    }
}

TEST_F(MEKBuyInPopupTest, SignedOutOrOfflineTheErrorBoxStopsTheCountdownUntilAcknowledged)
{
    for (bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        gMEKWorld.signedIn = signedIn;
        // One fault at a time: the first pass is signed out but connected, the second signed in
        // but offline.
        gMEKWorld.internet = !signedIn;
        ASSERT_TRUE(Open(true, 20.0f));
        Press(Popup::IdBuyIn);
        EXPECT_EQ(m_Instance->m_FollowUp, nullptr);
        ASSERT_NE(Screen()->GetMessageBox(), nullptr);
        EXPECT_FALSE(Screen()->IsTimerActive());
        const float stopped = m_Instance->m_RemainingTime;
        // These frames add up to 5 s, so an equal time afterwards means that the countdown really
        // stands.
        m_Driver->frames(10, 0.5f);
        EXPECT_EQ(m_Instance->m_RemainingTime, stopped);
        // The box's callback is called directly in place of a press on its button. The box itself
        // is still there afterwards, which is why it is taken away by hand at the end of the pass.
        Screen()->OnSignInError(Screen()->GetMessageBox());
        m_Driver->frames(2, 0.5f);
        EXPECT_LT(m_Instance->m_RemainingTime, stopped) << "the countdown goes on";
        Screen()->GetMessageBox()->Invalidate(true);
        zzgui::endAllBoxes(*m_Driver);
    }
}

} // namespace mekbuyinpopuptest
