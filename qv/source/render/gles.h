#pragma once
// OpenGL ES 2 for the renderer: the core API and the extension entry points.
//
// The system's GL library exports the core functions only; the extension
// functions the renderer calls are looked up once through EGL when the first
// graphics context is created (loadGlExtensionFunctions). A pointer stays
// null when the driver does not offer the function: callers test it, or the
// context's extension flags, first.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace Qv {
namespace gl {

// GL_EXT_discard_framebuffer
extern PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebufferEXT;
// GL_OES_mapbuffer
extern PFNGLMAPBUFFEROESPROC mapBufferOES;
extern PFNGLUNMAPBUFFEROESPROC unmapBufferOES;

// Looks the extension functions up (again); harmless to repeat.
void loadGlExtensionFunctions();

} // namespace gl
} // namespace Qv
