// Effect materials on a headless Mesa context: programs built per pass by
// upload, triangles drawn through begin, beginPass, setPass, endPass and end
// and compared with their reference images, the alpha cut-off, restore
// passes, modes, texture units, mirrored culling, the precision rewrite and
// the uploads of integer, bool and matrix parameters and matrix uniforms.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/qvstring.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/texture.h"
#include "rendertestkinds.h"
#include "scene/materialrepository.h"
#include "support/effects/effectmaterialmodels.h"
#include "support/gl/headlessgl.h"
#include "support/logcapture.h"

namespace {

using effecttest::Loaded;
using ModelTool::EffectMaterialDescription;
using ModelTool::EffectParameterDescription;
using ModelTool::EffectPassDescription;
using ModelTool::EffectTechniqueDescription;
using Qv::EffectMaterial;
using Qv::PassParameters;
using Qv::s32;
using Qv::u32;
using Qv::u8;
using rendertest::identities;
using zztest::gl::HeadlessContext;

// Shared text, a vertex section and fragment sections; "color4_t(" in
// constructor position needs the precision rewrite on this compiler.
const std::string commonCode = "#define color4_t lowp vec4\n"
                               "#define tex2D texture2D\n"
                               "uniform highp mat4 worldViewProjection;\n"
                               "uniform lowp vec4 diffuseColor;\n"
                               "uniform lowp float alpha;\n"
                               "uniform sampler2D diffuseMap;\n"
                               "varying mediump vec2 v_tex0;\n"
                               "varying lowp vec4 v_color;\n"
                               "// QVBEGIN vs\n"
                               "attribute highp vec3 pos;\n"
                               "attribute mediump vec2 tex0;\n"
                               "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; v_tex0 = tex0; "
                               "v_color = vec4(1.0); }\n"
                               "// QVEND\n"
                               "// QVBEGIN ps\n"
                               "precision mediump float;\n"
                               "void main() {\n"
                               "    color4_t t = color4_t(tex2D(diffuseMap, v_tex0));\n"
                               "    gl_FragColor = t * diffuseColor;\n"
                               "}\n"
                               "// QVEND\n"
                               "// QVBEGIN flat\n"
                               "precision mediump float;\n"
                               "void main() { gl_FragColor = diffuseColor; }\n"
                               "// QVEND\n";

// The text ends inside an open pass: each caller appends further states, or nothing, and then
// closes the brace. It leaves the cull state to the caller, and fragmentTechnique spells out the
// same states for a section of its own.
const char* const drawPass = "VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps(); "
                             "QvBlend = none; QvDepthTestEnable = false; QvDepthWriteEnable = false; ";

// A model whose raw blob 0 is the source; the material's passes use programs
// 0 and 1 and blob 2 (no file states).
Loaded* load(const std::string& source, const EffectMaterialDescription& material)
{
    // The stock blobs are copied and only entry 0 is replaced, which is the entry materialWith
    // names through effectSourceIndex. The other entries keep their places, so the pass index 2
    // set in technique still points at the blob it expects.
    std::vector<std::vector<u8>> blobs = effecttest::blobs();
    blobs[0] = effecttest::bytesOf(source);
    // The caller owns the returned object; Frame deletes it in its destructor.
    return new Loaded(effecttest::model({material}, effecttest::programs(), blobs));
}

// Builds the description that goes with a technique in the source text. Names and pass counts have
// to agree with that text, so passes are numbered P0, P1 and so on in the order the sources write
// them.
EffectTechniqueDescription technique(const std::string& name, int passes, u32 flags = 0)
{
    EffectTechniqueDescription t;
    t.name = name;
    t.flags = flags;
    for (int p = 0; p < passes; ++p)
        t.passes.push_back(EffectPassDescription{"P" + std::to_string(p), 0, 1, 2});
    return t;
}

// The order of both vectors matters. A technique's place is the index that a mode map refers to,
// and a parameter's place is the index the tests pass to setParameterValue and animatableSet and
// use to read m_parameterUniforms.
EffectMaterialDescription materialWith(std::vector<EffectTechniqueDescription> techniques,
                                       std::vector<EffectParameterDescription> parameters)
{
    EffectMaterialDescription m;
    m.name = "drawn";
    m.techniques = std::move(techniques);
    m.parameters = std::move(parameters);
    m.effectSourceIndex = 0;
    return m;
}

// Interleaved and made of floats only, so one stride of sizeof(Vertex) serves all three attributes
// and each attribute starts at its own member of the first vertex.
struct Vertex {
    float pos[3];
    float tex[2];
    float color[4];
};

// Counter-clockwise as seen: a front face.
const Vertex triangle[3] = {{{-0.8f, -0.8f, 0.0f}, {0.0f, 0.0f}, {1, 0, 0, 1}},
                            {{0.8f, -0.8f, 0.0f}, {1.0f, 0.0f}, {0, 1, 0, 1}},
                            {{0.0f, 0.8f, 0.0f}, {0.5f, 1.0f}, {0, 0, 1, 1}}};

// Draws the triangle with the material as the scene does; the passes drawn.
s32 draw(Qv::Graphics& graphics, const EffectMaterial& material, s32 mode, u32 flags = 0)
{
    Qv::GraphicsContext& context = graphics.getContext();
    // begin answers how many passes to draw. With 0, as for a nearly transparent material or a
    // refused program, the loop is skipped, but end is still called.
    const s32 passes = material.begin(context, mode);
    for (s32 p = 0; p < passes; ++p) {
        // The pass number is added to the mode, so the mode passed in must have its pass part at
        // zero. For mode 0x20 the third pass is 0x22.
        PassParameters* record = material.beginPass(context, mode + p);
        material.setPass(graphics, record, identities, flags);
        u32 mask = 0;
        auto bind = [&](s32 attribute, GLint size, const float* data) {
            // A location is -1 when the pass's vertex shader has no such attribute. It must be
            // skipped: as an unsigned index it would be out of range, and the shift below would be
            // undefined.
            const s32 location = record->m_attributes[attribute];
            if (location < 0)
                return;
            // The pointer goes straight into the triangle array in client memory. GL reads it as
            // an address only while no array buffer is bound; otherwise it would count as an
            // offset into that buffer.
            glVertexAttribPointer(GLuint(location), size, GL_FLOAT, GL_FALSE, sizeof(Vertex), data);
            // The mask has one bit per shader location, not per attribute kind: an attribute at
            // location 2 adds 4.
            mask |= 1u << location;
        };
        bind(PassParameters::AttributePos, 3, triangle[0].pos);
        bind(PassParameters::AttributeTex0, 2, triangle[0].tex);
        bind(PassParameters::AttributeColor, 4, triangle[0].color);
        context.setVertexAttribArrayEnable(mask);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        material.endPass(context, mode + p);
    }
    // The number after the last drawn pass goes to end. In a technique of two drawn passes and a
    // restore pass this is 2, the index of the restore pass, whose states are then applied.
    material.end(context, mode + passes);
    // Switches the arrays off again so that a later draw does not fetch through pointers left over
    // from this one.
    context.setVertexAttribArrayEnable(0);
    return passes;
}

// A 2 x 2 RGBA8 texture in the bitmap repository, uploaded to the context.
class TestTexture {
public:
    TestTexture(Qv::GraphicsContext& context, std::vector<u8> rgba)
        : m_context(context), m_texture(new Qv::PlaneTexture())
    {
        // This reference belongs to the test object and keeps the texture alive whatever else
        // takes and drops references. The destructor gives it back.
        m_texture->addReference();
        m_texture->createPixels(2, 2, Qv::RGBA8, 1, 0);
        // Copies 2 x 2 pixels of 4 bytes, 16 in all, so the vector passed in must hold at least
        // that many.
        std::memcpy(m_texture->m_pixels, rgba.data(), 16);
        Qv::bitmapRepository.add(*m_texture, true);
        m_texture->upload(context, false);
    }
    ~TestTexture()
    {
        // Undoes the constructor in reverse: the context's copy goes first, then the repository
        // entry, and last the reference. The texture is deleted only if dropReference reports that
        // nobody else holds it.
        m_texture->removeFrom(m_context);
        Qv::bitmapRepository.remove(*m_texture);
        if (m_texture->dropReference())
            delete m_texture;
    }
    Qv::PlaneTexture* get() const { return m_texture; }

private:
    // Only a reference is kept, so a TestTexture must end before its context does. The tests
    // declare it after the Frame, and locals are destroyed in reverse order.
    Qv::GraphicsContext& m_context;
    Qv::PlaneTexture* m_texture;
};

// The context with a cleared frame and the material uploaded.
class Frame {
public:
    Frame(const std::string& source, const EffectMaterialDescription& material)
        : m_gl(32, 32), m_graphics(m_gl.context()), m_loaded(load(source, material))
    {
        // The GL state is prepared before anything is uploaded: the lock, then the cached states
        // brought in line with the context, then a clear to opaque black, the colour that the
        // tests take to mean nothing was drawn.
        m_graphics.lock();
        m_gl.context().syncCachedStates();
        m_graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
        m_graphics.clear(3);
        Qv::materialRepository.updateMaterialManagers();
        // This upload builds the programs, so a log capture meant to see its messages has to exist
        // before the Frame. It counts as one upload, which the destructor takes back with one
        // removeFrom.
        this->material().upload(m_gl.context(), false);
    }
    ~Frame()
    {
        // Runs while the context still exists, since members are destroyed only after this body. A
        // test that changes the upload count itself must leave it at one for this call.
        material().removeFrom(m_gl.context());
        delete m_loaded;
    }

    EffectMaterial& material() { return m_loaded->material(0); }
    Qv::Graphics& graphics() { return m_graphics; }
    Qv::GraphicsContext& context() { return m_gl.context(); }
    zztest::gl::Image image() { return zztest::gl::readBack(m_gl.context()); }
    // Reads the frame back anew on each call. In the 32 x 32 frame the triangle covers roughly
    // rows 3 to 28, so pixel (16, 14) lies well inside it whichever end the rows are counted from.
    std::string centre() { return image().pixelText(16, 14); }

private:
    // The order of these members is the order of construction: the context first, then the front
    // end built on it, then the loaded model. Destruction runs the other way, so the context
    // outlives both.
    HeadlessContext m_gl;
    Qv::Graphics m_graphics;
    Loaded* m_loaded;
};

const std::string black = "(0, 0, 0, 255)";

// The colour at the centre, channel by channel, each within one step of the expected value.
void expectCentre(Frame& scene, const std::vector<int>& expected)
{
    // One read-back serves all channels and the failure text. The tolerance of one step is for
    // values that fall between two bytes: 0.5 is 127.5 of 255 and may be stored as 127 or 128. The
    // list may have at most four values, one per byte of the pixel.
    const zztest::gl::Image image = scene.image();
    const u8* pixel = image.at(16, 14);
    int c = 0;
    for (int e : expected) {
        EXPECT_NEAR(int(pixel[c]), e, 1) << "channel " << c << " of " << image.pixelText(16, 14);
        ++c;
    }
}

// A fragment section and technique "T" drawing it in the given number of passes.
std::string fragmentTechnique(const std::string& section, const std::string& body, int passes = 1)
{
    // Returns text to be put after commonCode, which supplies the vertex section vs. The body must
    // end with a line break, or the closing section marker would land on the shader's last line.
    // With several passes, all use the same two sections and so the same program.
    std::string text = "// QVBEGIN " + section + "\nprecision mediump float;\n" + body + "// QVEND\ntechnique T {";
    for (int p = 0; p < passes; ++p)
        text += " pass P" + std::to_string(p) + " { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 " +
                section + "(); QvBlend = none; QvDepthTestEnable = false; QvDepthWriteEnable = false; }";
    return text + " }\n";
}


// Texel times diffuseColor, with blue halved by the 0.5 in that parameter: the blue texel comes
// out near 128, while red and green texels stay at 255. The reference image covers the texture
// coordinates and the placing of the triangle as well.
TEST(EffectMaterialGlTest, TriangleWithColourAndTexture)
{
    Frame scene(commonCode + "technique T { pass P0 { " + drawPass + "QvCullFace = back; } }\n",
                materialWith({technique("T", 1)}, {EffectParameterDescription::float4("diffuseColor", 1, 1, 0.5f, 1),
                                                   EffectParameterDescription::noValue("diffuseMap", 8)}));
    EffectMaterial& m = scene.material();
    // Four texels in memory order: red, green, blue, white.
    TestTexture texture(scene.context(), {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    m.resolveBitmapReferences();
    m.setParameterValue(1, texture.get());
    EXPECT_EQ(draw(scene.graphics(), m, 0), 1);
    EXPECT_TRUE(zztest::gl::matchesReference(scene.image(), "effect_textured_triangle"));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The flat section does not read alpha and blending is off, so a missing triangle can only come
// from the material's own cut-off in begin, not from a transparent colour.
TEST(EffectMaterialGlTest, AlphaBelowAThousandthDrawsNothing)
{
    Frame scene(commonCode + "technique T { pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile "
                             "ps_2_0 flat(); QvBlend = none; QvCullFace = none; } }\n",
                materialWith({technique("T", 1)}, {EffectParameterDescription::float4("diffuseColor", 0, 1, 0, 1),
                                                   EffectParameterDescription::float1("alpha", 0.0005f)}));
    EffectMaterial& m = scene.material();
    // The later animatableSet calls write to index 1, so the test first makes sure that the
    // material takes this parameter as its alpha.
    ASSERT_EQ(m.m_alphaParameter, 1);
    EXPECT_EQ(draw(scene.graphics(), m, 0), 0);
    // A small negative value is cut off as well as a small positive one.
    m.animatableSet(1, -0.0005f);
    EXPECT_EQ(draw(scene.graphics(), m, 0), 0);
    EXPECT_EQ(scene.centre(), black);
    // Exactly a thousandth is already drawn, so the limit itself is not part of the cut-off. The
    // colour is full green because the shader ignores alpha.
    m.animatableSet(1, 0.001f);
    EXPECT_EQ(draw(scene.graphics(), m, 0), 1);
    EXPECT_EQ(scene.centre(), "(0, 255, 0, 255)");
}

// The technique has three passes but begin reports two. Each drawn pass adds 0.25 red, stored as
// 64, so the centre goes from 0 to 64 to 128; alpha is already 255 and stays clamped there.
TEST(EffectMaterialGlTest, RestorePassIsNotDrawnButEndsTheTechnique)
{
    const std::string flat = "VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 flat(); ";
    Frame scene(commonCode + "technique T {\n"
                             "  pass P0 { " + flat + "QvBlend = add; QvDepthWriteEnable = false; QvCullFace = none; }\n"
                             "  pass P1 { " + flat + "QvBlend = add; }\n"
                             "  pass P2 { VertexShader = NULL; PixelShader = NULL; QvBlend = none; "
                             "QvDepthWriteEnable = true; }\n}\n",
                materialWith({technique("T", 3, 1)},
                             {EffectParameterDescription::float4("diffuseColor", 0.25f, 0, 0, 1)}));
    EffectMaterial& m = scene.material();
    // The hint follows the pass's program: passes built from the same two sections give the same
    // value, and a pass without shaders gives 0.
    EXPECT_NE(m.sortHint(scene.context(), 0), 0u);
    EXPECT_EQ(m.sortHint(scene.context(), 1), m.sortHint(scene.context(), 0)); // shared program
    EXPECT_EQ(m.sortHint(scene.context(), 2), 0u);                              // no program for the restore pass
    EXPECT_EQ(draw(scene.graphics(), m, 0), 2);
    // Two additive passes of a quarter red.
    EXPECT_EQ(scene.centre(), "(128, 0, 0, 255)");
    // end applied the restore pass's states.
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    // Starts at the opposite of the expected value, so the check cannot pass unless the query
    // wrote to it.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
}

// A mode holds two numbers: the low four bits are the pass and the bits above them select the
// technique. 0x25 is mode 2, pass 5; mode 2 is looked up in entry 1 of technique 0's map, which
// gives technique 1.
TEST(EffectMaterialGlTest, ModeSelectsTechniqueThroughTheModeMapAndPass)
{
    // Technique 1 has six passes; pass i draws the colour parameter i.
    std::string source = commonCode;
    // Each section c0 to c5 has a uniform of its own, so the six passes need six different
    // programs and the colour drawn tells which pass ran.
    for (int i = 0; i < 6; ++i)
        source += "// QVBEGIN c" + std::to_string(i) + "\nuniform lowp vec4 colour" + std::to_string(i) +
                  ";\nvoid main() { gl_FragColor = colour" + std::to_string(i) + "; }\n// QVEND\n";
    source += "technique Zero { pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 c0(); "
              "QvCullFace = none; } }\ntechnique One {\n";
    for (int i = 0; i < 6; ++i)
        source += "  pass P" + std::to_string(i) + " { VertexShader = compile vs_2_0 vs(); PixelShader = compile "
                                                   "ps_2_0 c" + std::to_string(i) + "(); QvCullFace = none; }\n";
    source += "}\n";
    EffectTechniqueDescription zero = technique("Zero", 1);
    zero.modeMap[1] = 1; // mode 2 draws technique 1
    std::vector<EffectParameterDescription> colours;
    // Parameter 0 is green, parameter 5 is red and those between are black. Red at the centre
    // therefore means pass 5, and green means pass 0.
    for (int i = 0; i < 6; ++i)
        colours.push_back(EffectParameterDescription::float4("colour" + std::to_string(i), i == 5 ? 1.0f : 0.0f,
                                                             i == 0 ? 1.0f : 0.0f, 0.0f, 1.0f));
    Frame scene(source, materialWith({zero, technique("One", 6)}, colours));
    EffectMaterial& m = scene.material();
    EXPECT_EQ(m.techniqueIndexForMode(0x25), 1);
    EXPECT_EQ(m.begin(scene.context(), 0x20), 6);
    // The pass is begun and drawn by hand because the helper draw would go through all six passes,
    // and the result could not be pinned to this one.
    PassParameters* record = m.beginPass(scene.context(), 0x25);
    EXPECT_EQ(u32(record->m_program), m.sortHint(scene.context(), 0x25));
    EXPECT_NE(m.sortHint(scene.context(), 0x25), m.sortHint(scene.context(), 0x24));
    m.setPass(scene.graphics(), record, identities, 0);
    glVertexAttribPointer(GLuint(record->m_attributes[PassParameters::AttributePos]), 3, GL_FLOAT, GL_FALSE,
                          sizeof(Vertex), triangle[0].pos);
    scene.context().setVertexAttribArrayEnable(1u << record->m_attributes[PassParameters::AttributePos]);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    scene.context().setVertexAttribArrayEnable(0);
    EXPECT_EQ(scene.centre(), "(255, 0, 0, 255)");
    // Mode 0 draws technique 0's single pass.
    EXPECT_EQ(draw(scene.graphics(), m, 0), 1);
    EXPECT_EQ(scene.centre(), "(0, 255, 0, 255)");
}

// Units are handed out in parameter order to the parameters that have a texture, and those without
// one come after. Here texA (parameter 2) gets unit 0, texB (5) gets unit 1 and texNone (3) gets
// unit 2, although texNone stands before texB.
TEST(EffectMaterialGlTest, TextureUnitsInParameterOrder)
{
    Frame scene(commonCode + "// QVBEGIN three\nprecision mediump float;\nuniform sampler2D texA;\n"
                             "uniform sampler2D texNone;\nuniform sampler2D texB;\n"
                             "void main() { gl_FragColor = texture2D(texA, v_tex0) + texture2D(texNone, v_tex0) + "
                             "texture2D(texB, v_tex0); }\n// QVEND\n"
                             "technique T { pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile "
                             "ps_2_0 three(); } }\n",
                materialWith({technique("T", 1)},
                             {EffectParameterDescription::float4("diffuseColor", 1, 1, 1, 1),
                              EffectParameterDescription::float1("alpha", 1),
                              EffectParameterDescription::noValue("texA", 8),
                              EffectParameterDescription::noValue("texNone", 8),
                              EffectParameterDescription::float1("unused", 0),
                              EffectParameterDescription::noValue("texB", 8)}));
    EffectMaterial& m = scene.material();
    TestTexture a(scene.context(), std::vector<u8>(16, 10));
    TestTexture b(scene.context(), std::vector<u8>(16, 20));
    m.resolveBitmapReferences();
    m.setParameterValue(2, a.get());
    m.setParameterValue(5, b.get());
    // beginPass alone assigns the units and binds the textures, so everything below can be asked
    // of GL without a draw.
    PassParameters* record = m.beginPass(scene.context(), 0);
    const GLuint program = GLuint(record->m_program);
    // Begins at -1 so that a query that writes nothing is not mistaken for unit 0.
    GLint unit = -1;
    glGetUniformiv(program, record->m_parameterUniforms[2], &unit);
    EXPECT_EQ(unit, 0);
    glGetUniformiv(program, record->m_parameterUniforms[5], &unit);
    EXPECT_EQ(unit, 1);
    GLint bound = 0;
    // The binding query answers for the active unit only, so each unit has to be made active
    // before it is asked.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), a.get()->getTextureObject(scene.context()));
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), b.get()->getTextureObject(scene.context()));
    // The parameter without a texture samples the picture of missing
    // textures, on the unit after the textures that are there.
    glGetUniformiv(program, record->m_parameterUniforms[3], &unit);
    EXPECT_EQ(unit, 2);
    glActiveTexture(GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), scene.context().fallbackTexture(false));
    // Makes unit 0 active again, so that later texture calls do not land on unit 2.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_GE(record->m_parameterUniforms[3], 0);
    // No shader of this program declares a uniform named "unused", so its location is -1, while
    // texNone keeps a real location even without a texture.
    EXPECT_EQ(record->m_parameterUniforms[4], -1);
}

// Whether every drawn pixel of the triangle's inside is magenta or black and
// both show: the picture of missing textures.
::testing::AssertionResult showsMissingPicture(const zztest::gl::Image& image)
{
    // Looks at a block of 7 x 8 pixels that lies wholly inside the triangle. Both colours must
    // occur: black is also the clear colour, so black alone could mean that nothing was drawn.
    // Alpha is not compared.
    int magenta = 0, black = 0;
    for (int y = 14; y < 22; ++y)
        for (int x = 13; x < 20; ++x) {
            const u8* p = image.at(x, y);
            if (p[0] == 255 && p[1] == 0 && p[2] == 255)
                ++magenta;
            else if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                ++black;
            else
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << image.pixelText(x, y);
        }
    if (!magenta || !black)
        return ::testing::AssertionFailure() << magenta << " magenta and " << black << " black pixels";
    return ::testing::AssertionSuccess();
}

// A program the driver refuses leaves the material drawing nothing on that
// context, with one line naming it: no stop at upload or draw.
TEST(EffectMaterialGlTest, ProgramTheDriverRefusesDrawsNothingWithOneLine)
{
    // Must come before the Frame, whose constructor uploads the material and so causes the line.
    zztest::LogCapture log(Qv::log_qv);
    // Both passes use the same section and therefore the same refused program, which is why a
    // single line is expected, naming the first pass, and not one per pass.
    Frame scene(commonCode + fragmentTechnique("bad", "void main() { gl_FragColor = undeclared; }\n", 2),
                materialWith({technique("T", 2)}, {}));
    EXPECT_EQ(scene.material().begin(scene.context(), 0), 0);
    EXPECT_EQ(draw(scene.graphics(), scene.material(), 0), 0);
    EXPECT_EQ(scene.centre(), black);
    ASSERT_EQ(log.countContaining("does not compile or link"), 1);
    EXPECT_EQ(log.countContaining("effect material \"drawn\" of "), 1);
    EXPECT_EQ(log.countContaining("the program of pass \"P0\""), 1);
    // A refused program gives the same hint as a pass that has no program at all.
    EXPECT_EQ(scene.material().sortHint(scene.context(), 0), 0u);
}

// A texture that is missing, and the frame buffer's own texture while it is
// the render target, sample the picture of missing textures: never what
// happens to be bound.
TEST(EffectMaterialGlTest, MissingTexturesAndTheRenderTargetShowThePictureOfMissingTextures)
{
    Frame scene(commonCode + "technique T { pass P0 { " + drawPass + "} }\n",
                materialWith({technique("T", 1)}, {EffectParameterDescription::float4("diffuseColor", 1, 1, 1, 1),
                                                   EffectParameterDescription::float1("alpha", 1),
                                                   EffectParameterDescription::noValue("diffuseMap", 8)}));
    EffectMaterial& m = scene.material();
    m.resolveBitmapReferences();
    // Something else on unit 0, as the glow's target would be.
    TestTexture other(scene.context(), std::vector<u8>(16, 200));
    glActiveTexture(GL_TEXTURE0);
    // Leaves a plain grey texture of value 200 bound. Were the material to leave unit 0 alone,
    // grey pixels would appear and showsMissingPicture would fail on the first of them.
    glBindTexture(GL_TEXTURE_2D, other.get()->getTextureObject(scene.context()));
    ASSERT_EQ(draw(scene.graphics(), m, 0), 1);
    EXPECT_TRUE(showsMissingPicture(scene.image()));

    Qv::FrameBuffer* target = scene.context().addFrameBuffer(Qv::FrameBufferConfig{32, 32, 0, Qv::RGBA8, -1});
    scene.context().setFrameBuffer(*target);
    // Clears to green and not black, so that any pixel the triangle leaves untouched fails the
    // check instead of passing as a black part of the picture.
    glClearColor(0.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Makes the material sample the texture it is drawing into. GL leaves the result of that
    // undefined, so the material has to put the replacement picture in its place.
    m.setParameterValue(2, &target->m_colorTexture);
    ASSERT_EQ(draw(scene.graphics(), m, 0), 1);
    // Read while the target is still set, so that the pixels come from it and not from the back
    // buffer.
    EXPECT_TRUE(showsMissingPicture(zztest::gl::readBack(0, 0, 32, 32)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The parameter points into the frame buffer object, so it is cleared before the object is
    // removed. The back buffer is set first too, so that the target is no longer in use when it
    // goes.
    m.setParameterValue(2, nullptr);
    scene.context().setBackFrameBuffer();
    scene.context().removeFrameBuffer(*target);
}

// The triangle is a front face and the pass culls back faces. The flag 0x40000 makes setPass cull
// front faces instead, so the triangle disappears. The second draw, without the flag, checks that
// the swap does not stick.
TEST(EffectMaterialGlTest, MirroredGeometryCullsTheOtherSide)
{
    const std::string flat = "VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 flat(); ";
    Frame scene(commonCode + "technique T { pass P0 { " + flat + "QvCullFace = back; } }\n",
                materialWith({technique("T", 1)}, {EffectParameterDescription::float4("diffuseColor", 1, 1, 1, 1)}));
    EffectMaterial& m = scene.material();
    draw(scene.graphics(), m, 0, 0x40000);
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_FRONT);
    EXPECT_EQ(scene.centre(), black);
    draw(scene.graphics(), m, 0, 0);
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_BACK);
    EXPECT_EQ(scene.centre(), "(255, 255, 255, 255)");
}

// The vertex section reads vcolor and has no tex0, so one record shows both a located attribute
// and an absent one. The corners are red, green and blue, and the reference image holds their
// blend across the triangle.
TEST(EffectMaterialGlTest, VertexColourThroughVcolor)
{
    Frame scene(commonCode + "// QVBEGIN cvs\nattribute highp vec3 pos;\nattribute lowp vec4 vcolor;\n"
                             "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; v_color = vcolor; }\n"
                             "// QVEND\n// QVBEGIN cps\nprecision mediump float;\n"
                             "void main() { gl_FragColor = v_color; }\n// QVEND\n"
                             "technique T { pass P0 { VertexShader = compile vs_2_0 cvs(); PixelShader = compile "
                             "ps_2_0 cps(); QvCullFace = none; } }\n",
                materialWith({technique("T", 1)}, {}));
    EffectMaterial& m = scene.material();
    PassParameters* record = m.beginPass(scene.context(), 0);
    EXPECT_EQ(record->m_attributes[PassParameters::AttributeColor],
              glGetAttribLocation(GLuint(record->m_program), "vcolor"));
    // The comparison above would also hold if both sides were -1, so the location is checked to be
    // a real one.
    EXPECT_GE(record->m_attributes[PassParameters::AttributeColor], 0);
    EXPECT_EQ(record->m_attributes[PassParameters::AttributeTex0], -1);
    EXPECT_EQ(draw(scene.graphics(), m, 0), 1);
    EXPECT_TRUE(zztest::gl::matchesReference(scene.image(), "effect_vcolor_triangle"));
}

// The material counts its uploads for each context, and the shader manager counts the users of a
// program separately. A second upload raises only the first count, so the program still has one
// reference.
TEST(EffectMaterialGlTest, UploadsAreCountedPerContext)
{
    Frame scene(commonCode + "technique T { pass P0 { " + drawPass + "} }\n",
                materialWith({technique("T", 1)}, {EffectParameterDescription::float4("diffuseColor", 1, 1, 1, 1)}));
    EffectMaterial& m = scene.material();
    Qv::GlslManager& glsl = scene.context().getGlslManager();
    ASSERT_EQ(glsl.getPrograms().getCount(), 1);
    const u32 program = m.sortHint(scene.context(), 0);
    m.upload(scene.context(), false);
    EXPECT_EQ(glsl.getPrograms().getCount(), 1);
    EXPECT_EQ(glsl.getPrograms()[0].references, 1);
    EXPECT_EQ(m.sortHint(scene.context(), 0), program);
    // Balances the second upload only; the program stays until the Frame's own upload is taken
    // back too.
    m.removeFrom(scene.context());
    EXPECT_EQ(m.sortHint(scene.context(), 0), program);
    EXPECT_EQ(glsl.getPrograms()[0].references, 1);
    m.removeFrom(scene.context());
    EXPECT_EQ(m.sortHint(scene.context(), 0), 0u);
    // The entry stays in the manager's list with a count of 0 rather than being taken out, which
    // is why index 0 can still be read here. The upload below brings the same entry back to 1.
    EXPECT_EQ(glsl.getPrograms()[0].references, 0);
    EXPECT_EQ(glsl.getVertexShaders()[0].references, 0);
    m.upload(scene.context(), false); // for the scene's own removeFrom
    EXPECT_EQ(glsl.getPrograms()[0].references, 1);
}

// The rewrite turns what this compiler rejects into plain GLSL types.
TEST(EffectMaterialGlDeathTest, PrecisionRewriteMakesTheShaderCompile)
{
    // This style starts the test binary again for the child process instead of only forking, which
    // matters if a graphics driver has started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // GLSL ES allows a precision qualifier in a declaration but not before a constructor, so the
    // second lowp on this line is the part that is rejected.
    const std::string code = "// QVBEGIN vs\nattribute highp vec4 jointIndices;\nvoid main() {\n"
                             "    lowp ivec4 vm_indices = lowp ivec4(jointIndices);\n"
                             "    gl_Position = vec4(vm_indices);\n}\n// QVEND\n";
    // Filters and compiles the section in a fresh context. The switch is a static shared by all
    // materials, so it is set only around the filtering and put back before the compile, which may
    // end the process.
    auto compile = [&code](bool rewrite) {
        HeadlessContext gl(8, 8);
        EffectMaterial::siOS8HackEnabled = rewrite;
        Qv::String text;
        EffectMaterial::getFilteredShaderCode(Qv::ConstString(code.data(), s32(code.size())), "vs", false, text);
        EffectMaterial::siOS8HackEnabled = false;
        return gl.context().getGlslManager().createVertexShader(Qv::ConstString(text));
    };
    EXPECT_NE(compile(true), 0u);
    // Without the rewrite the compile stops the whole process, so it runs in a child process whose
    // error output must contain the given text.
    EXPECT_DEATH(compile(false), "fatal stop");
}

// Integer and bool parameters reach int, bool and float uniforms; a 3x4
// matrix (four rows of three) and a 4x4 matrix reach mat4 and mat3 uniforms
// the way "world" does.
TEST(EffectMaterialGlTest, IntegerBoolAndMatrixParametersAreUploaded)
{
    // Each channel carries one or two parameters: count 1 / 4 gives 64, the bool selects a matrix
    // entry of 0.5 for 128, the integer 6 reaches a float uniform and 6 / 8 gives 191, and the
    // middle of the mat3 gives 128. Blending is off, so alpha arrives as written.
    const std::string source =
        commonCode + fragmentTechnique("ips", "uniform int count;\nuniform bool on;\nuniform float asFloat;\n"
                                              "uniform mat4 rows;\nuniform mat3 square;\n"
                                              "void main() { gl_FragColor = vec4(float(count) / 4.0, "
                                              "on ? rows[0][3] : 0.0, asFloat / 8.0, square[1][1]); }\n");
    std::vector<float> rows(12, 0.0f);
    // Element 9 is the first number of the fourth row of three. The shader finds it at rows[0][3],
    // so rows in memory become columns in GLSL, which suits shaders that write the vector to the
    // left of the matrix.
    rows[9] = 0.5f; // translation x
    std::vector<float> square(16, 0.0f);
    // Row 1, column 1 of the 4x4 matrix. The mat3 uniform takes the upper left 3x3 part, where
    // this is square[1][1].
    square[5] = 0.5f;
    zztest::LogCapture log(Qv::log_qv);
    Frame scene(source, materialWith({technique("T", 1)},
                                     {EffectParameterDescription::integer("count", 1),
                                      EffectParameterDescription::boolean("on", true),
                                      EffectParameterDescription::integer("asFloat", 6),
                                      EffectParameterDescription::matrix("rows", 3, rows),
                                      EffectParameterDescription::matrix("square", 5, square)}));
    EXPECT_EQ(draw(scene.graphics(), scene.material(), 0), 1);
    expectCentre(scene, {64, 128, 191, 128});
    // No line about the material means that no parameter was left out for not fitting its uniform.
    EXPECT_EQ(log.countContaining("effect material"), 0);
}

// The six matrix uniforms derived from the renderable's matrices and the
// graphics front end's camera: world-view and its inverse and third row,
// the inverse transpose of world, view-projection and the view's inverse.
TEST(EffectMaterialGlTest, DerivedMatrixUniformsAreUploaded)
{
    // Three 4x4 matrices in a row: world at 0, world-view at 16, and at 32 the one that places the
    // triangle. World and world-view are changed independently and do not agree, so a uniform
    // taken from the wrong one shows a wrong colour.
    float matrices[48];
    std::memcpy(matrices, identities, sizeof matrices);
    matrices[0] = matrices[5] = matrices[10] = 2.0f; // world scales by 2
    matrices[16 + 12] = 0.25f;                       // world-view moves by (0.25, 0.5, 0.75)
    matrices[16 + 13] = 0.5f;
    matrices[16 + 14] = 0.75f;
    const std::string body = "uniform mat4 worldView;\nuniform mat4 worldViewInverse;\nuniform vec4 worldViewThirdRow;\n"
                             "uniform mat4 worldInverseTranspose;\nuniform mat4 viewProjection;\n"
                             "uniform mat4 viewInverse;\n"
                             "void main() { gl_FragColor = WHAT; }\n";
    struct Case {
        std::string what;
        std::vector<int> expected;
    };
    // The first case reads the moves: 0.25 gives 64, 0.75 gives 191, and the inverse moves y by
    // -0.5, negated to 128. In the second, the inverse of a scale by 2 is 0.5 or 128, and the
    // camera matrices must have 1 on the diagonal to give 64 and 191.
    const Case cases[] = {
        {"vec4(worldView[0][3], worldViewThirdRow.w, -worldViewInverse[1][3], 1.0)", {64, 191, 128, 255}},
        {"vec4(worldInverseTranspose[0][0], viewProjection[0][0] * 0.25, viewInverse[2][2] * 0.75, 1.0)",
         {128, 64, 191, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string fragment = body;
        fragment.replace(fragment.find("WHAT"), 4, c.what);
        // A new Frame for each case, because the expression is part of the shader text and so
        // needs a program of its own.
        Frame scene(commonCode + fragmentTechnique("mps", fragment), materialWith({technique("T", 1)}, {}));
        Qv::GraphicsContext& context = scene.context();
        PassParameters* record = scene.material().beginPass(context, 0);
        // Done by hand because the helper draw passes the identity matrices to setPass.
        scene.material().setPass(scene.graphics(), record, matrices, 0);
        // Only the third matrix places the triangle: it stays where the identity puts it.
        glVertexAttribPointer(GLuint(record->m_attributes[PassParameters::AttributePos]), 3, GL_FLOAT, GL_FALSE,
                              sizeof(Vertex), triangle[0].pos);
        context.setVertexAttribArrayEnable(1u << record->m_attributes[PassParameters::AttributePos]);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        context.setVertexAttribArrayEnable(0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        expectCentre(scene, c.expected);
    }
}

// A parameter whose uniform has another shape is left out at upload with one
// line naming the material; the pass still draws, the uniform at its default.
TEST(EffectMaterialGlTest, ParameterThatDoesNotFitItsUniformIsSkippedWithOneLine)
{
    // shade is a vec3 but its parameter is a single float, so it is skipped and keeps the zero
    // that GL gives uniforms at link. count fits, and 2 / 4 gives 128 in green, which shows that
    // one bad parameter does not stop the others.
    const std::string source = commonCode + fragmentTechnique("vps", "uniform vec3 shade;\nuniform int count;\n"
                                                                     "void main() { gl_FragColor = vec4(shade, 1.0) + "
                                                                     "vec4(0.0, float(count) / 4.0, 0.0, 0.0); }\n", 2);
    zztest::LogCapture log(Qv::log_qv);
    Frame scene(source, materialWith({technique("T", 2)}, {EffectParameterDescription::float1("shade", 1.0f),
                                                           EffectParameterDescription::integer("count", 2)}));
    EXPECT_EQ(draw(scene.graphics(), scene.material(), 0), 2);
    expectCentre(scene, {0, 128, 0, 255});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Two passes share the program, yet one line is expected. The first captured line is added to
    // a failure message, if there is one.
    ASSERT_EQ(log.countContaining("does not fit"), 1) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(log.countContaining("effect material \"drawn\": the parameter \"shade\" of type 1"), 1);
}

} // namespace
