/*
 * Runs the effectcheck command on the sample effects and on small files written to a temporary
 * directory, then checks its exit status and its two output streams. Status 0 means success, 1
 * that a file could not be read or compiled, and 2 a wrong command line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effectchecktest.h"
#include "support/testsupport.h"

namespace {

using effectchecktest::run;
using effectchecktest::sampleEffects;
using effectchecktest::ToolRun;

TEST(EffectCheckTest, SampleEffectsCompile)
{
    const std::vector<std::string> files = sampleEffects();
    // Without this check an empty or unreadable directory would let the loop below pass with
    // nothing tested.
    ASSERT_GE(files.size(), 3u);
    std::vector<std::string> args = files;
    args.insert(args.begin(), "--shaders");
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& f : files)
        EXPECT_NE(r.out.find(f + ": shader code"), std::string::npos) << f;
    // Searched as one contiguous string, so the order and indentation of these report lines count
    // too.
    EXPECT_NE(r.out.find("  technique Textured: 1 pass(es)\n"
                         "    pass P0: vertex mainVS (vs_2_0), pixel mainPS (ps_2_0)\n"
                         "      Blend 1, BlendFunc 0x03020303, DepthTest 1, DepthWrite 0, CullFace 1\n"),
              std::string::npos)
        << r.out;
    // The printed shaders are rewritten to plain GLSL types.
    EXPECT_NE(r.out.find("t = vec4(tex2D(diffuseMap, v_tex0));"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("#error"), std::string::npos);
}

TEST(EffectCheckTest, UsageAndFailures)
{
    EXPECT_EQ(run({"--help"}).status, 0);
    EXPECT_NE(run({"--help"}).out.find("Usage: effectcheck"), std::string::npos);
    EXPECT_EQ(run({}).status, 2);
    EXPECT_EQ(run({"--frobnicate", "x.fx"}).status, 2);

    zztest::TempDir dir;
    const ToolRun missing = run({dir.file("missing.fx")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read " + dir.file("missing.fx")), std::string::npos) << missing.err;

    ASSERT_TRUE(
        zztest::writeFile(dir.file("broken.fx"), "float x;\ntechnique T\n{\n  pass P { QvBlend = screen; }\n}\n"));
    ASSERT_TRUE(zztest::writeFile(dir.file("good.fx"), "technique T { pass P { QvBlend = add; } }\n"));
    // The broken file comes first: the good one must still be reported, yet the status stays 1.
    // The pass is on the fourth line of broken.fx, hence ":4:".
    const ToolRun broken = run({dir.file("broken.fx"), dir.file("good.fx")});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find(dir.file("broken.fx") + ":4: unknown value 'screen'"), std::string::npos) << broken.err;
    // Nothing stands before the technique in good.fx, hence 0 bytes.
    EXPECT_NE(broken.out.find(dir.file("good.fx") + ": shader code 0 bytes"), std::string::npos) << broken.out;

    // An #ifdef of a platform macro that continues with #elif is an error of
    // the source, not a stop.
    ASSERT_TRUE(zztest::writeFile(dir.file("elif.fx"), "#ifdef QV_GLSL\nfloat a;\n#elif B\nfloat b;\n#endif\n"
                                                       "technique T { pass P { QvBlend = add; } }\n"));
    // The command runs inside this test program, so a stop would end the tests as well; the
    // conflict has to come back as a message and a status.
    const ToolRun elif = run({dir.file("elif.fx")});
    EXPECT_EQ(elif.status, 1);
    EXPECT_NE(elif.err.find(dir.file("elif.fx") + ": an #ifdef or #ifndef of QV_GLSL continues with #elif"),
              std::string::npos)
        << elif.err;
}

} // namespace
