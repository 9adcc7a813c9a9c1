// Dynamic renderables on a headless Mesa context: the vertex layout and its
// limits, the buffer-set slots, counted uploads, the set rotation, mapped
// streams, indexed quads with 16- and 32-bit indices drawn through an effect
// material against their reference image, a renderable drawn as a scene's
// node; the font globals.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <memory>
#include <string>

#include "render/bitmaprepository.h"
#include "render/dynamicrenderable.h"
#include "render/effectmaterial.h"
#include "render/font.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/texture.h"
#include "rendertestkinds.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "support/effects/effectmaterialmodels.h"
#include "support/gl/glcalls.h"
#include "support/gl/headlessgl.h"

namespace {

using Qv::s32;
using Qv::u16;
using Qv::u32;
using Qv::u8;
using Renderable = Qv::SimpleDynamicRenderable;
using rendertest::identities;
using zztest::gl::HeadlessContext;

// A renderable with a position and a texture coordinate in one stream of
// stride 20, four vertices and six indices of the index type.
std::unique_ptr<Renderable> quadRenderable(Renderable::IndexType indexType)
{
    // The position takes bytes 0 to 11 and the texture coordinate 12 to 19, which fills the stride
    // of 20. Nothing is uploaded here, so a caller either uploads the result itself or leaves that
    // to a scene.
    auto r = std::make_unique<Renderable>();
    r->addVertexElement(Renderable::typeFloat3, Renderable::usagePosition, 0);
    r->addVertexElement(Renderable::typeFloat2, Renderable::usageTexCoord, 0);
    r->addStream(20);
    r->setVertexCapacity(4);
    r->setIndexType(indexType);
    r->setIndexCapacity(6);
    return r;
}

// The record that the context keeps for one buffer set. As the upload test reads it, word 0 counts
// uploads, words 1 and 2 name the buffers of the two streams, word 3 is the byte size of the
// first, and words 9 and 10 are the name and byte size of the index buffer.
const u32* words(Qv::GraphicsContext& context, const Renderable& r, int set)
{
    return context.getNodes()[r.m_slots[set]].words;
}

TEST(DynamicRenderableTest, LayoutOffsetsAndLimits)
{
    // Element sizes: component count times component size; packed codes 4.
    struct Size {
        u32 type;
        s32 bytes;
    };
    for (const Size s : {Size{0x688013, 4}, Size{0x688033, 4}, Size{0x688047, 8}, Size{0x68804B, 16},
                         Size{0xA88046, 6}, Size{0xA8804A, 12}, Size{0xB08045, 4}, Size{0xB08049, 8},
                         Size{0x000050, 4}, Size{0x000FFF, 4}})
        EXPECT_EQ(Renderable::elementSize(s.type), s.bytes) << std::hex << s.type;

    Renderable r;
    EXPECT_EQ(r.getRenderable(), &r) << "the node's renderable is the object itself";
    // The result is the byte offset given to the element, or -1 when the table is full.
    EXPECT_EQ(r.addVertexElement(Renderable::typeFloat3, Renderable::usagePosition, 0), 0);
    EXPECT_EQ(r.addVertexElement(Renderable::typeFloat2, Renderable::usageTexCoord, 0), 12);
    EXPECT_EQ(r.addStream(20), 0);
    EXPECT_EQ(r.m_elements[1].stream, 0);
    EXPECT_EQ(r.m_elements[1].one, 1);
    // The next offset follows the furthest end over every element declared.
    r.m_elements[1].stream = 1;
    // Element 1 now belongs to stream 1, yet the new offset is still 12 + 8 = 20. Offsets do not
    // start again at 0 for a second stream.
    EXPECT_EQ(r.addVertexElement(Renderable::typeUByte4N, Renderable::usageColor, 0), 20);
    // Elements 3 to 15 fill the table up to its limit of 16.
    for (int i = 3; i < 16; ++i)
        EXPECT_GE(r.addVertexElement(Renderable::typeUByte4N, Renderable::usageTexCoord, 1), 0);
    EXPECT_EQ(r.addVertexElement(Renderable::typeUByte4N, Renderable::usageTexCoord, 1), -1) << "a 17th element";
    EXPECT_EQ(r.m_elementCount, 16);
    EXPECT_EQ(r.addStream(8), 1);
    EXPECT_EQ(r.addStream(8), -1) << "a third stream";
    EXPECT_TRUE(r.addDrawRange(Renderable::PrimitiveTriangles, 0, 3));
    EXPECT_TRUE(r.addDrawRange(Renderable::PrimitiveLines, 3, 2));
    EXPECT_FALSE(r.addDrawRange(Renderable::PrimitiveTriangles, 5, 3)) << "a third draw range";
    EXPECT_EQ(r.m_drawRangeCount, 2);

    // Three advances return to the first set.
    EXPECT_EQ(r.m_currentSet, 0);
    r.advanceSet();
    r.advanceSet();
    EXPECT_EQ(r.m_currentSet, 2);
    r.advanceSet();
    EXPECT_EQ(r.m_currentSet, 0);
}

TEST(DynamicRenderableTest, SlotsAreTakenAndGivenBackThirdFirst)
{
    // Kept outside the block so that the numbers outlive the first renderable, whose destructor
    // gives the slots back.
    s32 slots[3];
    {
        Renderable r;
        for (int i = 0; i < 3; ++i) {
            slots[i] = r.m_slots[i];
            EXPECT_GE(slots[i], 0);
        }
        EXPECT_NE(slots[0], slots[1]);
        EXPECT_NE(slots[1], slots[2]);
    }
    // The slots went back first, second, third: the third is handed out next.
    Renderable next;
    // Slots are reused last in, first out, so the order is reversed. This holds because nothing
    // else takes a slot between the two renderables.
    EXPECT_EQ(next.m_slots[0], slots[2]);
    EXPECT_EQ(next.m_slots[1], slots[1]);
    EXPECT_EQ(next.m_slots[2], slots[0]);
}

TEST(DynamicRenderableGlTest, TwoUploadsMakeOneSetOfBuffersPerSet)
{
    HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Qv::GraphicsContext& context = gl.context();
    for (Renderable::IndexType type : {Renderable::Index16, Renderable::Index32, Renderable::IndexNone}) {
        std::unique_ptr<Renderable> r = quadRenderable(type);
        // Nothing to map before the buffers exist.
        EXPECT_EQ(r->lockVertexStream(context, 0), nullptr);
        // Moves to set 1 first, so that the check after the upload can show that the first upload
        // returns to set 0.
        r->advanceSet();
        r->upload(context, false);
        EXPECT_EQ(r->m_currentSet, 0);
        // The second upload raises the count in word 0 and makes no further buffers.
        r->upload(context, false);
        // The names are saved because removal clears them from the words, and they are needed
        // afterwards to ask OpenGL whether the buffers are gone.
        u32 names[3] = {};
        for (int set = 0; set < 3; ++set) {
            const u32* w = words(context, *r, set);
            EXPECT_EQ(w[0], 2u);
            names[set] = w[1];
            EXPECT_TRUE(glIsBuffer(w[1]));
            EXPECT_EQ(w[3], 80u) << "stride 20 x 4 vertices";
            EXPECT_EQ(w[2], 0u) << "no second stream";
            EXPECT_EQ(w[9] != 0, type != Renderable::IndexNone);
            if (type != Renderable::IndexNone) {
                // The value of the index type times 2 is taken as the bytes of one index. Six
                // indices therefore need 12 bytes with 16-bit indices and 24 with 32-bit ones.
                EXPECT_EQ(w[10], u32(type) * 6u * 2u);
            }
        }
        EXPECT_NE(names[0], names[1]);
        EXPECT_NE(names[1], names[2]);
        // Lowers the count from 2 to 1, so the buffers have to survive. The next call brings it to
        // 0 and deletes them in all three sets.
        r->removeFrom(context);
        EXPECT_TRUE(glIsBuffer(names[0])) << "one removeFrom per upload";
        r->removeFrom(context);
        for (int set = 0; set < 3; ++set) {
            EXPECT_FALSE(glIsBuffer(names[set]));
            const u32* w = words(context, *r, set);
            EXPECT_EQ(w[0], 0u);
            EXPECT_EQ(w[1], 0u);
            EXPECT_EQ(w[9], 0u);
        }
        // A third removeFrom finds nothing to undo.
        r->removeFrom(context);
        EXPECT_EQ(words(context, *r, 0)[0], 0u);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------- drawing

const std::string effectSource = "uniform highp mat4 worldViewProjection;\n"
                                 "uniform sampler2D diffuseMap;\n"
                                 "varying mediump vec2 v_tex0;\n"
                                 "// QVBEGIN vs\n"
                                 "attribute highp vec3 pos;\n"
                                 "attribute mediump vec2 tex0;\n"
                                 "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; "
                                 "v_tex0 = tex0; }\n"
                                 "// QVEND\n"
                                 "// QVBEGIN ps\n"
                                 "precision mediump float;\n"
                                 "void main() { gl_FragColor = texture2D(diffuseMap, v_tex0); }\n"
                                 "// QVEND\n"
                                 "technique T { pass P0 { VertexShader = compile vs_2_0 vs(); "
                                 "PixelShader = compile ps_2_0 ps(); QvBlend = none; QvDepthTestEnable = false; "
                                 "QvDepthWriteEnable = false; QvCullFace = none; } }\n";

// A 32 x 32 frame, a textured effect material (a 2 x 2 texture: red, green,
// blue, white) and the renderables drawn through its single pass.
class QuadDrawing {
public:
    QuadDrawing() : m_gl(32, 32), m_graphics(m_gl.context())
    {
        ModelTool::EffectMaterialDescription m;
        m.name = "dynamic";
        ModelTool::EffectTechniqueDescription t;
        t.name = "T";
        t.passes = {{std::string("P0"), 0, 1, 2}};
        m.techniques = {t};
        m.parameters = {ModelTool::EffectParameterDescription::noValue("diffuseMap", 8)};
        // Points the material at blob 0, which is replaced with effectSource below before the
        // model is built.
        m.effectSourceIndex = 0;
        std::vector<std::vector<u8>> blobs = effecttest::blobs();
        blobs[0] = effecttest::bytesOf(effectSource);
        m_loaded = std::make_unique<effecttest::Loaded>(effecttest::model({m}, effecttest::programs(), blobs));

        m_texture = new Qv::PlaneTexture();
        // The fixture's own reference. The destructor drops it and deletes the texture only if no
        // other holder is left.
        m_texture->addReference();
        m_texture->createPixels(2, 2, Qv::RGBA8, 1, 0);
        // The first row is red and green, the second blue and white.
        const u8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        std::memcpy(m_texture->m_pixels, texels, sizeof texels);
        // The texture is in the repository and uploaded before the material resolves its bitmaps.
        // Parameter 0, the material's only one, is then set to it directly.
        Qv::bitmapRepository.add(*m_texture, true);
        m_texture->upload(context(), false);
        material().resolveBitmapReferences();
        material().setParameterValue(0, m_texture);

        m_graphics.lock();
        context().syncCachedStates();
        // The clear colour is opaque black, so an untouched pixel reads as "(0, 0, 0, 255)". The
        // tests compare with that text to see whether anything was drawn.
        m_graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
        m_graphics.clear(3);
        Qv::materialRepository.updateMaterialManagers();
    }
    ~QuadDrawing()
    {
        // The body of the destructor runs before the members are destroyed, so the context still
        // exists when the texture gives up its OpenGL objects.
        m_texture->removeFrom(context());
        Qv::bitmapRepository.remove(*m_texture);
        if (m_texture->dropReference())
            delete m_texture;
    }

    Qv::EffectMaterial& material() { return m_loaded->material(0); }
    Qv::GraphicsContext& context() { return m_gl.context(); }
    Qv::Graphics& graphics() { return m_graphics; }
    bool ok() const { return m_gl.ok(); }
    zztest::gl::Image image() { return zztest::gl::readBack(m_gl.context()); }

    // A quad renderable with this material, uploaded.
    std::unique_ptr<Renderable> quad(Renderable::IndexType indexType)
    {
        std::unique_ptr<Renderable> r = quadRenderable(indexType);
        r->setMaterial(material());
        // Uploaded once, so the caller owes one removeFrom() while the context is still alive.
        r->upload(context(), false);
        return r;
    }

    // Draws the renderable as the scene does: the material's pass around it.
    void draw(Renderable& r)
    {
        // begin() returns the number of passes, and end() takes the same number back. Each
        // beginPass() is closed before the next one starts.
        const s32 passes = material().begin(context(), 0);
        for (s32 p = 0; p < passes; ++p) {
            r.render(m_graphics, material().beginPass(context(), p), identities, 0);
            material().endPass(context(), p);
        }
        material().end(context(), passes);
        // Turns off the vertex arrays after the draw, so that none stay enabled for whatever is
        // drawn next.
        context().setVertexAttribArrayEnable(0);
    }

private:
    // Declared before m_graphics, which is constructed from its context. Members are built in the
    // order of declaration and destroyed in reverse, so the context also goes after everything
    // that uses it.
    HeadlessContext m_gl;
    Qv::Graphics m_graphics;
    std::unique_ptr<effecttest::Loaded> m_loaded;
    Qv::PlaneTexture* m_texture = nullptr;
};

// Writes the quad (x0, y0)-(x1, y1) in clip space, with texture coordinates
// over the whole texture, into the current set and sets one triangle range.
template<class Index>
void writeQuad(Renderable& r, Qv::GraphicsContext& context, float x0, float y0, float x1, float y1)
{
    // The type Index must agree with the index type of the renderable, since the pointer is cast
    // without a check. The null checks below leave the function before anything is copied.
    float* v = static_cast<float*>(r.lockVertexStream(context, 0));
    Index* i = static_cast<Index*>(r.lockIndexStream(context));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(i, nullptr);
    // Four vertices of five floats are 80 bytes, exactly the capacity of the stream. The
    // coordinates 0.25 and 0.75 are the texel centres of a texture two texels wide.
    const float vertices[20] = {x0, y0, 0, 0.25f, 0.25f, x1, y0, 0, 0.75f, 0.25f,
                                x0, y1, 0, 0.25f, 0.75f, x1, y1, 0, 0.75f, 0.75f};
    std::memcpy(v, vertices, sizeof vertices);
    // The triangles (0, 1, 2) and (3, 2, 1) share the diagonal from 1 to 2 and wind the same way.
    const Index indices[6] = {0, 1, 2, 3, 2, 1};
    std::memcpy(i, indices, sizeof indices);
    // Both streams are unmapped before any draw, because OpenGL does not allow drawing from a
    // buffer that is still mapped.
    r.unlockVertexStream(context, 0);
    r.unlockIndexStream(context);
    // Ranges stay from one frame to the next and just two fit, so without this a third call would
    // fail to add its range.
    r.clearDrawRanges();
    r.addDrawRange(Renderable::PrimitiveTriangles, 0, 6);
}

TEST(DynamicRenderableGlTest, IndexedQuadsOfBothIndexSizesDraw)
{
    QuadDrawing d;
    ASSERT_TRUE(d.ok());
    Qv::GraphicsContext& context = d.context();
    std::unique_ptr<Renderable> left = d.quad(Renderable::Index16);
    std::unique_ptr<Renderable> right = d.quad(Renderable::Index32);
    // The frame: advance, write, set the range; then the scene draws.
    left->advanceSet();
    writeQuad<u16>(*left, context, -0.875f, -0.5f, -0.125f, 0.5f);
    right->advanceSet();
    writeQuad<u32>(*right, context, 0.125f, -0.5f, 0.875f, 0.5f);
    d.draw(*left);
    d.draw(*right);
    const zztest::gl::Image image = d.image();
    EXPECT_TRUE(zztest::gl::matchesReference(image, "dynamic_quads"));
    // Each quad spans the four texels from their centres (filtered between
    // them), the texture's first row at the bottom: near each corner its
    // texel's colour dominates. Between the quads the frame stays black.
    struct Corner {
        int x, y;
        bool r, g, b;
    };
    // Clip x from -0.875 to -0.125 covers columns 2 to 13 of 32, since (-0.875 + 1) x 16 = 2, and
    // the right quad covers 18 to 29. Both cover rows 8 to 23. Image rows count from the top, so
    // the texture's first row, red and green, is found at row 23.
    for (const Corner c : {Corner{2, 23, true, false, false}, Corner{13, 23, false, true, false},
                           Corner{18, 8, false, false, true}, Corner{29, 8, true, true, true}}) {
        const u8* p = image.at(c.x, c.y);
        for (int k = 0; k < 3; ++k) {
            // White lights all three channels, while the other corners light one each. The wide
            // gap between 80 and 150 leaves room for filtering between texels.
            const bool lit = k == 0 ? c.r : k == 1 ? c.g : c.b;
            EXPECT_TRUE(lit ? p[k] > 150 : p[k] < 80) << image.pixelText(c.x, c.y) << " at " << c.x << ", " << c.y;
        }
    }
    EXPECT_EQ(image.pixelText(16, 16), "(0, 0, 0, 255)");
    EXPECT_EQ(context.getCachedStates().vertexAttribArrays, 0u);
    // Starts at -1 so that a 0 must have come from OpenGL and not from the initial value.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    left->removeFrom(context);
    right->removeFrom(context);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(DynamicRenderableGlTest, DrawsThePreviousSetWhenAsked)
{
    QuadDrawing d;
    ASSERT_TRUE(d.ok());
    Qv::GraphicsContext& context = d.context();
    std::unique_ptr<Renderable> r = d.quad(Renderable::Index16);
    // Set 0 holds a quad on the left, set 1 one on the right.
    writeQuad<u16>(*r, context, -1.0f, -1.0f, 0.0f, 1.0f);
    r->advanceSet();
    writeQuad<u16>(*r, context, 0.0f, -1.0f, 1.0f, 1.0f);
    // The current set is 1, so the draw must take its vertices from set 0 and fill the left half.
    // Both sets use the same draw range, which belongs to the renderable and not to a set.
    r->setDrawPreviousSet(true);
    d.draw(*r);
    zztest::gl::Image image = d.image();
    EXPECT_NE(image.pixelText(8, 16), "(0, 0, 0, 255)");
    EXPECT_EQ(image.pixelText(24, 16), "(0, 0, 0, 255)");
    r->setDrawPreviousSet(false);
    d.draw(*r);
    image = d.image();
    // The frame is not cleared between the draws, so the left half still shows the first quad and
    // only the right half says anything about the second draw.
    EXPECT_NE(image.pixelText(24, 16), "(0, 0, 0, 255)");
    r->removeFrom(context);
}

TEST(DynamicRenderableGlTest, EmptyRangesAndFailedMapsDrawNothing)
{
    QuadDrawing d;
    ASSERT_TRUE(d.ok());
    Qv::GraphicsContext& context = d.context();
    std::unique_ptr<Renderable> r = d.quad(Renderable::Index16);
    // A quad over the whole frame, so a single pixel in the middle is enough to tell whether
    // anything was drawn.
    writeQuad<u16>(*r, context, -1.0f, -1.0f, 1.0f, 1.0f);
    // The pass is opened by hand instead of through draw(), which keeps the material's own OpenGL
    // calls outside the stretch that is counted.
    d.material().begin(context, 0);
    Qv::PassParameters* pass = d.material().beginPass(context, 0);
    ASSERT_NE(pass, nullptr);

    // Ranges of count 0 only: not one OpenGL call (a buffer bound before
    // stays bound, no state call is counted).
    r->clearDrawRanges();
    r->addDrawRange(Renderable::PrimitiveTriangles, 0, 0);
    r->addDrawRange(Renderable::PrimitiveTriangles, 3, 0);
    GLuint sentinel = 0;
    glGenBuffers(1, &sentinel);
    glBindBuffer(GL_ARRAY_BUFFER, sentinel);
    // Set to zero right before the render call, because making and binding the sentinel buffer are
    // OpenGL calls too.
    zztest::gl::resetGlCallCounts();
    r->render(d.graphics(), pass, identities, 0);
    EXPECT_EQ(zztest::gl::glCallCounts().total(), 0);
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, GLint(sentinel));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &sentinel);
    d.material().endPass(context, 0);
    d.material().end(context, 1);
    EXPECT_EQ(d.image().pixelText(16, 16), "(0, 0, 0, 255)");

    // A stream that does not exist cannot be mapped; the frame it was for
    // draws nothing, the next one draws again.
    r->clearDrawRanges();
    r->addDrawRange(Renderable::PrimitiveTriangles, 0, 6);
    EXPECT_EQ(r->lockVertexStream(context, 1), nullptr);
    EXPECT_EQ(r->lockVertexStream(context, -1), nullptr);
    d.draw(*r);
    EXPECT_EQ(d.image().pixelText(16, 16), "(0, 0, 0, 255)");
    // Three advances go through sets 1 and 2 back to set 0, whose quad was written at the start.
    // Advancing also ends the frame that the failed map had spoiled, and the draw range added
    // above is still in place.
    r->advanceSet();
    r->advanceSet();
    r->advanceSet();
    d.draw(*r);
    EXPECT_NE(d.image().pixelText(16, 16), "(0, 0, 0, 255)") << "set 0 again, mapped and written before";
    r->removeFrom(context);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(DynamicRenderableGlTest, JoinsASceneAsItsOwnNodeAndSurface)
{
    QuadDrawing d;
    ASSERT_TRUE(d.ok());
    Qv::GraphicsContext& context = d.context();
    Qv::Fp::PerspectiveCamera camera;
    rendertest::lookDownZ(camera);
    Qv::Fp::Scene scene;
    scene.add(camera);
    scene.setCurrentCamera(0);
    // Made without an upload, unlike quad(), because here the scene has to upload its nodes
    // itself.
    std::unique_ptr<Renderable> r = quadRenderable(Renderable::Index16);
    r->setMaterial(d.material());
    EXPECT_EQ(r->nSurfaces(), 1);
    EXPECT_EQ(r->surface(0), static_cast<Qv::Fp::RenderableSurface*>(r.get()));
    // The renderable is its own single surface and returns itself for whatever index is asked.
    EXPECT_EQ(r->surface(5), r->surface(0));
    EXPECT_EQ(r->material(), &d.material());
    // The node two units in front of the camera; its quad in its own space.
    r->setMatrix(rendertest::placed(0, 0, -2));
    r->addTo(scene);
    Qv::materialRepository.updateMaterialManagers();
    scene.upload(context, false);
    ASSERT_NE(words(context, *r, 2)[1], 0u) << "the scene's upload made the buffer sets";

    r->advanceSet();
    writeQuad<u16>(*r, context, -0.5f, -0.5f, 0.5f, 0.5f);
    d.graphics().lock();
    context.syncCachedStates();
    scene.render(d.graphics(), Qv::RenderFlags());
    const zztest::gl::Image image = d.image();
    // At distance 2 and 90 degrees the view is 4 units wide, so a quad of 1 unit covers 8 of the
    // 32 pixels, from 12 to 19 both ways. Column 9 and row 4 lie outside it.
    EXPECT_NE(image.pixelText(16, 16), "(0, 0, 0, 255)");
    EXPECT_EQ(image.pixelText(9, 16), "(0, 0, 0, 255)") << "a quarter of the view wide at 90 degrees";
    EXPECT_EQ(image.pixelText(16, 4), "(0, 0, 0, 255)");

    // Read before the removal, which clears the words. The scene uploaded once, so its single
    // removeFrom() has to delete the buffers.
    const u32 buffer = words(context, *r, 1)[1];
    scene.removeFrom(context);
    EXPECT_FALSE(glIsBuffer(buffer));
    // The renderable is declared after the scene and so is destroyed before it. It has to leave
    // the scene first, or the scene would keep a pointer to a dead node.
    r->removeFrom(scene);
    scene.remove(camera);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(DynamicRenderableTest, BoundsAndRayTestsStop)
{
    // The renderable is passed as its own node argument, as it is both node and surface.
    Renderable r;
    Qv::BoundingSphere_float sphere;
    const Qv::Fp::RenderableSurface* hit = nullptr;
    EXPECT_DEATH(r.getBoundingSphere(r, sphere), "no bounding sphere");
    EXPECT_DEATH(r.intersectSegmentMin(r, Qv::Point3_float(0, 0, 0), Qv::Vector3_float(0, 0, 1), hit), "no ray test");
    EXPECT_DEATH(r.removeSurface(0), "cannot be removed");
}

// ---------------------------------------------------------------- font globals

TEST(FontGlobalsTest, RegisterListsEachTextOnceInOrder)
{
    // The text objects are only compared by address.
    char texts[3];
    // Three bytes of one array give three distinct addresses. Nothing may be called through these
    // pointers, because no text object exists behind them.
    auto* a = reinterpret_cast<Qv::RenderableTextBase*>(&texts[0]);
    auto* b = reinterpret_cast<Qv::RenderableTextBase*>(&texts[1]);
    auto* c = reinterpret_cast<Qv::RenderableTextBase*>(&texts[2]);
    Qv::RenderableRegister reg;
    reg.registerRenderable(*a);
    reg.registerRenderable(*b);
    // The second registration of a is ignored, so the count below is 3 and not 4.
    reg.registerRenderable(*a);
    reg.registerRenderable(*c);
    ASSERT_EQ(reg.getRenderables().getCount(), 3);
    reg.unRegisterRenderable(*a);
    // Removing a text that is no longer listed does nothing. The others keep their order, so b
    // moves to the front.
    reg.unRegisterRenderable(*a);
    ASSERT_EQ(reg.getRenderables().getCount(), 2);
    EXPECT_EQ(reg.getRenderables()[0], b);
    EXPECT_EQ(reg.getRenderables()[1], c);
    // The engine's globals stand empty.
    EXPECT_EQ(Qv::fontManager.getRenderables().getCount(), 0);
    EXPECT_EQ(Qv::fontManager.m_fonts.getCount(), 0);
    EXPECT_EQ(Qv::FontResource::m_resourceCatalog.getFirst(), nullptr);
    EXPECT_EQ(Qv::vertexIndexCache.getCount(), 0);
}

} // namespace
