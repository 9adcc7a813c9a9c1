/*
 * Creates a GLES context and a drawing surface, presents frames, and writes touch and acceleration
 * input into the engine's globals. The surface is built from the bounds in points, which yields
 * the pixel size and the factors that scale touches to 0..1. A resize sets new bounds and then
 * calls layoutSubviews, which destroys and recreates the surface if the rounded size differs. One
 * view at a time is the live one, and its two touch lists are what the global pointers show. GL
 * work depends on the current context, so swap and destroySurface switch to the view's own and put
 * the previous one back.
 */
#include "_linux/display/eaglview.h"

#include <GLES2/gl2ext.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "_linux/display/glescontext.h"
#include "_linux/display/window.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"
#include "render/display.h"
#include "render/gles.h"

namespace Qv {
s32 globalTouchId = 0;
} // namespace Qv

EAGLView* EAGLView::s_liveView = nullptr;

EAGLViewDelegate::~EAGLViewDelegate() = default;

namespace {

float rounded(float v)
{
    return std::round(v);
}

// What a device lying flat and still reads: 1 g straight down its screen.
constexpr float restingAcceleration[3] = {0.0f, 0.0f, -1.0f};

} // namespace

// Returns a view that the caller owns and deletes. Context and surface come first, and the globals
// are touched only once both exist, so a failed attempt leaves another live view's lists in place.
EAGLView* EAGLView::initWithFrame(const ViewRect& frame, Qv::Display* display)
{
    EAGLView* view = new EAGLView();
    view->m_bounds = frame;

    std::string reason;
    view->m_context = Qv::gWindow ? Qv::GlesContext::createForWindow(*Qv::gWindow, reason)
                                  : Qv::GlesContext::createHeadless(reason);
    if (!view->m_context) {
        std::fprintf(stderr, "no OpenGL ES 2 context: %s\n", reason.c_str());
        delete view;
        return nullptr;
    }
    // The display learns the surface's real size from the first surface
    // already (a window's drawable may be larger than its points).
    view->m_Display = display;
    if (!view->createSurface()) {
        delete view;
        return nullptr;
    }

    // The view owns both lists; the globals merely point at them, and the destructor clears those
    // pointers before they could dangle.
    view->m_touches = new Qv::DynamicArray<Qv::EAGLTouch>();
    Qv::eaglTouches = view->m_touches;
    view->m_shortTouches = new Qv::DynamicArray<Qv::EAGLTouch>();
    Qv::eaglShortTouches = view->m_shortTouches;
    s_liveView = view;
    // Gives readers a plausible value until the first sensor reading, which may never come.
    for (int i = 0; i < 3; ++i)
        Qv::eaglAcceleration[i] = restingAcceleration[i];
    return view;
}

EAGLView::~EAGLView()
{
    // Each global is cleared only if it still refers to this view, because a view made later may
    // have taken it over.
    if (s_liveView == this)
        s_liveView = nullptr;
    if (Qv::eaglTouches == m_touches)
        Qv::eaglTouches = nullptr;
    delete m_touches;
    m_touches = nullptr;
    if (Qv::eaglShortTouches == m_shortTouches)
        Qv::eaglShortTouches = nullptr;
    delete m_shortTouches;
    m_shortTouches = nullptr;
    if (m_context) {
        // The GL objects can only be deleted through their context, so the surface goes before it.
        destroySurface();
        delete m_context;
        m_context = nullptr;
    }
}

bool EAGLView::createSurface()
{
    m_context->makeCurrent();

    const float pointsWide = rounded(m_bounds.size.width);
    const float pointsHigh = rounded(m_bounds.size.height);
    float scale = 1.0f;
    Qv::s32 pixelWidth = 0, pixelHeight = 0;
    if (m_context->drawsToWindow()) {
        // The window's surface is framebuffer 0 with the depth buffer of its
        // configuration.
        m_context->getDrawableSize(pixelWidth, pixelHeight);
        // The scale comes from the width alone and is used for the height as well. A drawable 1600
        // pixels wide on 800 points gives 2.
        if (pointsWide > 0.0f)
            scale = float(pixelWidth) / pointsWide;
    } else {
        glGenFramebuffers(1, &m_frameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
        glGenRenderbuffers(1, &m_renderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderBuffer);
        // Clears errors left by earlier calls, so that the check below judges only this
        // allocation.
        while (glGetError() != GL_NO_ERROR) {
        }
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, GLsizei(pointsWide), GLsizei(pointsHigh));
        GLint w = 0, h = 0;
        // The size is read back rather than assumed, so later steps use what GL really allocated.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
        if (glGetError() != GL_NO_ERROR || w <= 0 || h <= 0) {
            destroySurface();
            return false;
        }
        pixelWidth = w;
        pixelHeight = h;
    }
    // Past this point both sides are positive, which the divisions below rely on.
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        destroySurface();
        return false;
    }

    m_size = {pointsWide, pointsHigh};
    m_pixelWidth = pixelWidth;
    m_pixelHeight = pixelHeight;
    // Scale over pixels is one over points: 2 / 1600 = 1 / 800, so a touch at 200 points lands at
    // 0.25.
    m_ootx = scale / float(pixelWidth);
    m_ooty = scale / float(pixelHeight);
    // The surface's size is the log's business; standard output carries the
    // program's results.
    if (Qv::log_qv.isLogging(Qv::LogInfo)) {
        Qv::EmbeddedString<128> text;
        text.format("display surface: %n x %n points, %n x %n pixels", m_size.width, m_size.height,
                    Qv::s32(pixelWidth), Qv::s32(pixelHeight));
        Qv::log_qv.log_(Qv::LogInfo, text.view());
    }

    // Only the headless surface needs attachments. The depth buffer takes the pixel size of the
    // colour buffer, since ES 2 calls a framebuffer with unequal attachments incomplete.
    if (!m_context->drawsToWindow()) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderBuffer);
        glGenRenderbuffers(1, &m_depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, pixelWidth, pixelHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        // An incomplete framebuffer would drop every frame without a word.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "the view's framebuffer of %dx%d pixels is incomplete\n", int(pixelWidth),
                         int(pixelHeight));
            destroySurface();
            return false;
        }
    }
    glViewport(0, 0, pixelWidth, pixelHeight);
    glScissor(0, 0, pixelWidth, pixelHeight);

    // The delegate is called before the display's fields change, so in the callback the view has
    // its new size while the display still shows the old one. During initWithFrame no delegate is
    // set yet.
    if (m_delegate)
        m_delegate->didResizeEAGLSurfaceForView(*this);
    if (m_Display) {
        m_Display->m_width = pixelWidth;
        m_Display->m_height = pixelHeight;
        // Raised here and not lowered in this class; a rebuild to the same pixel size raises it
        // too.
        m_Display->m_resized = true;
    }
    return true;
}

// Can be called on a partly built surface or twice, since names of zero are skipped and deleted
// ones are reset to zero. On a window all three names stay zero and nothing is deleted.
void EAGLView::destroySurface()
{
    Qv::GlesContext* previous = Qv::GlesContext::getCurrent();
    if (previous != m_context)
        m_context->makeCurrent();
    if (m_depthBuffer) {
        glDeleteRenderbuffers(1, &m_depthBuffer);
        m_depthBuffer = 0;
    }
    if (m_renderBuffer) {
        glDeleteRenderbuffers(1, &m_renderBuffer);
        m_renderBuffer = 0;
    }
    if (m_frameBuffer) {
        glDeleteFramebuffers(1, &m_frameBuffer);
        m_frameBuffer = 0;
    }
    // If no context was current before, the view's own stays current.
    if (previous && previous != m_context)
        previous->makeCurrent();
}

void EAGLView::layoutSubviews()
{
    if (!m_autoResize)
        return;
    // m_size holds rounded values, so the bounds are rounded before comparing. A change from 800
    // to 800.3 points keeps the surface; 800.6 rounds to 801 and rebuilds it.
    if (rounded(m_bounds.size.width) != m_size.width || rounded(m_bounds.size.height) != m_size.height) {
        destroySurface();
        createSurface();
    }
}

void EAGLView::setAutoresizesEAGLSurface(bool on)
{
    m_autoResize = on;
    if (on)
        layoutSubviews();
}

void EAGLView::setBackFrameBuffer()
{
    // On a window the name is 0, which binds the window's default framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
}

void EAGLView::makeCurrent()
{
    if (!m_context->makeCurrent())
        std::printf("Failed to set current context %p in %s\n", static_cast<void*>(m_context),
                    "-[EAGLView makeCurrent]");
}

void EAGLView::swap()
{
    Qv::GlesContext* previous = Qv::GlesContext::getCurrent();
    if (previous != m_context)
        m_context->makeCurrent();

    // Headless, createSurface leaves the depth render buffer bound, so the colour one is bound
    // again before presenting. On a window the name is 0 and this unbinds.
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderBuffer);
    // The entry point is null where the extension is missing. Depth is not needed once the frame
    // is drawn, and discarding it before presenting can spare the GPU from storing it.
    if (Qv::gl::discardFramebufferEXT) {
        // A window's own framebuffer names its depth buffer GL_DEPTH_EXT;
        // a framebuffer object names it by its attachment point.
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        const GLenum depth = bound == 0 ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
        Qv::gl::discardFramebufferEXT(GL_FRAMEBUFFER, 1, &depth);
    }
    if (!m_context->present())
        std::printf("Failed to swap renderbuffer in %s\n", "-[EAGLView swap]");

    if (previous && previous != m_context)
        previous->makeCurrent();
}

// Moves the point to the bounds' origin, then stretches it from the bounds' size to the last
// surface's rounded size. With origin 10, a width of 400.4 and a surface of 400, x = 210.2 becomes
// 200.2 / 400.4 * 400 = 200. Needs bounds whose sides are not zero.
ViewPoint EAGLView::convertPointFromViewToSurface(ViewPoint p) const
{
    return {(p.x - m_bounds.origin.x) / m_bounds.size.width * m_size.width,
            (p.y - m_bounds.origin.y) / m_bounds.size.height * m_size.height};
}

ViewRect EAGLView::convertRectFromViewToSurface(ViewRect r) const
{
    const ViewPoint origin = convertPointFromViewToSurface(r.origin);
    // The size is only stretched; subtracting the origin applies to positions, not to lengths.
    return {origin,
            {r.size.width / m_bounds.size.width * m_size.width, r.size.height / m_bounds.size.height * m_size.height}};
}

// All four callbacks share one handler that goes by each touch's own phase, so which of them is
// called makes no difference.
void EAGLView::touchesBegan(const ViewTouch* touches, Qv::s32 count) { handleTouches(touches, count); }
void EAGLView::touchesMoved(const ViewTouch* touches, Qv::s32 count) { handleTouches(touches, count); }
void EAGLView::touchesEnded(const ViewTouch* touches, Qv::s32 count) { handleTouches(touches, count); }
void EAGLView::touchesCancelled(const ViewTouch* touches, Qv::s32 count) { handleTouches(touches, count); }

void EAGLView::handleTouches(const ViewTouch* touches, Qv::s32 count)
{
    Qv::DynamicArray<Qv::EAGLTouch>& list = *m_touches;
    for (Qv::s32 i = 0; i < count; ++i) {
        const ViewTouch& t = touches[i];
        if (t.phase == TouchPhase::Began) {
            // The id is given once and stays with the record through moves, so readers can follow
            // a finger even when its index in the list changes.
            list.add(Qv::EAGLTouch{t.touch, Qv::globalTouchId++, t.location.x * m_ootx, t.location.y * m_ooty});
            continue;
        }
        if (t.phase == TouchPhase::Stationary)
            continue;
        Qv::s32 found = -1;
        for (Qv::s32 j = 0; j < list.getCount(); ++j) {
            if (list[j].touch == t.touch) {
                found = j;
                break;
            }
        }
        // No record exists for a touch that began before this view did, so its later phases are
        // ignored.
        if (found < 0)
            continue;
        if (t.phase == TouchPhase::Moved) {
            list[found].x = t.location.x * m_ootx;
            list[found].y = t.location.y * m_ooty;
        } else {
            // Ended or cancelled: the records behind move up, in order. One
            // no frame has read yet waits for the next one.
            if (!list[found].seen) {
                // Copied before removeAt drops the record. The copy keeps its id and takes the
                // final position, so a tap that starts and ends between two frames can still be
                // read.
                Qv::EAGLTouch ended = list[found];
                ended.x = t.location.x * m_ootx;
                ended.y = t.location.y * m_ooty;
                m_shortTouches->add(ended);
            }
            // Removal keeps the order: with ids 4, 5 and 6, ending 5 leaves 4 and 6.
            list.removeAt(found);
        }
    }
}

void EAGLView::accelerometerDidAccelerate(double x, double y, double z)
{
    Qv::eaglAcceleration[0] = float(x);
    Qv::eaglAcceleration[1] = float(y);
    Qv::eaglAcceleration[2] = float(z);
}

bool EAGLView::readPixels(std::vector<Qv::u8>& rgba, Qv::s32& width, Qv::s32& height)
{
    if (m_pixelWidth <= 0 || m_pixelHeight <= 0)
        return false;
    width = m_pixelWidth;
    height = m_pixelHeight;
    GLint bound = 0;
    // The caller may be drawing into another framebuffer, so the binding is saved here and put
    // back after the read.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    const size_t row = size_t(width) * 4;
    std::vector<Qv::u8> bottomUp(row * size_t(height));
    // Rows must be packed without padding to match the row length above. At a width of 3 a row has
    // 12 bytes, which an alignment of 8 would stretch to 16. The setting stays at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    rgba.resize(bottomUp.size());
    // GL returns the bottom row first, so the rows are copied in reverse: with a height of 3,
    // output row 0 comes from row 2.
    for (Qv::s32 y = 0; y < height; ++y)
        std::memcpy(&rgba[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
    return true;
}
