// Animated toys from text logic files on the test table with in-memory
// clips: states entered by playing their clips, requests during a clip, the
// clip ends the table reports, clamping, the manual toy, speed, jumps and
// seeks, hot-seat snapshots, and what a toy does with tables that do not fit
// it.
#include <gtest/gtest.h>

#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/animation_player.h"
#include "support/logic/logichost.h"
#include "toytest.h"

namespace {

using toytest::ToyTable;

// An 8-state toy ("MechanicsX8", clips s0..s7 of 0.2 s) with probes on its
// three signals.
std::vector<std::string> toyLogic(const std::vector<std::string>& extra = {}, const std::vector<int>& without = {})
{
    std::vector<std::string> lines = toytest::toyLines("MechanicsX8", 8, without);
    toytest::addProbe(lines, "t", "enteringState", "int");
    toytest::addProbe(lines, "t", "AnimFinished", "int");
    toytest::addProbe(lines, "t", "SpeedSetted", "float");
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

struct EightStates : ToyTable {
    explicit EightStates(const std::vector<std::string>& extra = {}, const std::vector<int>& without = {},
                         int logicVersion = 13)
        : ToyTable(toyLogic(extra, without), toytest::stateClips(8), logicVersion)
    {
        EXPECT_TRUE(loaded);
    }
    AnimationPlayer& player() { return *toy().GetPlayer(); }
};

TEST(ElementsMechanics, StartsAtTheEndOfItsStateRegisteredForClipEnds)
{
    EightStates t({"t.state = 3", "t.Speed = 2.0"});
    MechanicsBase& toy = t.toy();
    EXPECT_EQ(toy.GetStateNum(), 8);
    EXPECT_EQ(toy.GetState(), 3);
    EXPECT_FALSE(toy.Changeing());
    EXPECT_FALSE(t.player().playing);
    EXPECT_EQ(t.player().playedClip, 3);
    EXPECT_FLOAT_EQ(t.player().getTime(), 0.8f);
    // The file's speed is the player's from the start, and again after the
    // table's reset of its players.
    EXPECT_EQ(t.player().rate, 2.0f);
    EXPECT_EQ(t.host.GetAnimFinishedEntryCount(), 1);
    // The loader sets Speed through its setter.
    EXPECT_EQ(t.heard(), "t.SpeedSetted(2)");
    EXPECT_TRUE(t.capture.lines.empty());
}

TEST(ElementsMechanics, AnIdleToyStartsAtOnceAMovingOneOnlyChangesItsTarget)
{
    EightStates t;
    MechanicsBase& toy = t.toy();
    EXPECT_TRUE(toy.EnterState(2));
    EXPECT_EQ(t.heard(), "t.enteringState(2)");
    EXPECT_TRUE(toy.Changeing());
    EXPECT_TRUE(t.player().playing);
    EXPECT_EQ(t.player().clip, 2);
    t.host.step(3);
    // Two requests during the clip: the last one is played when it ends.
    EXPECT_TRUE(toy.EnterState(3));
    EXPECT_TRUE(toy.EnterState(5));
    EXPECT_EQ(t.player().clip, 2);
    EXPECT_EQ(t.heard(), "");
    EXPECT_TRUE(t.settle());
    EXPECT_EQ(t.heard(), "t.AnimFinished(2), t.enteringState(5), t.AnimFinished(5)");
    EXPECT_EQ(toy.GetState(), 5);
    EXPECT_EQ(t.player().playedClip, 5);
    // The current state changes nothing.
    EXPECT_FALSE(toy.EnterState(5));
    EXPECT_FALSE(t.player().playing);
    EXPECT_EQ(t.heard(), "");
}

TEST(ElementsMechanics, StatesSharingAClipAndStatesWithoutOne)
{
    // State 6 names state 0's clip (the later state owns it), state 3 none.
    EightStates t({"t.clip6 = 's0'"}, {3});
    MechanicsBase& toy = t.toy();
    EXPECT_EQ(toy.ClipOfState(6), 0);
    // At the end of that clip already: the state changes, nothing plays.
    EXPECT_FALSE(toy.EnterState(6));
    EXPECT_EQ(toy.GetState(), 6);
    EXPECT_FALSE(t.player().playing);
    // The end of clip 0 now reports state 6.
    toy.PlayClip(6, 0.0f);
    EXPECT_TRUE(t.settle());
    EXPECT_EQ(t.heard(), "t.enteringState(6), t.AnimFinished(6)");
    // A state without a clip is taken at once.
    EXPECT_TRUE(toy.EnterState(3));
    EXPECT_FALSE(toy.Changeing());
    EXPECT_FALSE(t.player().playing);
    // Playing it ends at once (the state it had stays).
    toy.PlayClip(3, 0.0f);
    EXPECT_EQ(t.heard(), "");
    // Jumping to it leaves the player where it stood.
    const float time = t.player().getTime();
    toy.GotoState(3);
    EXPECT_EQ(toy.GetState(), 3);
    EXPECT_EQ(t.player().getTime(), time);
    EXPECT_EQ(t.player().playedClip, 0);
}

TEST(ElementsMechanics, StateNumbersAreClampedToTheToy)
{
    struct Case {
        int asked;
        int taken;
    };
    for (const Case c : {Case{-3, 0}, Case{200, 7}, Case{7, 7}}) {
        SCOPED_TRACE(c.asked);
        EightStates t({"t.state = 4"});
        MechanicsBase& toy = t.toy();
        toy.EnterState(c.asked);
        EXPECT_EQ(toy.GetState(), c.taken);
        EXPECT_TRUE(t.settle());
        toy.GotoState(4);
        toy.PlayClip(c.asked, 0.0f);
        EXPECT_EQ(t.player().clip, c.taken);
        toy.GotoState(c.asked);
        EXPECT_EQ(t.player().playedClip, c.taken);
        toy.GotoBegin(c.asked);
        EXPECT_EQ(toy.GetState(), c.taken);
        EXPECT_FLOAT_EQ(t.player().getTime(), 0.2f * static_cast<float>(c.taken));
        EXPECT_EQ(t.player().clip, -1);
        EXPECT_EQ(t.player().playedClip, -1);
        EXPECT_FALSE(t.player().playing);
    }
}

TEST(ElementsMechanics, ATotalManualToyReportsClipEndsAndStartsNoOtherClip)
{
    EightStates t({"t.totalManual = True"});
    MechanicsBase& toy = t.toy();
    toy.PlayClip(2, 0.0f);
    t.host.step(2);
    toy.EnterState(4);
    EXPECT_TRUE(t.stepUntil([&] { return !t.player().playing; }));
    t.host.step(20);
    EXPECT_EQ(t.heard(), "t.enteringState(2), t.AnimFinished(2)");
    EXPECT_EQ(toy.GetState(), 4);
    EXPECT_TRUE(toy.Changeing());
    // Only calls move it.
    toy.PlayClip(4, 0.0f);
    EXPECT_TRUE(t.stepUntil([&] { return !t.player().playing; }));
    EXPECT_EQ(t.heard(), "t.enteringState(4), t.AnimFinished(4)");
}

TEST(ElementsMechanics, SpeedBlendsSeeksAndTheResetBringBackTheStart)
{
    EightStates t({"t.blendTime = 0.5", "t.state = 1"});
    MechanicsBase& toy = t.toy();
    toy.SetSpeed(1.0f);
    EXPECT_EQ(t.heard(), "");
    toy.SetSpeed(2.0f);
    EXPECT_EQ(t.heard(), "t.SpeedSetted(2)");
    EXPECT_EQ(t.player().rate, 2.0f);
    // A blend below zero is the toy's blendTime; one near zero none.
    toy.PlayClip(2, MechanicsBase::kBlendTimeOfToy);
    EXPECT_FLOAT_EQ(t.player().blendSpeed, 2.0f);
    toy.PlayClip(3, 0.00005f);
    EXPECT_EQ(t.player().blendSpeed, 0.0f);
    toy.PlayClip(4, 0.25f);
    EXPECT_FLOAT_EQ(t.player().blendSpeed, 4.0f);
    t.heard();
    // Half-way through the state's clip, no clip current.
    toy.SeekPercent(0.5f);
    EXPECT_FLOAT_EQ(t.player().getTime(), 0.9f);
    EXPECT_EQ(t.player().clip, -1);
    t.host.Reset();
    EXPECT_EQ(toy.GetState(), 1);
    EXPECT_EQ(toy.Speed, 1.0f);
    EXPECT_EQ(t.player().rate, 1.0f);
    EXPECT_FALSE(toy.Changeing());
    EXPECT_EQ(t.player().playedClip, 1);
    EXPECT_EQ(t.heard(), "");
}

TEST(ElementsMechanics, AToyMovedByASeekPlaysItsStateOnceNothingElsePlays)
{
    // From logic version 2 a processing toy whose state has no clip waits;
    // before, it comes to rest.
    for (int version : {13, 1}) {
        SCOPED_TRACE(version);
        EightStates t({}, {3}, version);
        MechanicsBase& toy = t.toy();
        toy.GotoState(2);
        toy.SeekPercent(0.5f);
        toy.EnableProcess();
        EXPECT_EQ(t.heard(), "t.enteringState(2)");
        EXPECT_TRUE(t.settle());
        t.heard();
        toy.SeekPercent(0.5f);
        toy.SetStateValue(3);
        toy.EnableProcess();
        EXPECT_EQ(toy.Changeing(), version >= 2);
        EXPECT_EQ(t.heard(), "");
    }
}

TEST(ElementsMechanics, HotSeatSnapshotsRestoreThePlayersState)
{
    struct Case {
        const char* setting;
        // After the first player's snapshot is restored over state 5.
        int state;
        bool playing;
    };
    const Case cases[] = {
        {"t.hotseatRestoreWithAnim = False", 1, false},
        {"t.hotseatRestoreWithAnim = True", 1, true},
        {"t.skipHotseat = True", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EightStates t({"t.state = 1", c.setting});
        MechanicsBase& toy = t.toy();
        t.host.hotseatSaveMode = true;
        auto first = zztest::storeLogicState(t.host);
        toy.EnterState(5);
        ASSERT_TRUE(t.settle());
        auto second = zztest::storeLogicState(t.host);
        t.heard();
        ASSERT_EQ(zztest::restoreLogicState(t.host, first), zztest::LogicRestore::Restored);
        EXPECT_EQ(toy.GetState(), c.state);
        EXPECT_EQ(t.player().playing, c.playing);
        EXPECT_EQ(t.heard(), c.playing ? "t.enteringState(1)" : "");
        ASSERT_TRUE(t.settle());
        EXPECT_EQ(t.player().playedClip, c.state);
        // Restored over the same state, an animated toy plays nothing.
        t.heard();
        ASSERT_EQ(zztest::restoreLogicState(t.host, first), zztest::LogicRestore::Restored);
        EXPECT_FALSE(t.player().playing);
        EXPECT_EQ(t.heard(), "");
        ASSERT_EQ(zztest::restoreLogicState(t.host, second), zztest::LogicRestore::Restored);
        EXPECT_EQ(toy.GetState(), 5);
    }
}

TEST(ElementsMechanics, AHotSeatRestoreMayBlendOverTheToysBlendTime)
{
    EightStates t({"t.state = 1", "t.blendTime = 0.25", "t.hotseatRestoreWithAnim = True",
                   "t.hotseatRestoreWithBlend = True"});
    t.host.hotseatSaveMode = true;
    auto first = zztest::storeLogicState(t.host);
    t.toy().GotoState(6);
    ASSERT_EQ(zztest::restoreLogicState(t.host, first), zztest::LogicRestore::Restored);
    EXPECT_TRUE(t.player().playing);
    EXPECT_FLOAT_EQ(t.player().blendSpeed, 4.0f);
}

TEST(ElementsMechanics, StoredValuesOutsideTheToysTablesPlayNothing)
{
    EightStates t;
    MechanicsBase& toy = t.toy();
    // A stored player record whose clip the toy's animation lacks, a state
    // beyond the toy's.
    t.player().playedClip = 99;
    toy.SetStateValue(500);
    toy.EnableProcess();
    toy.AnimFinished(true);
    EXPECT_FALSE(toy.Changeing());
    EXPECT_FALSE(t.player().playing);
    EXPECT_EQ(t.heard(), "");
    EXPECT_EQ(toy.ClipOfState(-1), -1);
    EXPECT_EQ(toy.ClipDuration(500), 0.0f);
}

TEST(ElementsMechanics, MissingAnimationsAndClipsLeaveStatesWithoutClips)
{
    {
        ToyTable t(toytest::toyLines("MechanicsX4", 4), toytest::stateClips(2));
        ASSERT_TRUE(t.loaded);
        EXPECT_EQ(t.capture.countContaining("has no clip \"s2\""), 1);
        EXPECT_EQ(t.capture.countContaining("has no clip \"s3\""), 1);
        EXPECT_EQ(t.toy().ClipOfState(1), 1);
        EXPECT_EQ(t.toy().ClipOfState(2), -1);
    }
    {
        std::vector<std::string> lines = toytest::toyLines("MechanicsX4", 4);
        lines.push_back("t.Animation = 'nothing'");
        ToyTable t(lines, toytest::stateClips(4));
        ASSERT_TRUE(t.loaded);
        // One line for the toy, not one per clip.
        EXPECT_EQ(t.capture.lines.size(), 1u);
        MechanicsBase& toy = t.toy();
        // No clip, and none played: the toy stands in the state at once.
        EXPECT_FALSE(toy.EnterState(2));
        EXPECT_EQ(toy.GetState(), 2);
        EXPECT_FALSE(toy.Changeing());
        toy.PlayClip(3, 0.0f);
        toy.GotoBegin(1);
        toy.SeekPercent(0.5f);
        EXPECT_FALSE(toy.IsPlaying());
    }
}

TEST(ElementsMechanics, TheTypeNamesAndTheirSizes)
{
    struct Case {
        const char* type;
        int states;
    };
    for (const Case c : {Case{"MechanicsBaseX16", 16}, Case{"MechanicsBase", 8}, Case{"MechanicsX150", 150},
                         Case{"Mechanics", 8}, Case{"MechanicsX", 2}}) {
        SCOPED_TRACE(c.type);
        ToyTable t({std::string("t = ") + c.type + "('Toy')"}, toytest::stateClips(1));
        ASSERT_TRUE(t.loaded);
        MechanicsBase& toy = t.toy();
        EXPECT_EQ(toy.GetStateNum(), c.states);
        EXPECT_TRUE(toy.IsInstanceOf("MechanicsBaseBase"));
        EXPECT_GE(toy.FindProperty(("clip" + std::to_string(c.states - 1)).c_str()), 0);
        EXPECT_NE(toy.GetInterface<FRResource>(), nullptr);
    }
}

TEST(ElementsMechanics, AnAnimationObjectOwnsAPlayer)
{
    ToyTable t({"a = Animation('Anim')", "a.Animation = 'toy'", "b = Animation('BallAnim')", "b.Animation = 'toy'",
                "b.ball_idx = 0"},
               toytest::stateClips(1));
    ASSERT_TRUE(t.loaded);
    ASSERT_EQ(t.host.playerCount(), 2);
    EXPECT_EQ(t.host.player(0).ballModel, -1);
    EXPECT_EQ(t.host.player(1).ballModel, 0);
    EXPECT_EQ(static_cast<FRAnimation*>(t.host.node("a"))->GetPlayer(), &t.host.player(0));
}

} // namespace
