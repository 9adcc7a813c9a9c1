/*
 * Turns a material's effect source text into sampler declarations, techniques with passes and
 * render states, and the shader code in front of the first technique. The public parse calls
 * compile, which looks the source up by key and on a miss runs preprocess to settle the platform
 * macros, then lets EffectParser walk the remaining text once from front to back. Statement names
 * are matched against the tables below, which also give the values stored in the state pairs. A
 * successful result is kept in m_nodes until destroy; a failure travels back as false or null with
 * its text in TextFileMessages, and parse turns it into the fatal stop.
 */
#include "render/effectmaterialcompiler.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <string>

#include "base/config.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/syserror.h"
#include "base/system.h"
#include "render/cpptree.h"
#include "render/glslmanager.h"
#include "scene/modelcheck.h"

namespace Qv {

// Has to be defined before shutdownRegistration: objects of one source file are constructed in
// order of definition, so the compiler exists by the time its clean-up is registered.
EffectMaterialCompiler effectMaterialCompiler;

namespace {

void destroyGlobalCompiler(void*) { effectMaterialCompiler.destroy(); }

// Its constructor runs during static initialisation, so the cached nodes are handed to the exit
// list without any start-up code having to call for it.
struct ShutdownRegistration {
    ShutdownRegistration() { addAtExit(&destroyGlobalCompiler, nullptr, 200); }
} shutdownRegistration;

// ------------------------------------------------------------------ tables

struct NamedValue {
    const char* name;
    u32 value;
};

// Says how handleStateValue reads the value token: looked up in the row's name list, read as an
// integer, or read as a float whose bit pattern is stored.
enum ValueKind { KindNames, KindInteger, KindFloat };

// One statement name that the generic reader understands. Two rows may share an id, which makes
// their names aliases for the same state.
struct StateRow {
    const char* name;
    // Positive for a state that is stored as it is read; negative for a row that passStatement
    // expands or collects itself.
    s32 id;
    ValueKind kind;
    // Used by KindNames rows alone; the number kinds carry null and a count of 0.
    const NamedValue* values;
    s32 valueCount;
};

// Works on true arrays only. Given a pointer it would divide the pointer's size by the element's
// size and yield a wrong count.
#define ZZ_COUNT(a) s32(sizeof(a) / sizeof((a)[0]))

const NamedValue addressNames[] = {
    {"Wrap", 1},       {"Mirror", 2},     {"Clamp", 3},
    {"Border", 4},     {"MirrorOnce", 5}, {"BorderHalf", 6},
    {"MirrorOnceBorderHalf", 7}, {"MirrorOnceBorder", 8},
};
const NamedValue filterNames[] = {{"None", 1}, {"Point", 2}, {"Linear", 3}, {"Anisotropic", 4}};

// The row order matters: samplerStateName finds the name of id n at index n - 1, so a new row must
// sit at the place its id dictates.
const StateRow samplerStates[] = {
    {"AddressU", EffectSamplerAddressU, KindNames, addressNames, ZZ_COUNT(addressNames)},
    {"AddressV", EffectSamplerAddressV, KindNames, addressNames, ZZ_COUNT(addressNames)},
    {"AddressW", EffectSamplerAddressW, KindNames, addressNames, ZZ_COUNT(addressNames)},
    {"MagFilter", EffectSamplerMagFilter, KindNames, filterNames, ZZ_COUNT(filterNames)},
    {"MinFilter", EffectSamplerMinFilter, KindNames, filterNames, ZZ_COUNT(filterNames)},
    {"MipFilter", EffectSamplerMipFilter, KindNames, filterNames, ZZ_COUNT(filterNames)},
    {"MipMapLodBias", EffectSamplerMipMapLodBias, KindFloat, nullptr, 0},
    {"MaxMipLevel", EffectSamplerMaxMipLevel, KindInteger, nullptr, 0},
    {"MaxAnisotropy", EffectSamplerMaxAnisotropy, KindInteger, nullptr, 0},
};

// Only these two words are accepted for the switch states; a number such as 1 ends in "unknown
// value".
const NamedValue boolNames[] = {{"false", 0}, {"true", 1}};
const NamedValue blendPresets[] = {{"none", 0}, {"blend", 1}, {"add", 2},   {"sub", 3},
                                   {"mul", 4},  {"pblend", 5}, {"padd", 6}};
// Numbered from 1, unlike compareFunctions, and with other spellings (LessEqual here, LEqual
// there). Both lists keep the same order, so subtracting 1 converts one numbering to the other:
// Greater is 5 here and 4 there.
const NamedValue alphaCompareNames[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                                        {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
// back has the value 1, the same as true in boolNames, so "QvCullFace = back" and "CullFaceEnable
// = true" store an identical pair.
const NamedValue cullNames[] = {{"none", 0}, {"back", 1}, {"front", 2}};

// Ids for rows that are not stored directly. They must stay negative, because passStatement takes
// every id above 0 as a real state.
constexpr s32 rowQvBlend = -1;
constexpr s32 rowQvAlphaRef = -2;
constexpr s32 rowQvAlphaFunc = -3;

// Names for pass states whose value is one token. BlendFunc, DepthFunc, AlphaFunc and the two
// shader statements are missing here because passStatement handles them before it consults this
// table.
const StateRow glRenderStates[] = {
    {"CullFaceEnable", EffectStateCullFace, KindNames, boolNames, 2},
    {"DepthTestEnable", EffectStateDepthTest, KindNames, boolNames, 2},
    {"DepthMask", EffectStateDepthWrite, KindNames, boolNames, 2},
    {"BlendEnable", EffectStateBlend, KindNames, boolNames, 2},
    {"AlphaTestEnable", EffectStateAlphaTest, KindNames, boolNames, 2},
    {"QvCullFaceEnable", EffectStateCullFace, KindNames, boolNames, 2},
    {"QvDepthWriteEnable", EffectStateDepthWrite, KindNames, boolNames, 2},
    {"QvDepthTestEnable", EffectStateDepthTest, KindNames, boolNames, 2},
    {"QvBlend", rowQvBlend, KindNames, blendPresets, ZZ_COUNT(blendPresets)},
    {"QvAlphaRef", rowQvAlphaRef, KindFloat, nullptr, 0},
    {"QvAlphaFunc", rowQvAlphaFunc, KindNames, alphaCompareNames, ZZ_COUNT(alphaCompareNames)},
    {"QvCullFace", EffectStateCullFace, KindNames, cullNames, ZZ_COUNT(cullNames)},
};

// The two factors of a BlendFunc are looked up here. Each enumerant fits in 16 bits, which
// packBlend depends on.
const NamedValue blendFactors[] = {
    {"Zero", GL_ZERO},
    {"One", GL_ONE},
    {"DstColor", GL_DST_COLOR},
    {"OneMinusDestColor", GL_ONE_MINUS_DST_COLOR},
    {"SrcAlpha", GL_SRC_ALPHA},
    {"OneMinusSrcAlpha", GL_ONE_MINUS_SRC_ALPHA},
    {"DstAlpha", GL_DST_ALPHA},
    {"OneMinusDstAlpha", GL_ONE_MINUS_DST_ALPHA},
    {"SrcAlphaSaturate", GL_SRC_ALPHA_SATURATE},
    {"SrcColor", GL_SRC_COLOR},
    {"OneMinusSrcColor", GL_ONE_MINUS_SRC_COLOR},
    {"ConstantColor", GL_CONSTANT_COLOR},
    {"OneMinusConstantColor", GL_ONE_MINUS_CONSTANT_COLOR},
    {"ConstantAlpha", GL_CONSTANT_ALPHA},
    {"OneMinusConstantAlpha", GL_ONE_MINUS_CONSTANT_ALPHA},
};

// The OpenGL compare enumerant minus GL_NEVER.
const NamedValue compareFunctions[] = {{"Never", 0},   {"Less", 1},     {"Equal", 2},  {"LEqual", 3},
                                       {"Greater", 4}, {"NotEqual", 5}, {"GEqual", 6}, {"Always", 7}};

// The platform macros, in the order they are resolved.
const struct {
    const char* name;
    // Selects the branch that survives: code under #ifdef QV_OPENGL_ES stays in the text, code
    // under #ifdef QV_PS3 is dropped before the parser sees it.
    bool defined;
} platformMacros[] = {
    {"QV_XBOX360", false}, {"QV_WIIU", false},        {"QV_D3D11", false},         {"QV_OPENGL_ES", true},
    {"QV_GLSL", true},     {"QV_CgQvMaterial", true}, {"QV_PS3", false},           {"QV_ZIR2", false},
    {"QV_CTR", false},     {"QV_PS4", false},         {"QV_D3D11_FL10_0", false},  {"QV_D3D11_FL11_0", false},
    {"__XBOX_ONE", false},
};

// Source factor in the high 16 bits, destination factor in the low 16. GL_SRC_ALPHA (0x302) with
// GL_ONE_MINUS_SRC_ALPHA (0x303) gives 0x03020303.
u32 packBlend(u32 source, u32 destination) { return source * 65536u + destination; }

// Copies the bit pattern instead of converting the number, so that a float fits the u32 value of a
// state pair: 0.5 becomes 0x3F000000. memcpy avoids the undefined behaviour of reading a float
// through an integer pointer.
u32 floatBits(float f)
{
    u32 bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Folds ASCII letters only and so does not depend on the locale. The length test comes first,
// which keeps the loop within both strings.
bool equalsIgnoreCase(PureString token, const char* name)
{
    const s32 n = s32(std::strlen(name));
    if (token.length() != n)
        return false;
    for (s32 i = 0; i < n; ++i) {
        char a = token[i], b = name[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = char(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

bool equalsExactly(PureString token, const char* text)
{
    const s32 n = s32(std::strlen(text));
    return token.length() == n && std::memcmp(token.chars(), text, std::size_t(n)) == 0;
}

// Null means that the name is not in the list; each caller turns that into a message of its own,
// quoting the word it could not find.
const NamedValue* lookup(const NamedValue* values, s32 count, PureString name)
{
    for (s32 i = 0; i < count; ++i)
        if (equalsIgnoreCase(name, values[i].name))
            return &values[i];
    return nullptr;
}

bool isBlankOrLineBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// --------------------------------------------------------------- the parser

class EffectParser {
public:
    EffectParser(ConstString text, TextFileMessages& messages)
        : m_begin(text.chars()), m_p(text.chars()), m_end(text.chars() + text.length()), m_messages(messages)
    {
    }

    bool run(DynamicArray<EffectMaterialSampler>& samplers, DynamicArray<EffectMaterialTechnique>& techniques);

private:
    bool atEnd() const { return m_p >= m_end; }

    // Also keeps the line number of the messages right. Any other loop that can move m_p across a
    // line break has to call nextMessageLine in the same way, or later errors would be reported on
    // too low a line.
    void skipBlanks()
    {
        while (m_p < m_end && isBlankOrLineBreak(*m_p)) {
            if (*m_p == '\n')
                nextMessageLine(m_messages);
            ++m_p;
        }
    }

    // The next token (up to the next blank); false at the end of the text.
    bool token(PureString& out)
    {
        // Tokens are split at blanks alone, so punctuation stays attached: "Linear;" is one token,
        // and "sampler_state{" does not match "sampler_state". A token that is returned has at
        // least one character, which callers rely on when they look at its last one.
        skipBlanks();
        if (atEnd())
            return false;
        const char* start = m_p;
        while (m_p < m_end && !isBlankOrLineBreak(*m_p))
            ++m_p;
        out = PureString(start, s32(m_p - start));
        return true;
    }

    // True (and the character consumed) when the next non-blank character is c.
    bool nextCharIs(char c)
    {
        // The blanks are consumed even when the character does not match. A caller that gets false
        // therefore stands on the next visible character or at the end of the text.
        skipBlanks();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    // Returns false so that a caller can report and leave in one statement. The overloads with a
    // pattern put their arguments in the places marked %n.
    bool fail(const char* message)
    {
        m_messages.add(PureString(message));
        return false;
    }
    bool fail(const char* pattern, PureString a)
    {
        String s;
        s.format(PureString(pattern), a);
        m_messages.add(s);
        return false;
    }
    bool fail(const char* pattern, PureString a, PureString b)
    {
        String s;
        s.format(PureString(pattern), a, b);
        m_messages.add(s);
        return false;
    }

    // A token that may end the statement with ";": the token without it.
    static PureString withoutSemicolon(PureString t, bool& ended)
    {
        // A lone ";" gives an empty token with ended set. Only one semicolon is removed.
        ended = t.length() > 0 && t[t.length() - 1] == ';';
        return ended ? t.sub(0, t.length() - 1) : t;
    }

    // After a value that did not end with ";", the token ";" must follow.
    bool endStatement(bool ended)
    {
        // Accepts both "= 1;" and "= 1 ;". In the first form the semicolon came along with the
        // value and must not be asked for again.
        if (ended)
            return true;
        PureString t;
        if (!token(t) || !equalsExactly(t, ";"))
            return fail("';' expected");
        return true;
    }

    // The statements of a block up to its closing '}': each is a name, "=",
    // a value that the handler reads (noting a ";" that ends it), and ";"
    // unless the value ended with one. False after a message.
    template<class Handler>
    bool statements(Handler&& handler)
    {
        // The caller has already consumed the opening brace. A name must be followed by a blank
        // before "=", since the token would otherwise swallow the sign, while the value may touch
        // it: "DepthMask =true;" is read, "DepthMask=true;" is not.
        for (;;) {
            skipBlanks();
            if (atEnd())
                return fail("<state> expected");
            if (nextCharIs('}'))
                return true;
            PureString name;
            token(name);
            if (!nextCharIs('='))
                return fail("'=' expected");
            bool ended = false;
            if (!handler(name, ended) || !endStatement(ended))
                return false;
        }
    }

    void lineDirective();
    bool sampler(DynamicArray<EffectMaterialSampler>& samplers);
    bool technique(DynamicArray<EffectMaterialTechnique>& techniques);
    bool pass(EffectMaterialTechnique& technique);
    bool handleStateValue(const StateRow* table, s32 count, PureString name, const StateRow*& row, u32& value,
                          bool& ended);
    // Called for VertexShader and PixelShader only; a name other than VertexShader is taken as the
    // pixel shader.
    bool shaderStatement(PureString name, EffectMaterialPass& pass, bool& ended);
    // What "QvAlphaFunc" and "QvAlphaRef" set in a pass.
    struct PassAlpha {
        // Stays false while the pass names neither statement, and then no alpha function is added.
        // Once either is seen, the other keeps its default, so "QvAlphaRef = 0.25;" alone means
        // Greater than 0.25.
        bool set = false;
        u32 function = 5; // Greater
        u32 reference = floatBits(0.5f);
    };
    bool passStatement(PureString stateName, bool& ended, EffectMaterialPass& compiled, bool premultiplied,
                       PassAlpha& alpha);
    bool glArray(const char* prefix, PureString& first, PureString& second, bool& ended);

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    TextFileMessages& m_messages;
};

bool EffectParser::run(DynamicArray<EffectMaterialSampler>& samplers, DynamicArray<EffectMaterialTechnique>& techniques)
{
    // Tokens that start neither a sampler nor a technique are passed over one at a time. That is
    // how the shader code is skipped, as well as the word "uniform" before a sampler and the ";"
    // left behind by a "};". A source without a technique is an error, because nothing could be
    // drawn with it.
    bool anyTechnique = false;
    for (;;) {
        skipBlanks();
        if (atEnd())
            break;
        if (m_end - m_p >= 6 && std::memcmp(m_p, "#line ", 6) == 0) {
            lineDirective();
            continue;
        }
        PureString t;
        token(t);
        if (equalsIgnoreCase(t, "sampler") || equalsIgnoreCase(t, "sampler2D") || equalsIgnoreCase(t, "sampler3D") ||
            equalsIgnoreCase(t, "samplerCUBE")) {
            if (!sampler(samplers))
                return false;
        } else if (equalsIgnoreCase(t, "technique")) {
            if (!technique(techniques))
                return false;
            anyTechnique = true;
        }
    }
    if (!anyTechnique)
        return fail("no techniques found");
    return true;
}

void EffectParser::lineDirective()
{
    // Steps over "#line ". The rest of the line is an optional number and an optional file name in
    // quotes, which from here on are what messages report.
    m_p += 6;
    const char* lineEnd = m_p;
    while (lineEnd < m_end && *lineEnd != '\n')
        ++lineEnd;
    const char* q = m_p;
    while (q < lineEnd && (*q == ' ' || *q == '\t'))
        ++q;
    s64 number = 0;
    bool digits = false;
    while (q < lineEnd && *q >= '0' && *q <= '9') {
        // Stops growing once the limit is reached, so a long row of digits cannot overflow the
        // 64-bit number; the value is clamped to the s32 range when it is stored.
        if (number < 0x7FFFFFFF)
            number = number * 10 + (*q - '0');
        digits = true;
        ++q;
    }
    PureString name(q, s32(lineEnd - q));
    while (name.length() > 0 && isBlankOrLineBreak(name[0]))
        name = name.sub(1);
    while (name.length() > 0 && isBlankOrLineBreak(name[name.length() - 1]))
        name = name.sub(0, name.length() - 1);
    if (name.length() > 0 && name[0] == '"')
        name = name.sub(1);
    if (name.length() > 0 && name[name.length() - 1] == '"')
        name = name.sub(0, name.length() - 1);
    m_messages.setFileName(name);
    // The next line counts as the number.
    if (digits)
        m_messages.m_line = s32(number > 0x7FFFFFFF ? 0x7FFFFFFF : number) - 1;
    m_p = lineEnd;
}

bool EffectParser::sampler(DynamicArray<EffectMaterialSampler>& samplers)
{
    PureString name;
    if (!token(name))
        return fail("sampler name expected");
    EffectMaterialSampler declared;
    // "uniform sampler2D tex;" arrives here with the token "tex;" and declares tex with an empty
    // state list.
    if (name[name.length() - 1] == ';') {
        // The form of a GLSL uniform declaration: a sampler without states.
        declared.m_name = name.sub(0, name.length() - 1);
    } else {
        // For "name: register(...) = sampler_state { ... }". The colon has to touch the name, and
        // the register part has to be one token; it is read and dropped.
        if (name[name.length() - 1] == ':')
            name = name.sub(0, name.length() - 1);
        declared.m_name = name;
        PureString t;
        const bool got = token(t);
        if (!got || !equalsExactly(t, ";")) {
            bool haveToken = got;
            if (got && t.length() > 7 && std::memcmp(t.chars(), "register", 8) == 0)
                haveToken = token(t);
            if (!haveToken || !equalsExactly(t, "="))
                return fail("'=' expected, got '%n'", haveToken ? t : PureString("", 0));
            if (!token(t) || !equalsExactly(t, "sampler_state"))
                return fail("sampler_state expected");
            if (!token(t) || !equalsExactly(t, "{"))
                return fail("'{' expected");
            // The Texture statement is accepted but its value is not kept. The other statements
            // become state pairs in the order of the source.
            const bool ok = statements([this, &declared](PureString stateName, bool& ended) {
                if (equalsIgnoreCase(stateName, "Texture")) {
                    PureString value;
                    if (!token(value))
                        return fail("texture expected");
                    withoutSemicolon(value, ended);
                    return true;
                }
                const StateRow* row = nullptr;
                u32 value = 0;
                if (!handleStateValue(samplerStates, ZZ_COUNT(samplerStates), stateName, row, value, ended))
                    return false;
                declared.m_states.add({u32(row->id), value});
                return true;
            });
            if (!ok)
                return false;
        }
    }
    // Checked only after the whole declaration has been read, so the position ends up behind a
    // repeated sampler too, and a mistake inside the repeat still fails the source.
    for (const EffectMaterialSampler& earlier : samplers)
        if (earlier.m_name == declared.m_name)
            return true; // the first declaration of a name wins
    samplers.add(static_cast<EffectMaterialSampler&&>(declared));
    return true;
}

bool EffectParser::handleStateValue(const StateRow* table, s32 count, PureString name, const StateRow*& row,
                                    u32& value, bool& ended)
{
    // On success row points into the table, so the caller can tell by its id what was read; value
    // holds the integer, the float's bits or the named value. ended must reach endStatement
    // unchanged.
    row = nullptr;
    for (s32 i = 0; i < count; ++i)
        if (equalsIgnoreCase(name, table[i].name))
            row = &table[i];
    if (!row)
        return fail("unknown state '%n'", name);
    PureString t;
    if (!token(t))
        return fail("<value> expected");
    t = withoutSemicolon(t, ended);
    switch (row->kind) {
    case KindInteger:
        if (!t.isS32())
            return fail("<integer> expected");
        // A negative integer is stored in two's complement, so -1 becomes 0xFFFFFFFF.
        value = u32(t.asS32());
        return true;
    case KindFloat:
        if (!t.isFloat())
            return fail("<float> expected");
        value = floatBits(t.asFloat());
        return true;
    case KindNames:
        break;
    }
    const NamedValue* named = lookup(row->values, row->valueCount, t);
    if (!named)
        return fail("unknown value '%n'", t);
    value = named->value;
    return true;
}

bool EffectParser::technique(DynamicArray<EffectMaterialTechnique>& techniques)
{
    PureString name;
    if (!token(name))
        return fail("technique name expected");
    skipBlanks();
    // The annotation must be separated from the technique's name by a blank, because the name is
    // read as a whole token. Nested angle brackets are not recognised.
    if (m_p < m_end && *m_p == '<') {
        // Annotations are skipped up to the next '>'.
        while (m_p < m_end && *m_p != '>') {
            if (*m_p == '\n')
                nextMessageLine(m_messages);
            ++m_p;
        }
        if (atEnd())
            return fail("annotation parse error");
        ++m_p;
    }
    PureString t;
    if (!token(t) || !equalsExactly(t, "{"))
        return fail("'{' expected");
    EffectMaterialTechnique compiled;
    compiled.m_name = name;
    for (;;) {
        if (nextCharIs('}'))
            break;
        // nextCharIs has already skipped the blanks, so m_p stands on the first letter of the
        // word. Only passes may appear directly inside a technique.
        if (m_end - m_p >= 4 && std::memcmp(m_p, "pass", 4) == 0) {
            m_p += 4;
            if (!pass(compiled))
                return false;
            continue;
        }
        return fail("pass or '}' expected");
    }
    if (compiled.m_passes.isEmpty())
        return fail("no passes found");
    compiled.m_flags = 0;
    // The count before the add is the index this technique is about to get: 0 for the first, 1 for
    // the second. Moving this below the add would make the map name the following technique.
    compiled.setModeMapTo(u8(techniques.getCount()));
    techniques.add(static_cast<EffectMaterialTechnique&&>(compiled));
    return true;
}

// Reads a pair such as "int2(SrcAlpha, One);" straight from the characters, since a blank may or
// may not follow the comma and tokens would split differently each time.
bool EffectParser::glArray(const char* prefix, PureString& first, PureString& second, bool& ended)
{
    skipBlanks();
    const s32 n = s32(std::strlen(prefix));
    if (m_end - m_p < n || std::memcmp(m_p, prefix, std::size_t(n)) != 0)
        return fail("'%n' expected", PureString(prefix));
    m_p += n;
    if (atEnd() || *m_p != '(')
        return fail("'(' expected");
    ++m_p;
    // Leaves m_p on the comma or bracket that ended the item, for the caller to check. Blanks
    // before an item are skipped, but those after it remain part of it, so a name should touch the
    // character that follows.
    auto item = [this](PureString& out) {
        skipBlanks();
        const char* start = m_p;
        while (m_p < m_end && *m_p != ',' && *m_p != ')') {
            if (*m_p == '\n')
                nextMessageLine(m_messages);
            ++m_p;
        }
        out = PureString(start, s32(m_p - start));
    };
    item(first);
    if (atEnd() || *m_p != ',')
        return fail("',' expected");
    ++m_p;
    item(second);
    if (atEnd() || *m_p != ')')
        return fail("')' expected");
    ++m_p;
    // Only a semicolon directly after the bracket is taken here; one after a blank is left to
    // endStatement.
    ended = m_p < m_end && *m_p == ';';
    if (ended)
        ++m_p;
    return true;
}

bool EffectParser::shaderStatement(PureString name, EffectMaterialPass& pass, bool& ended)
{
    const bool vertex = equalsIgnoreCase(name, "VertexShader");
    IString& function = vertex ? pass.m_vertexFunction : pass.m_pixelFunction;
    IString& profile = vertex ? pass.m_vertexProfile : pass.m_pixelProfile;
    PureString t;
    if (!token(t))
        return fail("'compile' or 'NULL' expected");
    // Both spellings are needed because the semicolon may be attached to the word. NULL leaves the
    // stage with an empty function and profile, also when an earlier statement of the pass had set
    // them.
    if (equalsIgnoreCase(t, "NULL") || equalsIgnoreCase(t, "NULL;")) {
        ended = t[t.length() - 1] == ';';
        function.clear();
        profile.clear();
        return true;
    }
    if (!equalsIgnoreCase(t, "compile"))
        return fail("'compile' or 'NULL' expected");
    PureString profileToken, functionToken;
    if (!token(profileToken))
        return fail("<profile> expected");
    if (!token(functionToken))
        return fail("<functionname> expected");
    functionToken = withoutSemicolon(functionToken, ended);
    // Removes an empty argument list: from "compile profile main();" the function is stored as
    // "main" and the profile as "profile". A list with anything inside it is kept as part of the
    // name.
    if (functionToken.length() >= 2 && functionToken[functionToken.length() - 2] == '(' &&
        functionToken[functionToken.length() - 1] == ')')
        functionToken = functionToken.sub(0, functionToken.length() - 2);
    function = functionToken;
    profile = profileToken;
    return true;
}

bool EffectParser::passStatement(PureString stateName, bool& ended, EffectMaterialPass& compiled, bool premultiplied,
                                 PassAlpha& alpha)
{
    DynamicArray<EffectStatePair>& states = compiled.m_fileStates;
    if (equalsIgnoreCase(stateName, "VertexShader") || equalsIgnoreCase(stateName, "PixelShader")) {
        if (!shaderStatement(stateName, compiled, ended))
            return false;
    } else if (equalsIgnoreCase(stateName, "BlendFunc")) {
        PureString source, destination;
        if (!glArray("int2", source, destination, ended))
            return false;
        const NamedValue* s = lookup(blendFactors, ZZ_COUNT(blendFactors), source);
        if (!s)
            return fail("invalid BlendFunc '%n'\n", source);
        const NamedValue* d = lookup(blendFactors, ZZ_COUNT(blendFactors), destination);
        if (!d)
            return fail("invalid BlendFunc '%n'\n", destination);
        // Sets the factors only. Blending itself is switched by the separate BlendEnable or
        // QvBlend statement.
        states.add({EffectStateBlendFunc, packBlend(s->value, d->value)});
    } else if (equalsIgnoreCase(stateName, "DepthFunc")) {
        PureString value;
        if (!token(value))
            return fail("DepthFunc expected\n");
        value = withoutSemicolon(value, ended);
        const NamedValue* f = lookup(compareFunctions, ZZ_COUNT(compareFunctions), value);
        if (!f)
            return fail("invalid DepthFunc '%n'\n", value);
        states.add({EffectStateDepthFunc, f->value});
    } else if (equalsIgnoreCase(stateName, "AlphaFunc")) {
        PureString function, reference;
        if (!glArray("float2", function, reference, ended))
            return false;
        const NamedValue* f = lookup(compareFunctions, ZZ_COUNT(compareFunctions), function);
        if (!f)
            return fail("invalid %n '%n'\n", stateName, function);
        if (!reference.isFloat())
            return fail("float expected instead of '%n'\n", reference);
        // The function takes the low three bits and the reference the rest, which costs a
        // negligible part of its precision. For float2(Greater,0.3) the bits 0x3E99999A become
        // 0x3E999998, and with Greater (4) the stored value is 0x3E99999C.
        states.add({EffectStateAlphaFunc, (floatBits(reference.asFloat()) & ~7u) | f->value});
    } else {
        const StateRow* row = nullptr;
        u32 value = 0;
        if (!handleStateValue(glRenderStates, ZZ_COUNT(glRenderStates), stateName, row, value, ended))
            return false;
        if (row->id > 0) {
            states.add({u32(row->id), value});
        } else if (row->id == rowQvBlend) {
            // One preset may expand to two pairs. "QvBlend = none" adds only Blend 0, since
            // factors have no effect while blending is off; the other presets add Blend 1 followed
            // by their factors.
            states.add({EffectStateBlend, value == 0 ? 0u : 1u});
            switch (value) {
            case 1: // blend
                states.add({EffectStateBlendFunc, packBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)});
                break;
            case 2: // add
            case 3: // sub
                states.add({EffectStateBlendFunc, packBlend(GL_SRC_ALPHA, GL_ONE)});
                break;
            case 4: // mul
                // Premultiplied colour is black where the texel is transparent. A plain multiply
                // would blacken the target there, while adding destination x (1 - alpha) leaves it
                // unchanged at alpha 0.
                states.add({EffectStateBlendFunc,
                            premultiplied ? packBlend(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA)
                                          : packBlend(GL_DST_COLOR, GL_ZERO)});
                break;
            case 5: // pblend
                // The source factor is One because the colour has already been multiplied by its
                // alpha; GL_SRC_ALPHA would apply it twice.
                states.add({EffectStateBlendFunc, packBlend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA)});
                break;
            case 6: // padd
                states.add({EffectStateBlendFunc, packBlend(GL_ONE, GL_ONE)});
                break;
            default:
                break;
            }
        } else if (row->id == rowQvAlphaRef) {
            // Only remembered here. Function and reference share one state value, and the two
            // statements can come in either order, so pass joins them after the closing brace.
            alpha.reference = value;
            alpha.set = true;
        } else if (row->id == rowQvAlphaFunc) {
            alpha.function = value;
            alpha.set = true;
        }
    }
    return true;
}

bool EffectParser::pass(EffectMaterialTechnique& technique)
{
    PureString name;
    if (!token(name))
        return fail("pass name expected");
    PureString t;
    if (!token(t) || !equalsExactly(t, "{"))
        return fail("'{' expected");
    // Premultiplied colour in the rest of the source makes "mul" keep the destination's alpha share.
    const bool premultiplied =
        PureString(m_p, s32(m_end - m_p)).firstIndexOf(PureString("t.rgb *= t.a;")) >= 0;
    EffectMaterialPass compiled;
    compiled.m_name = name;
    PassAlpha alpha;
    const bool ok = statements([&](PureString stateName, bool& ended) {
        return passStatement(stateName, ended, compiled, premultiplied, alpha);
    });
    if (!ok)
        return false;
    // Added after the pass's other states, wherever the statements stood. QvAlphaFunc counts from
    // 1 and is brought to the numbering of compareFunctions: with the defaults, (5 - 1) +
    // 0x3F000000 gives 0x3F000004, the same value as AlphaFunc = float2(Greater,0.5).
    if (alpha.set)
        compiled.m_fileStates.add({EffectStateAlphaFunc, (alpha.function - 1) + (alpha.reference & ~7u)});
    technique.m_passes.add(static_cast<EffectMaterialPass&&>(compiled));
    return true;
}

} // namespace

// ------------------------------------------------------------ the compiler

bool EffectMaterialCompiler::preprocess(ConstString source, String& out, TextFileMessages& messages)
{
    // Works on a tree of the conditional blocks, so that a block is kept or removed as a unit, and
    // writes the remaining text to out. out is set only on success.
    CppTree tree;
    if (!tree.parse(source, messages))
        return false;
    // An #ifdef or #ifndef of a platform macro is resolved whole: one that
    // continues with #elif has no meaning here and is an error of the source.
    for (const auto& macro : platformMacros)
        if (tree.hasElifOf(ConstString(macro.name))) {
            messages.setLine(0);
            String message;
            message.format(PureString("an #ifdef or #ifndef of %n continues with #elif"), PureString(macro.name));
            messages.add(message);
            return false;
        }
    // Runs after the #elif check has passed for the entire list, so a source is either refused
    // untouched or resolved for each macro.
    for (const auto& macro : platformMacros)
        tree.resolve_asDefUndef(ConstString(macro.name), macro.defined, false);
    tree.simplify();
    tree.get(out);
    return true;
}

bool EffectMaterialCompiler::parse(ParseMode mode, ConstString text, DynamicArray<EffectMaterialSampler>& samplers,
                                   DynamicArray<EffectMaterialTechnique>& techniques, TextFileMessages& messages)
{
    if (mode != ParseModeOpenGl) {
        messages.add(PureString("only the OpenGL parse mode exists"));
        return false;
    }
    // The parser appends to the two lists as it goes, so after a failure they may hold part of the
    // source; compile deletes the node that owns them in that case.
    EffectParser parser(text, messages);
    return parser.run(samplers, techniques);
}

const EffectMaterialCompiler::ParserNode* EffectMaterialCompiler::compile(ConstString source, ConstString fileName,
                                                                          TextFileMessages& messages)
{
    // The key of a source: the Jenkins state words after hashing and
    // finishing, and the CRC-32, as the GLSL manager keys its shaders.
    u32 key[4];
    // The key covers the unprocessed text and not the file name. Equal sources from two model
    // files therefore share one node, and the second is found without preprocessing or parsing.
    GlslManager::keyOf(source, key);
    for (ParserNode* node : m_nodes)
        if (std::memcmp(node->key, key, sizeof(key)) == 0)
            return node;

    messages.setFileName(fileName);
    String text;
    if (!preprocess(source, text, messages))
        return nullptr;

    ParserNode* node = new ParserNode;
    std::memcpy(node->key, key, sizeof(key));
    TextFileMessages parserMessages;
    parserMessages.setFileName(fileName);
    parserMessages.setLine(1);
    if (!parse(ParseModeOpenGl, text, node->samplers, node->techniques, parserMessages)) {
        messages.m_text += parserMessages.getText();
        // A failed source is not cached. Asking for it again repeats the work and reports the
        // messages again.
        delete node;
        return nullptr;
    }
    // The shader code is the text before the first lower-case "technique", sampler declarations
    // included. The word must not occur earlier, not even inside a longer identifier, or the code
    // would be cut there.
    const s32 technique = text.firstIndexOf(PureString("technique"));
    const PureString code = technique >= 0 ? text.sub(0, technique) : PureString(text);
    if (code.length() > 0)
        node->shaderCode = code;
    m_nodes.add(node);
    return node;
}

void EffectMaterialCompiler::parse(ConstString source, ConstString name, ConstString fileName, ConstString& shaderCode,
                                   StaticArray<EffectMaterialSampler>& samplers,
                                   StaticArray<EffectMaterialTechnique>& techniques)
{
    TextFileMessages messages;
    const ParserNode* node = compile(source, fileName, messages);
    // The lines after this block read node without another check, so they depend on
    // stopWithMessage not returning.
    if (!node) {
        // One line: the material, the messages joined, then the model file.
        std::string text(messages.getText().chars(), size_t(messages.getText().length()));
        // Trailing line breaks go first, so that they do not turn into blanks at the end of the
        // message when the inner ones are replaced.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        String reason;
        reason.format(PureString("model file: effect material \"%n\": its effect source does not compile: %n"), name,
                      PureString(text.c_str(), s32(text.size())));
        Fp::stopWithMessage(reason);
    }
    shaderCode = ConstString(node->shaderCode.view());
    // The arrays are built from the items of the cached node, which other materials with the same
    // source also receive; treat them as read-only.
    samplers = StaticArray<EffectMaterialSampler>(node->samplers.m_items, node->samplers.getCount());
    techniques = StaticArray<EffectMaterialTechnique>(node->techniques.m_items, node->techniques.getCount());
}

void EffectMaterialCompiler::destroy()
{
    // The list holds the only pointers to the nodes, so they are deleted before it is cleared.
    for (ParserNode* node : m_nodes)
        delete node;
    m_nodes.destroy();
}

const char* EffectMaterialCompiler::glStateName(u32 id)
{
    // Indexed by the state id, so the order has to follow the EffectState values. Id 0 and
    // anything from 9 up give "?", which lets messages print an unknown id.
    static const char* const names[] = {"?",     "CullFace",     "DepthTest", "DepthWrite", "Blend",
                                        "AlphaTest", "BlendFunc", "DepthFunc", "AlphaFunc"};
    return id < 9 ? names[id] : "?";
}

const char* EffectMaterialCompiler::samplerStateName(u32 id)
{
    // Ids start at 1, hence the shift by one; the upper bound has to grow with samplerStates.
    return id >= 1 && id <= 9 ? samplerStates[id - 1].name : "?";
}

} // namespace Qv
