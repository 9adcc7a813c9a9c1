/*
 * Feeds effect sources to EffectMaterialCompiler and checks what comes out: the preprocessed
 * shader code, the samplers, and the techniques with their passes and state pairs. Two entries are
 * used: compile returns a node, or null with messages, while parse fills output variables and
 * stops the program on a source that does not compile. Successful results are cached by the bytes
 * of the source, so the tests that count entries start with a compiler of their own. Tables cover
 * single statements and malformed sources, and the last test runs damaged variants of a valid
 * source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/qvstring.h"
#include "qvstrings.h"
#include "render/effectmaterialcompiler.h"

namespace {

using Qv::EffectMaterialCompiler;
using Qv::EffectMaterialPass;
using Qv::EffectMaterialTechnique;
using Qv::EffectStatePair;
using Qv::u32;

using stringtest::str;

// Passes the size along with the pointer, so a source with a zero byte in the middle, as the last
// test makes them, is handed over at its full length.
Qv::ConstString view(const std::string& s) { return Qv::ConstString(s.data(), Qv::s32(s.size())); }

// Copies the bit pattern instead of converting the value: 0.5f gives 0x3F000000, not 0. memcpy
// does this without breaking the aliasing rules.
u32 bitsOf(float f)
{
    u32 b;
    std::memcpy(&b, &f, 4);
    return b;
}

// A source without a technique fails, so tests about other parts append this one.
const char* const onePass = "technique T { pass P { VertexShader = compile vs_2_0 mainVS(); } }\n";

struct Compiled {
    // Null if the source did not compile; messages then says why.
    const EffectMaterialCompiler::ParserNode* node;
    std::string messages;
};

Compiled compile(EffectMaterialCompiler& compiler, const std::string& source)
{
    Qv::TextFileMessages messages;
    const auto* node = compiler.compile(view(source), Qv::ConstString("test.fx"), messages);
    return {node, str(messages.getText())};
}

// Compiles body as the content of a single pass and returns its state pairs. gtest's ASSERT macros
// need a function returning void, so a failure is recorded with EXPECT and an empty list is
// returned. The pairs are copied out because the compiler ends with this function.
std::vector<EffectStatePair> statesOfPass(const std::string& body)
{
    EffectMaterialCompiler compiler;
    const Compiled c = compile(compiler, "technique T { pass P {\n" + body + "\n} }\n");
    EXPECT_NE(c.node, nullptr) << c.messages;
    if (!c.node)
        return {};
    const auto& states = c.node->techniques[0].m_passes[0].m_fileStates;
    return std::vector<EffectStatePair>(states.begin(), states.end());
}

TEST(EffectCompilerTest, CompilesCodeSamplersTechniquesAndPasses)
{
    const std::string source = "uniform lowp vec4 diffuseColor;\n"
                               "uniform sampler2D diffuseMap;\n"
                               "sampler2D envMap: register(s1) = sampler_state {\n"
                               "  Texture = <envTexture>;\n"
                               "  MinFilter = Linear; MagFilter = point ;\n"
                               "  AddressU = Wrap; AddressV = MIRRORONCE;\n"
                               "  MipMapLodBias = -0.5; MaxAnisotropy = 4; MaxMipLevel = 0x3;\n"
                               "};\n"
                               "sampler2D diffuseMap = sampler_state { AddressU = Clamp; };\n"
                               "#ifdef QV_GLSL\n// QVBEGIN mainVS\nvoid main() {}\n// QVEND\n#else\nhlsl code\n#endif\n"
                               "#ifdef QV_XBOX360\nconsole code\n#endif\n"
                               "technique Main < string note = \"skipped\";\n int n = 2; > {\n"
                               "  pass P0 {\n"
                               "    VertexShader = compile vs_2_0 mainVS();\n"
                               "    PixelShader = compile ps_2_0 mainPS ;\n"
                               "    CullFaceEnable = TRUE;\n"
                               "  }\n"
                               "  pass Restore { VertexShader = NULL; PixelShader = null ; QvBlend = none; }\n"
                               "}\n"
                               "technique Second { pass Only { DepthMask = false; } };\n";
    EffectMaterialCompiler compiler;
    const Compiled c = compile(compiler, source);
    ASSERT_NE(c.node, nullptr) << c.messages;

    // The shader code is the text before the first technique after preprocessing: of the QV_GLSL
    // block the first branch stays without its directive lines, and the QV_XBOX360 block is gone.
    // Sampler declarations are read but not cut out.
    EXPECT_EQ(str(c.node->shaderCode.view()),
              "uniform lowp vec4 diffuseColor;\nuniform sampler2D diffuseMap;\n"
              "sampler2D envMap: register(s1) = sampler_state {\n  Texture = <envTexture>;\n"
              "  MinFilter = Linear; MagFilter = point ;\n  AddressU = Wrap; AddressV = MIRRORONCE;\n"
              "  MipMapLodBias = -0.5; MaxAnisotropy = 4; MaxMipLevel = 0x3;\n};\n"
              "sampler2D diffuseMap = sampler_state { AddressU = Clamp; };\n"
              "// QVBEGIN mainVS\nvoid main() {}\n// QVEND\n");

    // The uniform declaration declares diffuseMap first; the later sampler_state of that name is dropped.
    ASSERT_EQ(c.node->samplers.getCount(), 2);
    EXPECT_EQ(str(c.node->samplers[0].m_name.view()), "diffuseMap");
    EXPECT_TRUE(c.node->samplers[0].m_states.isEmpty());
    EXPECT_EQ(str(c.node->samplers[1].m_name.view()), "envMap");
    // The pairs keep the order of the source, starting with MinFilter as {5, 3} and MagFilter as
    // {4, 2}; Texture adds none. Values are accepted in different letter case, as Linear, point
    // and MIRRORONCE show, and numbers in hexadecimal, so 0x3 becomes 3. A float value is stored
    // as its bits.
    const std::vector<EffectStatePair> expectedSampler = {
        {5, 3}, {4, 2}, {1, 1}, {2, 5}, {7, bitsOf(-0.5f)}, {9, 4}, {8, 3}};
    EXPECT_EQ(std::vector<EffectStatePair>(c.node->samplers[1].m_states.begin(), c.node->samplers[1].m_states.end()),
              expectedSampler);

    ASSERT_EQ(c.node->techniques.getCount(), 2);
    const EffectMaterialTechnique& main = c.node->techniques[0];
    EXPECT_EQ(str(main.m_name.view()), "Main");
    EXPECT_EQ(main.m_flags, 0u);
    // The entries hold the index of the technique itself: 0 throughout for Main and, below, 1
    // throughout for Second.
    for (Qv::u8 entry : main.m_modeMap)
        EXPECT_EQ(entry, 0);
    for (Qv::u8 entry : c.node->techniques[1].m_modeMap)
        EXPECT_EQ(entry, 1);
    ASSERT_EQ(main.m_passes.getCount(), 2);
    const EffectMaterialPass& p0 = main.m_passes[0];
    EXPECT_EQ(str(p0.m_name.view()), "P0");
    EXPECT_EQ(str(p0.m_vertexFunction.view()), "mainVS");
    EXPECT_EQ(str(p0.m_vertexProfile.view()), "vs_2_0");
    EXPECT_EQ(str(p0.m_pixelFunction.view()), "mainPS");
    EXPECT_EQ(str(p0.m_pixelProfile.view()), "ps_2_0");
    EXPECT_EQ(std::vector<EffectStatePair>(p0.m_fileStates.begin(), p0.m_fileStates.end()),
              (std::vector<EffectStatePair>{{1, 1}}));
    // NULL and null both leave the function and profile strings null instead of holding a name.
    // QvBlend = none switches blending off and adds no blend function pair.
    const EffectMaterialPass& restore = main.m_passes[1];
    EXPECT_TRUE(restore.m_vertexFunction.isNull());
    EXPECT_TRUE(restore.m_pixelProfile.isNull());
    EXPECT_EQ(std::vector<EffectStatePair>(restore.m_fileStates.begin(), restore.m_fileStates.end()),
              (std::vector<EffectStatePair>{{4, 0}}));
}

TEST(EffectCompilerTest, RenderStateValues)
{
    struct Row {
        const char* statement;
        // Pairs come in source order, and setting a state twice keeps both, as QvCullFace does.
        // The alpha test is the exception: in the row that begins with QvAlphaFunc, the {1, 0} of
        // the later CullFaceEnable still comes first.
        std::vector<EffectStatePair> states;
    };
    // In state 6 the source factor fills the upper 16 bits and the destination factor the lower
    // 16, so int2(one,zero) is 0x00010000. State 8 packs the alpha test into one value: the
    // compare function in the low three bits and, above them, the reference's float bits with
    // those three cleared. 0.25f is 0x3E800000, so QvAlphaRef = 0.25 gives 0x3E800004. The half
    // that is not written takes a default: function 4, the number Greater has, or reference 0.5.
    const Row rows[] = {
        {"BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha);", {{6, 0x03020303}}},
        {"BlendFunc = int2( one,zero) ;", {{6, 0x00010000}}},
        {"BlendFunc = int2(ConstantColor, OneMinusDestColor);", {{6, 0x80010307}}},
        {"QvBlend = add;", {{4, 1}, {6, 0x03020001}}},
        {"QvBlend = sub;", {{4, 1}, {6, 0x03020001}}},
        {"QvBlend = BLEND;", {{4, 1}, {6, 0x03020303}}},
        {"QvBlend = mul;", {{4, 1}, {6, 0x03060000}}},
        {"QvBlend = pblend;", {{4, 1}, {6, 0x00010303}}},
        {"QvBlend = padd;", {{4, 1}, {6, 0x00010001}}},
        {"QvBlend = none;", {{4, 0}}},
        {"QvAlphaRef = 0.25;", {{8, 4 + (bitsOf(0.25f) & ~7u)}}},
        {"QvAlphaFunc = Less;", {{8, 1 + (bitsOf(0.5f) & ~7u)}}},
        {"QvAlphaFunc = always; QvAlphaRef = 0.125; CullFaceEnable = false;",
         {{1, 0}, {8, 7 + (bitsOf(0.125f) & ~7u)}}},
        {"AlphaFunc = float2(Greater, 0.5);", {{8, (bitsOf(0.5f) & ~7u) | 4}}},
        {"DepthFunc = LEqual;", {{7, 3}}},
        {"DepthFunc = always ;", {{7, 7}}},
        {"QvCullFace = front; QvCullFace = none;", {{1, 2}, {1, 0}}},
        {"DepthTestEnable = True; QvDepthWriteEnable = FALSE; AlphaTestEnable = true;", {{2, 1}, {3, 0}, {5, 1}}},
        {"BlendEnable = true; QvDepthTestEnable = false; DepthMask = true;", {{4, 1}, {2, 0}, {3, 1}}},
        {"QvCullFaceEnable = true;", {{1, 1}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(statesOfPass(row.statement), row.states) << row.statement;
}

TEST(EffectCompilerTest, MulBlendKeepsDestinationAlphaForPremultipliedColour)
{
    // "t.rgb *= t.a;" anywhere after the pass's opening brace changes "mul";
    // before it, it does not.
    const std::string pass = "technique T { pass P { QvBlend = mul; } }\n";
    const std::string premultiply = "void f() { t.rgb *= t.a; }\n";
    // One compiler serves both sources, and the first node is read after the second compile, so a
    // node must outlast later calls.
    EffectMaterialCompiler compiler;
    const Compiled after = compile(compiler, pass + premultiply);
    const Compiled before = compile(compiler, premultiply + pass);
    ASSERT_NE(after.node, nullptr) << after.messages;
    ASSERT_NE(before.node, nullptr) << before.messages;
    const auto& a = after.node->techniques[0].m_passes[0].m_fileStates;
    const auto& b = before.node->techniques[0].m_passes[0].m_fileStates;
    // Only the destination factor in the lower half differs: 0x0303, which OneMinusSrcAlpha has in
    // the table above, instead of 0.
    EXPECT_EQ(std::vector<EffectStatePair>(a.begin(), a.end()),
              (std::vector<EffectStatePair>{{4, 1}, {6, 0x03060303}}));
    EXPECT_EQ(std::vector<EffectStatePair>(b.begin(), b.end()),
              (std::vector<EffectStatePair>{{4, 1}, {6, 0x03060000}}));
}

TEST(EffectCompilerTest, ByteIdenticalSourceReturnsTheCachedParse)
{
    EffectMaterialCompiler compiler;
    const std::string source = std::string("uniform float alpha;\n") + onePass;
    Qv::ConstString code1, code2;
    Qv::StaticArray<Qv::EffectMaterialSampler> samplers1, samplers2;
    Qv::StaticArray<EffectMaterialTechnique> techniques1, techniques2;
    compiler.parse(view(source), "a", "a.fx", code1, samplers1, techniques1);
    const std::string copy = source; // equal bytes at another address
    compiler.parse(view(copy), "b", "b.fx", code2, samplers2, techniques2);
    EXPECT_EQ(compiler.getCacheSize(), 1);
    // These compare addresses, not contents: the second call must hand out the very parse of the
    // first, although the names passed along differ. A cache that compared source pointers would
    // miss here, since copy has its own buffer.
    EXPECT_EQ(code1.chars(), code2.chars());
    EXPECT_EQ(techniques1.getItems(), techniques2.getItems());
    EXPECT_EQ(str(code1), "uniform float alpha;\n");

    // The added blank makes a new cache entry with techniques of its own, while the code before
    // the technique stays the same text.
    const std::string other = source + " ";
    compiler.parse(view(other), "c", "c.fx", code2, samplers2, techniques2);
    EXPECT_EQ(compiler.getCacheSize(), 2);
    EXPECT_NE(techniques1.getItems(), techniques2.getItems());
    // Interned: equal code texts share their characters.
    EXPECT_EQ(code1.chars(), code2.chars());

    // A failing source is not cached.
    EXPECT_EQ(compile(compiler, "void main() {}\n").node, nullptr);
    EXPECT_EQ(compiler.getCacheSize(), 2);
}

TEST(EffectCompilerTest, TechniqueWordInCommentsAndWords)
{
    EffectMaterialCompiler compiler;
    // Inside a longer word it only ends the shader code.
    const Compiled inWord = compile(compiler, std::string("// a multitechnique effect\nfloat x;\n") + onePass);
    ASSERT_NE(inWord.node, nullptr) << inWord.messages;
    // The code ends where the letters "technique" begin inside "multitechnique". The rest of that
    // line and float x are in neither the code nor a technique, and the one technique counted
    // below is T from onePass.
    EXPECT_EQ(str(inWord.node->shaderCode.view()), "// a multi");
    EXPECT_EQ(inWord.node->techniques.getCount(), 1);

    // As a token of its own, even in a comment, it starts a technique.
    const Compiled asToken = compile(compiler, std::string("// one technique only\n") + onePass);
    // Here "technique" starts a technique and "only" is taken as its name. The next word is the
    // "technique" of onePass where a brace has to stand, hence the message.
    EXPECT_EQ(asToken.node, nullptr);
    EXPECT_NE(asToken.messages.find("'{' expected"), std::string::npos) << asToken.messages;

    // No technique at all: the whole text is code, but the source fails.
    EXPECT_NE(compile(compiler, "void main() {}\n").messages.find("no techniques found"), std::string::npos);
}

struct MessageCase {
    const char* source;
    const char* message;
};

class EffectCompilerMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(EffectCompilerMessageTest, MalformedSourceFailsWithItsMessage)
{
    EffectMaterialCompiler compiler;
    const Compiled c = compile(compiler, GetParam().source);
    EXPECT_EQ(c.node, nullptr);
    EXPECT_NE(c.messages.find(GetParam().message), std::string::npos) << c.messages;
    // A source that fails must leave no entry behind, or a later call could get it as a result.
    EXPECT_EQ(compiler.getCacheSize(), 0);
}

#define PASS_WITH(s) "technique T { pass P {\n" s "\n} }\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, EffectCompilerMessageTest,
    ::testing::Values(
        MessageCase{"void main() { gl_FragColor = vec4(1.0); }\n", "test.fx:2: no techniques found"},
        MessageCase{"uniform sampler2D", "sampler name expected"},
        MessageCase{"uniform sampler2D a, b;\n", "'=' expected, got 'b;'"},
        MessageCase{"sampler2D s : register(s0) = sampler_state {};", "'=' expected, got ':'"},
        MessageCase{"sampler2D s = state { };", "sampler_state expected"},
        MessageCase{"sampler2D s = sampler_state {AddressU = Wrap; };", "'{' expected"},
        MessageCase{"sampler2D s = sampler_state { AddressU Wrap; };", "test.fx:1: '=' expected"},
        MessageCase{"sampler2D s = sampler_state { AddressU = Wrap;\n", "<state> expected"},
        MessageCase{"sampler2D s = sampler_state { Texture = ", "texture expected"},
        MessageCase{"sampler2D s = sampler_state { Texture = <t> };", "';' expected"},
        MessageCase{"sampler2D s = sampler_state { MinFilter = Linear };", "';' expected"},
        MessageCase{"sampler2D s = sampler_state { MinFilter = Bilinear; };", "unknown value 'Bilinear'"},
        MessageCase{"sampler2D s = sampler_state { Filter = Linear; };", "unknown state 'Filter'"},
        MessageCase{"sampler2D s = sampler_state { MaxAnisotropy = 4.5; };", "<integer> expected"},
        MessageCase{"sampler2D s = sampler_state { MipMapLodBias = low; };", "<float> expected"},
        MessageCase{"sampler2D s = sampler_state { MaxMipLevel =", "<value> expected"},
        MessageCase{"technique", "technique name expected"},
        MessageCase{"technique T\n< string a = \"b\";\n", "test.fx:3: annotation parse error"},
        MessageCase{"technique T{ pass P { } }", "'{' expected"},
        MessageCase{"technique T { Pass P { } }", "pass or '}' expected"},
        MessageCase{"technique T { }", "no passes found"},
        MessageCase{"technique T { pass", "pass name expected"},
        MessageCase{"technique T { pass P{ } }", "'{' expected"},
        MessageCase{"technique T { pass P {\nCullFaceEnable = true;\n", "test.fx:3: <state> expected"},
        MessageCase{PASS_WITH("CullFaceEnable true;"), "test.fx:2: '=' expected"},
        MessageCase{PASS_WITH("CullFaceEnable = true }"), "';' expected"},
        MessageCase{PASS_WITH("VertexShader = build vs mainVS();"), "'compile' or 'NULL' expected"},
        MessageCase{"technique T { pass P { VertexShader = compile", "<profile> expected"},
        MessageCase{"technique T { pass P { VertexShader = compile vs_2_0", "<functionname> expected"},
        MessageCase{PASS_WITH("BlendFunc = int2(SrcAlpha , One);"), "invalid BlendFunc 'SrcAlpha '\n"},
        MessageCase{PASS_WITH("BlendFunc = int2(One, Everything);"), "invalid BlendFunc 'Everything'\n"},
        MessageCase{PASS_WITH("BlendFunc = float2(One, One);"), "'int2' expected"},
        MessageCase{PASS_WITH("BlendFunc = int2 (One, One);"), "'(' expected"},
        MessageCase{PASS_WITH("BlendFunc = int2(One);"), "',' expected"},
        MessageCase{PASS_WITH("BlendFunc = int2(One, One;"), "')' expected"},
        MessageCase{"technique T { pass P { DepthFunc =", "DepthFunc expected\n"},
        MessageCase{PASS_WITH("DepthFunc = Sometimes;"), "invalid DepthFunc 'Sometimes'\n"},
        MessageCase{PASS_WITH("AlphaFunc = float2(Often, 0.5);"), "invalid AlphaFunc 'Often'\n"},
        MessageCase{PASS_WITH("AlphaFunc = float2(Greater, half);"), "float expected instead of 'half'\n"},
        MessageCase{PASS_WITH("AlphaFunc = int2(Greater, 0.5);"), "'float2' expected"},
        MessageCase{PASS_WITH("FogEnable = true;"), "unknown state 'FogEnable'"},
        MessageCase{PASS_WITH("QvBlend = screen;"), "unknown value 'screen'"},
        MessageCase{PASS_WITH("QvAlphaRef = high;"), "<float> expected"},
        MessageCase{"technique T { pass P { CullFaceEnable =", "<value> expected"},
        MessageCase{"#line 40 \"other.fx\"\nsampler2D s = state {};", "other.fx:40: sampler_state expected"},
        MessageCase{"#ifdef QV_GLSL\n#else\n", "test.fx:2: error"},
        MessageCase{"#ifdef\n", "test.fx:1: parameter expected"},
        MessageCase{"#ifdef QV_GLSL\na\n#elif B\nb\n#endif\n", "test.fx: an #ifdef or #ifndef of QV_GLSL continues with #elif"},
        MessageCase{"#ifndef QV_PS3\n#elif B\n#endif\n", "test.fx: an #ifdef or #ifndef of QV_PS3 continues with #elif"},
        // Line counts stay at the largest number a line can have.
        MessageCase{"#line 2147483646 \"big.fx\"\n\n\n\nsampler2D s = state {};", "big.fx:2147483647: sampler_state expected"}));

TEST(EffectCompilerDeathTest, SourceThatDoesNotCompileStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EffectMaterialCompiler compiler;
    Qv::ConstString code;
    Qv::StaticArray<Qv::EffectMaterialSampler> samplers;
    Qv::StaticArray<EffectMaterialTechnique> techniques;
    // The pattern wants the file name broken.fx and the reason after the stop text, so the cause
    // can be found from the output alone. compile, given such a source, returns null instead.
    EXPECT_DEATH(compiler.parse("technique T { }", "m", "broken.fx", code, samplers, techniques),
                 "fatal stop.*broken.fx.*no passes found");
}

// Malformed variants of a valid source: every one ends in a result or a
// message, never in a crash or a read past the text.
TEST(EffectCompilerTest, TruncatedAndDamagedSourcesNeverCrash)
{
    // Holds a sampler, a conditional, an annotation and the pass statements with their own small
    // parsers, so that cuts and replacements reach each of these.
    const std::string valid = "sampler2D s = sampler_state { MinFilter = Linear; Texture = <t>; };\n"
                              "#ifdef QV_GLSL\nuniform vec4 c;\n#endif\n"
                              "technique T < int a = 1; > { pass P { VertexShader = compile vs_2_0 vs();\n"
                              "BlendFunc = int2(SrcAlpha, One); AlphaFunc = float2(Less, 0.5); QvAlphaRef = 0.3;"
                              " DepthFunc = Less; QvBlend = mul; } }\n";
    EffectMaterialCompiler compiler;
    // If the undamaged text did not compile, the variants below might stop at the same early error
    // and test little.
    ASSERT_NE(compile(compiler, valid).node, nullptr);
    // Cuts the text at each length, from empty to one character short.
    for (size_t n = 0; n < valid.size(); ++n)
        compile(compiler, valid.substr(0, n));
    const char replacements[] = {'\0', ';', '{', '}', '=', '<', '(', ',', ' ', '\n', '#', '"', '/', '*'};
    // Steps by three to limit the number of runs: each position tried is compiled with fourteen
    // replacements. The results are not checked, since some variants may still be valid; it is
    // enough that each call returns.
    for (size_t i = 0; i < valid.size(); i += 3)
        for (char r : replacements) {
            std::string damaged = valid;
            damaged[i] = r;
            compile(compiler, damaged);
        }
}

} // namespace
