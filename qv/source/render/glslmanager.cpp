/*
 * Turns GLSL text into shared, reference-counted OpenGL shaders and programs. Creating a shader
 * hashes the source, searches the list of its kind and compiles on a miss; createProgram does the
 * same with the pair of shader names as its key. Deleting only lowers a count, so an entry at zero
 * can still be found and revived until cleanup runs. A failure either ends in a fatal stop after a
 * report or, with mayFail, yields 0 and leaves the lists unchanged.
 */
#include "render/glslmanager.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/crc32.h"
#include "base/jenkins.h"
#include "base/log.h"
#include "base/syserror.h"
#include "render/gles.h"

namespace Qv {

namespace {

const char defineLine[] = "#define QV_NO_UNIFORM_BUFFERS\n";

// Writes the text to standard error with line numbers from 1, the way the
// compiler counts them in its log.
void printNumbered(const char* text, size_t length)
{
    int line = 1;
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && text[end] != '\n')
            ++end;
        std::fprintf(stderr, "%4d: %.*s\n", line++, int(end - start), text + start);
        start = end + 1;
    }
}

const char* shaderKind(GLenum type)
{
    return type == GL_VERTEX_SHADER ? "vertex" : "fragment";
}

// The length of a leading "#version" line with its line feed (0 when the
// text does not start with one, blanks and empty lines aside).
size_t versionLineLength(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    static const char directive[] = "#version";
    const size_t n = sizeof directive - 1;
    // i never passes length, so the unsigned subtraction cannot wrap, and testing the remaining
    // length first keeps memcmp inside the text.
    if (length - i < n || std::memcmp(text + i, directive, n) != 0)
        return 0;
    while (i < length && text[i] != '\n')
        ++i;
    return i < length ? i + 1 : i;
}

// The info log of a shader or program (empty when it has none).
std::vector<char> infoLog(GLuint object, void (*getiv)(GLuint, GLenum, GLint*),
                          void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*))
{
    GLint length = 0;
    getiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zero byte is allocated, so data() is a valid C string for %s even when there is
    // no log.
    std::vector<char> log(size_t(length > 0 ? length : 1), '\0');
    if (length > 0)
        getLog(object, length, nullptr, log.data());
    return log;
}

// Reads the source back from OpenGL, which returns the strings of glShaderSource joined. The
// inserted define line is therefore printed and counted, and the numbers agree with those in the
// driver's log.
void printShaderSource(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    if (length <= 0)
        return;
    std::vector<char> text(size_t(length), '\0');
    GLsizei got = 0;
    glGetShaderSource(shader, length, &got, text.data());
    // GL_SHADER_SOURCE_LENGTH counts the terminating zero but the returned length does not, so got
    // is the count to print.
    printNumbered(text.data(), size_t(got));
}

} // namespace

void GlslManager::reportCompileFailure(u32 shader, u32 type)
{
    const std::vector<char> log = infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    std::fprintf(stderr, "GLSL: the %s shader did not compile:\n%s\n", shaderKind(type), log.data());
    printShaderSource(shader);
}

void GlslManager::reportLinkFailure(u32 program, u32 vertexShader, u32 fragmentShader)
{
    const std::vector<char> log = infoLog(program, glGetProgramiv, glGetProgramInfoLog);
    std::fprintf(stderr, "GLSL: the program did not link:\n%s\nvertex shader:\n", log.data());
    printShaderSource(vertexShader);
    std::fprintf(stderr, "fragment shader:\n");
    printShaderSource(fragmentShader);
}

void GlslManager::stopOnCompileFailure(u32 shader, u32 type)
{
    reportCompileFailure(shader, type);
    char reason[64];
    std::snprintf(reason, sizeof reason, "GLSL: a %s shader did not compile", shaderKind(type));
    fatalStop(reason);
}

void GlslManager::stopOnLinkFailure(u32 program, u32 vertexShader, u32 fragmentShader)
{
    reportLinkFailure(program, vertexShader, fragmentShader);
    fatalStop("GLSL: a program did not link");
}

void GlslManager::keyOf(const PureString& source, u32 key[4])
{
    JenkinsHasher hasher;
    hasher.add(source.chars(), source.length());
    // The last mixing round works on local copies. Only the low eight bits of the total survive
    // the shift: a total of 300 adds 44 in the top byte.
    u32 a = hasher.a, b = hasher.b, c = hasher.c + (hasher.getTotal() << 24);
    JenkinsHasher::mix(a, b, c);
    key[0] = a;
    key[1] = b;
    key[2] = c;
    key[3] = crc32(source.chars(), source.length());
}

u32 GlslManager::createVertexShader(const ConstString& source, bool mayFail)
{
    return createShader(m_vertexShaders, GL_VERTEX_SHADER, source, mayFail);
}

u32 GlslManager::createFragmentShader(const ConstString& source, bool mayFail)
{
    return createShader(m_fragmentShaders, GL_FRAGMENT_SHADER, source, mayFail);
}

// Vertex and fragment shaders live in separate lists, so the same text used for both kinds gives
// two objects. The source text itself is not kept; a match rests on the four key words alone.
u32 GlslManager::createShader(DynamicArray<ShaderEntry>& list, u32 type, const ConstString& source, bool mayFail)
{
    u32 key[4];
    keyOf(source, key);
    for (ShaderEntry& e : list) {
        if (e.key[0] == key[0] && e.key[1] == key[1] && e.key[2] == key[2] && e.crc == key[3]) {
            ++e.references;
            return e.name;
        }
    }

    const GLuint shader = glCreateShader(type);
    // The define goes in front of the text, behind a #version line: GLSL
    // wants that line first.
    const char* text = source.chars() ? source.chars() : "";
    const size_t length = size_t(source.length() > 0 ? source.length() : 0);
    const size_t version = versionLineLength(text, length);
    // A #version line that ends the text without a line feed needs one added, or the define would
    // land on the same line.
    const bool versionEndsLine = version == 0 || text[version - 1] == '\n';
    // Four pieces at most: version line, added line feed, define, rest. "#version 100\nvoid
    // main(){}" gives three, split after 13 characters; a text without the directive gives two.
    const GLchar* strings[4];
    GLint lengths[4];
    GLsizei count = 0;
    if (version > 0) {
        strings[count] = text;
        lengths[count++] = GLint(version);
        if (!versionEndsLine) {
            strings[count] = "\n";
            lengths[count++] = 1;
        }
    }
    strings[count] = defineLine;
    lengths[count++] = GLint(sizeof defineLine - 1);
    strings[count] = text + version;
    lengths[count++] = GLint(length - version);
    // Explicit lengths let the pieces point into the source without copies or terminators.
    glShaderSource(shader, count, strings, lengths);
    glCompileShader(shader);

    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // The stop does not return, so the code below sees a failed shader only with mayFail.
    if (!compiled && !mayFail)
        stopOnCompileFailure(shader, type);
    if (!compiled) {
        // The caller says in one line what goes without the shader; the
        // driver's log and the source are for debugging.
        if (log_qv.isLogging(LogDebug))
            reportCompileFailure(shader, type);
        // The failed shader is not listed, so asking for the same source again compiles it again.
        glDeleteShader(shader);
        return 0;
    }

    list.add(ShaderEntry{{key[0], key[1], key[2]}, key[3], shader, 1});
    return shader;
}

u32 GlslManager::createProgram(u32 vertexShader, u32 fragmentShader, bool mayFail)
{
    // A 0 here is what a mayFail shader creation returned, so a caller can pass both results on
    // and test only the program.
    if (mayFail && (vertexShader == 0 || fragmentShader == 0))
        return 0;
    // The pair is matched by name. The program takes no reference of its own on the shader
    // entries.
    for (ProgramEntry& e : m_programs) {
        if (e.vertexShader == vertexShader && e.fragmentShader == fragmentShader) {
            ++e.references;
            return e.program;
        }
    }

    const GLuint program = glCreateProgram();
    // OpenGL keeps an attached shader alive after glDeleteShader until its program is gone, so
    // cleanup may drop the shader entries of a program still in use.
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked && !mayFail)
        stopOnLinkFailure(program, vertexShader, fragmentShader);
    if (!linked) {
        if (log_qv.isLogging(LogDebug))
            reportLinkFailure(program, vertexShader, fragmentShader);
        glDeleteProgram(program);
        return 0;
    }

    m_programs.add(ProgramEntry{vertexShader, fragmentShader, program, 1});
    return program;
}

void GlslManager::dropReference(DynamicArray<ShaderEntry>& list, u32 name, const char* what)
{
    for (ShaderEntry& e : list) {
        if (e.name == name) {
            --e.references;
            return;
        }
    }
    // Reached only when no entry has the name.
    fatalStop(what);
}

void GlslManager::deleteVertexShader(u32 name)
{
    dropReference(m_vertexShaders, name, "GLSL: deleting a vertex shader the manager does not hold");
}

void GlslManager::deleteFragmentShader(u32 name)
{
    dropReference(m_fragmentShaders, name, "GLSL: deleting a fragment shader the manager does not hold");
}

void GlslManager::deleteProgram(u32 name)
{
    for (ProgramEntry& e : m_programs) {
        if (e.program == name) {
            --e.references;
            return;
        }
    }
    fatalStop("GLSL: deleting a program the manager does not hold");
}

namespace {

// Fills each gap with the last entry, so the order of the list is not kept. With reference counts
// 0, 2, 1 the first is deleted, the third moves to index 0, and the list ends as 1, 2.
template<class Entry, class Delete>
void removeUnreferenced(DynamicArray<Entry>& list, Delete deleteObject)
{
    s32 i = 0;
    while (i < list.getCount()) {
        if (list[i].references != 0) {
            ++i;
            continue;
        }
        deleteObject(list[i]);
        // The last entry takes the place and is looked at next.
        const s32 last = list.getCount() - 1;
        if (i != last)
            list[i] = list[last];
        // i stays where it is, because the entry moved into its place has not been tested yet.
        list.resize(last);
    }
}

} // namespace

void GlslManager::cleanup()
{
    removeUnreferenced(m_vertexShaders, [](const ShaderEntry& e) { glDeleteShader(e.name); });
    removeUnreferenced(m_fragmentShaders, [](const ShaderEntry& e) { glDeleteShader(e.name); });
    removeUnreferenced(m_programs, [](const ProgramEntry& e) { glDeleteProgram(e.program); });
}

void GlslManager::releaseAll()
{
    // Programs go first so that they no longer hold the shaders attached when those are deleted.
    for (const ProgramEntry& e : m_programs)
        glDeleteProgram(e.program);
    for (const ShaderEntry& e : m_vertexShaders)
        glDeleteShader(e.name);
    for (const ShaderEntry& e : m_fragmentShaders)
        glDeleteShader(e.name);
    m_programs.destroy();
    m_vertexShaders.destroy();
    m_fragmentShaders.destroy();
}

} // namespace Qv
