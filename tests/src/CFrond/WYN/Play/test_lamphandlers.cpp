// Lamp handlers on the test table: the slots frame by frame over a four-lamp
// list with a change program and a single-lamp controller above it, the
// owning game mode's pause and continue, the stack, the release at both
// check levels, the restore after a load, and the buttons' global handler.
#include <gtest/gtest.h>

#include "CFrond/Common/FRResource.h"
#include "CFrond/WYN/WYNLampHandler.h"
#include "CFrond/WYN/WYNLightController.h"
#include "lamptable.h"
#include "base/memoryinputstream.h"
#include "support/logcapture.h"

using zztest::LitTable;

namespace {

// Steady on, steady dark, an endless blink, and a short change flash over
// the whole list that lets its lamps go.
const std::vector<std::string> kHandler = {
    "on = Flash('On')", "on.count = 0",
    "dark = Flash('Dark')", "dark.count = 0", "dark.isOnAtBegin = False",
    "blink = Flash('Blink')", "blink.count = -1",
    "chg = RunningLight_idx('Chg')", "chg.count = 1", "chg.onTime = 0.05",
    "list = LampListX4('List')", "list.Lamp_00 = a", "list.Lamp_01 = b", "list.Lamp_02 = c", "list.Lamp_03 = d",
    "mode = ResourceOwner('Mode')",
    "h = LampHandler('H')", "h.lamps = list", "h.OnFx = on", "h.OffFx = dark", "h.BlinkFx = blink",
    "h.ChangeFx = chg", "h.PauserOwner = mode",
    "s = SingleLightController('S')", "s.lamp = b", "s.priority = 20", "s.prg = on", "s.autoOff = False",
};

// The extra lines run after the common ones, so they may use its objects and replace its settings,
// as "h.BlinkFx = b3" does.
std::vector<std::string> with(std::vector<std::string> extra)
{
    std::vector<std::string> lines = kHandler;
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

// One character per lamp: r for released (any negative value), 0 off, 1 on, 2 blinking. Only
// single digits can be shown.
std::string states(const Qv::DynamicArray<int>& values)
{
    std::string out;
    for (int v : values)
        out += v < 0 ? 'r' : char('0' + v);
    return out;
}

// A handler that could not be set up has no change controller; that counts as not running.
bool changeRunning(LampHandler* h)
{
    return h->changeController && h->changeController->renderController->hasControlledLights();
}

} // namespace

TEST(LampHandlers, SlotsFrameByFrame)
{
    LitTable t(kHandler);
    ASSERT_TRUE(t.loaded);
    auto* h = t.as<LampHandler>("h");
    ASSERT_NE(h->changeController, nullptr);
    EXPECT_EQ(h->changeController->GetName().View(), Qv::PureString("H -- change"));
    EXPECT_EQ(t.host.FindObjectByShortID("H -- change"), h->changeController);
    EXPECT_EQ(h->changeController->renderController->priority, 13);
    EXPECT_EQ(h->GetPostPostLoadPriority(), 42);
    auto* mode = t.as<FRResourceOwner>("mode");
    // The mode is the handler's owner, so it has to run before the steps can reach the lamps.
    ASSERT_TRUE(t.call("mode", "activate"));

    struct Step {
        const char* slot;
        long long arg; // -100: a slot without argument
        const char* states;
        bool changeRuns;
        const char* powers; // after the change program has ended
    };
    // The steps build on each other. setLevel lights the first n lamps and is held to the list, so
    // 9 means all and -3 none. The change program runs when a request changes a state, so "on" for
    // lamp 1, lit already, starts nothing; a release starts none either. Index 7 is past the four
    // lamps and is ignored.
    const Step steps[] = {
        {"setLevel", 2, "1100", true, "1100"},
        {"on", 1, "1100", false, "1100"},
        {"setLevel", 9, "1111", true, "1111"},
        {"setLevel", -3, "0000", true, "0000"},
        {"onlyOn", 3, "0001", true, "0001"},
        {"release", 3, "000r", false, "0000"},
        {"blink", 7, "000r", false, "0000"},
        {"allOn", -100, "1111", true, "1111"},
        {"off", 0, "0111", true, "0111"},
        {"allOff", -100, "0000", true, "0000"},
    };
    for (const Step& step : steps) {
        const bool called = step.arg == -100 ? t.call("h", step.slot) : t.callInt("h", step.slot, step.arg);
        ASSERT_TRUE(called) << step.slot;
        EXPECT_EQ(states(h->currentStates), step.states) << step.slot << " " << step.arg;
        // One frame lets the change program take its lamps, so it can be seen running.
        t.host.lampFrame();
        EXPECT_EQ(changeRunning(h), step.changeRuns) << step.slot << " " << step.arg;
        // Ten more frames let the change program end; the powers then show what the steady
        // programs give.
        t.host.lampFrames(10);
        EXPECT_EQ(t.powers(), step.powers) << step.slot << " " << step.arg;
    }

    // The single-lamp controller at 20 shows above the handler's lamp.
    ASSERT_TRUE(t.call("s", "activate"));
    t.host.lampFrame();
    // The handler holds all four lamps dark after allOff, yet b is lit because the controller at
    // 20 wins.
    EXPECT_EQ(t.powers(), "0100");

    // Paused: requests land in the stack; continue re-applies them.
    ASSERT_TRUE(t.callInt("h", "setLevel", 1));
    mode->Pause(false);
    EXPECT_EQ(states(h->currentStates), "rrrr");
    // The pause moves the states into the stack and releases the lamps; requests made meanwhile
    // change the stack alone.
    EXPECT_EQ(states(h->Stack), "1000");
    ASSERT_TRUE(t.callInt("h", "on", 2));
    EXPECT_EQ(states(h->Stack), "1010");
    EXPECT_EQ(states(h->currentStates), "rrrr");
    mode->Continue();
    EXPECT_EQ(states(h->currentStates), "1010");
    t.host.lampFrames(10);
    // Lamps a and c come from the handler; b is still lit by the single-lamp controller over the
    // handler's 0.
    EXPECT_EQ(t.powers(), "1110");

    // push1 / pop1: one level, not cleared by the pop.
    ASSERT_TRUE(t.call("h", "push1"));
    ASSERT_TRUE(t.call("h", "allBlink"));
    EXPECT_EQ(states(h->currentStates), "2222");
    t.host.lampFrames(10);
    ASSERT_TRUE(t.call("h", "pop1"));
    t.host.lampFrame();
    EXPECT_EQ(states(h->currentStates), "1010");
    EXPECT_EQ(states(h->Stack), "1010");
    EXPECT_FALSE(changeRunning(h)) << "pop1 runs no change program";

    // releaseAllController at check level 13: the stack is released too.
    ASSERT_TRUE(t.call("h", "releaseAllController"));
    EXPECT_EQ(states(h->currentStates), "rrrr");
    EXPECT_EQ(states(h->Stack), "rrrr");
    // The stack holds nothing but released entries now, so the pop brings no lamp back.
    ASSERT_TRUE(t.call("h", "pop1"));
    EXPECT_EQ(states(h->currentStates), "rrrr");
}

TEST(LampHandlers, OwnerGateAndOldReleaseAndRestore)
{
    // The second argument is the check level the table is loaded with.
    LitTable t(with({"h.ignoreWhenOwnerPaused = True"}), 2);
    ASSERT_TRUE(t.loaded);
    auto* h = t.as<LampHandler>("h");
    // The mode is not running: every call is dropped and nothing kept.
    ASSERT_TRUE(t.callInt("h", "setLevel", 2));
    ASSERT_TRUE(t.call("h", "push1"));
    EXPECT_EQ(states(h->currentStates), "rrrr");
    // With ignoreWhenOwnerPaused the stack stays empty too, unlike the plain pause, where requests
    // are kept for the continue.
    EXPECT_EQ(states(h->Stack), "rrrr");
    ASSERT_TRUE(t.call("mode", "activate"));
    ASSERT_TRUE(t.callInt("h", "setLevel", 2));
    ASSERT_TRUE(t.call("h", "push1"));
    // At check level 2 the release leaves the stack alone.
    ASSERT_TRUE(t.call("h", "releaseAllController"));
    EXPECT_EQ(states(h->Stack), "1100");

    // Save and load: the stored states come back by force, programs
    // restarted; entries beyond the lamps and unknown states are ignored.
    ASSERT_TRUE(t.call("h", "pop1"));
    h->PreSave();
    EXPECT_EQ(states(h->StoredStates), "1100");
    // Everything is released before the load, so the states checked afterwards can come only from
    // StoredStates.
    h->ReleaseAllController();
    // A fifth entry for a list of four lamps, and below it an unknown state for the last one.
    h->StoredStates.add(1);
    h->StoredStates[3] = 7;
    EXPECT_FALSE(h->PostLoad());
    // The last lamp stays released because 7 is no state, while the three entries before it are
    // taken over.
    EXPECT_EQ(states(h->currentStates), "110r");
    t.host.lampFrames(10);
    EXPECT_EQ(t.powers(), "1100");

    // Reset releases everything; ResetAll reaches handlers.
    t.all().ResetAll();
    EXPECT_EQ(states(h->currentStates), "rrrr");
}

TEST(LampHandlers, HoldRuleAtHighPriority)
{
    // The later assignment replaces the endless blink by one that ends after three rounds.
    LitTable t(with({"b3 = Flash('B3')", "b3.count = 3", "h.BlinkFx = b3", "h.priority = 9"}));
    ASSERT_TRUE(t.loaded);
    auto* h = t.as<LampHandler>("h");
    ASSERT_TRUE(t.call("mode", "activate"));
    ASSERT_TRUE(t.callInt("h", "blink", 0));
    // Long enough for the three blinks to finish.
    t.host.lampFrames(40);
    EXPECT_EQ(states(h->currentStates), "2rrr");
    EXPECT_FALSE(h->lampControllers[0]->hasControlledLights()) << "the blink let its lamp go";
    // The state is still 2, so the request is no change and the finished program is not started
    // again.
    ASSERT_TRUE(t.callInt("h", "blink", 0));
    EXPECT_FALSE(h->lampControllers[0]->hasControlledLights()) << "a repeated blink changes nothing";
}

TEST(LampHandlers, MissingLampsAndProgramsAreLoggedAndInert)
{
    // Set up before the table, because the messages are logged while it loads.
    zztest::LogCapture capture(log_wyn);
    // "n" has a change program but no lamps, and "g" has just one of its three programs.
    LitTable t(with({"n = LampHandler('N')", "n.ChangeFx = chg", "g = GlobalLampOnOffHandler('G')", "g.OnFx = on"}));
    ASSERT_TRUE(t.loaded);
    EXPECT_EQ(capture.countContaining("\"lamps\" is not set"), 1);
    EXPECT_EQ(capture.countContaining("must all be set"), 1);
    auto* n = t.as<LampHandler>("n");
    EXPECT_EQ(n->changeController, nullptr);
    // None of these slots may depend on lamps being there; the calls still have to succeed.
    for (const char* slot : {"allOn", "allBlink", "push1", "pop1", "changeFx", "releaseAllController"})
        EXPECT_TRUE(t.call("n", slot));
    EXPECT_TRUE(t.callInt("n", "on", 0));
    auto* g = t.as<GlobalLampOnOffHandler>("g");
    g->AddHandler(t.as<LampListBase>("list"));
    EXPECT_EQ(g->listEntries.GetCount(), 0);
    // The answer is the requested state even though the list was not registered.
    EXPECT_EQ(g->On(t.as<LampListBase>("list")), 1);
}

TEST(GlobalLampOnOffHandler, DrivesTheFirstLampOfRegisteredLists)
{
    // "lo" sits at priority 3 below the global handler and lights c, the first lamp of "cd", so it
    // shows through whenever the handler lets c go.
    LitTable t(with({
        "g = GlobalLampOnOffHandler('G')", "g.OnFx = on", "g.OffFx = dark", "g.BlinkFx = blink",
        "cd = LampListX2('CD')", "cd.Lamp_00 = c", "cd.Lamp_01 = d",
        "lo = SingleLightController('Lo')", "lo.lamp = c", "lo.priority = 3", "lo.prg = on",
    }));
    ASSERT_TRUE(t.loaded);
    auto* g = t.as<GlobalLampOnOffHandler>("g");
    auto* cd = t.as<LampListBase>("cd");
    auto* list = t.as<LampListBase>("list");
    g->AddHandler(cd);
    ASSERT_TRUE(t.call("lo", "activate"));
    // The first Off after registering does nothing: the lamp shows below.
    EXPECT_EQ(g->Off(cd), 0);
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "0010");
    EXPECT_EQ(g->On(cd), 1);
    // After an On, the Off has something to switch off: it starts the dark program, which covers
    // "lo" instead of letting it through.
    EXPECT_EQ(g->Off(cd), 0);
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "0000") << "the off program holds the lamp dark";
    g->SetState(cd, 1);
    // 5 is no known state and is ignored, so the 1 set before it stands.
    g->SetState(cd, 5);
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "0010") << "only the list's first lamp";
    EXPECT_EQ(g->Blink(list), 2) << "an unregistered list is ignored";
    // As with Blink, the unregistered list still gets the requested state as the answer, -1 for
    // released.
    EXPECT_EQ(g->Release(list), -1);

    g->PreSave();
    // One stored state per registered list; "list" was not registered and adds none.
    ASSERT_EQ(g->State.GetCount(), 1);
    EXPECT_EQ(g->State.GetValue(0), 1);
    g->Reset();
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "0010") << "reset: off, the controller below shows";
    // With "lo" off, nothing below lights c any more.
    ASSERT_TRUE(t.call("lo", "off"));
    g->PreSave();
    // The stored state is changed by hand, so a blink after the load must come from it and not
    // from what the handler was doing.
    g->State.GetValue(0) = 2;
    g->PostLoad();
    // Loading uses the stored states up and empties the list.
    EXPECT_EQ(g->State.GetCount(), 0);
    EXPECT_EQ(g->listEntries.GetValue(0).listState, 2);
    EXPECT_EQ(g->Release(cd), -1);
    t.host.lampFrame();
    EXPECT_EQ(g->listEntries.GetValue(0).listController->on, false);
}

TEST(LampHandlers, RestoredFromAStoredStateTheLampsRunOnAlike)
{
    LitTable t(with({
        "g = GlobalLampOnOffHandler('G')", "g.OnFx = on", "g.OffFx = dark", "g.BlinkFx = blink",
        "px = ProcessableLightControllerForBetterFXs('PX')", "px.lamplist = list", "px.prg = chg",
        "px.priority = 30",
    }));
    ASSERT_TRUE(t.loaded);
    auto* g = t.as<GlobalLampOnOffHandler>("g");
    g->AddHandler(t.as<LampListBase>("list"));
    // The script goes by frame number, so the events up to 48 build overlapping programs before
    // the store, and those from 60 to 85 fall into the 50 frames compared after it.
    t.host.setScript([&](long long frame) {
        switch (frame) {
        case 1: t.call("mode", "activate"); break;
        case 5: t.callInt("h", "setLevel", 2); break;
        case 20: t.callInt("h", "blink", 3); break;
        case 30: t.call("s", "activate"); break;
        case 45: t.call("px", "activate"); break;
        case 48: g->Blink(t.as<LampListBase>("list")); break;
        case 60: t.callInt("h", "onlyOn", 1); break;
        case 70: t.call("h", "allBlink"); break;
        case 80: t.call("s", "off"); break;
        case 85: g->On(t.as<LampListBase>("list")); break;
        default: break;
        }
    });
    // The records are written one after another with nothing between them, so they must be read
    // back in the same order of processables.
    auto records = [&]() {
        std::vector<Qv::u8> bytes;
        zztest::ByteVectorOutputStream out(bytes);
        for (Processable* p : t.host.processables)
            p->saveState(out);
        return bytes;
    };
    auto run = [&]() {
        // 50 frames of four lamps give 200 values, which pins the whole course and not just its
        // end.
        std::vector<float> powers;
        for (int i = 0; i < 50; ++i) {
            t.host.lampFrame();
            for (const char* id : {"a", "b", "c", "d"})
                powers.push_back(t.power(id));
        }
        return powers;
    };
    t.host.lampFrames(50);
    const auto logic = t.host.store();
    // Taken at the same frame as the logic state and before the first run moves anything on.
    const std::vector<Qv::u8> stored = records();
    const std::vector<float> first = run();
    // The logic goes back first. Loading restarts the handlers' programs, so the records follow
    // and put the running programs back where they stood.
    ASSERT_TRUE(t.host.restore(logic));
    Qv::MemoryInputStream in(stored.data(), static_cast<Qv::s32>(stored.size()));
    for (Processable* p : t.host.processables)
        p->loadState(in);
    // An exact comparison of floats: the repeated run must match the first one value for value.
    EXPECT_EQ(run(), first);
}
