#pragma once
// What the engine's start-up, shutdown and input snapshot need of the
// renderer. The renderer library sits above this one, so the base library
// owns these few objects and the renderer fills them in: its graphics devices
// derive from Qv::GraphicsDevice, its repositories install their shutdown
// functions into Qv::rendererShutdown from a static initialiser, and its view
// keeps the touch list and the accelerometer reading here. Without a renderer
// (tools, tests) the device list is empty, the shutdown functions do nothing
// and no touch is reported.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

namespace Qv {

// A graphics device. Every device links itself into the global list when it
// is constructed and out again when it is destroyed; engine shutdown calls
// release on every active one before anything else.
class GraphicsDevice {
public:
    GraphicsDevice();
    virtual ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // Gives back what the device holds of the platform.
    virtual void release() = 0;

    GraphicsDevice* m_next;
    bool m_active;

    // The head of the list (latest device first).
    static GraphicsDevice* m_graphicsDevices;
};

// The repository shutdowns of the renderer, called once by engine shutdown
// after the file system is gone: the material repository's first, then the
// bitmap repository's. Null entries are skipped.
struct RendererShutdown {
    void (*materialRepositoryShutdown)();
    void (*bitmapRepositoryShutdown)();
};

extern RendererShutdown rendererShutdown;

// One touch of the rendering view's touch list.
struct EAGLTouch {
    const void* touch; // the platform's touch object, only to recognise it later
    s32 id;            // unique per touch for the whole run
    float x;           // 0..1 across the drawing surface, from the left
    float y;           // 0..1, from the top
    bool seen = false; // a frame has read it (Qv::Gamepad::processAll)
};

// The live view's touch list; null while no view exists (no touches).
extern DynamicArray<EAGLTouch>* eaglTouches;
// The touches that ended before a frame read them, where they ended: the
// next frame still reads them down, so that a tap shorter than a frame is a
// touch that begins and ends. Null while no view exists.
extern DynamicArray<EAGLTouch>* eaglShortTouches;
// The last accelerometer reading x, y, z in units of g.
extern float eaglAcceleration[3];

} // namespace Qv
