/*
 * Defines the state shared between engine and renderer, and keeps the global device list in step
 * with the lifetimes of the devices on it.
 */
#include "base/rendererseam.h"

namespace Qv {

// All constant-initialised, so devices and repositories may register from
// any static initialiser.
constinit GraphicsDevice* GraphicsDevice::m_graphicsDevices = nullptr;
constinit RendererShutdown rendererShutdown = {nullptr, nullptr};
constinit DynamicArray<EAGLTouch>* eaglTouches = nullptr;
constinit DynamicArray<EAGLTouch>* eaglShortTouches = nullptr;
constinit float eaglAcceleration[3] = {0.0f, 0.0f, 0.0f};

GraphicsDevice::GraphicsDevice() : m_next(m_graphicsDevices), m_active(false)
{
    m_graphicsDevices = this;
}

GraphicsDevice::~GraphicsDevice()
{
    // Walking the links rather than the devices lets the head be unlinked like any other entry.
    for (GraphicsDevice** link = &m_graphicsDevices; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
    m_next = nullptr;
}

} // namespace Qv
