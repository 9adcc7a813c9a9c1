/*
 * Makes OpenGL ES 2 contexts in two ways behind one interface: straight through EGL without a
 * window, or through SDL on a window. A factory constructs the object, runs its create step and
 * deletes it when that fails, so the destructors must cope with half-built contexts. makeCurrent
 * records the last context bound in a static pointer, and the destructors clear it through forget.
 * Headless contexts also share one counted EGL display, taken in create and given back on
 * destruction. Neither the pointer nor the count is locked, so contexts are made, used and
 * destroyed on one thread.
 */
#include "_linux/display/glescontext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <GLES2/gl2.h>
#include <cstdio>
#include <cstring>

#include "_linux/display/window.h"

namespace Qv {

GlesContext* GlesContext::s_current = nullptr;

GlesContext::~GlesContext() = default;

bool GlesContext::makeCurrent()
{
    // The record moves only after the platform call has succeeded; after a failure it still names
    // the context recorded before.
    if (!makeCurrent_())
        return false;
    s_current = this;
    return true;
}

void GlesContext::forget()
{
    // Destroying a context that is not the recorded one leaves the record alone: with B current,
    // deleting A keeps B.
    if (s_current == this)
        s_current = nullptr;
}

namespace {

std::string eglErrorText(const char* what)
{
    // eglGetError reports on the latest EGL call and resets the error, so this has to run right
    // after the failing call. Longer text is cut at 95 characters.
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, unsigned(eglGetError()));
    return text;
}

// The surfaceless EGL display, shared by every headless context and
// terminated with the last of them (terminating it under a live context
// would pull that context's display away).
EGLDisplay s_headlessDisplay = EGL_NO_DISPLAY;
// Contexts holding the display. While it is 0, s_headlessDisplay is EGL_NO_DISPLAY.
int s_headlessDisplayUsers = 0;

EGLDisplay acquireHeadlessDisplay(std::string& reason)
{
    // Later contexts only raise the count: two contexts take it to 1 and 2, and their destructors
    // to 1 and 0, where the display is terminated.
    if (s_headlessDisplayUsers > 0) {
        ++s_headlessDisplayUsers;
        return s_headlessDisplay;
    }
    EGLDisplay display = EGL_NO_DISPLAY;
    // The call is an extension, so it is looked up at run time. A null pointer leaves the display
    // unset and ends in the same failure as a refused platform.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        reason = "no surfaceless EGL display";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        reason = eglErrorText("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    // Stored only once eglInitialize has worked, so after a failed attempt the count is still 0
    // and the next context starts over.
    s_headlessDisplay = display;
    s_headlessDisplayUsers = 1;
    return display;
}

void releaseHeadlessDisplay()
{
    if (s_headlessDisplayUsers > 0 && --s_headlessDisplayUsers == 0) {
        eglTerminate(s_headlessDisplay);
        s_headlessDisplay = EGL_NO_DISPLAY;
    }
}

class HeadlessContext : public GlesContext {
public:
    ~HeadlessContext() override
    {
        forget();
        // The context is unbound first, because EGL puts off destroying one that is still current.
        // The shared display goes last, since the calls before it need it.
        if (eglGetCurrentContext() == m_context)
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
        if (m_surface != EGL_NO_SURFACE)
            eglDestroySurface(m_display, m_surface);
        if (m_display != EGL_NO_DISPLAY)
            releaseHeadlessDisplay();
    }

    bool create(std::string& reason)
    {
        // From here this object holds one use of the display. The failures below return without
        // giving it back, because the factory deletes the object and the destructor does it.
        m_display = acquireHeadlessDisplay(reason);
        if (m_display == EGL_NO_DISPLAY)
            return false;
        if (!eglBindAPI(EGL_OPENGL_ES_API)) {
            reason = eglErrorText("eglBindAPI");
            return false;
        }
        const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                     EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // The call can succeed and still match nothing, so the count is tested as well.
        if (!eglChooseConfig(m_display, attributes, &config, 1, &count) || count < 1) {
            reason = "no EGL configuration for OpenGL ES 2";
            return false;
        }
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
        if (m_context == EGL_NO_CONTEXT) {
            reason = eglErrorText("eglCreateContext");
            return false;
        }
        // Drawing goes to the view's framebuffer object; a display without
        // surfaceless contexts gets a 1 by 1 pbuffer to be current with.
        const char* extensions = eglQueryString(m_display, EGL_EXTENSIONS);
        // With the extension m_surface stays EGL_NO_SURFACE, and makeCurrent_ passes that for both
        // drawing and reading.
        if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context")) {
            const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            m_surface = eglCreatePbufferSurface(m_display, config, size);
            if (m_surface == EGL_NO_SURFACE) {
                reason = eglErrorText("eglCreatePbufferSurface");
                return false;
            }
        }
        return true;
    }

    bool present() override
    {
        glFlush();
        return true;
    }
    bool drawsToWindow() const override { return false; }
    void getDrawableSize(s32& width, s32& height) const override
    {
        width = 0;
        height = 0;
    }

protected:
    bool makeCurrent_() override { return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE; }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLSurface m_surface = EGL_NO_SURFACE;
};

class WindowContext : public GlesContext {
public:
    // Keeps only the SDL handle, which the Window goes on owning, so the Window has to outlive
    // this context.
    explicit WindowContext(Window& window) : m_window(window.getSdlWindow()) {}
    ~WindowContext() override
    {
        forget();
        if (m_context) {
            if (SDL_GL_GetCurrentContext() == m_context)
                SDL_GL_MakeCurrent(m_window, nullptr);
            SDL_GL_DeleteContext(m_context);
        }
    }

    bool create(std::string& reason)
    {
        // SDL also makes the new context current, which the swap interval call below relies on.
        // s_current does not change until makeCurrent is called.
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context) {
            reason = SDL_GetError();
            return false;
        }
        // Frames follow the screen's refresh where the driver allows it.
        SDL_GL_SetSwapInterval(1);
        return true;
    }

    bool present() override
    {
        SDL_GL_SwapWindow(m_window);
        return true;
    }
    bool drawsToWindow() const override { return true; }
    void getDrawableSize(s32& width, s32& height) const override
    {
        int w = 0, h = 0;
        // Asked anew at each call, so a resized window is seen at once. On a high-density screen
        // the pixels can outnumber the window's points.
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        width = w;
        height = h;
    }

protected:
    // SDL reports success as 0, where EGL returns EGL_TRUE.
    bool makeCurrent_() override { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
};

} // namespace

GlesContext* GlesContext::createHeadless(std::string& reason)
{
    auto* context = new HeadlessContext();
    // A failed create has already filled in the reason; deleting the object frees whatever it had
    // got so far. On success the caller owns the context.
    if (!context->create(reason)) {
        delete context;
        return nullptr;
    }
    return context;
}

GlesContext* GlesContext::createForWindow(Window& window, std::string& reason)
{
    auto* context = new WindowContext(window);
    if (!context->create(reason)) {
        delete context;
        return nullptr;
    }
    return context;
}

} // namespace Qv
