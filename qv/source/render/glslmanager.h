#pragma once
// Qv::GlslManager: the GLSL ES shaders and programs of one graphics context.
//
// Equal shader sources are compiled once and equal (vertex, fragment) pairs
// linked once: every create returns the existing OpenGL name with one more
// reference when it finds a match, and every delete drops one reference
// without touching OpenGL. cleanup deletes what nobody references. A source
// is matched by four words: three of Jenkins' lookup2 hash of the text and
// its CRC-32.
//
// Each shader is compiled with "#define QV_NO_UNIFORM_BUFFERS" in front of
// its text, after a leading #version line when it has one. A shader that
// does not compile, or a program that does not link, is a fatal stop after
// its log and its numbered source went to standard error.
//
// Main thread only, with the context current.
#include "base/dynamicarray.h"
#include "base/purestring.h"

namespace Qv {

class GlslManager {
public:
    struct ShaderEntry {
        u32 key[3];     // the hash words of the source
        u32 crc;        // CRC-32 of the source
        u32 name;       // OpenGL shader name
        s32 references;
    };
    struct ProgramEntry {
        u32 vertexShader;
        u32 fragmentShader;
        u32 program;    // OpenGL program name
        s32 references;
    };

    GlslManager() = default;
    GlslManager(const GlslManager&) = delete;
    GlslManager& operator=(const GlslManager&) = delete;

    // The OpenGL name of a compiled shader of the source. A source that does
    // not compile is the fatal stop, or with mayFail 0 (nothing kept; its log
    // and numbered source on standard error when the log shows debug lines).
    u32 createVertexShader(const ConstString& source, bool mayFail = false);
    u32 createFragmentShader(const ConstString& source, bool mayFail = false);
    // The OpenGL name of the linked program of the two shaders; with mayFail
    // 0 for a shader of 0 or a program that does not link.
    u32 createProgram(u32 vertexShader, u32 fragmentShader, bool mayFail = false);

    // One reference less; a name the manager does not hold is a fatal stop.
    void deleteVertexShader(u32 name);
    void deleteFragmentShader(u32 name);
    void deleteProgram(u32 name);

    // Deletes every shader and program without references: the vertex
    // shaders, the fragment shaders, then the programs; each deleted entry
    // takes the place of its list's last entry.
    void cleanup();
    // Deletes every shader and program whatever their references (the
    // context gives its OpenGL objects back) and empties the lists.
    void releaseAll();

    const DynamicArray<ShaderEntry>& getVertexShaders() const { return m_vertexShaders; }
    const DynamicArray<ShaderEntry>& getFragmentShaders() const { return m_fragmentShaders; }
    const DynamicArray<ProgramEntry>& getPrograms() const { return m_programs; }

    // The four key words of a source (the three hash words, then the CRC-32).
    static void keyOf(const PureString& source, u32 key[4]);

    // The fatal stops of a shader that did not compile (type GL_VERTEX_SHADER
    // or GL_FRAGMENT_SHADER) and of a program that did not link, after the
    // log and the numbered sources went to standard error.
    [[noreturn]] static void stopOnCompileFailure(u32 shader, u32 type);
    [[noreturn]] static void stopOnLinkFailure(u32 program, u32 vertexShader, u32 fragmentShader);
    // The same report without the stop.
    static void reportCompileFailure(u32 shader, u32 type);
    static void reportLinkFailure(u32 program, u32 vertexShader, u32 fragmentShader);

private:
    u32 createShader(DynamicArray<ShaderEntry>& list, u32 type, const ConstString& source, bool mayFail);
    static void dropReference(DynamicArray<ShaderEntry>& list, u32 name, const char* what);

    DynamicArray<ShaderEntry> m_vertexShaders;
    DynamicArray<ShaderEntry> m_fragmentShaders;
    DynamicArray<ProgramEntry> m_programs;
};

} // namespace Qv
