// The result events over labels of a test group, with the fast random
// generator seeded and the menu sounds recorded: count-ups (their first and
// last steps, sounds and texts), the pause between two events, skipping,
// restoring, the progress fraction, the trophy flip and the event limit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/Components/GUIComponent.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "achievement_handler.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Layers/GUIAchiFlipLayer.h"
#include "TOV_GUI/Screens/ZIR2/ResultEventHandler.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "base/random.h"
#include "../screentestkit.h"
#include "support/gui/offerpopups.h"
#include "support/gui/screenfixtures.h"
#include "support/logcapture.h"

namespace {

// Takes the length without the terminator. Meant for ASCII captions, in line with asciiOf, which
// the tests use to read the shown texts back.
Qv::Ucs2 Text(const char* ascii)
{
    Qv::Ucs2 text;
    text.set(ascii, static_cast<Qv::s32>(std::char_traits<char>::length(ascii)));
    return text;
}

// A custom event that takes a number of steps and counts its calls.
class CountingEvent : public cResultEventHandlerCustomEvent {
public:
    explicit CountingEvent(int steps, bool skippable = true) : m_Steps(steps), m_Skippable(skippable) {}
    void Init() override { ++inits; }
    // Counts first and compares then, so an event with one step completes on its first call and
    // one with three on its third. Further calls would go on returning true.
    bool Process() override { return ++processed >= m_Steps; }
    void Skip() override { ++skipped; }
    bool IsSkippable() const override { return m_Skippable; }
    int inits = 0;
    int processed = 0;
    int skipped = 0;

private:
    int m_Steps;
    bool m_Skippable;
};

class ResultEventsTest : public ::testing::Test {
protected:
    // The recorder has to exist before any event plays a sound, and the fixed seed makes the runs
    // repeatable. The labels get the ids 0 to 7, so tests may use label ids up to 7.
    void SetUp() override
    {
        m_Sounds = std::make_unique<zzgui::RecordingMenuSounds>();
        Qv::fastRandom.setState(12345);
        for (int id = 0; id < 8; ++id)
            new cSimpleLabelComponent(&m_Group, Qv::SharedPointer<cGUIQVMovie>(), Qv::PureString("Root.Label"), id,
                                      false); // joins the group, which owns it
        m_Handler.SetComponentGroup(&m_Group);
    }
    void TearDown() override { m_Sounds.reset(); }

    // Events take the sound's id, not its slot, so the slot is looked up in the global sound
    // table. The recorder then reports the sound by its sample name.
    int Sound(int slot) const { return gGUISFX.GetSFX(slot); }
    std::string Shown(int index) const { return zzgui::asciiOf(m_Handler.GetEvent(index).m_Shown.view()); }
    int Count(const char* sample) const
    {
        int n = 0;
        for (const std::string& s : m_Sounds->plays)
            n += s == sample ? 1 : 0;
        return n;
    }
    // Calls until the current index moves past the event; the calls taken.
    int RunEvent(int index, int limit = 500)
    {
        int calls = 0;
        // The limit keeps a stuck event from hanging the test; the returned 500 then fails the
        // caller's check. StartProcessing must come first, as the index stays at -1 without it and
        // the loop would run to the limit.
        while (m_Handler.GetCurrentIndex() <= index && calls < limit) {
            m_Handler.ProcessEvents();
            ++calls;
        }
        return calls;
    }

    std::unique_ptr<zzgui::RecordingMenuSounds> m_Sounds;
    GUI::cGUIComponentGroup m_Group;
    // Declared after the group it points to, so it is destroyed before the group and its labels.
    cResultEventHandler m_Handler;
};

// A null endSound means that no sound at all may be played. A count from zero to zero still
// finishes with its sound, while a negative target shows the bare prefix without digits and stays
// silent. 2,500,000,000 is shortened to millions, 1,234,567 is written out.
TEST_F(ResultEventsTest, ScoreCountsTableOfFirstRunsTextsAndSounds)
{
    struct Case {
        const char* name;
        char prefix;
        Qv::s64 start;
        Qv::s64 target;
        int firstRunCalls; // calls to complete (-1: more than one)
        const char* text;  // the final text
        const char* endSound;
    } const cases[] = {
        {"zero from zero", 0, 0, 0, 1, "0", "sr_csatt2"},
        {"negative target", '+', 0, -5, 1, "+", nullptr},
        {"prefixed sum", '=', 0, 1234567, -1, "= 1,234,567", "sr_csatt2"},
        {"millions from the limit on", '*', 0, 2500000000LL, -1, "* 2,500M", "sr_csatt2"},
    };
    for (const Case& c : cases) {
        // Puts the index back to -1, so that each row's event is number 0 again; the recorded
        // sounds are cleared for the same reason.
        m_Handler.ResetEvents(false);
        m_Sounds->plays.clear();
        m_Handler.AddScoreCountEvent(1, 2, Text("CAPTION"), c.prefix, c.target, Sound(cGUISFX::SRClap2), false,
                                     c.start);
        m_Handler.StartProcessing();
        const int calls = RunEvent(0);
        if (c.firstRunCalls > 0) {
            EXPECT_EQ(calls, c.firstRunCalls) << c.name;
        } else {
            EXPECT_GE(calls, 30) << c.name;
            EXPECT_LE(calls, 60) << c.name;
        }
        EXPECT_EQ(Shown(0), c.text) << c.name;
        EXPECT_EQ(m_Handler.GetCurrentIndex(), 1) << c.name;
        if (c.endSound) {
            ASSERT_FALSE(m_Sounds->plays.empty()) << c.name;
            EXPECT_EQ(m_Sounds->plays.back(), c.endSound) << c.name;
            EXPECT_EQ(Count(c.endSound), 1) << c.name;
        } else {
            EXPECT_TRUE(m_Sounds->plays.empty()) << c.name;
        }
    }
}

TEST_F(ResultEventsTest, ACountUpTicksOncePerCallAndNeverPassesItsTarget)
{
    const Qv::s64 target = 123456789;
    m_Handler.AddScoreCountEvent(-1, 3, Qv::PureUcs2(), 0, target, Sound(cGUISFX::SRClap1), true, 0);
    m_Handler.StartProcessing();
    int calls = 0;
    Qv::s64 last = 0;
    while (m_Handler.GetCurrentIndex() == 0 && calls < 100) {
        m_Handler.ProcessEvents();
        ++calls;
        const Qv::s64 now = m_Handler.GetEvent(0).m_Current;
        EXPECT_LE(now, target);
        // The value must grow on every call, also on the last, so the final step is never an idle
        // one.
        EXPECT_GT(now, last) << "call " << calls;
        last = now;
        // Exactly one sound per call: a count of 40 calls gives 39 ticks and one end sound. The
        // check is fatal so that one extra sound does not fail every later call as well.
        ASSERT_EQ(static_cast<int>(m_Sounds->plays.size()), calls);
    }
    EXPECT_GE(calls, 30);
    EXPECT_LE(calls, 60);
    EXPECT_EQ(last, target);
    EXPECT_EQ(Count("sr_count"), calls - 1);
    EXPECT_EQ(m_Sounds->plays.back(), "sr_csatt1");
    EXPECT_EQ(Shown(0), "123,456,789");
}

TEST_F(ResultEventsTest, TheNextEventStartsOnTheFortyFifthCallAfterOneCompleted)
{
    CountingEvent first(1);
    CountingEvent second(3);
    m_Handler.AddCustomEvent(first);
    m_Handler.AddCustomEvent(second);
    // Init runs when the event is added, not when its turn comes.
    EXPECT_EQ(first.inits, 1);
    EXPECT_EQ(m_Handler.GetCurrentIndex(), -1);
    m_Handler.ProcessEvents();
    EXPECT_EQ(first.processed, 0) << "nothing runs before the start";
    m_Handler.StartProcessing();
    m_Handler.ProcessEvents();
    EXPECT_EQ(first.processed, 1) << "the first event runs on the first call";
    // The call that completed the first event does not count towards the pause. The 44 calls after
    // it do nothing for the second event, and the next one runs it.
    for (int call = 1; call < 45; ++call) {
        m_Handler.ProcessEvents();
        EXPECT_EQ(second.processed, 0) << "call " << call;
    }
    m_Handler.ProcessEvents();
    EXPECT_EQ(second.processed, 1) << "the 45th call";
    m_Handler.ProcessEvents();
    m_Handler.ProcessEvents();
    EXPECT_EQ(second.processed, 3) << "a running event runs on every call";
    EXPECT_EQ(m_Handler.GetCurrentIndex(), 2);
}

TEST_F(ResultEventsTest, SkipStopsOnANonSkippableLastEventWhichThenRuns)
{
    CountingEvent custom(2, false);
    m_Handler.AddScoreCountEvent(0, 1, Text("A"), 0, 500, Sound(cGUISFX::SRClap2), false, 0);
    m_Handler.AddScoreCountEvent(2, 3, Text("B"), '+', 700, Sound(cGUISFX::SRClap2), false, 0);
    m_Handler.AddCustomEvent(custom);
    m_Handler.StartProcessing();
    m_Handler.ProcessEvents();
    // Both counts, the running one and the one not yet begun, jump to their final texts. The
    // custom event is neither skipped nor run by this call; it only becomes current.
    m_Handler.SkipEvents();
    EXPECT_EQ(m_Handler.GetCurrentIndex(), 2);
    EXPECT_EQ(Shown(0), "500");
    EXPECT_EQ(Shown(1), "+ 700");
    EXPECT_EQ(custom.skipped, 0);
    // Skipping leaves no pause behind, so the two steps take just two calls.
    m_Handler.ProcessEvents();
    m_Handler.ProcessEvents();
    EXPECT_EQ(custom.processed, 2);
    EXPECT_EQ(m_Handler.GetCurrentIndex(), 3);
}

TEST_F(ResultEventsTest, RestoreBeforeTheStartCompletesWithoutShowingAnything)
{
    m_Handler.AddScoreCountEvent(0, 1, Text("A"), 0, 500, Sound(cGUISFX::SRClap2), false, 0);
    m_Handler.RestoreEvents();
    EXPECT_EQ(m_Handler.GetCurrentIndex(), 1);
    EXPECT_TRUE(m_Handler.GetEvent(0).m_Shown.isEmpty());
    EXPECT_TRUE(m_Sounds->plays.empty());
}

TEST_F(ResultEventsTest, RestoreDuringACountUpShowsItsFinalValueAndTheNextStartsAtOnce)
{
    CountingEvent next(5);
    m_Handler.AddScoreCountEvent(0, 1, Text("A"), 0, 900000, Sound(cGUISFX::SRClap2), false, 0);
    m_Handler.AddScoreCountEvent(2, 3, Text("B"), '=', 4000, Sound(cGUISFX::SRClap2), false, 0);
    m_Handler.AddCustomEvent(next);
    m_Handler.StartProcessing();
    RunEvent(0);
    // The 45th call after the first event is already the second one's first step, so it has made
    // four steps here. A count takes at least 30, so it is still on its way, which the next two
    // assertions confirm.
    for (int i = 0; i < 45 + 3; ++i)
        m_Handler.ProcessEvents();
    ASSERT_EQ(m_Handler.GetCurrentIndex(), 1);
    ASSERT_LT(m_Handler.GetEvent(1).m_Current, 4000);
    m_Handler.RestoreEvents();
    EXPECT_EQ(Shown(0), "900,000");
    EXPECT_EQ(Shown(1), "= 4,000");
    EXPECT_EQ(m_Handler.GetCurrentIndex(), 2);
    // Restoring drops the 45-call pause that a normal completion would leave before the next
    // event.
    m_Handler.ProcessEvents();
    EXPECT_EQ(next.processed, 1);
}

TEST_F(ResultEventsTest, APlaceChangeWithEqualRowsCompletesOnItsSixtiethCallWithoutMovement)
{
    // The event is given only the plain pointer, so this shared pointer must keep the description
    // alive until the event is done.
    Qv::SharedPointer<SingleResultLBDesc> description(new SingleResultLBDesc);
    ASSERT_EQ(description->GetOldRow(), description->GetNewRow());
    m_Handler.AddPlaceChangeEvent(description.get(), nullptr, 5, 9);
    m_Handler.StartProcessing();
    EXPECT_EQ(RunEvent(0), 60);
    EXPECT_FALSE(description->AreRowsMoved());
    EXPECT_FALSE(description->IsPlaceChangePending());
}

TEST_F(ResultEventsTest, ResetKeepsTheIndexOnlyWhenAsked)
{
    CountingEvent a(1);
    m_Handler.AddCustomEvent(a);
    m_Handler.StartProcessing();
    m_Handler.ProcessEvents();
    m_Handler.ResetEvents(true);
    EXPECT_EQ(m_Handler.GetCurrentIndex(), 1);
    EXPECT_EQ(m_Handler.GetEventCount(), 0);
    // Event a has just completed, so a pause was due; the reset clears it even though the index is
    // kept. The index may therefore be 1 with no events left.
    EXPECT_EQ(m_Handler.GetCountdown(), 0);
    m_Handler.ResetEvents(false);
    EXPECT_EQ(m_Handler.GetCurrentIndex(), -1);
}

TEST_F(ResultEventsTest, CurrentScoreCountsFormatTheirTextAndProgress)
{
    // "%n" in the caption is the place of the number, and the empty node owner and null pointer
    // show that the count works without them.
    m_Handler.AddCurrentScoreCountEvent(cGUIQVMovieNodeOwner(), Text("SCORE %n"), 2000,
                                        Sound(cGUISFX::SRClap1), 0, nullptr, 0);
    m_Handler.StartProcessing();
    const int calls = RunEvent(0);
    EXPECT_GE(calls, 30);
    EXPECT_LE(calls, 60);
    EXPECT_EQ(Shown(0), "SCORE 2,000");

    struct Case {
        Qv::s64 value;
        Qv::s64 maximum;
        float fraction;
    } const cases[] = {
        {50, 200, 0.25f}, {300, 200, 1.0f}, {-5, 200, 0.0f}, {0, 0, 0.0f} /* no number */, {7, 0, 1.0f} /* infinite */,
    };
    for (const Case& c : cases) {
        // The fraction is kept between 0 and 1: 50 of 200 gives 0.25, 300 of 200 would be 1.5 and
        // becomes 1, and -5 becomes 0. A maximum of 0 makes the division no number for 0 and
        // infinite for 7, which must come out as 0 and 1.
        EXPECT_FLOAT_EQ(cResultEventHandler::ProgressFraction(c.value, c.maximum), c.fraction)
            << c.value << " of " << c.maximum;
    }
}

TEST_F(ResultEventsTest, A128thEventIsRefusedWithOneLogLine)
{
    // The handler keeps references to the events. Holding each by pointer means a growing vector
    // moves only the pointers, and the events stay where they are.
    std::vector<std::unique_ptr<CountingEvent>> events;
    for (int i = 0; i < cResultEventHandler::MaxEvents; ++i) {
        events.push_back(std::make_unique<CountingEvent>(1));
        m_Handler.AddCustomEvent(*events.back());
    }
    CountingEvent extra(1);
    zztest::LogCapture log(GUI::log_gui);
    m_Handler.AddCustomEvent(extra);
    EXPECT_EQ(m_Handler.GetEventCount(), 127);
    // A refused event is not even initialised, so it must not rely on Init having run.
    EXPECT_EQ(extra.inits, 0);
    EXPECT_EQ(log.countContaining("left out"), 1);
    m_Handler.StartProcessing();
    m_Handler.SkipEvents();
    EXPECT_EQ(m_Handler.GetCurrentIndex(), 127) << "the index never wraps";
}

class TrophyEventTest : public ResultEventsTest {
protected:
    void SetUp() override
    {
        ResultEventsTest::SetUp();
        cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
        cZoruzozAchievementHandler::sSocialTrophyGroup group;
        // The id 77 differs from the group's place 0, so mixing up the two would be noticed.
        group.m_Id = 77;
        group.m_Trophies.push_back({501, "N", "D", "DONE", ""});
        group.m_Trophies.push_back({502, "N", "D", "DONE", ""});
        achievements.m_SocialTrophyGroups.push_back(group);
    }
    void TearDown() override
    {
        // The achievement handler is global and would pass the groups on to later tests. The layer
        // is removed only if the test added one.
        cZoruzozAchievementHandler::Get().m_SocialTrophyGroups.clear();
        if (m_Layer)
            GUI::gGUI.RemoveGUILayer(m_Layer);
        ResultEventsTest::TearDown();
    }
    cGUIAchiFlipLayer* AddLayer()
    {
        m_Layer = new cGUIAchiFlipLayer;
        m_Layer->SetLayerName(Qv::PureString("AchiFlip"));
        GUI::gGUI.AddGUILayer(m_Layer);
        return m_Layer;
    }
    cGUIAchiFlipLayer* m_Layer = nullptr;
};

TEST_F(TrophyEventTest, TheTrophyIsFoundAmongTheGroups)
{
    // 502 is the second trophy of the group, hence index 1. An id found in no group gives -1.
    const cRSAchiEvent found(502);
    EXPECT_EQ(found.m_Group, 77) << "the group's id, not its place";
    EXPECT_EQ(found.m_Index, 1);
    EXPECT_TRUE(found.m_Pending);
    const cRSAchiEvent missing(9);
    EXPECT_EQ(missing.m_Index, -1);
}

TEST_F(TrophyEventTest, WithoutTheFlipLayerItCompletesAtOnce)
{
    cRSAchiEvent trophy(501);
    EXPECT_TRUE(trophy.Process());
}

TEST_F(TrophyEventTest, ItQueuesOnceCompletesWhileTheFlipShowsAndWaitsWhenItDoesNot)
{
    cGUIAchiFlipLayer* layer = AddLayer();
    cRSAchiEvent trophy(502);
    // The first call hands the trophy to the layer, which starts the flip and clears m_Pending;
    // later calls only ask whether the flip is showing.
    EXPECT_FALSE(trophy.Process()) << "queued";
    EXPECT_FALSE(trophy.m_Pending);
    EXPECT_TRUE(layer->IsActive());
    EXPECT_TRUE(trophy.Process()) << "complete while the flip shows";

    // The flip over: the event stays current until the sequence is skipped.
    layer->Deactivate();
    // The event is added with m_Pending already false, so processing does not queue it again. With
    // the flip over, Process keeps returning false and the index stays at 0 until the skip.
    m_Handler.AddCustomEvent(trophy);
    m_Handler.StartProcessing();
    for (int i = 0; i < 5; ++i)
        m_Handler.ProcessEvents();
    EXPECT_EQ(m_Handler.GetCurrentIndex(), 0);
    EXPECT_EQ(layer->GetQueueCount(), 0) << "queued only once";
    m_Handler.SkipEvents();
    EXPECT_EQ(m_Handler.GetCurrentIndex(), 1);
    EXPECT_FALSE(layer->IsActive());
}

} // namespace
