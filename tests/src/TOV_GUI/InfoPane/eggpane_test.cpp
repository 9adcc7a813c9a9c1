// The unlock-progress pane on the program's own pane movie, hosted as a
// screen of a screen layer: the three steps over the unlock-progress
// test fake for completion bits, targets and cumulative scores, with and
// without a running single game (a fake table game), the bars' texts and
// fills, the open and closed looks, the header, and the pane's place in the
// rotation while unlock progress is enabled.
#include <gtest/gtest.h>

#include <string>

#include "GUI/Movie/GUIQVMovieNode.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "TOV_GUI/InfoPane/MEK/KOREggsUnlockProgressPane.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "lbpanekit.h"
#include "net.h"
#include "table_info_holder.h"

namespace {

using Catalogue = zzgui::TestCatalogue;
using Progress = cKOREggUnlockProgressHandler::sTableProgress;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;

// A table game under the menus with the scores a test sets.
class EggTableGame : public cRunningTableGame {
public:
    // The cases use type 0 for a running single game and 2 for a hot-seat game. With type 2 the
    // pane is expected to ignore both scores and show the same target without a bar as it does
    // with no game registered.
    int GetRunningGameType() const override { return type; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return true; }
    bool HasTableGuideState() const override { return false; }
    long long GetRunningGameScore() const override { return gameScore; }
    long long GetRunningBallScore() const override { return ballScore; }

    int type = 0;
    long long gameScore = 0;
    long long ballScore = 0;
};

using zzpane::Narrow;
using zzpane::Seen;

// What one step shows: its state text, target text, value text, whether
// the bar shows (and its fill) and whether the egg is open.
struct Step {
    // The two texts take turns in the cases: a step with a bar leaves desc empty and names its
    // goal in target, while a step without a bar puts its line in desc and leaves target and value
    // empty.
    std::string desc;
    std::string target;
    std::string value;
    bool bar;
    float fill;
    bool open;
};

// The progress handler, the registered game and the unlock parameter are global, so the fixture
// resets them around its tests. Without that, one test's scores or enabled parameter would carry
// over into the next.
class EggPaneTest : public zzpane::PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before the rest relies on a working screen.
        if (HasFatalFailure())
            return;
        EggUnlockProgressHandler().ClearProgressForTest();
        // The product's configuration answers the pane.
        cKOROnlineConfig::Get();
        cRunningTableGame::Set(nullptr);
    }
    void TearDown() override
    {
        // An ASSERT that ends a test early skips the test's own Set(nullptr). This call then drops
        // the pointer to a game object that lived on the test's stack.
        cRunningTableGame::Set(nullptr);
        EggUnlockProgressHandler().ClearProgressForTest();
        Parameters::ParameterUseEggProgressUnlock2().SetLocalValue(false);
        PaneTest::TearDown();
    }
    cKOREggsUnlockProgressPane* Pane() { return Handler<cKOREggsUnlockProgressPane>("Eggs"); }
    void Expect(const cKOREggsUnlockProgressPane& pane, int index, const Step& step)
    {
        // The index counts from 0 while the trace names steps from 1, so index 2 is reported as
        // "step 3".
        SCOPED_TRACE("step " + std::to_string(index + 1));
        const cKOREggsUnlockProgressPane::sEggInfo& egg = pane.GetEgg(index);
        EXPECT_EQ(Narrow(egg.m_DescShown.view()), step.desc);
        EXPECT_EQ(Narrow(egg.m_DescProgressShown.view()), step.target);
        EXPECT_EQ(Narrow(egg.m_ProgressTextShown.view()), step.value);
        // The pane's own record of the bar and the visibility of its movie node are compared
        // separately, so a flag that is set without the node following it fails here. The fill is
        // compared only for a bar that shows, because a step without one makes no promise about
        // it.
        EXPECT_EQ(egg.m_BarShown, step.bar);
        EXPECT_EQ(Seen(egg.m_Progress), step.bar);
        if (step.bar) {
            EXPECT_FLOAT_EQ(egg.m_Fill, step.fill);
        }
        // Open and closed looks must be opposites: a step that shows both nodes, or neither, fails
        // one of these two lines.
        EXPECT_EQ(Seen(egg.m_Open), step.open);
        EXPECT_EQ(Seen(egg.m_Close), !step.open);
    }
};

TEST_F(EggPaneTest, TheThreeStepsFollowTheProgressAndTheRunningGame)
{
    struct Case {
        const char* what;
        Progress progress;
        int gameType; // -9: no game
        long long gameScore;
        long long ballScore;
        Step steps[3];
    };
    // A locked step names the step that has to be done before it: "first1" for step 2 and "first2"
    // for step 3.
    const Step locked2 = {"first1", "", "", false, 0.0f, false};
    const Step locked3 = {"first2", "", "", false, 0.0f, false};
    const Step done = {"done", "", "", false, 0.0f, true};
    // Progress is written as completion bits, target over all games, score so far, one-game target
    // and one-ball target. A running single game adds to the score so far: 300 + 200 = 500 of
    // 1,000 fills 0.5. Later steps use that game's scores alone: 1,200 / 5,000 = 0.24 and 300 /
    // 2,000 = 0.15. In the last case bits of 2 leave step 1 counting (400 + 100 = 500), while step
    // 2 is open and still says "first1", and step 3 already counts the ball: 50 / 2,000 = 0.025.
    const Case cases[] = {
        {"a table without progress: 0/0 and an empty bar", {}, -9, 0, 0,
         {{"", "all(0)", "0/0", true, 0.0f, false}, locked2, locked3}},
        {"past the target with bit 0 clear: the target twice, a full bar", {0, 1000, 2500, 5000, 2000}, -9, 0, 0,
         {{"", "all(1,000)", "1,000/1,000", true, 1.0f, false}, locked2, locked3}},
        {"a negative value shows 0", {0, 1000, -50, 5000, 2000}, -9, 0, 0,
         {{"", "all(1,000)", "0/1,000", true, 0.0f, false}, locked2, locked3}},
        {"a target below 0 is an empty bar", {0, -5, 10, 5000, 2000}, -9, 0, 0,
         {{"", "all(-5)", "0/0", true, 0.0f, false}, locked2, locked3}},
        {"a running single game adds its score", {0, 1000, 300, 5000, 2000}, 0, 200, 0,
         {{"", "all(1,000)", "500/1,000", true, 0.5f, false}, locked2, locked3}},
        {"step 1 done and no game: the one-game target without a bar", {1, 1000, 1000, 5000, 2000}, -9, 0, 0,
         {done, {"game(5,000)", "", "", false, 0.0f, false}, locked3}},
        {"step 1 done in a single game: the game's score", {1, 1000, 1000, 5000, 2000}, 0, 1200, 0,
         {done, {"", "game(5,000)", "1,200/5,000", true, 0.24f, false}, locked3}},
        {"steps 1 and 2 done in a single game: the ball's score", {3, 1000, 1000, 5000, 2000}, 0, 4000, 300,
         {done, done, {"", "ball(2,000,1)", "300/2,000", true, 0.15f, false}}},
        {"a hot-seat game counts as not running", {3, 1000, 1000, 5000, 2000}, 2, 4000, 300,
         {done, done, {"ball(2,000,1)", "", "", false, 0.0f, false}}},
        {"every step done", {7, 1000, 1000, 5000, 2000}, 0, 4000, 300, {done, done, done}},
        {"step 3 is decided by bit 1 alone", {2, 1000, 400, 5000, 2000}, 0, 100, 50,
         {{"", "all(1,000)", "500/1,000", true, 0.5f, false}, {"first1", "", "", false, 0.0f, true},
          {"", "ball(2,000,1)", "50/2,000", true, 0.025f, false}}},
    };
    Show("Eggs");
    cKOREggsUnlockProgressPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    EggTableGame game;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Progress and game are put in place before the pane is processed, because the redraw
        // caused by the table change below reads them.
        EggUnlockProgressHandler().SetProgressForTest(Catalogue::ActiveTable, c.progress);
        game.type = c.gameType;
        game.gameScore = c.gameScore;
        game.ballScore = c.ballScore;
        cRunningTableGame::Set(c.gameType == -9 ? nullptr : &game);
        // Another table first: the change to the active table redraws.
        pane->ProcessPane(true, Catalogue::BaseTable, gTableInfoHolder.FindTableInfoByContextID(Catalogue::BaseTable));
        pane->ProcessPane(true, Catalogue::ActiveTable,
                          gTableInfoHolder.FindTableInfoByContextID(Catalogue::ActiveTable));
        // If the pane had not taken the table, the steps would still be those of the other table,
        // so comparing them would only add noise.
        ASSERT_EQ(pane->GetTableID(), int(Catalogue::ActiveTable));
        for (int i = 0; i < 3; ++i)
            Expect(*pane, i, c.steps[i]);
    }
    cRunningTableGame::Set(nullptr);
}

TEST_F(EggPaneTest, TheTableFollowsOnlyCatalogueTablesAndTheHeaderNamesIt)
{
    Show("Eggs");
    cKOREggsUnlockProgressPane* pane = Pane();
    ASSERT_EQ(pane->GetTableID(), -1);
    EXPECT_EQ(Narrow(pane->GetHeaderText()), "") << "no table yet";
    pane->ProcessPane(false, Catalogue::ActiveTable, gTableInfoHolder.FindTableInfoByContextID(Catalogue::ActiveTable));
    EXPECT_EQ(pane->GetTableID(), int(Catalogue::ActiveTable)) << "the online state does not matter";
    EXPECT_EQ(Narrow(pane->GetHeaderText()),
              Narrow(gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable)->GetName()));
    // Outside the catalogue, or an index past its end: the table stays.
    pane->ProcessPane(true, 999, -1);
    // Three past the number of entries is an index no table has, given with an id that is unknown
    // too. The pane has to reject it without reading the catalogue at that place.
    pane->ProcessPane(true, 998, gTableInfoHolder.entries.getCount() + 3);
    EXPECT_EQ(pane->GetTableID(), int(Catalogue::ActiveTable));
}

TEST_F(EggPaneTest, ThePaneIsAPageOnlyWhileUnlockProgressIsEnabled)
{
    Show("Eggs");
    cKOREggsUnlockProgressPane* pane = Pane();
    // The parameter is set to both values explicitly, so the result does not depend on its default
    // or on an earlier test.
    Parameters::ParameterUseEggProgressUnlock2().SetLocalValue(false);
    EXPECT_FALSE(pane->IsDataValid());
    Parameters::ParameterUseEggProgressUnlock2().SetLocalValue(true);
    EXPECT_TRUE(pane->IsDataValid());
}

TEST_F(EggPaneTest, AHiddenPaneDrawsWhenActivated)
{
    // Bit 0 is set and no game is registered, so once drawn, step 1 reads "done" and step 2 shows
    // its one-game target without a bar.
    EggUnlockProgressHandler().SetProgressForTest(Catalogue::ActiveTable, Progress{1, 1000, 1000, 5000, 2000});
    cKOREggsUnlockProgressPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    // Not shown yet: the table is taken, nothing drawn.
    pane->ProcessPane(true, Catalogue::ActiveTable, gTableInfoHolder.FindTableInfoByContextID(Catalogue::ActiveTable));
    EXPECT_EQ(Narrow(pane->GetEgg(0).m_DescShown.view()), "");
    // There is no further ProcessPane after this, so the texts can come only from the activation,
    // which draws the table taken while hidden.
    Show("Eggs");
    EXPECT_EQ(Narrow(pane->GetEgg(0).m_DescShown.view()), "done");
    EXPECT_EQ(Narrow(pane->GetEgg(1).m_DescShown.view()), "game(5,000)");
}

} // namespace
