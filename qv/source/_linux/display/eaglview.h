#pragma once
// EAGLView: the rendering view. It owns the OpenGL ES 2 context and the
// surface the frames are drawn to, presents them, and turns touches and
// accelerometer readings into the engine's globals (base/rendererseam.h):
// the touch lists behind Qv::eaglTouches and Qv::eaglShortTouches,
// Qv::globalTouchId and Qv::eaglAcceleration, which the gamepad layer polls
// once per frame.
//
// On a window (Qv::gWindow set) the surface is the window's: framebuffer 0,
// with the depth buffer of the window's configuration. Headless, the view
// draws into a framebuffer object of its own with a colour and a 16-bit
// depth render buffer of the display's size, as the platform's view does
// with its layer's render buffer.
//
// Sizes in points are the window's coordinates; pixels are the surface's.
// The content scale is pixels per point. All calls run on the main thread.
#include <GLES2/gl2.h>
#include <vector>

#include "base/dynamicarray.h"
#include "base/rendererseam.h"

namespace Qv {
class Display;
class GlesContext;
} // namespace Qv

struct ViewPoint {
    float x;
    float y;
};

struct ViewSize {
    float width;
    float height;
};

struct ViewRect {
    ViewPoint origin;
    ViewSize size;
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One changed touch as the platform reports it: the platform's touch object
// (only compared), the phase and the location in the view's points.
struct ViewTouch {
    const void* touch;
    TouchPhase phase;
    ViewPoint location;
};

class EAGLView;

class EAGLViewDelegate {
public:
    virtual ~EAGLViewDelegate();
    // Sent after every successful surface creation.
    virtual void didResizeEAGLSurfaceForView(EAGLView& view) = 0;
};

class EAGLView {
public:
    // The view with the frame (points) on the display: its context (on the
    // main window when there is one, else headless), its surface and an
    // empty touch list that becomes the live one. Null when the context or
    // the surface cannot be made.
    static EAGLView* initWithFrame(const ViewRect& frame, Qv::Display* display);
    // Clears the live touch list, destroys the surface and the context.
    ~EAGLView();
    EAGLView(const EAGLView&) = delete;
    EAGLView& operator=(const EAGLView&) = delete;

    bool createSurface();
    void destroySurface();
    // Rebuilds the surface when auto-resizing is on and the rounded size of
    // the bounds changed.
    void layoutSubviews();
    // Stores the flag and, when true, lays the surface out at once.
    void setAutoresizesEAGLSurface(bool on);
    void setAutoResizesSurface(bool on) { m_autoResize = on; }
    bool autoResizesSurface() const { return m_autoResize; }
    // Binds the view's own framebuffer.
    void setBackFrameBuffer();
    void makeCurrent();
    // Discards the depth buffer and presents the frame.
    void swap();

    ViewPoint convertPointFromViewToSurface(ViewPoint p) const;
    ViewRect convertRectFromViewToSurface(ViewRect r) const;

    // The platform's touch callbacks; the changed touches in the platform's
    // enumeration order.
    void touchesBegan(const ViewTouch* touches, Qv::s32 count);
    void touchesMoved(const ViewTouch* touches, Qv::s32 count);
    void touchesEnded(const ViewTouch* touches, Qv::s32 count);
    void touchesCancelled(const ViewTouch* touches, Qv::s32 count);
    // A reading in units of g.
    void accelerometerDidAccelerate(double x, double y, double z);

    bool canBecomeFirstResponder() const { return true; }
    EAGLView* hitTest(ViewPoint) { return this; }

    Qv::GlesContext* context() const { return m_context; }
    // The bounds size in points, each side rounded, as of the last surface.
    ViewSize surfaceSize() const { return m_size; }
    EAGLViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(EAGLViewDelegate* delegate) { m_delegate = delegate; }

    // The view's bounds in points; the window sets them when it is resized
    // (then layoutSubviews).
    const ViewRect& bounds() const { return m_bounds; }
    void setBounds(const ViewRect& bounds) { m_bounds = bounds; }
    // Points to the 0..1 range across the surface.
    float getOotx() const { return m_ootx; }
    float getOoty() const { return m_ooty; }
    // The surface in pixels and the name of the view's own framebuffer (0
    // on a window).
    Qv::s32 getPixelWidth() const { return m_pixelWidth; }
    Qv::s32 getPixelHeight() const { return m_pixelHeight; }
    GLuint getFrameBuffer() const { return m_frameBuffer; }

    // Reads the surface's pixels, top row first, 4 bytes (RGBA) each; false
    // without a surface. The framebuffer binding is kept.
    bool readPixels(std::vector<Qv::u8>& rgba, Qv::s32& width, Qv::s32& height);

    // The view whose touch list Qv::eaglTouches shows; null while none.
    static EAGLView* getLiveView() { return s_liveView; }

private:
    EAGLView() = default;
    void handleTouches(const ViewTouch* touches, Qv::s32 count);

    bool m_autoResize = false;
    Qv::GlesContext* m_context = nullptr;
    GLuint m_frameBuffer = 0;
    GLuint m_renderBuffer = 0;
    GLuint m_depthBuffer = 0;
    ViewSize m_size = {0.0f, 0.0f};
    float m_ootx = 0.0f;
    float m_ooty = 0.0f;
    EAGLViewDelegate* m_delegate = nullptr;
    Qv::DynamicArray<Qv::EAGLTouch>* m_touches = nullptr;
    Qv::DynamicArray<Qv::EAGLTouch>* m_shortTouches = nullptr;
    Qv::Display* m_Display = nullptr;
    ViewRect m_bounds = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    Qv::s32 m_pixelWidth = 0;
    Qv::s32 m_pixelHeight = 0;

    static EAGLView* s_liveView;
};

namespace Qv {
// Counter of touch ids: incremented for every new touch, never reset.
extern s32 globalTouchId;
} // namespace Qv
