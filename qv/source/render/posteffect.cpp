/*
 * Makes bright parts of an image glow in two steps: calculate shrinks the source, keeps what
 * passes a threshold and blurs it in small frame buffers, then apply composes the result with the
 * source. Both find their filters by fixed index, in the order initialize adds them: 0 shrinks, 1
 * thresholds, 2 and 3 blur, 4 and 5 compose. Before initialize and after destroy there is no
 * context, and both return at once. setConfig changes the amounts in place but rebuilds filters
 * and buffers when the type or the down scale changes.
 */
#include "render/posteffect.h"

#include <cmath>

#include "base/config.h"
#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "scene/camera.h"

namespace Qv {

namespace {

constexpr s32 colorRGBA8 = RGBA8;

// The text of a key of the section; null when the key is missing. A value
// that is no number gives null too, with bad set.
PureString numberText(const Config& config, const char* key, bool (PureString::*isNumber)() const, bool& bad)
{
    bad = false;
    const ConfigNode* node = config.findNode(PureString(key));
    // A missing key is no error: bad stays false, so the caller keeps its value without a report.
    if (!node)
        return PureString();
    const PureString text = node->value.isText() ? node->value.getText() : PureString();
    // The null test comes first, so a node whose value is not text counts as bad without its text
    // being examined.
    if (!text.chars() || !(text.*isNumber)()) {
        bad = true;
        return PureString();
    }
    return text;
}

// Shared by initialize and setConfig, so that a configured scale compares equal to the one in use
// and causes no needless rebuild.
s32 clampDownScale(s32 d)
{
    return d < PostEffect_Glow::minDownScale   ? PostEffect_Glow::minDownScale
           : d > PostEffect_Glow::maxDownScale ? PostEffect_Glow::maxDownScale
                                               : d;
}

} // namespace

PostEffect_Glow::~PostEffect_Glow()
{
    // Hands the frame buffers back through the context, which must therefore still exist unless
    // destroy has already run.
    destroy();
}

void PostEffect_Glow::reportOnce(const String& problem)
{
    // Problems are told apart by their full text, so the same key with another bad type number is
    // reported again.
    const std::string text(problem.chars(), size_t(problem.length()));
    for (const std::string& known : m_reported)
        if (known == text)
            return;
    // Caps the list and its linear search; after 64 different texts, new ones are dropped without
    // a log entry.
    if (m_reported.size() >= 64)
        return;
    m_reported.push_back(text);
    log_qv.log_(LogWarning, "%n", problem);
}

bool PostEffect_Glow::readNumber(const Config& config, const char* key, s32& value)
{
    bool bad = false;
    const PureString text = numberText(config, key, &PureString::isS32, bad);
    if (bad)
        reportOnce(String().format("glow configuration: %n is not a number, kept as it was", key));
    if (!text.chars())
        return false;
    // Written only after a successful parse, so callers can pass the current setting in and keep
    // it on a missing or bad key.
    value = text.asS32();
    return true;
}

bool PostEffect_Glow::readNumber(const Config& config, const char* key, float& value)
{
    bool bad = false;
    const PureString text = numberText(config, key, &PureString::isFloat, bad);
    if (bad)
        reportOnce(String().format("glow configuration: %n is not a number, kept as it was", key));
    if (!text.chars())
        return false;
    value = text.asFloat();
    return true;
}

void PostEffect_Glow::addFrameBuffer(s32 width, s32 height, s32 colorFormat, s32 depthFormat)
{
    fatalUnless(m_frameBufferCount < maxFrameBuffers, "glow: more than ten frame buffers");
    m_frameBuffers[m_frameBufferCount++] = m_context->addFrameBuffer({width, height, 0, colorFormat, depthFormat});
}

// Expects an effect without live buffers: the count restarts at 0 without giving any back, which
// is why setConfig calls destroy first.
void PostEffect_Glow::initialize(GraphicsContext& context, s32 width, s32 height, s32 downScale, Type type,
                                 OwnSource ownSource)
{
    fatalUnless(type >= Type_Add && type <= Type_DepthEdgesPositive, "glow: a type outside 0 to 3");
    const s32 d = clampDownScale(downScale);
    m_type = type;
    m_context = &context;
    m_width = width;
    m_height = height;
    m_downScale = d;

    m_frameBufferCount = 0;
    // Slot 0 is taken either way, null when the effect has no source buffer of its own. The later
    // buffers thus keep their indexes, and setConfig can tell from the slot which choice was made.
    if (ownSource == OwnSource_FrameBuffer)
        addFrameBuffer(width, height, colorRGBA8, frameBufferDepth16);
    else
        m_frameBuffers[m_frameBufferCount++] = nullptr;

    m_halvingChain = true;
    m_downScaleTarget = m_thresholdTarget = m_horizontalBlurTarget = m_glowTarget = -1;
    m_effectiveDownScale = -1;
    RenderTargetFilters::initialize(context);

    // n is 1 here, so two buffers serve four images. Buffer 1 holds the shrunken image and then
    // the horizontal blur; buffer 2 holds the threshold result and then the finished glow. Each
    // pass reads one and writes the other. At scale 1 the down-scale target is 0, which makes
    // calculate threshold the source itself.
    const s32 n = m_frameBufferCount;
    m_downScaleTarget = d > 1 ? n : 0;
    m_thresholdTarget = n + 1;
    m_horizontalBlurTarget = n;
    m_glowTarget = n + 1;
    addFrameBuffer(width / d, height / d, colorRGBA8, -1);
    addFrameBuffer(width / d, height / d, colorRGBA8, -1);

    if (m_halvingChain && d >= 3) {
        RenderTargetFilter& copy = addNone(*this);
        copy.setLinearFilter("TextureSampler");
        copy.setClampWrap("TextureSampler");
        m_chainStart = m_frameBufferCount;
        // One buffer for each halving before the final size: scale 8 adds 1/2 and 1/4, and the
        // last step to 1/8 goes into buffer 1. They are added last, so the chain runs from
        // m_chainStart to the end of the array.
        for (s32 s = 2; s < d; s *= 2)
            addFrameBuffer(width / s, height / s, colorRGBA8, -1);
    } else if (d == 1) {
        // Nothing needs shrinking, but index 0 must be filled so that the threshold stays filter
        // 1.
        addEmpty(*this);
    } else if (d == 2) {
        RenderTargetFilter& copy = addNone(*this);
        copy.setLinearFilter("TextureSampler");
        copy.setClampWrap("TextureSampler");
    } else {
        RenderTargetFilter& box = d == 4 ? addBoxFilter_2x2(*this, 1.0f / float(width), 1.0f / float(height))
                                         : addBoxFilter_4x4(*this, 1.0f / float(width), 1.0f / float(height));
        box.setLinearFilter("TextureSampler");
    }
    m_effectiveDownScale = d;

    RenderTargetFilter& threshold = add(filtersource::threshold);
    threshold.setClampWrap("TextureSampler");

    RenderTargetFilter& horizontal = addGaussianBlur_sep15x15(*this);
    RenderTargetFilter& vertical = filter(getCount() - 1);
    // The step is one texel of the reduced buffer: width 1280 at scale 4 gives 4 / 1280 = 1 / 320.
    setBlurHorizontalDeltas_s15tap(horizontal, float(d) / float(width));
    setBlurVerticalDeltas_s15tap(vertical, float(d) / float(height));
    horizontal.setClampWrap("TextureSampler");
    vertical.setClampWrap("TextureSampler");
    // The blur inputs can be bound once because their buffers last until the next rebuild; the
    // shrink and threshold inputs depend on the source and are bound in calculate.
    horizontal.setTexture("TextureSampler", m_frameBuffers[m_thresholdTarget]->m_colorTexture);
    vertical.setTexture("TextureSampler", m_frameBuffers[m_horizontalBlurTarget]->m_colorTexture);

    // Each type adds two filters, so index 4 is the composite for all of them. Index 5 is used
    // only by type 0.
    switch (type) {
    case Type_Add:
    case Type_AddDoubled:
        add(filtersource::composite);
        add(filtersource::simpleComposite);
        break;
    case Type_DepthEdges:
        add(filtersource::depthComposite);
        addEmpty(*this);
        break;
    case Type_DepthEdgesPositive:
        add(filtersource::depthCompositePositive);
        addEmpty(*this);
        break;
    }
}

void PostEffect_Glow::setConfig(const Config& config)
{
    // Type and scale go into locals, so the members still hold the old values for the comparison
    // that decides on a rebuild. A wrong type is refused, while a scale out of range is clamped.
    s32 type = m_type;
    if (readNumber(config, "type", type) && (type < Type_Add || type > Type_DepthEdgesPositive)) {
        reportOnce(String().format("glow configuration: type %n is not 0 to 3, kept as it was", type));
        type = m_type;
    }
    s32 downScale = m_downScale;
    if (readNumber(config, "glowDownScale", downScale) && clampDownScale(downScale) != downScale) {
        reportOnce(String().format("glow configuration: glowDownScale %n is taken as %n", downScale,
                                   clampDownScale(downScale)));
        downScale = clampDownScale(downScale);
    }
    // These are read afresh on every calculate or apply, so a change needs no rebuild.
    readNumber(config, "glowThreshold", m_glowThreshold);
    readNumber(config, "glowBlurRadius", m_glowBlurRadius);
    readNumber(config, "originalAmount", m_originalAmount);
    readNumber(config, "glowAmount", m_glowAmount);
    readNumber(config, "gamma", m_gamma);
    readNumber(config, "saturation", m_saturation);
    readNumber(config, "brightness", m_brightness);
    readNumber(config, "contrast", m_contrast);
    readNumber(config, "tintRed", m_tintRed);
    readNumber(config, "tintGreen", m_tintGreen);
    readNumber(config, "tintBlue", m_tintBlue);
    readNumber(config, "zThreshold", m_zThreshold);

    if (m_context && (type != m_type || downScale != m_downScale)) {
        // Everything initialize needs is taken before destroy, which clears the buffer slots and
        // the context pointer.
        const OwnSource ownSource = m_frameBuffers[0] ? OwnSource_FrameBuffer : OwnSource_None;
        GraphicsContext& context = *m_context;
        const s32 width = m_width, height = m_height;
        destroy();
        initialize(context, width, height, downScale, Type(type), ownSource);
    }
    // Without a context the values are merely stored, and a later initialize replaces both with
    // its arguments.
    m_type = Type(type);
    m_downScale = downScale;
}

void PostEffect_Glow::bindTarget(Graphics& graphics, FrameBuffer& frameBuffer)
{
    m_context->setFrameBuffer(frameBuffer);
    graphics.setViewport(0, 0, frameBuffer.m_width, frameBuffer.m_height);
}

void PostEffect_Glow::calculate(Graphics& graphics, const Fp::PerspectiveCamera* camera, PlaneTexture& source,
                                PlaneTexture*)
{
    if (!m_context)
        return;
    // Without a camera the depth interval of an earlier call stays in use.
    if (camera)
        camera->frustum().getDepthInterval(m_nearDepth, m_farDepth);
    const s32 viewport[4] = {graphics.getViewportX(), graphics.getViewportY(), graphics.getViewportWidth(),
                             graphics.getViewportHeight()};

    RenderTargetFilter& downScale = filter(0);
    // Must match the condition in initialize, which sets m_chainStart only in that case.
    if (m_halvingChain && m_downScale >= 3) {
        PlaneTexture* input = &source;
        for (s32 i = m_chainStart; i < m_frameBufferCount; ++i) {
            FrameBuffer& step = *m_frameBuffers[i];
            bindTarget(graphics, step);
            downScale.setTexture("TextureSampler", *input);
            downScale.filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);
            // Each step reads what the last one wrote: a 1280 wide source at scale 8 goes through
            // 640 and 320 before the 160 of buffer 1.
            input = &step.m_colorTexture;
        }
        bindTarget(graphics, *m_frameBuffers[1]);
        downScale.setTexture("TextureSampler", *input);
        downScale.filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);
    } else {
        bindTarget(graphics, *m_frameBuffers[1]);
        downScale.setTexture("TextureSampler", source);
        downScale.filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);
    }

    if (m_downScaleTarget != -1) {
        PlaneTexture& input = m_downScaleTarget == 0 ? source : m_frameBuffers[m_downScaleTarget]->m_colorTexture;
        m_context->setFrameBuffer(*m_frameBuffers[m_thresholdTarget]);
        // This viewport also serves both blur passes. At scale 1 the input is the source, so it
        // needs the size given to initialize to cover the target.
        graphics.setViewport(0, 0, input.m_width, input.m_height);
        RenderTargetFilter& threshold = filter(1);
        threshold.setTexture("TextureSampler", input);
        // Type 1 doubles the amounts when composing, so the threshold is halved to match: 0.8 is
        // passed as 0.4, a value that doubles to 0.8.
        threshold.setParameter("threshold", m_type == Type_AddDoubled ? 0.5f * m_glowThreshold : m_glowThreshold);
        threshold.filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);

        // Overwrites the shrunken image, which the threshold pass has already consumed.
        m_context->setFrameBuffer(*m_frameBuffers[m_horizontalBlurTarget]);
        setGaussianBlurSigma_s15tap(filter(2), m_glowBlurRadius, 1.0f);
        filter(2).filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);

        m_context->setFrameBuffer(*m_frameBuffers[m_glowTarget]);
        setGaussianBlurSigma_s15tap(filter(3), m_glowBlurRadius, 1.0f);
        filter(3).filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    // Only the viewport is put back. The glow buffer is still bound, so the caller must bind its
    // own target before apply, which samples that buffer.
    graphics.setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

bool PostEffect_Glow::composesSourceUnchanged() const
{
    // Types 0 and 1 compose glow * a + source * b (type 1 doubles both);
    // gamma and saturation do not enter. A NaN amount is not 0 and keeps
    // the composite.
    if (m_type != Type_Add && m_type != Type_AddDoubled)
        return false;
    // With the doubling, type 1 leaves the source unchanged at an original amount of 0.5, type 0
    // at 1.
    const float scale = m_type == Type_AddDoubled ? 2.0f : 1.0f;
    return scale * m_glowAmount == 0.0f && scale * m_originalAmount == 1.0f;
}

void PostEffect_Glow::apply(Graphics& graphics, PlaneTexture& source, PlaneTexture* depth, s32 width, s32 height)
{
    if (!m_context)
        return;
    graphics.setViewport(0, 0, width, height);
    const float inverseGamma = 1.0f / m_gamma;
    RenderTargetFilter* composite = &filter(4);
    switch (m_type) {
    case Type_Add:
        // The simpler filter takes the glow amount alone, so it fits only when the other three
        // settings are neutral.
        if (m_originalAmount == 1.0f && m_gamma == 1.0f && m_saturation == 1.0f) {
            composite = &filter(5);
            composite->setParameter("parameter", m_glowAmount);
        } else {
            composite->setParameter("parameters", m_glowAmount, m_originalAmount, inverseGamma, m_saturation);
        }
        break;
    case Type_AddDoubled:
        composite->setParameter("parameters", 2.0f * m_glowAmount, 2.0f * m_originalAmount, inverseGamma,
                                m_saturation);
        break;
    case Type_DepthEdges:
    case Type_DepthEdgesPositive: {
        // Near 1 and far 101 give a range of -100, passed on as -1.01 and -0.01. Equal depths give
        // 0 and take the fallback.
        const float range = m_nearDepth - m_farDepth;
        composite->setParameter("parameters0", m_glowAmount, m_originalAmount, inverseGamma, m_saturation);
        // Without a depth texture or a camera's depth interval there is no
        // depth to outline: every linear depth is 0 (no edges) rather than
        // the NaN of 0 / 0, and the depth sampler reads the source.
        if (depth && range != 0.0f && std::isfinite(m_farDepth / range) && std::isfinite(m_nearDepth / range))
            composite->setParameter("parameters1", m_farDepth / range, m_nearDepth / range, m_zThreshold);
        else
            composite->setParameter("parameters1", 1.0f, 0.0f, m_zThreshold);
        // Contrast is folded into the tint, leaving the fourth component for brightness.
        composite->setParameter("parameters2", m_tintRed * m_contrast, m_tintGreen * m_contrast,
                                m_tintBlue * m_contrast, m_brightness);
        composite->setParameter("parameters3", 1.0f / float(width), 0.0f, 0.0f, 1.0f / float(height));
        composite->setTexture("DepthTextureSampler", depth ? *depth : source);
        // The source stands in for the depth-of-field image the effect
        // never makes, so the sampler reads nothing stale.
        composite->setTexture("DofTextureSampler", source);
        break;
    }
    }
    composite->setTexture("OrigTextureSampler", source);
    composite->setTexture("GlowTextureSampler", glowTarget()->m_colorTexture);
    composite->setLinearFilter("GlowTextureSampler");
    composite->setClampWrap("OrigTextureSampler");
    composite->setClampWrap("GlowTextureSampler");
    char name[] = "userTexture0";
    for (s32 k = 0; k < 8; ++k) {
        if (!m_userTextures[k])
            continue;
        // The last character before the terminator is the digit, which suffices for slots 0 to 7.
        name[sizeof name - 2] = char('0' + k);
        composite->setTexture(name, *m_userTextures[k]);
    }
    composite->filter(graphics, 0.0f, 0.0f, 1.0f, 1.0f);
}

void PostEffect_Glow::destroy()
{
    // The blur filters were given colour textures of these buffers, so the filters go first.
    RenderTargetFilters::destroy();
    for (s32 i = 0; i < m_frameBufferCount; ++i) {
        if (m_frameBuffers[i])
            m_context->removeFrameBuffer(*m_frameBuffers[i]);
        m_frameBuffers[i] = nullptr;
    }
    // With the count at 0, a second destroy never reaches the null context.
    m_frameBufferCount = 0;
    m_context = nullptr;
}

} // namespace Qv
