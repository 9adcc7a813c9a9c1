#pragma once
// Full-screen filters over rendered images.
//
// A render-target filter draws one quad over (a rectangle of) the bound
// render target through a small GLSL ES program that reads one or more
// textures, usually the colour texture of a frame buffer. A set of filters
// (Qv::RenderTargetFilters) holds up to sixteen of them over one shared
// vertex program; the free functions below add the filter kinds. The quad's
// vertices come from client memory, without buffer objects.
//
// Uniform values and sampler settings are recorded on the filter's program
// (Qv::ShaderProgram) and sent when the filter draws. An empty slot (addEmpty)
// has no program: it draws nothing and takes no settings. Main thread only.
#include "base/qvtypes.h"
#include "render/shaderprogram.h"

namespace Qv {

class Graphics;
class GraphicsContext;
class RenderTargetFilters;

class RenderTargetFilter {
public:
    // Draws the rectangle (x, y, w, h) of the bound target, in 0..1 units
    // from the bottom left; the texture coordinates span the same rectangle.
    void filter(Graphics& graphics, float x, float y, float w, float h);

    bool isEmpty() const { return m_owner == nullptr; }
    // Deletes the programs; the slot becomes empty.
    void destroy();

    // Settings recorded on the program (nothing on an empty slot).
    void setParameter(const char* name, float x);
    void setParameter(const char* name, float x, float y, float z);
    void setParameter(const char* name, float x, float y, float z, float w);
    void setTexture(const char* name, Texture& texture);
    void setLinearFilter(const char* name);
    void setClampWrap(const char* name);

    RenderTargetFilters* m_owner = nullptr;
    GraphicsContext* m_context = nullptr;
    // Only the 4 x 4 box filter has a vertex program of its own.
    VertexShaderProgram m_vertexProgram;
    FragmentShaderProgram m_fragmentProgram;
    ShaderProgram m_program;
};

class RenderTargetFilters {
public:
    static constexpr s32 maxFilters = 16;

    RenderTargetFilters() = default;
    // As destroy.
    virtual ~RenderTargetFilters();
    RenderTargetFilters(const RenderTargetFilters&) = delete;
    RenderTargetFilters& operator=(const RenderTargetFilters&) = delete;

    // Stores the context and compiles the shared vertex program.
    void initialize(GraphicsContext& context);
    // The next slot with a fragment program of the source (size bytes)
    // linked to the shared vertex program. The entry name is not used by
    // GLSL ES. A seventeenth filter is the orderly stop.
    RenderTargetFilter& add(const u8* source, s32 size, const char* entry);
    // The same for a zero-terminated source.
    RenderTargetFilter& add(const char* source);
    // The next slot, empty.
    RenderTargetFilter& addEmptySlot();
    // Deletes every filter's programs and the shared vertex program; no
    // filters remain.
    void destroy();

    s32 getCount() const { return m_count; }
    RenderTargetFilter& filter(s32 index) { return m_filters[index]; }

    GraphicsContext* m_context = nullptr;
    VertexShaderProgram m_vertexProgram;
    RenderTargetFilter m_filters[maxFilters];
    s32 m_count = 0;

private:
    RenderTargetFilter& nextSlot();
};

// The filter kinds, each in the next slot (the blur in the next two).
RenderTargetFilter& addEmpty(RenderTargetFilters& filters);
// A copy of "TextureSampler".
RenderTargetFilter& addNone(RenderTargetFilters& filters);
// The average of four samples at (+-dx, +-dy) around each texel.
RenderTargetFilter& addBoxFilter_2x2(RenderTargetFilters& filters, float dx, float dy);
// The average of sixteen samples at +-1 and +-3 texel units (between the
// texel pairs of a 4 x 4 block when the source is filtered linearly).
RenderTargetFilter& addBoxFilter_4x4(RenderTargetFilters& filters, float dx, float dy);
// The horizontal and the vertical pass of a separable 15-tap Gaussian;
// returns the first.
RenderTargetFilter& addGaussianBlur_sep15x15(RenderTargetFilters& filters);
// The sample offsets of a 15-tap pass: k d for k = 1 to 7 along x or y.
void setBlurHorizontalDeltas_s15tap(RenderTargetFilter& filter, float d);
void setBlurVerticalDeltas_s15tap(RenderTargetFilter& filter, float d);
// The weights of a 15-tap pass: exp(-k^2 / (2 sigma^2)) for k = 0 to 7,
// scaled so that all fifteen sum to scale.
void setGaussianBlurSigma_s15tap(RenderTargetFilter& filter, float sigma, float scale);
// The same weights as they go to "weights0" and "weights1".
void gaussianBlurWeights_s15tap(float sigma, float scale, float weights[8]);

// The GLSL ES sources of the filters.
namespace filtersource {
extern const char* const sharedVertex;
extern const char* const copy;
extern const char* const threshold;
extern const char* const box2x2;
extern const char* const box4x4Vertex;
extern const char* const box4x4;
extern const char* const blur15;
extern const char* const composite;
extern const char* const simpleComposite;
// The composite with depth edges of both signs (glow type 2) and of
// positive ones only (type 3).
extern const char* const depthComposite;
extern const char* const depthCompositePositive;
} // namespace filtersource

} // namespace Qv
