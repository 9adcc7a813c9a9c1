/*
 * Compiles and links shaders, and replays recorded uniform values each time a program is put to
 * use. The shader objects are created first, then ShaderProgram::create links them and keeps
 * pointers to them, so they must outlive the program's use. Setters look up a uniform's location
 * in the linked program and store the value in a fixed table. begin() sends the tables and sets
 * m_active; until end() clears it, setters also send their value at once.
 */
#include "render/shaderprogram.h"

#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "render/gles.h"
#include "render/glslmanager.h"
#include "render/graphicscontext.h"
#include "render/texture.h"

namespace Qv {

namespace {

// Returns the OpenGL name of the compiled shader. The length is passed along with the text, so the
// source needs no terminating zero.
u32 compile(GraphicsContext& context, GLenum kind, const void* source, s32 length)
{
    // OpenGL calls act on the current context, so this has to precede the creation of the shader.
    context.makeCurrent();
    const GLuint shader = glCreateShader(kind);
    const GLchar* text = static_cast<const GLchar*>(source);
    const GLint size = length;
    glShaderSource(shader, 1, &text, &size);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
        GlslManager::stopOnCompileFailure(shader, kind);
    return shader;
}

// Takes both fields by reference to reset them, which makes a second call harmless: the name is 0
// by then and nothing is deleted. The shader's context has to be current, since it is not made so
// here.
void deleteShader(GraphicsContext*& context, u32& shader)
{
    if (shader)
        glDeleteShader(shader);
    shader = 0;
    context = nullptr;
}

} // namespace

void VertexShaderProgram::create(GraphicsContext& context, const void* source, s32 length, const char*)
{
    m_context = &context;
    m_shader = compile(context, GL_VERTEX_SHADER, source, length);
}

void VertexShaderProgram::destroy() { deleteShader(m_context, m_shader); }

void FragmentShaderProgram::create(GraphicsContext& context, const void* source, s32 length, const char*)
{
    m_context = &context;
    m_shader = compile(context, GL_FRAGMENT_SHADER, source, length);
}

void FragmentShaderProgram::destroy() { deleteShader(m_context, m_shader); }

// Both shaders must already be compiled, in the same context, and that context must be current.
bool ShaderProgram::create(VertexShaderProgram& vertex, FragmentShaderProgram& fragment)
{
    m_context = vertex.m_context;
    m_vertex = &vertex;
    m_fragment = &fragment;
    m_program = glCreateProgram();
    glAttachShader(m_program, vertex.m_shader);
    glAttachShader(m_program, fragment.m_shader);
    // Attribute locations take effect at the next link, so they are bound before glLinkProgram.
    glBindAttribLocation(m_program, 0, "pos");
    glBindAttribLocation(m_program, 1, "color");
    glBindAttribLocation(m_program, 2, "tex");
    glLinkProgram(m_program);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (!ok)
        GlslManager::stopOnLinkFailure(m_program, vertex.m_shader, fragment.m_shader);
    return true;
}

void ShaderProgram::destroy()
{
    if (m_program) {
        glDeleteProgram(m_program);
        m_program = 0;
        // The program goes first: deleting it detaches its shaders, while a shader deleted when
        // still attached would linger until then. The shader objects are reset too, so they can't
        // serve another program afterwards.
        if (m_vertex)
            m_vertex->destroy();
        if (m_fragment)
            m_fragment->destroy();
    }
    m_context = nullptr;
    m_vertex = nullptr;
    m_fragment = nullptr;
}

// Finds the entry by uniform location, or adds one, then stores the value. The program must be
// linked, as locations exist only from then on.
bool ShaderProgram::setFloats(const char* name, const float* values, s32 count)
{
    const GLint location = glGetUniformLocation(m_program, name);
    // OpenGL answers -1 for a name that is not an active uniform, which includes one the linker
    // removed as unused.
    if (location < 0)
        return false;
    FloatUniform* entry = nullptr;
    for (s32 i = 0; i < m_floatCount; ++i)
        if (m_floats[i].location == location)
            entry = &m_floats[i];
    if (!entry) {
        // A full table refuses only new uniforms; those already in it can still be changed.
        if (m_floatCount == maxFloatUniforms) {
            log_qv.log_(LogWarning, "shader program: no room for the float uniform %n", name);
            return false;
        }
        entry = &m_floats[m_floatCount++];
        entry->location = location;
    }
    // Unused components are cleared, so a single 0.5 is stored as 0.5, 0, 0, 0.
    for (s32 k = 0; k < 4; ++k)
        entry->values[k] = k < count ? values[k] : 0.0f;
    entry->count = count;
    // begin() has already sent the table, so a change made now must go out directly. glUniform
    // calls write to the current program.
    if (m_active) {
        if (count == 1)
            glUniform1fv(location, 1, entry->values);
        else if (count == 3)
            glUniform3fv(location, 1, entry->values);
        else
            glUniform4fv(location, 1, entry->values);
    }
    return true;
}

bool ShaderProgram::setParameterw(const char* name, float x)
{
    const float v[1] = {x};
    return setFloats(name, v, 1);
}

bool ShaderProgram::setParameterw(const char* name, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    return setFloats(name, v, 3);
}

bool ShaderProgram::setParameterw(const char* name, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    return setFloats(name, v, 4);
}

// Finds the entry for a sampler or appends one; null means an unknown name or a full table.
// Callers derive the texture unit from the entry's position, so entries must not be moved.
ShaderProgram::TextureUniform* ShaderProgram::textureEntry(const char* name)
{
    const GLint location = glGetUniformLocation(m_program, name);
    if (location < 0)
        return nullptr;
    for (s32 i = 0; i < m_textureCount; ++i)
        if (m_textures[i].location == location)
            return &m_textures[i];
    if (m_textureCount == maxTextureUniforms) {
        log_qv.log_(LogWarning, "shader program: no room for the texture uniform %n", name);
        return nullptr;
    }
    TextureUniform& entry = m_textures[m_textureCount++];
    // Until the setters change them, a new entry has no texture object, nearest filtering and
    // repeat wrapping.
    entry = {location, GL_TEXTURE_2D, 0, GL_NEAREST, GL_REPEAT};
    return &entry;
}

// Leaves the unit active and the texture bound, which the glTexParameteri calls after it depend
// on.
void ShaderProgram::bindTexture(s32 unit) const
{
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glBindTexture(m_textures[unit].target, m_textures[unit].object);
}

bool ShaderProgram::setTextureParameterw(const char* name, u32 target, u32 object)
{
    TextureUniform* entry = textureEntry(name);
    if (!entry)
        return false;
    entry->target = target;
    entry->object = object;
    if (m_active) {
        // The distance from the start of the table is the unit: the third entry gives 2, so the
        // texture is bound at GL_TEXTURE2 and the sampler is set to 2.
        const s32 unit = s32(entry - m_textures);
        bindTexture(unit);
        glUniform1i(entry->location, unit);
    }
    return true;
}

bool ShaderProgram::setParameterw(const char* name, Texture& texture)
{
    return setTextureParameterw(name, texture.getTarget(), m_context ? texture.getTextureObject(*m_context) : 0);
}

bool ShaderProgram::setTextureState(const char* name, bool filter, u32 value)
{
    TextureUniform* entry = textureEntry(name);
    if (!entry)
        return false;
    (filter ? entry->filter : entry->wrap) = value;
    // Filter and wrap belong to the texture object, not to the program, so the texture must be
    // bound before they are set.
    if (m_active) {
        bindTexture(s32(entry - m_textures));
        glTexParameteri(entry->target, filter ? GL_TEXTURE_MIN_FILTER : GL_TEXTURE_WRAP_S, GLint(value));
        glTexParameteri(entry->target, filter ? GL_TEXTURE_MAG_FILTER : GL_TEXTURE_WRAP_T, GLint(value));
    }
    return true;
}

bool ShaderProgram::setLinearFilterw(const char* name) { return setTextureState(name, true, GL_LINEAR); }

bool ShaderProgram::setClampWrapw(const char* name) { return setTextureState(name, false, GL_CLAMP_TO_EDGE); }

// Needs a created program, as m_context is used unchecked. The program is made current before any
// uniform is sent, because the uniform calls act on it.
bool ShaderProgram::begin()
{
    m_context->useProgram(m_program);
    for (s32 i = 0; i < m_floatCount; ++i) {
        const FloatUniform& f = m_floats[i];
        switch (f.count) {
        case 1:
            glUniform1fv(f.location, 1, f.values);
            break;
        case 2:
            glUniform2fv(f.location, 1, f.values);
            break;
        case 3:
            glUniform3fv(f.location, 1, f.values);
            break;
        case 4:
            glUniform4fv(f.location, 1, f.values);
            break;
        default:
            fatalStop("shader program: a float uniform of more than four components");
        }
    }
    // GL_FALSE means no transposing: the 16 values are taken column by column.
    for (s32 i = 0; i < m_matrixCount; ++i)
        glUniformMatrix4fv(m_matrices[i].location, 1, GL_FALSE, m_matrices[i].values);
    for (s32 i = 0; i < m_textureCount; ++i) {
        const TextureUniform& t = m_textures[i];
        bindTexture(i);
        // Both filters the setters record, GL_NEAREST and GL_LINEAR, sample level 0 only, so
        // smaller mip levels play no part.
        glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, GLint(t.filter));
        glTexParameteri(t.target, GL_TEXTURE_MAG_FILTER, GLint(t.filter));
        glTexParameteri(t.target, GL_TEXTURE_WRAP_S, GLint(t.wrap));
        glTexParameteri(t.target, GL_TEXTURE_WRAP_T, GLint(t.wrap));
        glUniform1i(t.location, i);
    }
    m_active = true;
    return true;
}

// Only switches the setters back to recording; the program and its textures stay bound.
void ShaderProgram::end() { m_active = false; }

} // namespace Qv
