/*
 * Renders a scene into an off-screen frame buffer and composes it, with a glow added, into the
 * view's own one. A frame runs beginScene, the caller's drawing, then compose. The non-null scene
 * pointer is what marks the object as open, and most methods branch on it. Whatever builds or
 * rebuilds buffers ends by selecting the back frame buffer again, so callers can go on drawing to
 * the view.
 */
#include "_linux/display/displayglow.h"

#include "base/format.h"
#include "base/log.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"

namespace Qv {

namespace {

constexpr s32 startDownScale = 8;
constexpr float startBlurRadius = 3.0f;

} // namespace

DisplayGlow::~DisplayGlow()
{
    close();
}

void DisplayGlow::open(GraphicsContext& context, s32 width, s32 height)
{
    // Opening twice is allowed: the earlier buffers go back to their own context before m_context
    // is overwritten.
    close();
    m_context = &context;
    m_width = width;
    m_height = height;
    m_scene = context.addFrameBuffer({width, height, 0, RGBA8, frameBufferDepth16});
    m_glow.initialize(context, width, height, startDownScale, PostEffect_Glow::Type_Add,
                      PostEffect_Glow::OwnSource_None);
    m_glow.m_glowBlurRadius = startBlurRadius;
    // With no glow amount the effect starts neutral until a configuration or the caller raises it.
    m_glow.m_glowAmount = 0.0f;
    context.setBackFrameBuffer();
}

void DisplayGlow::close()
{
    if (!m_scene)
        return;
    // Both releases need the context, so m_context is cleared last. The null scene makes a second
    // close, such as the destructor's, do nothing.
    m_glow.destroy();
    m_context->removeFrameBuffer(*m_scene);
    m_scene = nullptr;
    m_context = nullptr;
}

void DisplayGlow::resize(s32 width, s32 height)
{
    if (!m_scene || (width == m_width && height == m_height))
        return;
    m_width = width;
    m_height = height;
    m_scene->resize(width, height);
    // Read before destroy, because initialize takes them as arguments and the rebuilt glow must
    // keep the configured values rather than those open started with.
    const s32 downScale = m_glow.m_downScale;
    const PostEffect_Glow::Type type = m_glow.m_type;
    m_glow.destroy();
    m_glow.initialize(*m_context, width, height, downScale, type, PostEffect_Glow::OwnSource_None);
    m_context->setBackFrameBuffer();
}

void DisplayGlow::setConfig(const Config& config)
{
    // Remembered before the configuration is applied, since it is the type to fall back to if the
    // new one is refused.
    const PostEffect_Glow::Type before = m_glow.m_type;
    m_glow.setConfig(config);
    // The depth-edge types outline with the scene's depth and the camera's
    // depth interval; the scene's depth here is a render buffer that cannot
    // be sampled, so they are refused and the type stays as it was.
    const PostEffect_Glow::Type type = m_glow.m_type;
    if (type == PostEffect_Glow::Type_DepthEdges || type == PostEffect_Glow::Type_DepthEdgesPositive) {
        m_glow.reportOnce(String().format(PureString("glow configuration: type %n outlines depth, which this "
                                                     "display does not sample; type %n is kept"),
                                          s32(type), s32(before)));
        // On an open display the filters are made again for the kept type, with the newly
        // configured down scale. When closed there are no filters yet, so putting the type back is
        // enough.
        if (m_context) {
            const s32 downScale = m_glow.m_downScale;
            m_glow.destroy();
            m_glow.initialize(*m_context, m_width, m_height, downScale, before, PostEffect_Glow::OwnSource_None);
        } else {
            m_glow.m_type = before;
        }
    }
    if (m_context)
        m_context->setBackFrameBuffer();
}

void DisplayGlow::beginScene(Graphics& graphics)
{
    if (!m_scene) {
        graphics.getContext().setBackFrameBuffer();
        return;
    }
    m_context->setFrameBuffer(*m_scene);
    // The scene's buffer has the display's full size, so the viewport starts at 0, 0 and covers
    // all of it.
    graphics.setViewport(0, 0, m_width, m_height);
}

void DisplayGlow::compose(Graphics& graphics)
{
    if (!m_scene)
        return;
    // The glow is worked out from the scene's colour texture first; only then is the back frame
    // buffer selected, so that apply draws into the view.
    m_glow.calculate(graphics, nullptr, m_scene->m_colorTexture, nullptr);
    m_context->setBackFrameBuffer();
    m_glow.apply(graphics, m_scene->m_colorTexture, nullptr, m_width, m_height);
}

} // namespace Qv
