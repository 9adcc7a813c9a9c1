// The classic layer and its events on a table made in code: a text logic
// file with the display controller, a font, a message template, an
// animation, a recording sound, lamp and score board, and probes on every
// event signal. Traces of showing, forwarding, clearing, queueing and the
// reports' texts, with the event queue off and on; locked frames, the
// finished signal, priorities and state values; a stored state in the
// middle of a show restored into a fresh table (same remaining trace and
// dots) and a hot-seat restore that clears; no allocation in a steady frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CFrond/WYN/DotMatrixLayer.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYNLightController.h"
#include "game_flow.h"
#include "base/memoryinputstream.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "support/allocationcount.h"
#include "support/logic/logichost.h"
#include "support/logic/logicinterface.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"

#include "dmdlayertable.h"

using namespace dmdtest;

TEST_F(DotMatrixLayerTest, ShownEventRunsItsPartsAndReportsEachEnd)
{
    Table t(eventLines("A", {"msg = m", "animation = anim", "sound = snd", "lamp = lamp", "score = 250",
                             "scoreGeometry = 'hole'"},
                       kAll));
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.layer->Priority, 25);
    EXPECT_EQ(t.other->Priority, 30);
    t.call("A");
    EXPECT_EQ(t.trace(), "-1:board.score(250@hole) -1:Lamp.activate() -1:Snd.play() -1:A.emitted(250)");
    EXPECT_TRUE(t.layer->Run);
    EXPECT_EQ(t.layer->GetState(), 3);
    t.step();
    // The animation's frame under the message.
    EXPECT_EQ(t.dots(1).substr(0, 4), "#---");
    t.step(20);
    EXPECT_EQ(t.trace(), "7:A.anim_end(250) 12:A.msg_end(250) 12:A.last_message_end(250) 12:Layer.finished()");
    EXPECT_FALSE(t.layer->Run);
    EXPECT_FALSE(t.host.dmd->HasLayer(t.layer));
    EXPECT_TRUE(t.layer->IsEmpty());
}

TEST_F(DotMatrixLayerTest, ChainedEventStartsInTheFirstOnesAnimationEnd)
{
    auto lines = join({eventLines("A", {"animation = anim"}, {"emitted"}),
                       eventLines("B", {"msg = m"}, {"emitted", "msg_end", "last_message_end"}),
                       {"pA2 = EventProbe('pA2')", "pA2.relayOn = 'anim_end'", "eA.connect('anim_end', pA2, 'anim_end')",
                        "pA2.connect('then', eB, 'emit_on_this')"}});
    // The queue makes no difference on an idle layer.
    for (bool queue : {false, true}) {
        Table t(lines, queue);
        ASSERT_TRUE(t.ok);
        t.call("A", "X");
        t.step(20);
        EXPECT_EQ(t.trace(), "-1:A.emitted(X) 7:A2.anim_end(X) 7:B.emitted(X) 19:B.msg_end(X) "
                             "19:B.last_message_end(X) 19:Layer.finished()")
            << queue;
    }
}

// An event emitted on the layer from a report of a clear: forwarded with the
// queue off, shown after the clear with it on.
TEST_F(DotMatrixLayerTest, EventEmittedDuringAClearIsForwardedOrQueued)
{
    auto lines = join({eventLines("A", {"animation = anim", "msg = m"}, {"msg_end", "last_message_end"}),
                       eventLines("B", {"msg = m", "animation = anim"}, kAll),
                       {"pA2 = EventProbe('pA2')", "pA2.relayOn = 'anim_end'", "eA.connect('anim_end', pA2, 'anim_end')",
                        "pA2.connect('then', eB, 'emit_on_this')"}});
    struct Case {
        bool queue;
        const char* trace;
        int state;
    } cases[] = {
        {false,
         "-1:A2.anim_end(x) -1:B.emitted(x) -1:B.anim_end(x) -1:B.msg_end(x) -1:A.msg_end(x) "
         "-1:A.last_message_end(x)",
         0},
        {true, "-1:A2.anim_end(x) -1:A.msg_end(x) -1:A.last_message_end(x) -1:B.emitted(x)", 3},
    };
    for (const Case& c : cases) {
        Table t(lines, c.queue);
        ASSERT_TRUE(t.ok);
        t.call("A", "x");
        t.step();
        t.trace();
        t.layer->Onclear();
        EXPECT_EQ(t.trace(), c.trace) << c.queue;
        EXPECT_EQ(t.layer->GetState(), c.state);
    }
    // Without the queue for the clear's duration: forwarded, and the
    // setting comes back.
    Table t(lines, true);
    t.call("A", "x");
    t.trace();
    t.call(t.layer, "clearWithoutMessageQueue");
    EXPECT_EQ(t.trace(), cases[0].trace);
    EXPECT_TRUE(t.layer->usingEventQueue);
}

// A clear run by a report of a forward: the chain's last report still goes
// to the forwarded event, after the clear's own reports.
TEST_F(DotMatrixLayerTest, ClearInsideAForwardChain)
{
    Table t(join({eventLines("A", {"msg = m"}, kAll), eventLines("B", {"msg = m"}, kAll)}));
    t.call("B", "b");
    t.trace();
    EventProbe::onReport = [&] {
        if (t.log.entries().back().input == "msg_end" && t.log.entries().back().node == "A")
            t.layer->Onclear();
    };
    FRUcs2 text;
    text.Set("t");
    t.layer->ForwardEvent(t.event("A"), text);
    EventProbe::onReport = nullptr;
    EXPECT_EQ(plain(t.trace()), "A.emitted(t) A.msg_end(t) B.msg_end(b) A.last_message_end(t)");
    EXPECT_TRUE(t.layer->IsEmpty());
}

// A forward chain whose msg_end emits the same event again.
TEST_F(DotMatrixLayerTest, ForwardChainSkipsARepeatOrQueuesIt)
{
    auto lines = join({eventLines("A", {"msg = m", "OnlyShowIfAvailable = False"},
                                  {"eventSkipped", "emitted", "last_message_end"}),
                       {"pA2 = EventProbe('pA2')", "pA2.relayOn = 'msg_end'", "eA.connect('msg_end', pA2, 'msg_end')",
                        "pA2.connect('then', eA, 'emit_on_this')"}});
    struct Case {
        bool queue;
        const char* trace;
    } cases[] = {
        {false, "-1:A.emitted(x) -1:A2.msg_end(x) -1:A.eventSkipped() -1:A.last_message_end(x)"},
        {true, "-1:A.emitted(x) -1:A2.msg_end(x) -1:A.last_message_end(x) -1:A.emitted(x)"},
    };
    for (const Case& c : cases) {
        Table t(lines, c.queue);
        ASSERT_TRUE(t.ok);
        FRUcs2 x;
        x.Set("x");
        EXPECT_TRUE(t.layer->ForwardEvent(t.event("A"), x));
        EXPECT_EQ(t.trace(), c.trace) << c.queue;
        // With the queue the repeat was shown: the layer holds its message.
        EXPECT_EQ(t.layer->Messages.getCount(), c.queue ? 1 : 0);
    }
}

// An event that queues itself again from every forward (the display stays
// busy) ends at the replay bound instead of running out of stack.
TEST_F(DotMatrixLayerTest, SelfQueueingEventEndsAtTheBound)
{
    Table t(join({eventLines("A", {"msg = m"}, {"emitted"}), eventLines("O", {"animation = anim"}, {}),
                  {"pA2 = EventProbe('pA2')", "pA2.relayOn = 'msg_end'", "eA.connect('msg_end', pA2, 'msg_end')",
                   "pA2.connect('then', eA, 'emit_on_this')"}}),
            true);
    t.call("O", "", t.other);
    t.step();
    t.trace();
    t.call("A", "x");
    EXPECT_EQ(t.log.count("emitted"), size_t(DMInterface::kMaxReplayDepth) + 1);
    EXPECT_EQ(t.layer->eventQueue.getCount(), 0);
    EXPECT_EQ(t.layer->replayDepth, 0);
}

TEST_F(DotMatrixLayerTest, ForwardGivesEveryReportAtOnce)
{
    struct Case {
        const char* name;
        std::vector<std::string> props;
        const char* text;
        const char* trace;
    } cases[] = {
        {"disabled", {"disableForward = True", "msg = m", "score = 5"}, "t", "A.eventSkipped()"},
        // A penalty scores only when forwarded; the reports carry it.
        {"penalty",
         {"msg = m", "animation = anim", "sound = snd", "alwaysPlaySound = True", "score = -40", "lamp = lamp"},
         "",
         "A.emitted() Snd.play() board.score(-40@) A.anim_end(-40) A.msg_end(-40) A.last_message_end()"},
        {"text kept", {"msg = m", "score = 7"}, "t", "A.emitted(t) board.score(7@) A.msg_end(t) A.last_message_end(t)"},
        {"sound only with alwaysPlaySound", {"sound = snd"}, "t", "A.emitted(t) A.last_message_end(t)"},
        {"natural ends only", {"msg = m", "endReport_Only_NaturalDeath = True"}, "t", "A.emitted(t) A.msg_end(t)"},
        {"BALL in small letters", {"score = 3", "scoreGeometry = 'bAlL'"}, "t",
         "A.emitted(t) board.score(3@) A.last_message_end(t)"},
    };
    for (const Case& c : cases) {
        Table t(eventLines("A", c.props, kAll));
        ASSERT_TRUE(t.ok);
        FRUcs2 text;
        text.Set(c.text);
        EXPECT_EQ(t.layer->ForwardEvent(t.event("A"), text), std::string(c.name) != "disabled");
        EXPECT_EQ(plain(t.trace()), c.trace) << c.name;
        EXPECT_FALSE(t.layer->Run) << c.name;
    }
}

TEST_F(DotMatrixLayerTest, ShowingRulesForScoresAndFreeDisplay)
{
    struct Case {
        const char* name;
        std::vector<std::string> props;
        bool otherShows;
        const char* trace;
    } cases[] = {
        {"score 0 adds nothing", {"score = 0", "scoreGeometry = 'nowhere'"}, false, "A.emitted(t)"},
        {"negative score not when shown", {"score = -9"}, false, "A.emitted(t)"},
        {"BALL scores without a place", {"score = 12", "scoreGeometry = 'ball'"}, false,
         "board.score(12@) A.emitted(t)"},
        {"unknown place logged, no place found", {"score = 12", "scoreGeometry = 'nowhere'"}, false,
         "board.score(12@nowhere) A.emitted(t)"},
        {"busy display forwards", {"msg = m"}, true, "A.emitted(t) A.msg_end(t) A.last_message_end(t)"},
        {"shown all the same", {"msg = m", "OnlyShowIfAvailable = False"}, true, "A.emitted(t)"},
    };
    for (const Case& c : cases) {
        auto lines = join({eventLines("A", c.props, kAll), eventLines("O", {"animation = anim"}, {})});
        Table t(lines);
        ASSERT_TRUE(t.ok);
        if (c.otherShows) {
            t.call("O", "", t.other);
            t.step();
            ASSERT_EQ(t.host.dmd->currentLayer, t.other);
            t.trace();
        }
        t.call("A", "t");
        EXPECT_EQ(plain(t.trace()), c.trace) << c.name;
    }
    // The geometry check logs the unknown name once and keeps it.
    Table t(eventLines("A", {"score = 12", "scoreGeometry = 'nowhere'"}, {}));
    EXPECT_EQ(std::string(t.event("A")->scoreGeometry.GetText()), "nowhere");
    Table b(eventLines("A", {"score = 12", "scoreGeometry = 'Ball'"}, {}));
    EXPECT_TRUE(b.event("A")->scoreGeometry.IsEmpty());
}

TEST_F(DotMatrixLayerTest, MessagesReplaceAndDisplace)
{
    auto lines = join({{"m2 = Message('M2')", "m2.msg = 'SHOW'", "m2.font = font", "m2.time = 0.2",
                        "r = Message('R')", "r.msg = 'SHOW'", "r.font = font", "r.ReplaceOnly = True",
                        "eR = Event('R')", "eR.msg = r"},
                       eventLines("A", {"msg = m"}, kAll), eventLines("B", {"msg = m2"}, kAll),
                       eventLines("C", {"msg = m", "endReport_Only_NaturalDeath = True"}, kAll)});
    {
        // The same Key replaces at once without a report.
        Table t(lines);
        t.call("A", "1");
        t.call("A", "2");
        EXPECT_EQ(plain(t.trace()), "A.emitted(1) A.emitted(2)");
        EXPECT_EQ(t.layer->Messages.getCount(), 1);
    }
    {
        // Added between two frames: both stay; after a frame a new one
        // displaces the older, which was the last.
        Table t(lines);
        t.call("A", "1");
        t.call("B", "2");
        EXPECT_EQ(t.layer->Messages.getCount(), 2);
        t.step();
        t.trace();
        t.call("B", "3");
        EXPECT_EQ(plain(t.trace()), "A.msg_end(1) B.emitted(3)");
        t.layer->Onclear();
        t.trace();
        t.call("A", "1");
        t.step();
        t.call("B", "2");
        EXPECT_EQ(plain(t.trace()), "A.emitted(1) A.msg_end(1) A.last_message_end(1) B.emitted(2)");
        // ReplaceOnly displaces nothing.
        t.step();
        t.call("R", "3");
        EXPECT_EQ(t.layer->Messages.getCount(), 2);
    }
    {
        // With natural ends only, a displaced message reports msg_cleared.
        Table t(lines);
        t.call("C", "1");
        t.step();
        t.call("B", "2");
        EXPECT_EQ(plain(t.trace()), "C.emitted(1) C.msg_cleared(1) B.emitted(2)");
        // Cleared away: msg_cleared, and no last_message_end for it.
        t.layer->Onclear();
        EXPECT_EQ(plain(t.trace()), "B.msg_end(2) B.last_message_end(2)");
        t.call("C", "3");
        t.layer->Onclear();
        EXPECT_EQ(plain(t.trace()), "C.emitted(3) C.msg_cleared(3)");
        // Run its course: msg_end and last_message_end.
        t.call("C", "4");
        t.step(20);
        EXPECT_EQ(plain(t.trace()), "C.emitted(4) C.msg_end(4) C.last_message_end(4) Layer.finished()");
    }
}

TEST_F(DotMatrixLayerTest, AnimationsRestartLockAndPlaySoundAtTheirFrame)
{
    auto lines = join({eventLines("A", {"animation = anim"}, kAll), eventLines("B", {"animation = anim"}, {"emitted"}),
                       eventLines("C", {"animation = anim"}, kAll),
                       {"anim.sound = snd", "anim.sound_delay_idx = 1"}});
    {
        // The sound at frame 1; showing again restarts the animation and its
        // sound. B has no anim_end, so A keeps its entry and its report; C
        // has one, so A's entry goes without a report.
        struct Again {
            const char* event;
            const char* trace;
        } cases[] = {
            {"B", "-1:A.emitted(a) 2:Snd.play() -1:B.emitted(B) 5:Snd.play() 10:A.anim_end(a) 10:Layer.finished()"},
            {"C", "-1:A.emitted(a) 15:Snd.play() -1:C.emitted(C) 18:Snd.play() 23:C.anim_end(C) 23:Layer.finished()"},
        };
        Table t(lines);
        for (const Again& c : cases) {
            t.call("A", "a");
            t.step(3);
            t.call(c.event, c.event);
            t.step(10);
            EXPECT_EQ(t.trace(), c.trace) << c.event;
        }
    }
    {
        // Locked on frame 2: it neither moves nor ends.
        Table t(lines);
        t.call("A", "a");
        static_cast<DotmatrixAnimation*>(t.host.node("anim"))->LockedFrame = 2;
        t.step(30);
        EXPECT_EQ(t.dots(1).substr(0, 4), "--#-");
        EXPECT_EQ(plain(t.trace()), "A.emitted(a)");
        static_cast<DotmatrixAnimation*>(t.host.node("anim"))->LockedFrame = -1;
        t.step(10);
        EXPECT_EQ(plain(t.trace()), "A.anim_end(a) Layer.finished()");
    }
}

TEST_F(DotMatrixLayerTest, TopEventClearsOnlyAnIdleLayer)
{
    auto lines = join({{"m2 = Message('M2')", "m2.msg = 'SHOW'", "m2.font = font", "m2.time = 0.2"},
                       eventLines("A", {"animation = anim", "msg = m"}, kAll), eventLines("B", {"msg = m2"}, kAll),
                       {"pA2 = EventProbe('pA2')", "pA2.relayOn = 'anim_end'",
                        "eA.connect('anim_end', pA2, 'anim_end')"}});
    Table t(lines);
    t.call("A", "a");
    t.trace();
    FRUcs2 b;
    b.Set("b");
    t.layer->TopEvent(FRStr::Ref("B"), b);
    EXPECT_EQ(plain(t.trace()), "A2.anim_end(a) A.msg_end(a) A.last_message_end(a) B.emitted(b)");
    // Busy (inside a report of a clear): nothing more is cleared, and B is
    // forwarded; the clear then reports B's earlier message before A's.
    t.call("A", "a");
    t.trace();
    bool once = true;
    EventProbe::onReport = [&] {
        if (std::exchange(once, false))
            t.layer->TopEvent(FRStr::Ref("B"), b);
    };
    t.layer->Onclear();
    EventProbe::onReport = nullptr;
    EXPECT_EQ(plain(t.trace()),
              "A2.anim_end(a) B.emitted(b) B.msg_end(b) B.msg_end(b) A.msg_end(a) A.last_message_end(a)");
    // An unknown name clears an idle layer all the same.
    t.call("A", "a");
    t.trace();
    t.layer->TopEvent(FRStr::Ref("nobody"), b);
    EXPECT_EQ(plain(t.trace()), "A2.anim_end(a) A.msg_end(a) A.last_message_end(a)");
    EXPECT_TRUE(t.layer->IsEmpty());
}

TEST_F(DotMatrixLayerTest, StateValuesResetAndPriorities)
{
    auto lines = join({eventLines("A", {"animation = anim", "msg = m"}, kAll),
                       {"pA2 = EventProbe('pA2')", "pA2.relayOn = 'msg_end'", "eA.connect('msg_end', pA2, 'msg_end')",
                        "gm = ResourceOwner('Mode')", "gm.priority = 100", "owned = DMInterface('Owned')",
                        "owned.Owner = gm", "owned.priorityDelta = 4"}});
    Table t(lines);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(static_cast<DMInterface*>(t.host.node("owned"))->Priority, 104);
    EXPECT_EQ(t.layer->priorityDelta, 25);
    EXPECT_EQ(t.layer->GetState(), 0);
    t.call("A", "a");
    EXPECT_EQ(t.layer->GetState(), 3);
    EXPECT_EQ(t.layer->GetStateF(), 3.0f);
    // A clear's reports see state 4.
    std::string states;
    EventProbe::onReport = [&] { states += std::to_string(t.layer->GetState()); };
    t.layer->Onclear();
    EventProbe::onReport = nullptr;
    EXPECT_EQ(states, "440");
    t.call("A", "a");
    t.trace();
    // Reset drops everything without a report.
    t.host.Reset();
    EXPECT_EQ(t.trace(), "");
    EXPECT_TRUE(t.layer->IsEmpty());
    EXPECT_FALSE(t.layer->Run);
}

// A state stored in the middle of a show and restored into a fresh table
// gives the same remaining trace and dots.
TEST_F(DotMatrixLayerTest, StoredStateRestoresTheRestOfTheShow)
{
    auto lines = join({{"m2 = Message('M2')", "m2.msg = 'SHOW'", "m2.font = font", "m2.time = 0.5",
                        "m2.horizontal = 'Left'"},
                       eventLines("A", {"animation = anim", "msg = m"}, kAll), eventLines("B", {"msg = m2"}, kAll)});
    auto run = [](Table& t, int frames) {
        std::string dots;
        for (int i = 0; i < frames; ++i) {
            t.step();
            dots += t.dots(8) + "\n";
        }
        return t.trace() + "\n" + dots;
    };
    Table first(lines);
    first.call("A", "WW");
    first.call("B", "WWWW");
    first.step(3);
    first.trace();
    // B's text on the left over the animation, A's at the bottom right.
    EXPECT_EQ(dmdtest::bufferArt(first.host.device.presentBuffer, 0, 0, 12, 4),
              ".#.#.#.##...\n.#.#.#.##...\n.#.#.#.##...\n............\n");
    EXPECT_EQ(dmdtest::bufferArt(first.host.device.presentBuffer, 120, 28, 8, 4),
              "...#.##.\n...#.##.\n........\n........\n");
    RCOReference<DataBuffer> logic = zztest::storeLogicState(first.host);
    const std::string movies = dmdtest::savedState(first.host.device);
    const std::string rest = run(first, 40);
    EXPECT_NE(rest.find("B.last_message_end(WWWW)"), std::string::npos);

    Table second(lines);
    ASSERT_EQ(zztest::restoreLogicState(second.host, logic), zztest::LogicRestore::Restored);
    Qv::MemoryInputStream in(movies.data(), Qv::s32(movies.size()));
    ASSERT_TRUE(second.host.device.loadState(in));
    second.runner->setFrame(3);
    EXPECT_EQ(second.layer->Messages.getCount(), 2);
    EXPECT_EQ(run(second, 40), rest);

    // A hot-seat restore clears every classic layer, with its reports.
    Table third(lines);
    third.host.hotseatSaveMode = true;
    ASSERT_EQ(zztest::restoreLogicState(third.host, logic), zztest::LogicRestore::Restored);
    third.host.hotseatSaveMode = false;
    EXPECT_EQ(plain(third.trace()), "A.anim_end(WW) A.msg_end(WW) B.msg_end(WWWW) B.last_message_end(WWWW)");
    EXPECT_TRUE(third.layer->IsEmpty());
}

TEST_F(DotMatrixLayerTest, SteadyFrameAllocatesNothing)
{
    auto lines = join({eventLines("A", {"animation = anim", "msg = m"}, {"anim_end", "msg_end"}),
                       {"anim.loop_start = 0", "anim.loop_stop = 2", "anim.loop_count = -1", "m.time = 100"}});
    Table t(lines);
    // Wider than the display: the message swings.
    t.call("A", std::string(80, 'W').c_str());
    t.step(30);
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    t.step(30);
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load(), 0);
    EXPECT_EQ(t.layer->GetState(), 3);
}

TEST_F(DotMatrixLayerTest, EntryPrintsAndStoresItsEventAndText)
{
    Table t(eventLines("A", {}, {}));
    FRDMIEventEntryPVP pvp;
    FRUcs2 text;
    text.Set("hi");
    const DMIEventEntry entry(t.event("A"), text);
    const FRStr printed = pvp.ToString(&t.host, entry);
    EXPECT_EQ(std::string(printed.GetText(), printed.GetLength()), "{A,hi}");
    const FRStr none = pvp.ToString(&t.host, DMIEventEntry());
    EXPECT_EQ(std::string(none.GetText(), none.GetLength()), "None");
    EXPECT_TRUE(pvp.ParseValue(&t.host, Qv::PureString("{A,hi}")) == DMIEventEntry());
    // Stored as the event's index and the text, read back alike.
    RCOReference<DataBuffer> buffer(new DataBuffer(64));
    DataBufferIOHandler out(buffer);
    pvp.SaveValue(out, entry, 44);
    DataBufferIOHandler in(buffer);
    DMIEventEntry back;
    pvp.LoadValue(&t.host, in, back, 44);
    EXPECT_TRUE(back == entry);
    EXPECT_EQ(in.GetPosition(), out.GetPosition());
}
