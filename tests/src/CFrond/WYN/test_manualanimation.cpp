// Manual animation controllers of game modes on a toy of 4 states (clips of
// 0.2 s one after another on the test table): seeks and their clamp, the
// pose a paused mode comes back to, free play and stop, replays, and the
// rules of a mode that does not run.
#include <gtest/gtest.h>

#include "CFrond/WYN/ManualAnimationController.h"
#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/animation_player.h"
#include "support/logic/logichost.h"
#include "toytest.h"

namespace {

using toytest::ToyTable;

// The toy "t" (4 states, blendTime 0.5); the game mode "A" (priority 1)
// with the controller "m", and "B" (priority 2) with "mb": B pauses A.
std::vector<std::string> manualLogic(const std::vector<std::string>& extra = {})
{
    std::vector<std::string> lines = toytest::toyLines("MechanicsX4", 4);
    lines.push_back("t.blendTime = 0.5");
    lines.push_back("A = ResourceOwner('ModeA')");
    lines.push_back("A.priority = 1");
    lines.push_back("B = ResourceOwner('ModeB')");
    lines.push_back("B.priority = 2");
    lines.push_back("m = ManualAnimationController4('Manual')");
    lines.push_back("m.Resource = t");
    lines.push_back("m.Owner = A");
    lines.push_back("mb = ManualAnimationController('ManualB')");
    lines.push_back("mb.Resource = t");
    lines.push_back("mb.Owner = B");
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

struct ManualTable : ToyTable {
    explicit ManualTable(const std::vector<std::string>& extra = {})
        : ToyTable(manualLogic(extra), toytest::stateClips(4))
    {
        EXPECT_TRUE(loaded);
        manual = static_cast<ManualAnimationController*>(host.node("m"));
        EXPECT_TRUE(call("A", "activate"));
    }
    AnimationPlayer& player() { return *toy().GetPlayer(); }
    float time() { return player().getTime(); }
    bool seek(const char* node, float x) { return zztest::callFloat(host, node, "seek", x); }
    ManualAnimationController* manual = nullptr;
};

TEST(ElementsManualAnimation, SeeksAreClampedToTheClip)
{
    ManualTable t;
    EXPECT_EQ(t.manual->Pos, ManualAnimationController::kNoPos);
    EXPECT_TRUE(t.callInt("m", "gotoState", 2));
    EXPECT_FLOAT_EQ(t.time(), 0.6f);
    struct Case {
        float x, pos, time;
    };
    for (const Case c : {Case{0.5f, 0.5f, 0.5f}, Case{1.7f, 1.0f, 0.6f}, Case{-0.2f, 0.0f, 0.4f}}) {
        SCOPED_TRACE(c.x);
        EXPECT_TRUE(t.seek("m", c.x));
        EXPECT_EQ(t.manual->Pos, c.pos);
        EXPECT_FLOAT_EQ(t.time(), c.time);
        EXPECT_EQ(t.player().clip, -1);
        EXPECT_FALSE(t.player().playing);
    }
    EXPECT_EQ(t.toy().GetState(), 2);
}

TEST(ElementsManualAnimation, APausedModeComesBackToItsSeekOrToTheEndPoseOfItsState)
{
    struct Case {
        const char* what;
        const char* slot;
        long long state;
        float seek; // the seek after the slot; negative: none
        float time; // where the toy stands after the mode continues
    };
    const Case cases[] = {
        {"seek", "gotoState", 2, 0.5f, 0.5f},    {"playClip", "playClip", 1, -1.0f, 0.4f},
        {"gotoState", "gotoState", 3, -1.0f, 0.8f}, {"gotoBegin", "gotoBegin", 1, -1.0f, 0.4f},
        {"rewind", "rewind", 2, -1.0f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualTable t({"m.speed = 2.0"});
        EXPECT_TRUE(t.callInt("m", c.slot, c.state));
        if (c.seek >= 0.0f) {
            EXPECT_TRUE(t.seek("m", c.seek));
        }
        // Paused in the middle of a clip (when one plays).
        t.host.stepFrame();
        EXPECT_TRUE(t.call("B", "activate"));
        EXPECT_EQ(t.manual->SavedState, c.state);
        // B shows the start of the clip of the state the toy is in.
        EXPECT_TRUE(t.seek("mb", 0.0f));
        EXPECT_TRUE(zztest::callFloat(t.host, "mb", "setSpeed", 0.5f));
        EXPECT_TRUE(t.settle());
        EXPECT_TRUE(t.call("B", "deactivate"));
        EXPECT_FLOAT_EQ(t.time(), c.time);
        EXPECT_EQ(t.toy().GetState(), c.state);
        EXPECT_EQ(t.toy().Speed, 2.0f);
        EXPECT_TRUE(t.settle());
        EXPECT_FLOAT_EQ(t.time(), c.time);
    }
}

TEST(ElementsManualAnimation, FreePlayRunsOverClipsUntilStoppedAndResumes)
{
    ManualTable t;
    EXPECT_TRUE(t.callInt("m", "gotoBegin", 0));
    EXPECT_TRUE(zztest::callFloat(t.host, "m", "setSpeed", 2.0f));
    EXPECT_TRUE(t.call("m", "play"));
    AnimationPlayer& p = t.player();
    EXPECT_TRUE(p.playing);
    EXPECT_EQ(p.clip, -1);
    EXPECT_EQ(p.endTime, -1.0f);
    EXPECT_EQ(p.rate, 2.0f);
    t.host.step(9);
    // No stop at the end of the first clip.
    EXPECT_NEAR(t.time(), 0.3f, 1e-4f);
    EXPECT_TRUE(t.call("m", "stop"));
    t.host.step(5);
    EXPECT_NEAR(t.time(), 0.3f, 1e-4f);
    EXPECT_TRUE(t.call("m", "play"));
    t.host.step(3);
    EXPECT_NEAR(t.time(), 0.4f, 1e-4f);
    // A playing clip is left: free from where it stands, without a fade.
    EXPECT_TRUE(t.callInt("m", "playClip", 3));
    t.host.step(2);
    EXPECT_TRUE(t.call("m", "play"));
    EXPECT_EQ(p.blendWeight, 100.0f);
    EXPECT_EQ(p.clip, -1);
    t.host.step(12);
    EXPECT_GT(t.time(), 0.8f);
}

TEST(ElementsManualAnimation, RewindsReplayTheClipFromItsStart)
{
    ManualTable t;
    EXPECT_TRUE(t.callInt("m", "gotoState", 1));
    EXPECT_TRUE(t.callInt("m", "rewind", 1));
    EXPECT_TRUE(t.player().playing);
    EXPECT_EQ(t.player().blendSpeed, 0.0f);
    t.host.stepFrame();
    EXPECT_LT(t.time(), 0.4f);
    EXPECT_TRUE(t.settle());
    EXPECT_FLOAT_EQ(t.time(), 0.4f);
    // Blended over the toy's blendTime, whatever the controller's says.
    ManualTable b({"m.blendTime = 0.25"});
    EXPECT_TRUE(b.callInt("m", "rewind_withBlend", 2));
    EXPECT_EQ(b.toy().GetState(), 2);
    EXPECT_FLOAT_EQ(b.player().blendSpeed, 2.0f);
    EXPECT_EQ(b.manual->blendTime, 0.25f);
}

TEST(ElementsManualAnimation, AModeThatDoesNotRunMovesNothingButKeepsItsSpeed)
{
    ManualTable t;
    EXPECT_TRUE(t.seek("m", 0.5f));
    EXPECT_TRUE(t.call("A", "deactivate"));
    const float before = t.time();
    EXPECT_TRUE(t.call("m", "play"));
    EXPECT_TRUE(t.seek("m", 0.25f));
    for (const char* slot : {"playClip", "gotoState", "gotoBegin", "rewind", "rewind_withBlend"})
        EXPECT_TRUE(t.callInt("m", slot, 3));
    EXPECT_TRUE(zztest::callFloat(t.host, "m", "setSpeed", 3.0f));
    t.host.step(3);
    EXPECT_EQ(t.time(), before);
    EXPECT_FALSE(t.player().playing);
    EXPECT_EQ(t.toy().GetState(), 0);
    EXPECT_EQ(t.toy().Speed, 1.0f);
    EXPECT_EQ(t.manual->Pos, 0.5f);
    EXPECT_EQ(t.manual->speed, 3.0f);
    EXPECT_TRUE(t.call("A", "activate"));
    EXPECT_TRUE(t.callInt("m", "playClip", 2));
    EXPECT_EQ(t.toy().Speed, 3.0f);
    EXPECT_EQ(t.manual->Pos, ManualAnimationController::kNoPos);
    // A reset brings back the file's speed and forgets the pause.
    t.manual->SavedState = 3;
    EXPECT_TRUE(t.seek("m", 0.5f));
    t.host.Reset();
    EXPECT_EQ(t.manual->speed, 1.0f);
    EXPECT_EQ(t.manual->SavedState, 0);
    EXPECT_EQ(t.manual->Pos, ManualAnimationController::kNoPos);
}

TEST(ElementsManualAnimation, WithoutAToyItDoesNothing)
{
    ToyTable t({"M = ResourceOwner('Mode')", "m = ManualAnimationController2('Lonely')", "m.Owner = M"},
               toytest::stateClips(1));
    ASSERT_TRUE(t.loaded);
    EXPECT_EQ(t.capture.countContaining("no \"Resource\" is set"), 1);
    EXPECT_TRUE(t.call("M", "activate"));
    for (const char* slot : {"play", "stop"})
        EXPECT_TRUE(t.call("m", slot));
    for (const char* slot : {"playClip", "gotoState", "gotoBegin", "rewind", "rewind_withBlend"})
        EXPECT_TRUE(t.callInt("m", slot, 1));
    EXPECT_TRUE(zztest::callFloat(t.host, "m", "seek", 0.5f));
    EXPECT_TRUE(zztest::callFloat(t.host, "m", "setSpeed", 2.0f));
    EXPECT_TRUE(t.call("M", "deactivate"));
    EXPECT_TRUE(t.call("M", "activate"));
}

TEST(ElementsManualAnimation, HotSeatSnapshotsKeepItsSettingsPerPlayerUnlessTheToySkipsThem)
{
    struct Case {
        const char* setting;
        float speed, pos; // after the first player's snapshot is restored
    };
    for (const Case c : {Case{"t.skipHotseat = False", 2.0f, 0.5f}, Case{"t.skipHotseat = True", 3.0f, 0.25f}}) {
        SCOPED_TRACE(c.setting);
        ManualTable t({c.setting});
        t.host.hotseatSaveMode = true;
        EXPECT_TRUE(zztest::callFloat(t.host, "m", "setSpeed", 2.0f));
        EXPECT_TRUE(t.seek("m", 0.5f));
        auto first = zztest::storeLogicState(t.host);
        EXPECT_TRUE(zztest::callFloat(t.host, "m", "setSpeed", 3.0f));
        EXPECT_TRUE(t.seek("m", 0.25f));
        ASSERT_EQ(zztest::restoreLogicState(t.host, first), zztest::LogicRestore::Restored);
        EXPECT_EQ(t.manual->speed, c.speed);
        EXPECT_EQ(t.manual->Pos, c.pos);
    }
}

} // namespace
