/*
 * Draws textured rectangles with small GLSL programs and keeps those programs in numbered slots of
 * a set. A set is initialised first, which compiles the vertex program its filters share, except
 * for the 4 x 4 box filter, which brings its own. The add functions then fill slots in call order,
 * and that order is the slot number callers rely on. For a pass, the caller binds the target, sets
 * textures and parameters on a slot and calls filter. The uniform names in the setters must match
 * those in the GLSL strings. Destroying the set releases the filters before the shared vertex
 * program.
 */
#include "render/rendertargetfilter.h"

#include <cmath>
#include <cstring>

#include "base/syserror.h"
#include "render/gles.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"

namespace Qv {

// ---------------------------------------------------------------- sources

namespace filtersource {

// Passes clip-space corners straight through. Fragment sources linked with it must read their
// coordinate from o_tex under that exact name. The attributes pos and tex have to end up at
// indices 0 and 2, because RenderTargetFilter::filter feeds its vertices there.
const char* const sharedVertex = "attribute highp vec2 pos;\n"
                                 "attribute mediump vec2 tex;\n"
                                 "varying mediump vec2 o_tex;\n"
                                 "\n"
                                 "void main() {\n"
                                 "\tgl_Position = vec4(pos, 0.0, 1.0);\n"
                                 "\to_tex = tex;\n"
                                 "}\n";

// Drawn with linear sampling into a target of half the size, each output pixel samples the point
// where four texels meet, so this single fetch already averages a 2 x 2 block.
const char* const copy = "varying mediump vec2 o_tex;\n"
                         "\n"
                         "uniform sampler2D TextureSampler;\n"
                         "\n"
                         "void main() {\n"
                         "\tgl_FragColor = texture2D(TextureSampler, o_tex);\n"
                         "}\n";

// Stretches the range from the threshold up to 1 over 0 to 1. With a threshold of 0.25, an input
// of 0.25 gives 0, 0.625 gives 0.5 and 1 stays 1. Darker input comes out negative, which a
// normalised fixed-point target stores as 0. The threshold has to stay below 1, since 1 -
// threshold is the divisor.
const char* const threshold = "varying mediump vec2 o_tex;\n"
                              "\n"
                              "uniform sampler2D TextureSampler;\n"
                              "uniform lowp float threshold;\n"
                              "\n"
                              "void main() {\n"
                              "\tgl_FragColor = (texture2D(TextureSampler, o_tex) - threshold)/(1.0-threshold);\n"
                              "}\n";

// Averages four samples; the two vec4 uniforms hold four xy offsets, which addBoxFilter_2x2 sets.
// The factor 0.25 keeps the overall brightness.
const char* const box2x2 = "varying mediump vec2 o_tex;\n"
                           "\n"
                           "uniform sampler2D TextureSampler;\n"
                           "uniform mediump vec4 delta0;\n"
                           "uniform mediump vec4 delta1;\n"
                           "\n"
                           "void main() {\n"
                           "\tgl_FragColor = 0.25 * (texture2D(TextureSampler, o_tex + delta0.xy)\n"
                           "\t\t+ texture2D(TextureSampler, o_tex + delta0.zw)\n"
                           "\t\t+ texture2D(TextureSampler, o_tex + delta1.xy)\n"
                           "\t\t+ texture2D(TextureSampler, o_tex + delta1.zw));\n"
                           "}\n";

// The sixteen sample coordinates of the 4 x 4 box filter, two per varying.
#define QV_BOX4X4_VARYINGS                                                                                            \
    "varying mediump vec4 o_tex0;\n"                                                                                  \
    "varying mediump vec4 o_tex1;\n"                                                                                  \
    "varying mediump vec4 o_tex2;\n"                                                                                  \
    "varying mediump vec4 o_tex3;\n"                                                                                  \
    "varying mediump vec4 o_tex4;\n"                                                                                  \
    "varying mediump vec4 o_tex5;\n"                                                                                  \
    "varying mediump vec4 o_tex6;\n"                                                                                  \
    "varying mediump vec4 o_tex7;\n"

// Adds the sixteen offsets per vertex, so the fragment program gets finished coordinates. That
// takes eight vec4 varyings, the number OpenGL ES 2.0 guarantees, so a further varying could fail
// to link on some devices.
const char* const box4x4Vertex = "attribute highp vec2 pos;\n"
                                 "attribute mediump vec2 tex;\n"
                                 "uniform mediump vec4 delta0;\n"
                                 "uniform mediump vec4 delta1;\n"
                                 "uniform mediump vec4 delta2;\n"
                                 "uniform mediump vec4 delta3;\n"
                                 "uniform mediump vec4 delta4;\n"
                                 "uniform mediump vec4 delta5;\n"
                                 "uniform mediump vec4 delta6;\n"
                                 "uniform mediump vec4 delta7;\n"
                                 QV_BOX4X4_VARYINGS
                                 "\n"
                                 "void main() {\n"
                                 "\tgl_Position = vec4(pos, 0.0, 1.0);\n"
                                 "\to_tex0 = tex.xyxy + delta0;\n"
                                 "\to_tex1 = tex.xyxy + delta1;\n"
                                 "\to_tex2 = tex.xyxy + delta2;\n"
                                 "\to_tex3 = tex.xyxy + delta3;\n"
                                 "\to_tex4 = tex.xyxy + delta4;\n"
                                 "\to_tex5 = tex.xyxy + delta5;\n"
                                 "\to_tex6 = tex.xyxy + delta6;\n"
                                 "\to_tex7 = tex.xyxy + delta7;\n"
                                 "}\n";

// Sums eight pairs of samples; 0.0625 is 1/16, so a uniform area keeps its value. The varyings
// come from the same macro as in box4x4Vertex, which keeps the two declarations identical, as
// linking requires.
const char* const box4x4 = QV_BOX4X4_VARYINGS
                           "\n"
                           "uniform sampler2D TextureSampler;\n"
                           "\n"
                           "mediump vec4 pair(mediump vec4 t) {\n"
                           "\treturn texture2D(TextureSampler, t.xy) + texture2D(TextureSampler, t.zw);\n"
                           "}\n"
                           "\n"
                           "void main() {\n"
                           "\tgl_FragColor = 0.0625 * (pair(o_tex0) + pair(o_tex1) + pair(o_tex2) + pair(o_tex3)\n"
                           "\t\t+ pair(o_tex4) + pair(o_tex5) + pair(o_tex6) + pair(o_tex7));\n"
                           "}\n";

#undef QV_BOX4X4_VARYINGS

// One centre tap and seven mirrored pairs make the 15 taps. The kernel is symmetric, so eight
// weights are enough: weights0.x is the centre and the rest follow outwards up to weights1.w. The
// direction lies wholly in the deltas, which lets both blur passes use this source.
const char* const blur15 = "varying mediump vec2 o_tex;\n"
                           "\n"
                           "uniform sampler2D TextureSampler;\n"
                           "uniform mediump vec4 delta0;\n"
                           "uniform mediump vec4 delta1;\n"
                           "uniform mediump vec4 delta2;\n"
                           "uniform mediump vec4 delta3;\n"
                           "uniform mediump vec4 weights0;\n"
                           "uniform mediump vec4 weights1;\n"
                           "\n"
                           "mediump vec4 taps(mediump vec2 d) {\n"
                           "\treturn texture2D(TextureSampler, o_tex + d) + texture2D(TextureSampler, o_tex - d);\n"
                           "}\n"
                           "\n"
                           "void main() {\n"
                           "\tmediump vec4 sum = texture2D(TextureSampler, o_tex) * weights0.x;\n"
                           "\tsum += taps(delta0.xy) * weights0.y;\n"
                           "\tsum += taps(delta0.zw) * weights0.z;\n"
                           "\tsum += taps(delta1.xy) * weights0.w;\n"
                           "\tsum += taps(delta1.zw) * weights1.x;\n"
                           "\tsum += taps(delta2.xy) * weights1.y;\n"
                           "\tsum += taps(delta2.zw) * weights1.z;\n"
                           "\tsum += taps(delta3.xy) * weights1.w;\n"
                           "\tgl_FragColor = sum;\n"
                           "}\n";

// parameters.x scales the glow and parameters.y the source. Alpha is written as 1 whatever the
// inputs hold, so alpha left over from the threshold and blur passes does not reach the target.
const char* const composite = "varying mediump vec2 o_tex;\n"
                              "\n"
                              "uniform sampler2D OrigTextureSampler;\n"
                              "uniform sampler2D GlowTextureSampler;\n"
                              "uniform mediump vec4 parameters;\n"
                              "\n"
                              "void main() {\n"
                              "\tlowp vec4 source = texture2D(OrigTextureSampler, o_tex);\n"
                              "\tlowp vec4 glow = texture2D(GlowTextureSampler, o_tex);\n"
                              "\tgl_FragColor = vec4(glow.rgb * parameters.x + source.rgb * parameters.y, 1.0);\n"
                              "}\n";

// Takes the source at full strength and scales the glow alone, so it equals the composite above
// with parameters.y at 1.
const char* const simpleComposite = "varying mediump vec2 o_tex;\n"
                                    "\n"
                                    "uniform sampler2D OrigTextureSampler;\n"
                                    "uniform sampler2D GlowTextureSampler;\n"
                                    "uniform lowp float parameter;\n"
                                    "\n"
                                    "void main() {\n"
                                    "\tlowp vec4 source = texture2D(OrigTextureSampler, o_tex);\n"
                                    "\tlowp vec4 glow = texture2D(GlowTextureSampler, o_tex);\n"
                                    "\tgl_FragColor = vec4(glow.rgb * parameter + source.rgb, 1.0);\n"
                                    "}\n";

// Z(p): the linear depth as a fraction of the far distance; EDGE(l) tells
// whether the Laplacian l of Z counts as an edge.
#define QV_DEPTH_COMPOSITE_BODY                                                                                       \
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"                                                                             \
    "#define DEPTH_P highp\n"                                                                                         \
    "#else\n"                                                                                                         \
    "#define DEPTH_P mediump\n"                                                                                       \
    "#endif\n"                                                                                                        \
    "varying mediump vec2 o_tex;\n"                                                                                   \
    "\n"                                                                                                              \
    "uniform sampler2D OrigTextureSampler;\n"                                                                         \
    "uniform sampler2D DofTextureSampler;\n"                                                                          \
    "uniform sampler2D GlowTextureSampler;\n"                                                                         \
    "uniform sampler2D DepthTextureSampler;\n"                                                                        \
    "uniform mediump vec4 parameters0;\n"                                                                             \
    "uniform DEPTH_P vec3 parameters1;\n"                                                                             \
    "uniform mediump vec4 parameters2;\n"                                                                             \
    "uniform mediump vec4 parameters3;\n"                                                                             \
    "\n"                                                                                                              \
    "DEPTH_P float Z(mediump vec2 p) {\n"                                                                             \
    "\treturn parameters1.y / (texture2D(DepthTextureSampler, p).x + parameters1.x);\n"                               \
    "}\n"                                                                                                             \
    "\n"                                                                                                              \
    "mediump float e(mediump vec2 p) {\n"                                                                             \
    "\tDEPTH_P float l = Z(p + parameters3.xy) + Z(p - parameters3.xy) + Z(p + parameters3.zw)\n"                     \
    "\t\t+ Z(p - parameters3.zw) - 4.0 * Z(p);\n"                                                                      \
    "\treturn EDGE(l) > parameters1.z ? 1.0 : 0.0;\n"                                                                 \
    "}\n"                                                                                                             \
    "\n"                                                                                                              \
    "void main() {\n"                                                                                                 \
    "\tmediump float z = 1.0 - (4.0 * e(o_tex) + e(o_tex + parameters3.xy) + e(o_tex - parameters3.xy)\n"             \
    "\t\t+ e(o_tex + parameters3.zw) + e(o_tex - parameters3.zw)) / 8.0;\n"                                           \
    "\tlowp vec4 orig = texture2D(OrigTextureSampler, o_tex);\n"                                                      \
    "\tlowp vec4 dof = texture2D(DofTextureSampler, o_tex);\n"                                                        \
    "\tmediump vec3 o = mix(orig.rgb, dof.rgb, dof.a) * parameters0.y;\n"                                             \
    "\tmediump vec3 b = texture2D(GlowTextureSampler, o_tex).rgb * parameters0.x;\n"                                  \
    "\tmediump vec3 res = (b + o * z) * parameters2.xyz + parameters2.w;\n"                                           \
    "\tmediump float lum = dot(res, vec3(0.299, 0.587, 0.114));\n"                                                    \
    "\tres = mix(vec3(lum), res, parameters0.w);\n"                                                                   \
    "\tgl_FragColor = vec4(pow(res, vec3(parameters0.z)), 1.0);\n"                                                    \
    "}\n"

// The macro has to come before the body, whose function e expands EDGE, and its line break must
// stay so that the directive ends there. With abs, both sides of a depth step count. If a pixel at
// Z 0.2 has one neighbour at 0.3 and three at 0.2, l is 0.1; seen from the far side it is -0.1,
// and both pass a threshold below 0.1. The outline factor z falls to 0.5 when just the centre is
// an edge and to 0 when its four neighbours are too; it darkens the source but not the glow.
const char* const depthComposite = "#define EDGE(l) abs(l)\n" QV_DEPTH_COMPOSITE_BODY;
// Without abs, a pixel counts when its neighbours are on balance farther away than it is, so the
// outline test succeeds on the nearer side of a depth step and fails on the farther one.
const char* const depthCompositePositive = "#define EDGE(l) (l)\n" QV_DEPTH_COMPOSITE_BODY;

#undef QV_DEPTH_COMPOSITE_BODY

} // namespace filtersource

// ---------------------------------------------------------------- RenderTargetFilter

void RenderTargetFilter::filter(Graphics& graphics, float x, float y, float w, float h)
{
    // An empty slot draws nothing and leaves the GL state untouched, so a caller may run a slot
    // without asking whether it was filled.
    if (isEmpty())
        return;
    m_program.begin();
    GraphicsContext& context = graphics.getContext();
    // With the depth test off, the rectangle cannot be rejected and writes no depth; with blending
    // off, it replaces the target's pixels; with culling off, the winding of the strip does not
    // matter. These settings are not put back here, so whatever draws next has to set the state it
    // needs.
    context.setDepthTestEnable(false);
    context.setSpareFlag(false);
    context.setBlendEnable(false);
    context.setFaceCulling_(FaceCulling_None);

    // Position (clip space), texture coordinate; a strip of four corners.
    const float x0 = 2.0f * x - 1.0f, x1 = 2.0f * (x + w) - 1.0f;
    // The rectangle is given in fractions of the viewport, and the mapping 2v - 1 turns them into
    // clip space. For example, y = 0.25 with h = 0.5 runs from -0.5 to 0.5. The viewport itself is
    // the caller's to set.
    const float y0 = 2.0f * y - 1.0f, y1 = 2.0f * (y + h) - 1.0f;
    // The same fractions serve as texture coordinates, so a part of the target receives the
    // matching part of the source. The corners go left, right, left, right, as a triangle strip
    // needs to cover the whole rectangle.
    const float vertices[16] = {
        x0, y0, x,     y,
        x1, y0, x + w, y,
        x0, y1, x,     y + h,
        x1, y1, x + w, y + h,
    };
    // Client memory: no buffer object may be bound for the pointers.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // One vertex is four floats, hence the stride of 16 bytes; the texture coordinate starts two
    // floats in. GL reads this memory at the draw call, so the array must live until then.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, vertices);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 16, vertices + 2);
    // 5 is binary 101, the bits of attributes 0 and 2 that were given pointers above.
    context.setVertexAttribArrayEnable(5);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The arrays are switched off again because the pointers refer to a local array that is gone
    // once this method returns.
    context.setVertexAttribArrayEnable(0);
    m_program.end();
}

// Leaves the slot as if it had never been filled, so that a later add can use it again. The
// context must be current, which RenderTargetFilters::destroy sees to before it calls this.
void RenderTargetFilter::destroy()
{
    // A filter made by RenderTargetFilters::add links the set's vertex program, and other filters
    // still depend on that one. The pointer is therefore cleared before the program is destroyed.
    // A 4 x 4 box filter links its own m_vertexProgram, so its pointer stays.
    if (m_program.m_program) {
        // The shared vertex program is the set's to delete.
        if (m_program.m_vertex != &m_vertexProgram)
            m_program.m_vertex = nullptr;
        m_program.destroy();
    }
    m_vertexProgram.destroy();
    m_fragmentProgram.destroy();
    m_program = ShaderProgram();
    m_owner = nullptr;
    m_context = nullptr;
}

// Fits the uniforms declared as a single float, threshold and parameter. On an empty slot this
// setter and the ones below do nothing, so callers can set up a slot that has no program for the
// chosen type.
void RenderTargetFilter::setParameter(const char* name, float x)
{
    if (!isEmpty())
        m_program.setParameterw(name, x);
}

// The number of values has to match the uniform's declaration. parameters1 of the depth composite
// is the one vec3 among these sources; the other vectors are vec4 and need the overload below.
void RenderTargetFilter::setParameter(const char* name, float x, float y, float z)
{
    if (!isEmpty())
        m_program.setParameterw(name, x, y, z);
}

void RenderTargetFilter::setParameter(const char* name, float x, float y, float z, float w)
{
    if (!isEmpty())
        m_program.setParameterw(name, x, y, z, w);
}

// The name is that of the sampler uniform. filter binds no textures by itself, so a source has to
// be set before the slot is drawn.
void RenderTargetFilter::setTexture(const char* name, Texture& texture)
{
    if (!isEmpty())
        m_program.setParameterw(name, texture);
}

// The halving copies depend on linear sampling: with nearest sampling, one texel of each 2 x 2
// block would be taken and the other three lost, which makes small highlights flicker.
void RenderTargetFilter::setLinearFilter(const char* name)
{
    if (!isEmpty())
        m_program.setLinearFilterw(name);
}

// Matters for filters that sample beside the current pixel. At coordinate 0.01 a blur tap 7/256 to
// the left falls at about -0.017; clamped, it repeats the border texel, while a repeating texture
// would bring in the opposite edge.
void RenderTargetFilter::setClampWrap(const char* name)
{
    if (!isEmpty())
        m_program.setClampWrapw(name);
}

// ---------------------------------------------------------------- RenderTargetFilters

namespace {

// The length leaves out the terminating zero.
s32 length(const char* source) { return s32(std::strlen(source)); }

} // namespace

RenderTargetFilters::~RenderTargetFilters()
{
    // Destroying an initialised set makes its context current, so the context must outlive the set
    // unless destroy was called earlier.
    destroy();
}

// Has to run before any filter is added: add creates its programs on m_context and links them with
// the vertex program compiled here.
void RenderTargetFilters::initialize(GraphicsContext& context)
{
    m_context = &context;
    m_vertexProgram.create(context, filtersource::sharedVertex, length(filtersource::sharedVertex), "main");
}

// Slots are handed out in order and not given back singly; the count returns to 0 in destroy
// alone. Inserting an add call therefore shifts the number of the slots that follow it.
RenderTargetFilter& RenderTargetFilters::nextSlot()
{
    fatalUnless(m_count < maxFilters, "render-target filters: more than sixteen filters in one set");
    return m_filters[m_count++];
}

// Compiles the fragment source and links it with the set's shared vertex program. The slot stores
// the address of this set, so a set with filters in it must not be moved or copied to another
// place.
RenderTargetFilter& RenderTargetFilters::add(const u8* source, s32 size, const char* entry)
{
    RenderTargetFilter& f = nextSlot();
    f.m_owner = this;
    f.m_context = m_context;
    f.m_fragmentProgram.create(*m_context, source, size, entry);
    f.m_program.create(m_vertexProgram, f.m_fragmentProgram);
    return f;
}

RenderTargetFilter& RenderTargetFilters::add(const char* source)
{
    return add(reinterpret_cast<const u8*>(source), length(source), "main");
}

// Uses up a slot number without creating a program, so later filters keep the same numbers whether
// or not this one is needed. addBoxFilter_4x4 also takes its slot here and then fills it itself.
RenderTargetFilter& RenderTargetFilters::addEmptySlot()
{
    return nextSlot();
}

void RenderTargetFilters::destroy()
{
    // The shared vertex shader exists once initialize has run, so this skips a set that was never
    // initialised and whose context pointer cannot be used.
    if (m_vertexProgram.m_shader) {
        // GL deletes objects of the context that is current, so the set's own context has to be
        // made current before anything is released.
        m_context->makeCurrent();
        // The filters go first, while the vertex program their programs were linked with still
        // exists.
        for (s32 i = 0; i < m_count; ++i)
            m_filters[i].destroy();
        m_vertexProgram.destroy();
    }
    m_count = 0;
}

// ---------------------------------------------------------------- filter kinds

RenderTargetFilter& addEmpty(RenderTargetFilters& filters)
{
    return filters.addEmptySlot();
}

RenderTargetFilter& addNone(RenderTargetFilters& filters)
{
    return filters.add(filtersource::copy);
}

// dx and dy are in texture coordinates and place the samples at the four corners around the pixel.
// When halving a source 256 texels wide, dx = 1/512 is half a texel and puts the samples on the
// centres of the two texels on either side.
RenderTargetFilter& addBoxFilter_2x2(RenderTargetFilters& filters, float dx, float dy)
{
    RenderTargetFilter& f = filters.add(filtersource::box2x2);
    f.setParameter("delta0", -dx, -dy, dx, -dy);
    f.setParameter("delta1", -dx, dy, dx, dy);
    return f;
}

RenderTargetFilter& addBoxFilter_4x4(RenderTargetFilters& filters, float dx, float dy)
{
    // add cannot be used here, because it links the shared vertex program, which supplies o_tex
    // but not the eight varyings this fragment program reads. So the slot gets the owner, context
    // and both shaders by hand, in the order add uses.
    RenderTargetFilter& f = filters.addEmptySlot();
    GraphicsContext& context = *filters.m_context;
    f.m_owner = &filters;
    f.m_context = &context;
    f.m_vertexProgram.create(context, filtersource::box4x4Vertex, length(filtersource::box4x4Vertex), "main");
    f.m_fragmentProgram.create(context, filtersource::box4x4, length(filtersource::box4x4), "main");
    f.m_program.create(f.m_vertexProgram, f.m_fragmentProgram);
    // Offsets of one and three times dx and dy, with both signs, give a regular 4 x 4 grid. With
    // dx = 1/512 on a source 256 texels wide, the columns lie 0.5 and 1.5 texels to either side,
    // on texel centres. The offsets are set once at creation, so a source of another size needs
    // new ones.
    const float a = 3.0f * dx, b = 3.0f * dy;
    f.setParameter("delta0", -a, -b, -dx, -b);
    f.setParameter("delta1", a, -b, dx, -b);
    f.setParameter("delta2", -a, -dy, -dx, -dy);
    f.setParameter("delta3", a, -dy, dx, -dy);
    f.setParameter("delta4", -a, dy, -dx, dy);
    f.setParameter("delta5", a, dy, dx, dy);
    f.setParameter("delta6", -a, b, -dx, b);
    f.setParameter("delta7", a, b, dx, b);
    return f;
}

// Takes two consecutive slots and returns the first; the second pass is reached by the next slot
// number. Two passes of 15 taps replace the 225 of a full 15 x 15 kernel. Neither slot has offsets
// or weights yet: the caller sets horizontal deltas on one, vertical deltas on the other, and the
// weights on both.
RenderTargetFilter& addGaussianBlur_sep15x15(RenderTargetFilters& filters)
{
    RenderTargetFilter& horizontal = filters.add(filtersource::blur15);
    filters.add(filtersource::blur15);
    return horizontal;
}

// d is the distance between neighbouring taps as a fraction of the texture width, so the outermost
// pair, in delta3.xy, lies 7d from the centre. The shader mirrors the offsets, which is why they
// are positive here.
void setBlurHorizontalDeltas_s15tap(RenderTargetFilter& filter, float d)
{
    filter.setParameter("delta0", d, 0.0f, 2.0f * d, 0.0f);
    filter.setParameter("delta1", 3.0f * d, 0.0f, 4.0f * d, 0.0f);
    filter.setParameter("delta2", 5.0f * d, 0.0f, 6.0f * d, 0.0f);
    filter.setParameter("delta3", 7.0f * d, 0.0f, 8.0f * d, 0.0f);
}

// Here d is a fraction of the texture height. On an image of 200 x 100, a step of one texel is
// 1/200 for the horizontal pass but 1/100 for this one.
void setBlurVerticalDeltas_s15tap(RenderTargetFilter& filter, float d)
{
    filter.setParameter("delta0", 0.0f, d, 0.0f, 2.0f * d);
    filter.setParameter("delta1", 0.0f, 3.0f * d, 0.0f, 4.0f * d);
    filter.setParameter("delta2", 0.0f, 5.0f * d, 0.0f, 6.0f * d);
    filter.setParameter("delta3", 0.0f, 7.0f * d, 0.0f, 8.0f * d);
}

// Fills in the centre weight and one weight for each of the seven pairs, so that the centre plus
// twice the others adds up to scale. A scale of 1 keeps the brightness; since both passes
// multiply, a scale of 2 in each would give four times the brightness.
void gaussianBlurWeights_s15tap(float sigma, float scale, float weights[8])
{
    float w[8];
    float sum = 0.0f;
    for (s32 k = 1; k <= 7; ++k) {
        const float halfSquare = -float(k * k) / 2.0f;
        // Only the square of sigma counts, so its sign does not matter. With IEEE floats a sigma
        // of 0 makes the exponent minus infinity and the weight 0, which leaves the whole scale on
        // the centre tap. A very large sigma brings the weights close to 1 and the result close to
        // an even average of 15 taps.
        w[k] = std::exp(halfSquare / (sigma * sigma));
        sum += w[k];
    }
    // The centre has the raw weight 1, and each pair counts twice. For sigma 1 and scale 1, sum is
    // about 0.753, so c is about 0.399, the first pair gets 0.242 and the second 0.054.
    const float c = scale / (1.0f + 2.0f * sum);
    weights[0] = c;
    for (s32 k = 1; k <= 7; ++k)
        weights[k] = w[k] * c;
}

void setGaussianBlurSigma_s15tap(RenderTargetFilter& filter, float sigma, float scale)
{
    float w[8];
    gaussianBlurWeights_s15tap(sigma, scale, w);
    // The packing follows the order in which blur15 reads the weights: centre and pairs 1 to 3
    // here, pairs 4 to 7 in weights1. It has to change together with that shader.
    filter.setParameter("weights0", w[0], w[1], w[2], w[3]);
    filter.setParameter("weights1", w[4], w[5], w[6], w[7]);
}

} // namespace Qv
