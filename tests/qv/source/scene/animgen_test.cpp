// The animgen command: usage, exit codes, the messages about bad text, and
// the file it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "scene/animation.h"
#include "support/testsupport.h"
#include "tools/animwriter/animwriter.h"

namespace {

int runAnimgen(std::vector<std::string> args, std::string &out, std::string &err)
{
    std::vector<const char *> argv{"animgen"};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    out.clear();
    err.clear();
    return AnimTool::animgenMain(static_cast<int>(argv.size()), argv.data(), out, err);
}

TEST(SceneAnimgenTest, UsageAndExitCodes)
{
    std::string out, err;
    EXPECT_EQ(runAnimgen({"--help"}, out, err), 0);
    EXPECT_NE(out.find("Usage: animgen INPUT.txt OUTPUT"), std::string::npos);
    EXPECT_NE(out.find("list-bool"), std::string::npos);
    EXPECT_EQ(runAnimgen({}, out, err), 2);
    EXPECT_NE(err.find("expected INPUT and OUTPUT"), std::string::npos);
    EXPECT_EQ(runAnimgen({"-x", "a", "b"}, out, err), 2);
    EXPECT_NE(err.find("unknown option '-x'"), std::string::npos);

    zztest::TempDir dir;
    EXPECT_EQ(runAnimgen({dir.file("missing.txt"), dir.file("out.qva")}, out, err), 1);
    EXPECT_NE(err.find("cannot read"), std::string::npos);

    ASSERT_TRUE(zztest::writeFile(dir.file("walk.txt"), "length 30\nloop\nnode space child 0 linear-float\n"
                                                         "key 0 0 # start\nkey 30 3\n"));
    EXPECT_EQ(runAnimgen({dir.file("walk.txt"), dir.file("walk.qva")}, out, err), 0) << err;
    const std::string bytes = zztest::readFile(dir.file("walk.qva"));
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    Qv::Fp::Animation animation;
    animation.loadableLoad("walk.qva", stream, nullptr);
    EXPECT_EQ(animation.m_rate, 30.0f);
    EXPECT_EQ(animation.m_loop, 1);
    ASSERT_EQ(animation.m_nodes.getCount(), 1);
    EXPECT_EQ(animation.m_nodes[0].channel->getTypeId(), Qv::kTypeAnimationChannel_float_Linear_float);
    EXPECT_EQ(static_cast<Qv::AnimationChannel_float_float &>(*animation.m_nodes[0].channel).value(15), 1.5f);

    ASSERT_TRUE(zztest::writeFile(dir.file("bad.txt"), "length 30\nlength\n"));
    EXPECT_EQ(runAnimgen({dir.file("bad.txt"), dir.file("bad.qva")}, out, err), 1);
    EXPECT_NE(err.find("bad.txt:2: 'length' takes one value"), std::string::npos) << err;

    EXPECT_EQ(runAnimgen({dir.file("walk.txt"), dir.path() + "/no/such/folder/x.qva"}, out, err), 1);
    EXPECT_NE(err.find("cannot write"), std::string::npos);
}

TEST(SceneAnimgenTest, BadTextIsNamedByLine)
{
    struct Row {
        const char *text;
        const char *message;
    };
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
        AnimTool::AnimationDescription desc;
        std::string error;
        EXPECT_FALSE(AnimTool::parseAnimationText(row.text, desc, error)) << row.text;
        EXPECT_NE(error.find(row.message), std::string::npos) << row.text << " -> " << error;
    }
}

} // namespace
