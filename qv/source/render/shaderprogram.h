#pragma once
// GLSL ES programs built from source text handed over by their users (the
// full-screen filters and the glow post effect).
//
// A Qv::ShaderProgram links one vertex and one fragment shader, binding the
// attributes "pos" to 0, "color" to 1 and "tex" to 2, and keeps the values of
// its uniforms: setters called outside begin/end only record them, begin
// sends them all. It holds at most 12 float uniforms, 8 matrix uniforms and 8
// texture uniforms (a texture entry's position is its texture unit); a
// setter beyond these, or for a name the linked program does not use,
// returns false. A shader that does not compile or a program that does not
// link is the orderly stop, after the log and the numbered source.
//
// A program belongs to the graphics context it was created in and is used on
// the main thread only.
#include "base/qvtypes.h"

namespace Qv {

class GraphicsContext;
class Texture;

class VertexShaderProgram {
public:
    // Compiles the source (length bytes); the name is not used.
    void create(GraphicsContext& context, const void* source, s32 length, const char* name);
    void destroy();

    GraphicsContext* m_context = nullptr;
    u32 m_shader = 0;
};

class FragmentShaderProgram {
public:
    void create(GraphicsContext& context, const void* source, s32 length, const char* name);
    void destroy();

    GraphicsContext* m_context = nullptr;
    u32 m_shader = 0;
};

class ShaderProgram {
public:
    static constexpr s32 maxFloatUniforms = 12;
    static constexpr s32 maxMatrixUniforms = 8;
    static constexpr s32 maxTextureUniforms = 8;

    struct FloatUniform {
        s32 location;
        float values[4];
        s32 count; // 1 to 4 components
    };
    struct MatrixUniform {
        s32 location;
        float values[16];
    };
    struct TextureUniform {
        s32 location;
        u32 target;
        u32 object;
        u32 filter;
        u32 wrap;
    };

    // Links the two shaders (context from the vertex shader); true.
    bool create(VertexShaderProgram& vertex, FragmentShaderProgram& fragment);
    // Deletes the program and both shader objects.
    void destroy();

    bool setParameterw(const char* name, float x);
    bool setParameterw(const char* name, float x, float y, float z);
    bool setParameterw(const char* name, float x, float y, float z, float w);
    bool setTextureParameterw(const char* name, u32 target, u32 object);
    // The texture's target and its object on the program's context.
    bool setParameterw(const char* name, Texture& texture);
    bool setLinearFilterw(const char* name);
    bool setClampWrapw(const char* name);

    // Makes the program current and sends every recorded value.
    bool begin();
    void end();

    GraphicsContext* m_context = nullptr;
    VertexShaderProgram* m_vertex = nullptr;
    FragmentShaderProgram* m_fragment = nullptr;
    FloatUniform m_floats[maxFloatUniforms];
    s32 m_floatCount = 0;
    MatrixUniform m_matrices[maxMatrixUniforms];
    s32 m_matrixCount = 0;
    TextureUniform m_textures[maxTextureUniforms];
    s32 m_textureCount = 0;
    u32 m_program = 0;
    bool m_active = false;

private:
    bool setFloats(const char* name, const float* values, s32 count);
    TextureUniform* textureEntry(const char* name);
    // The filter (both) or the wrap (S and T) of a texture entry.
    bool setTextureState(const char* name, bool filter, u32 value);
    void bindTexture(s32 unit) const;
};

} // namespace Qv
