/*
 * Cuts the text of one shader out of an effect's combined code and can turn precision type names
 * in constructors into plain GLSL types. filterShaderCode walks the code once, tracks which
 * section is open and copies the lines that match; a kept line may pass through
 * rewritePrecisionTypes, which works in place on a scratch copy. The replacement texts are derived
 * from rewriteSources on first use and stay unchanged afterwards, with the row number linking
 * source and replacement.
 */
#include "render/effectshadercode.h"

#include <cstring>

#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace Qv {

namespace {

// Source texts of the replacement pairs, in table order. Each replacement is
// its source with the precision type names turned into GLSL types, except
// for the rows that follow the table.
const char* const rewriteSources[] = {
    "mul(pos4_t(",
    " = normal_t(mul(normal4_t(",
    " = mul(pos4_t(",
    "o_view = view_t(wpos",
    " = normal_t(normalize",
    " = view_t(normalize",
    " = lightDir_t(reflect",
    " = color1_t(saturate",
    " = color4_t(tex2D",
    " = view2_t(2.0*",
    " = color3_t(0.0",
    " = color4_t(  (",
    " = view_t(reflect",
    " = color4_t(o_color",
    " = color3_t(1,",
    " = color3_t(lightDiffuseColor",
    " = color3_t(light2DiffuseColor",
    " += color3_t(light2DiffuseColor",
    " = color4_t(ambientColor",
    " += tex2_t(deltaU",
    " = color3_t(0,",
    "*color4_t(ambientColor",
    " = color4_t(color3_t(1.0",
    " = color4_t(diffuse",
    " *= color4_t(tex2D",
    "lowp ivec4 vm_indices = lowp ivec4(jointIndices);",
    "vertexMatrix[3] = lowp vec4(0, 0, 0, 1);",
    "pos4_t(pos, 1.0)",
    "normal4_t(normal, 0.0)",
    "alpha_t(tex2D",
    " = alpha_t(saturate",
    " = color3_t(edgeColor",
    "tex2_t(0.5,",
    "tex_t(sin",
    "tex_t(cos",
    "tex2_t(ptex0.x",
    "+tex2_t(deltaU2",
    "+tex2_t(ptex1tx",
    "/tex2_t(tileU2",
    "/tex2_t(tileU",
    "+tex2_t(ptex0tx",
    "+tex2_t(deltaU",
    " = color4_t(o_pcolor",
    " = color3_t(1.0",
    " = color4_t(1.0",
    " = color4_t(vcolorAndAlpha",
    " = tex_t(floor(",
    " = tex2_t(ptex1.",
    "*color4_t(color3_t(1.0",
    " = tex2_t(deltaU,",
    " += color3_t(rimLightColor",
    "*color4_t(diffuse",
    " += color3_t(1.0",
    " += color3_t((lightSpecularColor*",
    " = color3_t(ambientColor+",
    " = color3_t(color3_t(1.0",
    " = color4_t(o_pcolor",
    " = color4_t(",
    " = color4_t(o_pcolor*",
    " *= alpha_t(saturate",
    " = envDir_t(reflect",
    " = color3_t(texCUBE",
};
constexpr s32 rewriteCount = s32(sizeof(rewriteSources) / sizeof(rewriteSources[0]));
// Catches a row lost or added by accident, such as two literals joined by a missing comma.
static_assert(rewriteCount == 62);

// Rows whose replacement is not the plain type-name rule.
const struct {
    // Has to equal a row of rewriteSources exactly, since the table compares with strcmp; an entry
    // that matches no row has no effect.
    const char* source;
    // The two lowp rows contain no name from typeNames, so the plain rule would return them
    // unchanged and rewritePrecisionTypes would find them again on every sweep without end.
    const char* replacement;
} rewriteExceptions[] = {
    {" = color3_t(1,", "= vec3(1,"},
    {"lowp ivec4 vm_indices = lowp ivec4(jointIndices);", "ivec4 vm_indices = ivec4(jointIndices);"},
    {"vertexMatrix[3] = lowp vec4(0, 0, 0, 1);", "vertexMatrix[3] = vec4(0, 0, 0, 1);"},
};

// No GLSL name is longer than the name it replaces, which the in-place rewrite depends on; tex_t
// to float is the tight case, with five characters each.
const struct {
    const char* name;
    const char* glsl;
} typeNames[] = {
    {"pos4_t", "vec4"},   {"normal4_t", "vec4"}, {"color4_t", "vec4"},   {"normal_t", "vec3"},
    {"view_t", "vec3"},   {"lightDir_t", "vec3"}, {"color3_t", "vec3"},  {"envDir_t", "vec3"},
    {"view2_t", "vec2"},  {"tex2_t", "vec2"},     {"color1_t", "float"}, {"alpha_t", "float"},
    {"tex_t", "float"},
};

struct RewriteTable {
    String replacements[rewriteCount];

    RewriteTable()
    {
        for (s32 i = 0; i < rewriteCount; ++i) {
            const char* source = rewriteSources[i];
            const char* exception = nullptr;
            for (const auto& e : rewriteExceptions)
                if (std::strcmp(e.source, source) == 0)
                    exception = e.replacement;
            if (exception) {
                replacements[i] = exception;
                continue;
            }
            DynamicArray<char> text;
            // Tries the type names at each position and otherwise copies one character, so a
            // source with two names has both replaced: " = color3_t(color3_t(1.0" gives " =
            // vec3(vec3(1.0".
            for (const char* p = source; *p;) {
                bool replaced = false;
                for (const auto& t : typeNames) {
                    const std::size_t n = std::strlen(t.name);
                    if (std::strncmp(p, t.name, n) == 0) {
                        text.addArray(t.glsl, s32(std::strlen(t.glsl)));
                        p += n;
                        replaced = true;
                        break;
                    }
                }
                if (!replaced)
                    text.add(*p++);
            }
            replacements[i].set(text.getItems(), text.getCount());
        }
    }
};

const RewriteTable& rewriteTable()
{
    static const RewriteTable table;
    return table;
}

s32 findIn(const char* text, s32 length, const char* needle, s32 needleLength)
{
    const void* at = memmem(text, std::size_t(length), needle, std::size_t(needleLength));
    return at ? s32(static_cast<const char*>(at) - text) : -1;
}

bool startsWith(PureString line, const char* prefix)
{
    const s32 n = s32(std::strlen(prefix));
    return line.length() >= n && std::memcmp(line.chars(), prefix, std::size_t(n)) == 0;
}

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

s32 getPrecisionRewriteCount() { return rewriteCount; }
PureString getPrecisionRewriteSource(s32 i) { return PureString(rewriteSources[i]); }
PureString getPrecisionRewriteReplacement(s32 i) { return rewriteTable().replacements[i]; }

// Each sweep replaces at most one occurrence per row, so a line with "tex2_t(0.5," twice takes two
// sweeps and a third that finds nothing. The loop ends because each replacement removes type names
// or lowp and adds none; a new row must do the same.
s32 rewritePrecisionTypes(char* line, s32 length)
{
    const RewriteTable& table = rewriteTable();
    bool changed = true;
    while (changed) {
        changed = false;
        for (s32 i = 0; i < rewriteCount; ++i) {
            const s32 sourceLength = s32(std::strlen(rewriteSources[i]));
            const s32 at = findIn(line, length, rewriteSources[i], sourceLength);
            if (at < 0)
                continue;
            const String& replacement = table.replacements[i];
            // The replacement is at most as long as the source, so writing it first leaves the
            // tail intact, and the tail then closes the gap. For " = color3_t(1," 14 characters
            // become 9 and the length drops by 5.
            std::memcpy(line + at, replacement.chars(), std::size_t(replacement.length()));
            std::memmove(line + at + replacement.length(), line + at + sourceLength,
                         std::size_t(length - at - sourceLength));
            length -= sourceLength - replacement.length();
            changed = true;
        }
    }
    return length;
}

void filterShaderCode(PureString code, PureString section, bool onlySection, bool rewritePrecision, String& out)
{
    DynamicArray<char> result;
    DynamicArray<char> work;
    bool open = false;
    PureString openName;
    s32 position = 0;
    while (position < code.length()) {
        s32 end = position;
        while (end < code.length() && code[end] != '\n')
            ++end;
        PureString line = code.sub(position, end - position);
        position = end + 1;
        if (line.length() > 0 && line[line.length() - 1] == '\r')
            line = line.sub(0, line.length() - 1);
        if (line.isEmpty())
            continue;
        if (line.length() > 4 && startsWith(line, "#line"))
            continue;
        if (line.length() > 10 && startsWith(line, "// QVBEGIN ")) {
            // The marker with its space is 11 characters long; the name is trimmed on both sides
            // so that it can be compared exactly with section.
            PureString name = line.sub(11);
            while (name.length() > 0 && isTrimmed(name[0]))
                name = name.sub(1);
            while (name.length() > 0 && isTrimmed(name[name.length() - 1]))
                name = name.sub(0, name.length() - 1);
            // Sections do not nest: a new begin marker replaces the open name, and the next end
            // marker closes whatever is open, with any text after it ignored.
            open = true;
            openName = name;
            continue;
        }
        if (line.length() > 7 && startsWith(line, "// QVEND")) {
            open = false;
            openName = PureString();
            continue;
        }
        // Text outside sections counts as having an empty name. It is kept when onlySection is
        // false or when the requested name is empty too; inside a section the whole name must
        // match, so "mainVS" does not select "mainVS2".
        const PureString current = open ? openName : PureString("", 0);
        const bool keep = (!open && !onlySection) ||
                          (current.length() == section.length() &&
                           (current.length() == 0 ||
                            std::memcmp(current.chars(), section.chars(), std::size_t(current.length())) == 0));
        if (!keep)
            continue;
        if (rewritePrecision) {
            work.removeAll();
            work.addArray(line.chars(), line.length());
            const s32 n = rewritePrecisionTypes(work.getItems(), work.getCount());
            result.addArray(work.getItems(), n);
        } else {
            result.addArray(line.chars(), line.length());
        }
        result.add('\n');
    }
    // With no line kept the item pointer may be null, so set is given a valid pointer with a count
    // of 0.
    out.set(result.getItems() ? result.getItems() : "", result.getCount());
}

} // namespace Qv
