// Picture sequences over their gadget: registration and frame files, "play"
// clamped to the parts (and nothing without parts), "play" showing a hidden
// sequence, "ReSet", the picture rebuilt after a load (and the visible
// sequence from compatibility 12), a sequence without a manager. Also the
// development test ball shooter, which loads and does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Host/PictureSequence.h"
#include "CFrond/WYN/TestBallShooter.h"
#include "bigyo.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"
#include "wyntest.h"

namespace {

using zztest::TestTableHost;

// A manager over the nodes "pic_00".. with a sequence "a" of four parts
// (two background and three foreground frames) and a classic sequence "c"
// of two parts over "cls_00"...
struct SequenceTable {
    // The load order fixes the indices the tests use: "a" is sequence 0 and "c" is sequence 1, and
    // a Bigyo added through extra that names the manager comes after them, as "e" does with index
    // 2.
    explicit SequenceTable(int logicVersion = 13, const std::vector<std::string>& extra = {}) : host(logicVersion)
    {
        std::vector<std::string> lines = {
            "bm = BigyoManager('Pictures')", "bm.geometry_base = 'pic'",
            "a = Bigyo('A')", "a.bigyoManager = bm", "a.Background_base = 'back'", "a.Background_frames = 2",
            "a.Background_FPS = 10.0", "a.Foreground_base = 'front'", "a.Foreground_frames = 3",
            "a.Foreground_FPS = 20.0", "a.Foreground_NumOfParts = 4",
            "c = Bigyo_Classic('C')", "c.bigyoManager = bm", "c.geometry_base = 'cls'", "c.Foreground_frames = 1",
            "c.Foreground_FPS = 5.0", "c.Foreground_looped = False", "c.Foreground_NumOfParts = 2",
        };
        // Appended after the base lines, so a later assignment wins: "a.Foreground_NumOfParts =
        // 40" in extra replaces the 4 set above.
        lines.insert(lines.end(), extra.begin(), extra.end());
        // An ASSERT macro returns from its function, which a constructor does not allow, so a
        // failed load is recorded here and the test runs on.
        EXPECT_TRUE(host.loadLogic(lines));
        manager = static_cast<BigyoManager*>(host.node("bm"));
    }
    // The check covers just the slot call itself. It also passes for a part number that gets
    // clamped and for a sequence that ignores the call.
    void play(const char* node, long long part) { EXPECT_TRUE(zztest::callInt(host, node, "play", part)); }
    void call(const char* node, const char* slot) { EXPECT_TRUE(zztest::call(host, node, slot)); }
    // Dereferences without a check, so the manager must have loaded and must have its gadget.
    Bigyo& gadget() { return *manager->GetGadget(); }
    // "playing" flags of the sequence's parts, as "0101".
    std::string playing(int sequence)
    {
        // Part 0 is the leftmost character but the lowest bit of BigyoStates, so the two read in
        // opposite directions: "0100" is part 1, which is bit value 0x2.
        std::string out;
        for (const Bigyo::Node& part : gadget().geometries[sequence].parts)
            out += part.playing ? '1' : '0';
        return out;
    }

    TestTableHost host;
    // Points at a node held by the host. The tests go on using it after Reset and restore.
    BigyoManager* manager = nullptr;
};

} // namespace

TEST(PictureSequences, SequencesRegisterTheirEntriesAndFrameFiles)
{
    SequenceTable t;
    ASSERT_NE(t.manager->GetGadget(), nullptr);
    ASSERT_EQ(t.gadget().geometries.getCount(), 2);
    const Bigyo::GeometryNode& a = t.gadget().geometries[0];
    // Built from pointer and length, so the comparison does not depend on a terminator.
    EXPECT_EQ(std::string(a.name.chars(), size_t(a.name.length())), "pic");
    EXPECT_EQ(a.parts.getCount(), 4);
    EXPECT_EQ(a.backgrounds.getCount(), 2);
    EXPECT_EQ(a.foregrounds.getCount(), 3);
    // The gadget keeps seconds per frame, not the rate: 20 frames per second become 0.05.
    EXPECT_FLOAT_EQ(a.foregroundFrameTime, 1.0f / 20.0f);
    const Bigyo::GeometryNode& c = t.gadget().geometries[1];
    EXPECT_EQ(std::string(c.name.chars(), size_t(c.name.length())), "cls");
    EXPECT_EQ(c.loop, 0);
    EXPECT_EQ(t.manager->BigyoStates.getCount(), 2);
    // Registering does not show anything; a sequence becomes visible through "setVisible" or
    // "play".
    EXPECT_EQ(t.manager->VisibleObj, BigyoManager::kNone);
}

TEST(PictureSequences, PlayClampsToThePartsAndShowsTheSequence)
{
    SequenceTable t;
    // Shows the other sequence first, so that the change to sequence 0 below can come from "play"
    // alone.
    t.call("c", "setVisible");
    EXPECT_EQ(t.gadget().visibleGeometry, 1);
    // Past the last part: the last; negative: the first.
    t.play("a", 9);
    // "a" has four parts, so 9 becomes part 3. The -1 below becomes part 0, and the two together
    // give bits 8 + 1 = 0x9.
    EXPECT_EQ(t.manager->VisibleObj, 0);
    EXPECT_EQ(t.gadget().visibleGeometry, 0);
    t.play("a", -1);
    EXPECT_EQ(t.playing(0), "1001");
    EXPECT_EQ(t.manager->BigyoStates[0], 0x9);
    // A part started twice: one bit, and it plays on from its frame.
    t.gadget().geometries[0].parts[3].frame = 2;
    // The frame was set to 2 by hand because a restart would put it back to 0, which the check
    // below would notice.
    t.play("a", 3);
    EXPECT_EQ(t.manager->BigyoStates[0], 0x9);
    EXPECT_EQ(t.gadget().geometries[0].parts[3].frame, 2);
    // ReSet keeps the visible sequence.
    t.call("a", "ReSet");
    // ReSet stops the parts in the gadget and clears the manager's bits; both must go together, or
    // a later load would start the parts again.
    EXPECT_EQ(t.manager->BigyoStates[0], 0);
    EXPECT_EQ(t.playing(0), "0000");
    EXPECT_EQ(t.manager->VisibleObj, 0);
    EXPECT_EQ(t.gadget().visibleGeometry, 0);
}

TEST(PictureSequences, ASequenceWithoutPartsOrManagerDoesNothing)
{
    // Starts before the table is built, so that lines logged during the load are counted too.
    zztest::LogCapture capture(log_wyn);
    // "e" has a manager but no parts; "n" has parts but no manager. Only "e" is registered, which
    // makes three sequences with "a" and "c".
    SequenceTable t(13, {"e = Bigyo('E')", "e.bigyoManager = bm", "n = Bigyo('N')", "n.Foreground_NumOfParts = 2"});
    ASSERT_EQ(t.gadget().geometries.getCount(), 3);
    t.play("e", 0);
    EXPECT_EQ(t.manager->VisibleObj, BigyoManager::kNone);
    EXPECT_EQ(t.manager->BigyoStates[2], 0);
    t.play("n", 1);
    t.call("n", "setVisible");
    t.call("n", "ReSet");
    EXPECT_EQ(t.manager->VisibleObj, BigyoManager::kNone);
    // One line for "n" in total, over the load and its three slot calls.
    EXPECT_EQ(capture.countContaining("bigyoManager"), 1);
}

TEST(PictureSequences, HugePartAndFrameCountsAreCutWithOneLine)
{
    // The limits are 100 parts and 10,000 frames for each picture list. A count exactly at its
    // limit is kept and logs nothing; one more is cut and logs one line.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int parts;
        int backgrounds;
        int foregrounds;
        int logged;
    };
    // 2e9 parts would not fit in memory, 20 million frames take seconds.
    const Case cases[] = {
        {"2e9 parts", {"a.Foreground_NumOfParts = 2000000000"}, 100, 2, 3, 1},
        {"101 parts", {"a.Foreground_NumOfParts = 101"}, 100, 2, 3, 1},
        {"100 parts", {"a.Foreground_NumOfParts = 100"}, 100, 2, 3, 0},
        {"20 million foreground frames", {"a.Foreground_frames = 20000000"}, 4, 2, 10000, 1},
        {"10,001 background frames", {"a.Background_frames = 10001"}, 4, 10000, 3, 1},
        {"10,000 frames", {"a.Foreground_frames = 10000"}, 4, 2, 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zztest::LogCapture capture(log_wyn);
        SequenceTable t(13, c.lines);
        const Bigyo::GeometryNode& a = t.gadget().geometries[0];
        EXPECT_EQ(a.parts.getCount(), c.parts);
        EXPECT_EQ(a.backgrounds.getCount(), c.backgrounds);
        EXPECT_EQ(a.foregrounds.getCount(), c.foregrounds);
        EXPECT_EQ(capture.countContaining("is more than"), c.logged);
        // The sequence itself must report the cut count as well, so that it and the gadget agree
        // on which parts exist.
        EXPECT_EQ(t.manager->GetSequence(0)->PartCount(), c.parts);
    }
}

// BigyoStates holds one 32-bit value per sequence, so parts 0 to 31 have a bit. Higher parts play
// in the gadget but leave no trace in the state.
TEST(PictureSequences, PartsFrom32OnPlayWithoutABit)
{
    SequenceTable t(13, {"a.Foreground_NumOfParts = 40"});
    t.call("c", "setVisible");
    t.play("a", 35);
    EXPECT_EQ(t.manager->VisibleObj, 0);
    EXPECT_EQ(t.gadget().visibleGeometry, 0);
    EXPECT_TRUE(t.gadget().geometries[0].parts[35].playing);
    EXPECT_EQ(t.manager->BigyoStates[0], 0);
    t.play("a", 31);
    // Part 31 is the sign bit, so the stored int is negative; the cast gives the expected value
    // the same type.
    EXPECT_EQ(t.manager->BigyoStates[0], static_cast<int>(0x80000000u));
    // Past the last part: the last, part 39.
    t.play("a", 1000);
    EXPECT_TRUE(t.gadget().geometries[0].parts[39].playing);
    EXPECT_EQ(t.manager->BigyoStates[0], static_cast<int>(0x80000000u));
}

// The state tells which parts were playing, not how far they were. A load therefore starts each of
// them again at frame 0, although part 1 was stored at frame 2.
TEST(PictureSequences, ALoadRestartsThePartsAndShowsTheSavedSequenceFromCompatibility12)
{
    for (const int version : {11, 12}) {
        SequenceTable t(version);
        t.play("a", 1);
        t.play("c", 0);
        // Makes the saved visible sequence (0) differ from the one replayed last (1), so the two
        // versions give different results.
        t.call("a", "setVisible");
        t.gadget().geometries[0].parts[1].frame = 2;
        const TestTableHost::StoredState stored = t.host.store();
        t.host.Reset();
        // Nothing is visible after the reset, so what shows later comes from the restore.
        EXPECT_EQ(t.gadget().visibleGeometry, -1);
        ASSERT_TRUE(t.host.restore(stored));
        EXPECT_EQ(t.playing(0), "0100") << version;
        EXPECT_EQ(t.playing(1), "10") << version;
        // Version 11 ends on sequence 1, because replaying "c" after "a" shows it. Version 12 then
        // applies the saved index 0 on top.
        EXPECT_EQ(t.gadget().geometries[0].parts[1].frame, 0) << version;
        // The classic sequence was replayed last.
        EXPECT_EQ(t.manager->VisibleObj, version == 12 ? 0 : 1) << version;
        EXPECT_EQ(t.gadget().visibleGeometry, version == 12 ? 0 : 1) << version;
    }
}

TEST(PictureSequences, LoadedStatesBeyondThePartsAndSequencesAreSkipped)
{
    // Sets the state by hand and calls PostLoad directly: all 32 bits for the two parts of "c", a
    // third entry where two sequences exist, and a visible index of 7.
    SequenceTable t;
    t.manager->BigyoStates[1] = static_cast<int>(0xFFFFFFFFu);
    t.manager->BigyoStates.add(0x1);
    t.manager->VisibleObj = 7;
    t.manager->PostLoad();
    EXPECT_EQ(t.playing(1), "11");
    // An index without a sequence leaves the gadget showing nothing, even though "c" was just
    // replayed. The manager keeps the 7 as loaded.
    EXPECT_EQ(t.gadget().visibleGeometry, -1);
    EXPECT_EQ(t.manager->VisibleObj, 7);
}

TEST(TestBallShooter, AFileSettingEveryPropertyLoadsFiresNothingAndRoundTrips)
{
    TestTableHost host;
    // The node must exist before the logic is loaded, since "fl.geometry" refers to it by name.
    wyntest::addFlipperNode(host, "flipperL");
    zztest::SignalLog log;
    // Declared after the log it writes to, so it is destroyed first.
    zztest::ProbeLogScope scope{log};
    ASSERT_TRUE(host.loadLogic(std::vector<std::string>{
        "fl = Arm('FlipperL')", "fl.geometry = 'flipperL'", "f = Font('F')",
        "t = TestBallShooter('Shooter')", "t.originalProcessEnabled = True", "t.processEnabled = True",
        "t.ENABLED = True", "t.Pos_X = 0.1", "t.Pos_Y = 0.2", "t.Pos_Z = 0.3", "t.Pos_X_RND = 0.01",
        "t.Pos_Y_RND = 0.02", "t.Pos_Z_RND = 0.03", "t.arm = fl", "t.ball_idx = 1", "t.mindelay = 10",
        "t.min_frame = 2", "t.max_frame = 50", "t.dec_xbox36_key_sequence_ABXYUDLR = 'AB'",
        "t.inc_xbox36_key_sequence_ABXYUDLR = 'XY'", "t.test_xbox36_key_sequence_ABXYUDLR = 'UD'",
        "t.fullTest_xbox36_key_sequence_ABXYUDLR = 'LR'", "t.overideOtherDebugKeys = True", "t.disableRND = True",
        "t.speedLimit = 2.5", "t.testRepeat = 7", "t.font = f", "t.disablePhysics = False",
        "done = LogicProbe('testComplette')", "t.connect('testComplette', done, 'void')",
        "shot = LogicProbe('Launch')", "t.connect('Launch', shot, 'int')",
    }));
    auto* shooter = static_cast<TestBallShooter*>(host.node("t"));
    // The name "fl" in the file has become a reference to the very node the host holds.
    EXPECT_EQ(static_cast<FRTarget*>(shooter->arm), host.node("fl"));
    EXPECT_EQ(shooter->speedLimit, 2.5f);
    EXPECT_TRUE(zztest::call(host, "t", "enableProcess"));
    for (const char* slot : {"fullTest", "test", "inc", "dec"})
        EXPECT_TRUE(zztest::call(host, "t", slot)) << slot;
    host.step(30);
    // Both signals are connected to probes, so an empty log shows that neither "testComplette" nor
    // "Launch" fired during the slot calls or the 30 steps.
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(shooter->GetQueuePosition(), -1);

    const TestTableHost::StoredState stored = host.store();
    // Changes a float, an integer, a node reference and a string, so that each check after the
    // restore can pass only if the stored value came back.
    shooter->speedLimit = 0.0f;
    shooter->testRepeat = 0;
    shooter->arm = nullptr;
    shooter->fullTest_xbox36_key_sequence_ABXYUDLR = FRStr::Ref("");
    ASSERT_TRUE(host.restore(stored));
    EXPECT_EQ(shooter->speedLimit, 2.5f);
    EXPECT_EQ(shooter->testRepeat, 7);
    EXPECT_EQ(static_cast<FRTarget*>(shooter->arm), host.node("fl"));
    EXPECT_EQ(std::string(shooter->fullTest_xbox36_key_sequence_ABXYUDLR.GetText(),
                          shooter->fullTest_xbox36_key_sequence_ABXYUDLR.GetLength()),
              "LR");
}
