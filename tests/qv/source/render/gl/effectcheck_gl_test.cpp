// effectcheck --gl: every pass's shaders compile and link on the headless
// context as an upload builds them.
#include <gtest/gtest.h>

#include <string>

#include "qv/source/render/effectchecktest.h"
#include "support/testsupport.h"

namespace {

using effectchecktest::run;
using effectchecktest::ToolRun;

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(EffectCheckGlTest, SampleEffectsCompileAndLink)
{
    std::vector<std::string> args = effectchecktest::sampleEffects();
    ASSERT_GE(args.size(), 3u);
    args.insert(args.begin(), "--gl");
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Every pass with shaders links; the restore passes of the additive,
    // particle and dot-matrix display effects have none.
    const int restores = countOf(r.out, "gl: no shaders (a restore pass)");
    EXPECT_EQ(restores, 3) << r.out;
    EXPECT_EQ(countOf(r.out, "gl: compiled and linked"), countOf(r.out, "    pass ") - restores) << r.out;
}

TEST(EffectCheckGlDeathTest, ShaderThatDoesNotCompileEndsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zztest::TempDir dir;
    ASSERT_TRUE(zztest::writeFile(dir.file("bad.fx"), "// QVBEGIN vs\nvoid main() { gl_Position = undefinedThing; }\n"
                                                      "// QVEND\n// QVBEGIN ps\nvoid main() { gl_FragColor = "
                                                      "vec4(1.0); }\n// QVEND\n"
                                                      "technique T { pass P { VertexShader = compile vs_2_0 vs(); "
                                                      "PixelShader = compile ps_2_0 ps(); } }\n"));
    EXPECT_EXIT(run({"--gl", dir.file("bad.fx")}), ::testing::ExitedWithCode(1),
                "`undefinedThing. undeclared");
}

} // namespace
