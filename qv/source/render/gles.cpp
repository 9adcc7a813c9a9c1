/*
 * Defines three extension pointers that stay null until loadGlExtensionFunctions asks EGL for each
 * by name; the generic pointer eglGetProcAddress returns must be cast to the function's own type
 * before a call.
 */
#include "render/gles.h"

#include <EGL/egl.h>

namespace Qv {
namespace gl {

PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebufferEXT = nullptr;
PFNGLMAPBUFFEROESPROC mapBufferOES = nullptr;
PFNGLUNMAPBUFFEROESPROC unmapBufferOES = nullptr;

void loadGlExtensionFunctions()
{
    discardFramebufferEXT =
        reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(eglGetProcAddress("glDiscardFramebufferEXT"));
    mapBufferOES = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
    unmapBufferOES = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
}

} // namespace gl
} // namespace Qv
