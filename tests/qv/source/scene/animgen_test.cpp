// The animgen command: usage, exit codes, the messages about bad text, and
// the file it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "scene/animation.h"
#include "scene/animationcomposites.h"
#include "scene/animationtracks.h"
#include "support/testsupport.h"
#include "tools/animwriter/animwriter.h"

namespace {

// Runs the animgen command inside the test process and checks its exit codes, its messages and the
// animation it produces. runAnimgen puts the program name in front of the arguments and empties
// both output strings, so a message left by an earlier call cannot satisfy a later check. Bad text
// goes straight to parseAnimationText, one table row at a time, without any files. Good text
// travels from the parser through the writer and back through the engine's own loader, so the
// tests compare loaded channels and not raw bytes.
int runAnimgen(std::vector<std::string> args, std::string &out, std::string &err)
{
    // The pointers refer to the strings in args, which is a by-value parameter and so lives until
    // animgenMain has returned. Two arguments give a count of 3, because "animgen" takes slot 0.
    std::vector<const char *> argv{"animgen"};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    out.clear();
    err.clear();
    return AnimTool::animgenMain(static_cast<int>(argv.size()), argv.data(), out, err);
}

// Exit code 0 stands for help or a finished conversion, 2 for a wrong command line, and 1 for text
// that cannot be read or parsed or a result that cannot be written.
TEST(SceneAnimgenTest, UsageAndExitCodes)
{
    std::string out, err;
    EXPECT_EQ(runAnimgen({"--help"}, out, err), 0);
    EXPECT_NE(out.find("Usage: animgen INPUT.txt OUTPUT"), std::string::npos);
    EXPECT_NE(out.find("list-bool"), std::string::npos);
    EXPECT_EQ(runAnimgen({}, out, err), 2);
    EXPECT_NE(err.find("expected INPUT and OUTPUT"), std::string::npos);
    // Two plain names follow the option, so the count of names is right and the refusal must come
    // from '-x' itself.
    EXPECT_EQ(runAnimgen({"-x", "a", "b"}, out, err), 2);
    EXPECT_NE(err.find("unknown option '-x'"), std::string::npos);

    zztest::TempDir dir;
    EXPECT_EQ(runAnimgen({dir.file("missing.txt"), dir.file("out.qva")}, out, err), 1);
    EXPECT_NE(err.find("cannot read"), std::string::npos);

    // This file is used again by the last check of the test, so it must stay valid. It also covers
    // a comment behind a key and 'loop' without a value.
    ASSERT_TRUE(zztest::writeFile(dir.file("walk.txt"), "length 30\nloop\nnode space child 0 linear-float\n"
                                                         "key 0 0 # start\nkey 30 3\n"));
    EXPECT_EQ(runAnimgen({dir.file("walk.txt"), dir.file("walk.qva")}, out, err), 0) << err;
    const std::string bytes = zztest::readFile(dir.file("walk.qva"));
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    Qv::Fp::Animation animation;
    animation.loadableLoad("walk.qva", stream, nullptr);
    // The text has no 'rate' line, so 30 is what an animation gets without one. It is separate
    // from 'length 30', which happens to use the same number.
    EXPECT_EQ(animation.m_rate, 30.0f);
    EXPECT_EQ(animation.m_loop, 1);
    ASSERT_EQ(animation.m_nodes.getCount(), 1);
    // The type id shows which channel class the loader created; the static_cast below depends on
    // it.
    EXPECT_EQ(animation.m_nodes[0].channel->getTypeId(), Qv::kTypeAnimationChannel_float_Linear_float);
    // Time 15 lies halfway between the keys (0, 0) and (30, 3), so the value is 3 * 15 / 30 = 1.5.
    EXPECT_EQ(static_cast<Qv::AnimationChannel_float_float &>(*animation.m_nodes[0].channel).value(15), 1.5f);

    ASSERT_TRUE(zztest::writeFile(dir.file("bad.txt"), "length 30\nlength\n"));
    EXPECT_EQ(runAnimgen({dir.file("bad.txt"), dir.file("bad.qva")}, out, err), 1);
    EXPECT_NE(err.find("bad.txt:2: 'length' takes one value"), std::string::npos) << err;

    // The input is the valid walk.txt, so the failure can come only from the output folder, which
    // does not exist.
    EXPECT_EQ(runAnimgen({dir.file("walk.txt"), dir.path() + "/no/such/folder/x.qva"}, out, err), 1);
    EXPECT_NE(err.find("cannot write"), std::string::npos);
}

// Lines count from 1. A node that lacks its data is reported where it ends: at the next 'node'
// line, or one past the last line at the end of the text, with or without a final line break.
TEST(SceneAnimgenTest, BadTextIsNamedByLine)
{
    struct Row {
        const char *text;
        // The start of the expected message with its line number. It is searched for as a
        // substring, so the real message may go on after it.
        const char *message;
    };
    // Some rows sit just past a limit: the clip name has 25 letters where 24 bytes are allowed.
    // 1e99 is written like a number but is larger than a float can hold.
    const Row rows[] = {
        {"lenght 3", "1: unknown item 'lenght'"},
        {"rate fast", "1: bad rate 'fast'"},
        {"rate 1e99", "1: bad rate '1e99'"},
        {"version 0", "1: bad version '0'"},
        {"loop now", "1: 'loop' takes nothing more"},
        {"clip abcdefghijklmnopqrstuvwxy 0 1", "1: clip name 'abcdefghijklmnopqrstuvwxy' is longer than 24 bytes"},
        {"clip a 0", "1: 'clip' takes a name, a start and an end"},
        {"key 0 1", "1: 'key' before any node"},
        {"node index 1048576 0 none", "1: bad target index '1048576'"},
        {"node index -1 0 none", "1: bad target index '-1'"},
        {"node category 5 x 0 none", "1: bad category '5'"},
        {"node shelf x 0 none", "1: unknown target 'shelf'"},
        {"node space x 0 spline", "1: unknown channel kind 'spline'"},
        {"node space x 0", "1: 'node' takes a target, a parameter and a kind"},
        {"node space x 0 list-bool\nkey 0 maybe", "2: a list-bool key is TIME on|off"},
        {"node space x 0 linear-float\nkey 1 1\nkey 0 2", "3: keys must come in increasing time"},
        {"node space x 0 linear-float\nsegment 0 1 0 0 0 1 0 0", "2: 'segment' does not belong to a linear-float"},
        {"node space x 0 linear-float\nnode space y 0 none", "2: the linear-float node before this line has no keys"},
        {"node space x 0 bezier-point\n", "2: the bezier-point node before this line has no keys"},
        {"node space x 0 bezier-float\nsegment 0 1 0", "2: a bezier-float segment takes 8 numbers"},
        {"node space x 0 constant-float\nvalue 1\nvalue 2", "3: a constant-float channel has one value"},
        {"node space x 0 constant-float", "2: the constant-float node before this line has no value"},
        {"node space x 0 noise-float\nnoise 1 2 3 4", "2: noise is SEED FREQUENCY STRENGTH BASE ROUGHNESS"},
        {"node space x 0 tcb-float\nkey 0 1 2", "2: a tcb-float key is TIME VALUE"},
    };
    for (const Row &row : rows) {
        // Fresh objects for each row keep a half-filled description or an old message from
        // reaching the next one.
        AnimTool::AnimationDescription desc;
        std::string error;
        EXPECT_FALSE(AnimTool::parseAnimationText(row.text, desc, error)) << row.text;
        EXPECT_NE(error.find(row.message), std::string::npos) << row.text << " -> " << error;
    }
}

// Twelve nodes, one for each kind of track or composite tested here, go through parser, writer and
// loader. The checks below find them by position, so a node inserted into the text shifts the
// indices and the id list.
TEST(SceneAnimgenTest, TracksAndCompositesFromText)
{
    // In a composite, a 'sub' line opens a sub-channel and the 'key' or 'value' lines after it
    // fill that one. 'order' still belongs to the euler node, although it follows a sub-channel's
    // value.
    const char *text = "length 20\n"
                       "node space a 0 slerp-rotation\nkey 0 0 0 0 1\nkey 1 0 0 1 0\n"
                       "node space a 0 lerp-rotation\nkey 0 0 0 0 1\nkey 1 0 0 1 0\n"
                       "node space a 0 tq\nkey 0 1 2 3 0 0 0 1\n"
                       "node space a 0 tqs\nkey 0 1 2 3 0 0 0 1 2 2 2\n"
                       "node space a 0 packed-rotation\ntimescale 4\noffset 1 2 3\nscale 2 2 2\n"
                       "key 0 0 0 0 1\nkey 1 0 0 1 0\n"
                       "node space a 0 packed-tq\nscale 3 3 3\nkey 0 0 0 0 0 0 0 1\nkey 2 4 0 0 0 0 0 1\n"
                       "node space a 0 packed-tqs\nkey 0 0 0 0 0 0 0 1 1 1 1\nkey 1 1 1 1 0 0 0 1 2 2 2\n"
                       "node space a 0 constant-transform\nrotation 0 0 1 0\nscale 1 2 3\n"
                       "node space a 0 matrix3x4\nkey 0 1 0 0 0 1 0 0 0 1 5 6 7\n"
                       "node space a 0 channel3\nsub none\nsub constant-float\nvalue 4\n"
                       "sub linear-float\nkey 0 0\nkey 10 10\n"
                       "node space a 0 euler\nsub constant-float\nvalue 0\nsub constant-float\nvalue 0\n"
                       "sub constant-float\nvalue 1.5707964\norder 1\n"
                       "node space a 0 transform\nsub linear-point\nkey 0 1 2 3\nsub lerp-rotation\n"
                       "key 0 0 0 0 1\n";
    AnimTool::AnimationDescription desc;
    std::string error;
    ASSERT_TRUE(AnimTool::parseAnimationText(text, desc, error)) << error;
    const std::vector<Qv::u8> bytes = AnimTool::writeAnimation(desc);
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    Qv::Fp::Animation animation;
    animation.loadableLoad("tracks.qva", stream, nullptr);
    ASSERT_EQ(animation.m_nodes.getCount(), 12);
    // The ids stand in the order of the nodes in the text, from slerp-rotation to transform. They
    // are plain numbers, so renumbering a type constant fails here even if writer and loader still
    // agree.
    const Qv::u32 ids[] = {12417, 12418, 12835, 12836, 12419, 12837, 12838, 12839, 12833, 12800, 12801, 12832};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(animation.m_nodes[i].channel->getTypeId(), ids[i]) << i;
    auto &packed = static_cast<Qv::AnimationChannel_float_Lerp_Quaternion_float_A &>(*animation.m_nodes[4].channel);
    EXPECT_EQ(packed.m_timeScale, 4.0f);
    // This node has both an 'offset' and a 'scale' line, which gives 3. The packed-tq node below
    // has only 'scale' and gets 1.
    EXPECT_EQ(packed.m_flags, 3u);
    // Packed keys store the time multiplied by the time scale: the key at time 1 becomes 1 * 4 =
    // 4.
    EXPECT_EQ(packed.m_keys[1].time, 4);
    // value() takes unscaled time. Halfway from no rotation (0, 0, 0, 1) to a half turn about z
    // (0, 0, 1, 0) is a quarter turn, whose z is sin(45 degrees) = 0.7071068.
    EXPECT_NEAR(packed.value(0.5f).z, 0.7071068f, 1e-4f);
    auto &packedTQ = static_cast<Qv::AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A &>(
        *animation.m_nodes[5].channel);
    EXPECT_EQ(packedTQ.m_flags, 1u);
    EXPECT_EQ(packedTQ.m_scale.x, 3.0f);
    auto &constant = static_cast<Qv::AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float &>(
        *animation.m_nodes[7].channel);
    // The text gives a rotation and a scale but no translation, and 6 has two bits set, one for
    // each given part.
    EXPECT_EQ(constant.m_flags, 6u);
    EXPECT_EQ(constant.m_transform.scale.z, 3.0f);
    auto &three = static_cast<Qv::AnimationChannel_float_Channel3 &>(*animation.m_nodes[9].channel);
    // 'sub none' leaves its slot empty but still counts, so the linear-float channel, third in the
    // text, is found at index 2.
    EXPECT_FALSE(three.m_channels[0]);
    EXPECT_EQ(three.m_channels[2]->getTypeId(), Qv::kTypeAnimationChannel_float_Linear_float);
    auto &euler =
        static_cast<Qv::AnimationChannel_float_IndependentEulerAngles3_float &>(*animation.m_nodes[10].channel);
    EXPECT_EQ(euler.m_order, 1);
}

TEST(SceneAnimgenTest, BadTrackTextIsNamedByLine)
{
    struct Row {
        const char *text;
        const char *message;
    };
    const Row rows[] = {
        {"node space x 0 tq\nkey 0 1 2 3", "2: a tq key is TIME TX TY TZ QX QY QZ QW"},
        {"node space x 0 lerp-rotation\nkey 0 1 2 3", "2: a lerp-rotation key is TIME X Y Z W"},
        {"node space x 0 matrix3x4\nkey 0 1", "2: a matrix3x4 key is TIME and 12 numbers"},
        {"node space x 0 tq\ntimescale 2", "2: 'timescale' does not belong to a tq channel"},
        {"node space x 0 packed-tq\ntimescale 0", "2: the time scale must be positive"},
        {"node space x 0 packed-tq\noffset 1 2 3", "2: 'offset' does not belong to a packed-tq channel"},
        {"node space x 0 packed-tq\nkey 0 0 0 0 0 0 0 1\nkey 70000 0 0 0 0 0 0 1\nnode space y 0 none",
         "4: the packed-tq node before this line cannot be packed: key 1 is more than 65535"},
        {"node space x 0 constant-transform\nscale 1 2", "2: 'scale' takes X Y Z"},
        {"node space x 0 constant-transform\nrotation 0 0 0 1\nrotation 0 0 0 1",
         "3: a constant-transform channel has one rotation line"},
        {"node space x 0 linear-float\nsub linear-float", "2: 'sub' belongs to channel3, euler and transform"},
        {"sub linear-float", "1: 'sub' before any node"},
        {"node space x 0 channel3\nkey 0 1", "2: 'key' comes before the first 'sub' line of a channel3 node"},
        {"node space x 0 channel3\nsub channel3", "2: a sub-channel cannot be a channel3 channel itself"},
        {"node space x 0 euler\nsub linear-point", "2: euler angles are float channels, not linear-point"},
        {"node space x 0 transform\nsub none\nsub none\nsub none", "4: a transform node takes 2 sub-channels"},
        {"node space x 0 channel3\nsub none\nsub none", "4: the channel3 node before this line has 2 of its 3"},
        {"node space x 0 euler\nsub constant-float\nvalue 0\nsub constant-float\nvalue 0\n"
         "sub constant-float\nvalue 0",
         "8: the euler node before this line has no order"},
        {"node space x 0 euler\norder 12", "2: bad order '12'"},
        {"node space x 0 channel3\nsub linear-float\nsub none\nsub none",
         "5: the linear-float node before this line has no keys"},
    };
    for (const Row &row : rows) {
        AnimTool::AnimationDescription desc;
        std::string error;
        // EXPECT and not ASSERT, so one failing row does not hide the rows after it; the printed
        // text tells which row it was.
        EXPECT_FALSE(AnimTool::parseAnimationText(row.text, desc, error)) << row.text;
        EXPECT_NE(error.find(row.message), std::string::npos) << row.text << " -> " << error;
    }
}

} // namespace
