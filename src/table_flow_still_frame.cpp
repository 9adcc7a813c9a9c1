#include "table_flow_still_frame.h"

#include "display_manager.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/pixelformat.h"

namespace {

// What the display clears to, under a table that does not cover it all.
constexpr Qv::ColorRgba4u8 kBackground = {24, 48, 96, 255};
// Anything but -1 asks for a 16-bit depth buffer, which the table's scene
// needs.
constexpr Qv::s32 kDepth16 = 89;
constexpr Qv::u32 kClearColourDepth = 3;

} // namespace

TableStillFrame::~TableStillFrame()
{
    // Released by the flow object's destroy; here only while the context is
    // still the display's.
    if (m_context && m_context == displayManager.m_GraphicsContext)
        release();
}

bool TableStillFrame::isKept(Qv::s32 width, Qv::s32 height) const
{
    return m_kept && m_frame && m_frame->m_width == width && m_frame->m_height == height;
}

bool TableStillFrame::beginKeeping(Qv::GraphicsContext& context, Qv::Graphics& graphics, Qv::s32 width,
                                   Qv::s32 height)
{
    m_kept = false;
    if (width <= 0 || height <= 0)
        return false;
    // The picture lives on the context it was made on.
    if (m_context && m_context != &context)
        return false;
    if (!m_frame) {
        m_context = &context;
        m_frame = context.addFrameBuffer({width, height, 0, Qv::RGBA8, kDepth16});
        if (!m_frame)
            return false;
    } else if (m_frame->m_width != width || m_frame->m_height != height) {
        m_frame->resize(width, height);
    }
    if (!m_copy) {
        m_filters.initialize(context);
        m_copy = &Qv::addNone(m_filters);
        m_copy->setClampWrap("TextureSampler");
    }
    context.setFrameBuffer(*m_frame);
    graphics.setViewport(0, 0, width, height);
    graphics.setClearColor(kBackground);
    graphics.clear(kClearColourDepth);
    return true;
}

void TableStillFrame::endKeeping()
{
    m_kept = m_frame != nullptr;
}

void TableStillFrame::draw(Qv::Graphics& graphics)
{
    if (!m_kept || !m_copy)
        return;
    m_copy->setTexture("TextureSampler", m_frame->m_colorTexture);
    m_copy->filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);
}

void TableStillFrame::release()
{
    m_kept = false;
    m_copy = nullptr;
    m_filters.destroy();
    if (m_frame && m_context)
        m_context->removeFrameBuffer(*m_frame);
    m_frame = nullptr;
    m_context = nullptr;
}
