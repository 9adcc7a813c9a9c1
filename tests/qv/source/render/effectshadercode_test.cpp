/*
 * Checks how an effect source is cut down to the text of one pass and how its short type names
 * turn into plain vector types. filtered() runs the section filter, which can rewrite lines on the
 * way, while rewritten() calls the rewrite alone on a single line. The last test reads the
 * replacement table itself and pins the properties that a rewrite inside the caller's buffer
 * depends on.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/qvstring.h"
#include "render/effectshadercode.h"

namespace {

std::string filtered(const std::string& code, const char* section, bool onlySection, bool rewrite)
{
    Qv::String out;
    Qv::filterShaderCode(Qv::PureString(code.data(), Qv::s32(code.size())), Qv::PureString(section), onlySection,
                         rewrite, out);
    // The output string can have a null character pointer when nothing was kept, so the copy falls
    // back to "".
    return std::string(out.chars() ? out.chars() : "", size_t(out.length()));
}

// Takes the line by value because the rewrite works inside the buffer it is given. The call
// returns the new length, and the bytes past it are stale until resize() cuts them off.
std::string rewritten(std::string line)
{
    const Qv::s32 n = Qv::rewritePrecisionTypes(line.data(), Qv::s32(line.size()));
    line.resize(size_t(n));
    return line;
}

// One sample holds the awkward forms together: CR LF endings, an empty line, a #line directive,
// blanks after a section name, text after QVEND and a last line without a feed. The expected
// results lack the CR, the empty line and the directive, and end in an added feed.
const std::string code = "shared a;\r\n"
                         "\n"
                         "#line 12 \"x.fx\"\n"
                         "// QVBEGIN mainVS  \t\r\n"
                         "vs line;\n"
                         "// QVEND\n"
                         "shared b;\n"
                         "// QVBEGIN mainPS\n"
                         "ps line;\n"
                         "// QVEND of mainPS\n"
                         "last line without feed";

TEST(EffectShaderCodeTest, SectionsOfOnePass)
{
    EXPECT_EQ(filtered(code, "mainVS", false, false), "shared a;\nvs line;\nshared b;\nlast line without feed\n");
    EXPECT_EQ(filtered(code, "mainPS", false, false), "shared a;\nshared b;\nps line;\nlast line without feed\n");
    EXPECT_EQ(filtered(code, "mainVS", true, false), "vs line;\n");
    // A pass without a function takes the shared text only.
    EXPECT_EQ(filtered(code, "", false, false), "shared a;\nshared b;\nlast line without feed\n");
    EXPECT_EQ(filtered("", "mainVS", false, false), "");
}

TEST(EffectShaderCodeTest, LinesOfAnyLength)
{
    const std::string longLine(100000, 'x');
    EXPECT_EQ(filtered(longLine + "\n", "", false, true), longLine + "\n");
    const std::string longRewrite = std::string(20000, ' ') + " = color4_t(tex2D(s, uv));" + std::string(20000, ' ');
    EXPECT_EQ(filtered(longRewrite, "", false, true),
              std::string(20000, ' ') + " = vec4(tex2D(s, uv));" + std::string(20000, ' ') + "\n");
}

TEST(EffectShaderCodeTest, PrecisionRewrite)
{
    EXPECT_EQ(rewritten("lowp vec4 c = color4_t(tex2D(s, uv));"), "lowp vec4 c = vec4(tex2D(s, uv));");
    // Without the blank before "=" the row does not match.
    EXPECT_EQ(rewritten("c= color4_t(tex2D(s, uv));"), "c= color4_t(tex2D(s, uv));");
    // The one row that also drops its leading blank.
    EXPECT_EQ(rewritten("c = color3_t(1, 0, 0);"), "c= vec3(1, 0, 0);");
    // The match takes one of the two blanks with it, so "c  =" becomes "c =".
    EXPECT_EQ(rewritten("c  = color3_t(1, 0, 0);"), "c = vec3(1, 0, 0);");
    // Twice in one line: one occurrence per sweep.
    EXPECT_EQ(rewritten("a = color4_t(tex2D(s, u)) + 0.0; b = color4_t(tex2D(s, v));"),
              "a = vec4(tex2D(s, u)) + 0.0; b = vec4(tex2D(s, v));");
    EXPECT_EQ(rewritten("lowp ivec4 vm_indices = lowp ivec4(jointIndices);"),
              "ivec4 vm_indices = ivec4(jointIndices);");
    EXPECT_EQ(rewritten("vertexMatrix[3] = lowp vec4(0, 0, 0, 1);"), "vertexMatrix[3] = vec4(0, 0, 0, 1);");
    EXPECT_EQ(rewritten("gl_Position = mul(pos4_t(pos, 1.0), wvp);"), "gl_Position = mul(vec4(pos, 1.0), wvp);");
    EXPECT_EQ(rewritten("float a = tex_t(sin(t));"), "float a = float(sin(t));");
    EXPECT_EQ(rewritten("r = envDir_t(reflect(v, n));"), "r = vec3(reflect(v, n));");
    EXPECT_EQ(rewritten("no types here"), "no types here");

    // Through the filter.
    EXPECT_EQ(filtered("x = color3_t(texCUBE(e, r));\n", "", false, true), "x = vec3(texCUBE(e, r));\n");
    EXPECT_EQ(filtered("x = color3_t(texCUBE(e, r));\n", "", false, false), "x = color3_t(texCUBE(e, r));\n");
}

TEST(EffectShaderCodeTest, ReplacementTable)
{
    // The rows read by index at the end of this test depend on the table's order, so a row
    // inserted before them shifts those indexes as well as this count.
    ASSERT_EQ(Qv::getPrecisionRewriteCount(), 62);
    for (Qv::s32 i = 0; i < Qv::getPrecisionRewriteCount(); ++i) {
        const Qv::PureString source = Qv::getPrecisionRewriteSource(i);
        const Qv::PureString replacement = Qv::getPrecisionRewriteReplacement(i);
        // The rewrite stays in the caller's buffer, so a replacement longer than its source would
        // have no room.
        EXPECT_LE(replacement.length(), source.length()) << i;
        const std::string r(replacement.chars(), size_t(replacement.length()));
        for (const char* name : {"pos4_t", "normal4_t", "color4_t", "normal_t", "view_t", "lightDir_t", "color3_t",
                                 "envDir_t", "view2_t", "tex2_t", "color1_t", "alpha_t", "tex_t", "lowp "})
            EXPECT_EQ(r.find(name), std::string::npos) << i << ": " << r;
    }
    EXPECT_EQ(Qv::getPrecisionRewriteReplacement(1), " = vec3(mul(vec4(");
    EXPECT_EQ(Qv::getPrecisionRewriteReplacement(7), " = float(saturate");
    EXPECT_EQ(Qv::getPrecisionRewriteReplacement(9), " = vec2(2.0*");
    EXPECT_EQ(Qv::getPrecisionRewriteReplacement(14), "= vec3(1,");
}

} // namespace
