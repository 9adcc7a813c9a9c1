/*
 * Defines the counted OpenGL ES functions under their own names. Each wrapper adds to the shared
 * counters and then forwards its arguments unchanged to the next definition of that name, so
 * drawing still happens. Indexed draws are also kept as a list, which a reset clears together with
 * the counters. The counters and the list have no lock, so GL calls and the reads of them belong
 * on one thread.
 */
#include "support/gl/glcalls.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>

namespace zztest::gl {

namespace {

GlCallCounts s_counts;
std::vector<DrawElementsCall> s_draws;

// The system's own entry point of the name.
template<class F>
F next(F& cache, const char* name)
{
    // The cache is the calling wrapper's own static pointer, so each function is looked up once.
    // RTLD_NEXT skips this program's definition; an ordinary lookup by name could find the wrapper
    // again and recurse without end.
    if (!cache) {
        cache = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        if (!cache)
            std::abort();
    }
    return cache;
}

} // namespace

void resetGlCallCounts()
{
    s_counts = GlCallCounts();
    s_draws.clear();
}

std::vector<DrawElementsCall> drawElementsCalls()
{
    // Returns a copy, so a list a test took earlier is unaffected by later draws or a reset.
    return s_draws;
}

GlCallCounts glCallCounts()
{
    return s_counts;
}

} // namespace zztest::gl

using zztest::gl::next;
using zztest::gl::s_counts;
using zztest::gl::s_draws;

extern "C" {

GL_APICALL void GL_APIENTRY glEnable(GLenum cap)
{
    static void (*real)(GLenum) = nullptr;
    ++s_counts.enable;
    next(real, "glEnable")(cap);
}

GL_APICALL void GL_APIENTRY glDisable(GLenum cap)
{
    static void (*real)(GLenum) = nullptr;
    ++s_counts.disable;
    next(real, "glDisable")(cap);
}

GL_APICALL void GL_APIENTRY glCullFace(GLenum mode)
{
    static void (*real)(GLenum) = nullptr;
    ++s_counts.cullFace;
    next(real, "glCullFace")(mode);
}

GL_APICALL void GL_APIENTRY glDepthMask(GLboolean flag)
{
    static void (*real)(GLboolean) = nullptr;
    ++s_counts.depthMask;
    next(real, "glDepthMask")(flag);
}

GL_APICALL void GL_APIENTRY glBlendFunc(GLenum source, GLenum destination)
{
    static void (*real)(GLenum, GLenum) = nullptr;
    ++s_counts.blendFunc;
    next(real, "glBlendFunc")(source, destination);
}

GL_APICALL void GL_APIENTRY glEnableVertexAttribArray(GLuint index)
{
    static void (*real)(GLuint) = nullptr;
    ++s_counts.enableVertexAttribArray;
    next(real, "glEnableVertexAttribArray")(index);
}

GL_APICALL void GL_APIENTRY glDisableVertexAttribArray(GLuint index)
{
    static void (*real)(GLuint) = nullptr;
    ++s_counts.disableVertexAttribArray;
    next(real, "glDisableVertexAttribArray")(index);
}

GL_APICALL void GL_APIENTRY glUseProgram(GLuint program)
{
    static void (*real)(GLuint) = nullptr;
    ++s_counts.useProgram;
    next(real, "glUseProgram")(program);
}

GL_APICALL void GL_APIENTRY glUniform4fv(GLint location, GLsizei count, const GLfloat* value)
{
    static void (*real)(GLint, GLsizei, const GLfloat*) = nullptr;
    ++s_counts.uniform4fv;
    next(real, "glUniform4fv")(location, count, value);
}

GL_APICALL void GL_APIENTRY glGenBuffers(GLsizei n, GLuint* buffers)
{
    static void (*real)(GLsizei, GLuint*) = nullptr;
    // Adds names, not calls: one call for 3 buffers adds 3.
    s_counts.genBuffers += n;
    next(real, "glGenBuffers")(n, buffers);
}

GL_APICALL void GL_APIENTRY glDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    static void (*real)(GLsizei, const GLuint*) = nullptr;
    // Zeros in the array count too, though OpenGL ignores them: deleting {5, 0} adds 2.
    s_counts.deleteBuffers += n;
    next(real, "glDeleteBuffers")(n, buffers);
}

GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static void (*real)(GLenum, GLsizei, GLenum, const void*) = nullptr;
    ++s_counts.drawElements;
    // The counter goes on past the cap: after 5000 draws it reads 5000 while the list holds 4096.
    // The pointer is a byte offset only while an element array buffer is bound; otherwise the
    // recorded number is a memory address.
    if (s_draws.size() < 4096)
        s_draws.push_back({int(count), unsigned(type), long(reinterpret_cast<std::uintptr_t>(indices))});
    next(real, "glDrawElements")(mode, count, type, indices);
}

} // extern "C"
