#include "support/gl/glcalls.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdlib>

namespace zztest::gl {

namespace {

GlCallCounts s_counts;

// The system's own entry point of the name.
template<class F>
F next(F& cache, const char* name)
{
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
}

GlCallCounts glCallCounts()
{
    return s_counts;
}

} // namespace zztest::gl

using zztest::gl::next;
using zztest::gl::s_counts;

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

} // extern "C"
