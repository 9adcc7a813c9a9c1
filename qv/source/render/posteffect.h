#pragma once
// Post effects on rendered frames.
//
// Qv::PostEffect_Glow down-scales the rendered scene (a chain of 2:1
// bilinear copies, then one copy into the 1/d target), keeps what is
// brighter than a threshold, blurs that with a separable 15-tap Gaussian at
// 1/d of the resolution, and composes the glow with the source image; types
// 2 and 3 add an outline at depth edges, a tint, contrast, brightness,
// saturation and gamma.
//
// Filter slots: 0 down-scale, 1 threshold, 2 and 3 the blur passes, 4 the
// composite, 5 the simple composite (types 0 and 1; empty for 2 and 3).
// Frame-buffer slots: 0 the effect's own source (or null when the caller
// supplies it), n = 1 the down-scaled image and later the horizontal blur,
// n + 1 the threshold result and later the glow, from n + 2 the halving
// chain (1/2, 1/4, ... while the divisor is below the down scale).
//
// The owner initialises it on a graphics context with the screen size,
// renders the scene into a frame buffer of its own, calls calculate with
// that frame buffer's colour texture, binds the final target and calls
// apply. A table passes the "pe" section of its configuration to setConfig.
// Qv::AAResolver holds a filter set that nothing fills. Main thread only.
#include <string>
#include <vector>

#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "render/rendertargetfilter.h"

namespace Qv {

class Config;
class FrameBuffer;
class Graphics;
class GraphicsContext;
class PlaneTexture;
class Texture;

namespace Fp {
class PerspectiveCamera;
} // namespace Fp

class PostEffect_Glow : public RenderTargetFilters {
public:
    // 0 glow added to the source; 1 the same with doubled amounts and half
    // the threshold; 2 and 3 with a depth-edge outline (2 edges of both
    // signs, 3 positive ones only).
    enum Type : s32 {
        Type_Add = 0,
        Type_AddDoubled = 1,
        Type_DepthEdges = 2,
        Type_DepthEdgesPositive = 3,
    };
    // 0 the caller supplies the source texture; 1 the effect keeps a
    // full-size source frame buffer with a depth buffer.
    enum OwnSource : s32 {
        OwnSource_None = 0,
        OwnSource_FrameBuffer = 1,
    };

    static constexpr s32 maxFrameBuffers = 10;
    // The down scale of configurations is kept within these: 0 would divide
    // by zero, and past 256 the halving chain outgrows the frame-buffer slots.
    static constexpr s32 minDownScale = 1;
    static constexpr s32 maxDownScale = 256;

    PostEffect_Glow() = default;
    ~PostEffect_Glow() override;

    // Builds the frame buffers and filters on the context for a source of
    // width x height and the down scale d (clamped to 1..256). A type
    // outside 0 to 3 is the orderly stop.
    void initialize(GraphicsContext& context, s32 width, s32 height, s32 downScale, Type type, OwnSource ownSource);
    // Reads the keys present in the section ("type", "glowDownScale",
    // "glowThreshold", "glowBlurRadius", "originalAmount", "glowAmount",
    // "gamma", "saturation", "brightness", "contrast", "tintRed",
    // "tintGreen", "tintBlue", "zThreshold"); a value that is not a number
    // or a type outside 0 to 3 is logged and left as it was. A new type or
    // down scale rebuilds an initialised effect on the same context and size.
    // The table's section is read every frame: each problem is logged once
    // in the effect's life.
    void setConfig(const Config& config);
    // The glow image of the source. The camera, when given, supplies the
    // near and far depth for the depth-edge composite; depth is not used.
    void calculate(Graphics& graphics, const Fp::PerspectiveCamera* camera, PlaneTexture& source,
                   PlaneTexture* depth);
    // Composes source and glow into the bound target over (0, 0, width,
    // height); depth feeds the depth-edge composite.
    void apply(Graphics& graphics, PlaneTexture& source, PlaneTexture* depth, s32 width, s32 height);
    // Deletes the filters, gives every frame buffer back to the context and
    // forgets the context.
    void destroy();

    bool isInitialized() const { return m_context != nullptr; }
    // Whether apply would give the source back unchanged (type 0 or 1 with
    // no glow amount and the whole source, after type 1's doubling): then
    // the owner may draw its scene where the composite would go and leave
    // calculate and apply out. The composite's alpha is 1 all over.
    bool composesSourceUnchanged() const;
    FrameBuffer* frameBuffer(s32 slot) const { return m_frameBuffers[slot]; }
    s32 getFrameBufferCount() const { return m_frameBufferCount; }
    // The frame buffer that holds the glow after calculate.
    FrameBuffer* glowTarget() const { return m_frameBuffers[m_glowTarget]; }

    s32 m_width = 0;
    s32 m_height = 0;
    s32 m_downScale = 4;
    GraphicsContext* m_context = nullptr;
    FrameBuffer* m_frameBuffers[maxFrameBuffers] = {};
    s32 m_frameBufferCount = 0;
    s32 m_downScaleTarget = -1;
    s32 m_thresholdTarget = -1;
    s32 m_horizontalBlurTarget = -1;
    s32 m_glowTarget = -1;
    s32 m_chainStart = -1;
    bool m_halvingChain = false;
    s32 m_effectiveDownScale = -1;
    Type m_type = Type_Add;
    float m_glowThreshold = 0.25f;
    float m_glowBlurRadius = 1.0f;
    float m_originalAmount = 1.0f;
    float m_glowAmount = 1.0f;
    float m_gamma = 1.0f;
    float m_saturation = 1.0f;
    float m_brightness = 0.0f;
    float m_contrast = 1.0f;
    float m_tintRed = 1.0f;
    float m_tintGreen = 1.0f;
    float m_tintBlue = 1.0f;
    float m_zThreshold = 0.0001f;
    Texture* m_userTextures[8] = {};
    float m_nearDepth = 0.0f;
    float m_farDepth = 0.0f;

    // Logs the problem unless it was logged before (the first 64 problems
    // are remembered; later ones are not logged): a configuration given
    // again each frame says each of its problems once.
    void reportOnce(const String& problem);

private:
    // The key's number, as readNumber below; a bad value is reported once.
    bool readNumber(const Config& config, const char* key, s32& value);
    bool readNumber(const Config& config, const char* key, float& value);

    std::vector<std::string> m_reported;

    void addFrameBuffer(s32 width, s32 height, s32 colorFormat, s32 depthFormat);
    void bindTarget(Graphics& graphics, FrameBuffer& frameBuffer);
};

// A filter set that the display manager keeps for anti-aliasing; nothing
// fills it.
class AAResolver {
public:
    s32 m_value = 0;
    RenderTargetFilters m_filters;
};

} // namespace Qv
