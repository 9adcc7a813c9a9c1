#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "effectcheck.h"
#include "support/testsupport.h"

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string readAll(std::FILE* f)
{
    std::string s;
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        s.append(buffer, n);
    std::fclose(f);
    return s;
}

ToolRun run(std::vector<std::string> args)
{
    args.insert(args.begin(), "effectcheck");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = EffectCheck::run(int(argv.size()), argv.data(), out, err);
    return {status, readAll(out), readAll(err)};
}

std::vector<std::string> sampleEffects()
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(ZZ_EFFECTS_DIR)) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".fx") == 0)
                files.push_back(std::string(ZZ_EFFECTS_DIR) + "/" + name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(EffectCheckTest, SampleEffectsCompile)
{
    const std::vector<std::string> files = sampleEffects();
    ASSERT_GE(files.size(), 3u);
    std::vector<std::string> args = files;
    args.insert(args.begin(), "--shaders");
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& f : files)
        EXPECT_NE(r.out.find(f + ": shader code"), std::string::npos) << f;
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

    ASSERT_TRUE(zztest::writeFile(dir.file("broken.fx"), "float x;\ntechnique T\n{\n  pass P { QvBlend = screen; }\n}\n"));
    ASSERT_TRUE(zztest::writeFile(dir.file("good.fx"), "technique T { pass P { QvBlend = add; } }\n"));
    const ToolRun broken = run({dir.file("broken.fx"), dir.file("good.fx")});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find(dir.file("broken.fx") + ":4: unknown value 'screen'"), std::string::npos) << broken.err;
    EXPECT_NE(broken.out.find(dir.file("good.fx") + ": shader code 0 bytes"), std::string::npos) << broken.out;
}

} // namespace
