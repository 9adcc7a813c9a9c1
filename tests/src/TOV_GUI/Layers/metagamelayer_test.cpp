// The meta-game lines over a table in a match, on the program's movie and
// texts: the penalty rule and the score limit or the time left ("mm:ss",
// halves rounded to the even second, written only when the whole second
// changes, the score limit once the time has run out), shown only on a
// large dot-matrix layout while the dot matrix shows or a game runs, and
// written anew when they come back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/Components/LabelComponents.h"
#include "Game/MetaGame.h"
#include "TOV_GUI/Layers/MetaGameInfoLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/loadrepository.h"
#include "layerstart.h"
#include "string_table.h"
#include "../tovguiengine.h"
#include "support/gui/guishell.h"
#include "support/plainmetagame.h"

namespace {

// Keeps ASCII units and turns all others into a question mark, so an unexpected character shows up
// as a failed comparison.
std::string Utf8(const Qv::PureUcs2& s)
{
    std::string out;
    for (Qv::s32 i = 0; i < s.length(); ++i) {
        out += s.units()[i] < 0x80 ? static_cast<char>(s.units()[i]) : '?';
    }
    return out;
}

// A match of a multiplay-like meta game: its goal, penalty and time left.
class MatchGame : public testsupport::PlainMetaGame {
public:
    bool IsMultiplayLike() const override { return multiplay; }
    float GetTimeLeft() const override { return timeLeft; }

    // False makes the game one that is no match, for which the layer writes no lines.
    bool multiplay = true;
    float timeLeft = 0.0f;
};

// The table as the layer reads it.
class TableQuery : public cMetaGameInfoLayer::cTableQuery {
public:
    // Constructing the query makes it the one the layer asks, so the fixture needs it in place
    // before the layer is started.
    TableQuery() { Set(this); }
    // This and the other overrides ignore the table argument, so the pointer the layer was given
    // is never followed here.
    int GetDMSize(FRTable*) const override { return dmSize; }
    bool IsDotMatrixVisible(FRTable*) const override { return dotMatrix; }
    bool IsGameRunning(FRTable*) const override { return running; }
    cZoruzozMetaGame* GetMetaGame() const override { return game; }

    // The defaults describe a table whose lines show: 2 is the smallest size that counts as large,
    // and a visible dot matrix is enough without a running game.
    int dmSize = 2;
    bool dotMatrix = true;
    bool running = false;
    cZoruzozMetaGame* game = nullptr;
};

// Starts one layer on the program's data for each test, fed by m_Query and m_Game. Tests change
// those two and then run a frame or raise the in-game GUI's events.
class MetaGameLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        StringTable::createInstance();
        m_Query.game = &m_Game;
        // A negative goal is a time limit in seconds, so -300 stands for five minutes and -60
        // reads "1 minute" below; a positive goal is a score. The penalty is a percentage.
        m_Game.m_MatchSettings.goal = -300;
        m_Game.m_MatchSettings.penalty = 10;
        m_Game.timeLeft = 100.0f;
        // The layer only hands its table logic to the query.
        m_Layer = Qv::SharedPointer<cMetaGameInfoLayer>(
            new cMetaGameInfoLayer(Qv::PureString("MetaGameLayer1"), 2, reinterpret_cast<FRTable*>(&m_Query)));
        layerstart::StartLayer(*m_Layer, m_Repository);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the layer is destroyed and released while the
        // string table and the GUI shell it was started on still exist.
        m_Layer->Destroy();
        m_Layer = Qv::SharedPointer<cMetaGameInfoLayer>();
        m_Repository.removeAll();
        StringTable::destroyInstance();
        m_Shell.reset();
    }
    // Raises the events by which the layer learns that the in-game GUI has come up or gone; no
    // frame is run here. The ASSERT leaves only this helper, not the calling test.
    void InGameGUI(bool up)
    {
        cTOVGUIParamHolder* holder = cTOVGUIParamHolder::Get();
        ASSERT_NE(holder, nullptr);
        if (up) {
            holder->GetInGameGUIActivatedEvent().Trigger();
        } else {
            holder->GetInGameGUIDeactivatedEvent().Trigger();
        }
    }
    void Frame() { m_Layer->Process(1.0f / 60.0f); }
    std::string Line(int i) const { return Utf8(m_Layer->GetLineText(i)); }
    // The line's node is visible in the shown movie.
    bool LabelShown(int i) const
    {
        // Both the label's own flag and the node it is bound to must say visible, so a label not
        // carried through to the movie counts as hidden.
        const cGUIQVMovieNodeOwner& owner = m_Layer->GetLabel(i)->GetOwner();
        return owner.IsVisible() && owner.GetNode()->IsVisible();
    }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    Qv::LoadRepository m_Repository;
    TableQuery m_Query;
    MatchGame m_Game;
    Qv::SharedPointer<cMetaGameInfoLayer> m_Layer;
};

TEST_F(MetaGameLayerTest, TimeLeftReadsMinutesAndSecondsWithHalvesToTheEvenSecond)
{
    // The time is rounded to a whole second before it is split into minutes and seconds: 65.5
    // becomes 66 and reads 01:06, 64.5 becomes 64 and reads 01:04, and 59.6 becomes 60 and reads
    // 01:00, never 00:60.
    const struct {
        float left;
        const char* text;
    } cases[] = {{65.5f, "01:06"}, {64.5f, "01:04"}, {5.0f, "00:05"}, {0.4f, "00:00"}, {600.0f, "10:00"},
                 {59.6f, "01:00"}};
    InGameGUI(true);
    for (const auto& c : cases) {
        m_Game.timeLeft = c.left;
        Frame();
        EXPECT_EQ(Line(1), std::string("Time left: ") + c.text) << c.left;
    }
    EXPECT_EQ(Line(0), "Penalty: 10%");
    // Exact halves go to the even neighbour: 2.5 down to 2, 3.5 up to 4, and -0.5 to 0.
    EXPECT_EQ(cMetaGameInfoLayer::RoundSeconds(2.5f), 2);
    EXPECT_EQ(cMetaGameInfoLayer::RoundSeconds(3.5f), 4);
    EXPECT_EQ(cMetaGameInfoLayer::RoundSeconds(-0.5f), 0);
}

TEST_F(MetaGameLayerTest, TheTimeIsWrittenOnlyWhenTheWholeSecondChanges)
{
    m_Game.timeLeft = 65.4f;
    InGameGUI(true);
    // Taken after the lines came up with 65.4, which reads as 65 seconds. The frames that follow
    // add no write, so that value had been written already.
    const int writes = m_Layer->GetLineWrites(1);
    // All three round to 65, the last one although its whole part is 64: the rounded second
    // decides, not the truncated one.
    for (float left : {65.3f, 65.1f, 64.6f}) {
        m_Game.timeLeft = left;
        Frame();
    }
    EXPECT_EQ(m_Layer->GetLineWrites(1), writes);
    // Rounds to 64, the first change of the shown second, and costs exactly one write.
    m_Game.timeLeft = 64.4f;
    Frame();
    EXPECT_EQ(m_Layer->GetLineWrites(1), writes + 1);
    EXPECT_EQ(Line(1), "Time left: 01:04");
    EXPECT_EQ(m_Layer->GetSecondsShown(), 64);
}

TEST_F(MetaGameLayerTest, ANegativeTimeLeftShowsTheScoreLimitAndAScoreGoalShowsItsLimit)
{
    m_Game.m_MatchSettings.goal = -60;
    InGameGUI(true);
    // Once the time left is below zero the line turns from the time to the limit itself, here 60
    // seconds.
    m_Game.timeLeft = -2.0f;
    Frame();
    EXPECT_EQ(Line(1), "Score limit: 1 minute");

    m_Game.m_MatchSettings.goal = 5000000;
    m_Game.m_MatchSettings.penalty = 0;
    // Taking the GUI down and up again makes the layer read the changed settings; the lines are
    // right without a frame in between. A penalty of 0 reads "none".
    InGameGUI(false);
    InGameGUI(true);
    EXPECT_EQ(Line(0), "Penalty: none");
    EXPECT_EQ(Line(1), "Score limit: 5 million");
}

TEST_F(MetaGameLayerTest, HidingAndShowingTheLinesWritesThemAnew)
{
    m_Game.timeLeft = 30.0f;
    InGameGUI(true);
    Frame();
    ASSERT_TRUE(m_Layer->IsShown());
    EXPECT_TRUE(LabelShown(0));
    EXPECT_TRUE(LabelShown(1));
    // Counted while the lines show, so that the later checks see only the writes caused by hiding
    // and showing.
    const int penaltyWrites = m_Layer->GetLineWrites(0);
    const int goalWrites = m_Layer->GetLineWrites(1);

    m_Query.dotMatrix = false; // no game runs either
    Frame();
    EXPECT_FALSE(m_Layer->IsShown());
    EXPECT_FALSE(LabelShown(0));
    EXPECT_FALSE(LabelShown(1));
    // A second hidden frame, to show that the penalty line is not written while nobody can see it.
    Frame();
    EXPECT_EQ(m_Layer->GetLineWrites(0), penaltyWrites);

    // A running game is enough to bring the lines back although the dot matrix stays hidden.
    m_Query.running = true;
    Frame();
    EXPECT_TRUE(m_Layer->IsShown());
    EXPECT_TRUE(LabelShown(0));
    EXPECT_EQ(m_Layer->GetLineWrites(0), penaltyWrites + 1) << "the penalty line again";
    EXPECT_EQ(m_Layer->GetLineWrites(1), goalWrites + 2) << "the empty time text, then the time";
    EXPECT_EQ(Line(1), "Time left: 00:30");
}

TEST_F(MetaGameLayerTest, TheLinesShowOnlyOnALargeDotMatrixLayout)
{
    // The lines show if the size is above 1 and either the dot matrix is visible or a game runs.
    // Sizes 0 and 1 fail even with both; size 3 fails with neither.
    const struct {
        int size;
        bool dotMatrix;
        bool running;
        bool shown;
    } cases[] = {{0, true, true, false}, {1, true, true, false}, {2, true, false, true}, {3, false, true, true},
                 {3, false, false, false}, {2, true, true, true}};
    InGameGUI(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.dotMatrix << " " << c.running);
        m_Query.dmSize = c.size;
        m_Query.dotMatrix = c.dotMatrix;
        m_Query.running = c.running;
        // One frame has to carry each change, in both directions, as the cases share one layer and
        // switch between hidden and shown.
        Frame();
        EXPECT_EQ(m_Layer->IsShown(), c.shown);
        EXPECT_EQ(LabelShown(0), c.shown);
        EXPECT_EQ(LabelShown(1), c.shown);
        EXPECT_EQ(m_Layer->IsLargeDisplay(), c.size > 1);
    }
    // Coming up on a small layout: the movie shows, the lines do not.
    m_Query.dmSize = 1;
    // The size is read again on activation: without a frame the labels are hidden, though the
    // movie itself is up.
    InGameGUI(false);
    InGameGUI(true);
    EXPECT_TRUE(m_Layer->GetMovie()->IsShown());
    EXPECT_FALSE(LabelShown(0));
}

TEST_F(MetaGameLayerTest, ItFollowsTheInGameGUIAndAGameThatIsNoMatchWritesNothing)
{
    EXPECT_FALSE(m_Layer->IsActive());
    InGameGUI(true);
    EXPECT_TRUE(m_Layer->IsActive());
    EXPECT_TRUE(m_Layer->GetMovie()->IsShown());
    InGameGUI(false);
    EXPECT_FALSE(m_Layer->IsActive());
    EXPECT_FALSE(m_Layer->GetMovie()->IsShown());

    // With no match there is nothing to write, so the count stands still. IsTextSet is true all
    // the same and is therefore no proof that a line was written.
    m_Game.multiplay = false;
    const int writes = m_Layer->GetLineWrites(0);
    InGameGUI(true);
    Frame();
    EXPECT_EQ(m_Layer->GetLineWrites(0), writes);
    EXPECT_TRUE(m_Layer->IsTextSet());
}

TEST_F(MetaGameLayerTest, ALayerWithoutATableStaysInactive)
{
    // Created by class name through the registry, so no table is passed to it as the fixture does
    // for its own layer. Without one, the activation event below must leave it inactive.
    cObjectPtr object = cClassRTIRegistry::GetInstance()->GetClass("cMetaGameInfoLayer")->CreateObject();
    Qv::SharedPointer<cMetaGameInfoLayer> layer(object.Cast<cMetaGameInfoLayer>());
    ASSERT_NE(layer.get(), nullptr);
    Qv::LoadRepository repository;
    layerstart::StartLayer(*layer, repository);
    InGameGUI(true);
    EXPECT_FALSE(layer->IsActive());
    layer->Destroy();
}

} // namespace
