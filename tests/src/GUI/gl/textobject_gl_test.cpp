// Text objects drawn on a headless context: "Hello world" in our sample
// font (DejaVu Sans rendered by our font writer at a line height of 32)
// centred in a 320 x 80 box, against its reference image; a text fitted
// into the box by shrinking from 32.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "GUI/GUI.h"
#include "GUI/RenderableTextObject.h"
#include "base/loadrepository.h"
#include "render/uploadrepository.h"
#include "guitest.h"
#include "render/effectmaterial.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "scene/materialrepository.h"
#include "scene/transformablekinds.h"
#include "support/effects/effectmaterialmodels.h"
#include "support/gl/headlessgl.h"

namespace {

using TC = GUI::cGUITextCreator;
using Qv::u8;

// The text between the QVBEGIN and QVEND markers is the shader that the technique's compile lines
// name. Only the alpha is taken from the texture, the colour comes from the uniform. Depth test
// and culling are off, so neither the depth nor the winding of the glyph quads can hide them.
const std::string textEffect = "uniform highp mat4 worldViewProjection;\n"
                               "uniform sampler2D textureSampler;\n"
                               "uniform lowp vec3 color;\n"
                               "uniform lowp float alpha;\n"
                               "uniform mediump vec4 fadeHorizontal;\n"
                               "uniform mediump vec4 fadeVertical;\n"
                               "varying mediump vec2 v_tex0;\n"
                               "// QVBEGIN vs\n"
                               "attribute highp vec3 pos;\n"
                               "attribute mediump vec2 tex0;\n"
                               "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; v_tex0 = tex0; }\n"
                               "// QVEND\n"
                               "// QVBEGIN ps\n"
                               "precision mediump float;\n"
                               "void main() { gl_FragColor = vec4(color, alpha * texture2D(textureSampler, v_tex0).a); }\n"
                               "// QVEND\n"
                               "technique T { pass P0 { VertexShader = compile vs_2_0 vs(); "
                               "PixelShader = compile ps_2_0 ps(); QvBlend = blend; QvDepthTestEnable = false; "
                               "QvDepthWriteEnable = false; QvCullFace = none; } }\n";

// The text material of the GUI: alpha, color, the fades and the sampler.
ModelTool::EffectMaterialDescription TextMaterial()
{
    ModelTool::EffectMaterialDescription m;
    m.name = "text";
    ModelTool::EffectTechniqueDescription t;
    t.name = "T";
    t.passes = {{std::string("P0"), 0, 1, 2}};
    m.techniques = {t};
    // The names are what a text object looks its parameters up by. An outlineColor is left out,
    // and the test of the material instance expects -1 for its index. The sampler gets no value
    // here, while alpha 1 and white are defaults that a text can override.
    m.parameters = {ModelTool::EffectParameterDescription::float1("alpha", 1.0f),
                    ModelTool::EffectParameterDescription::float3("color", 1.0f, 1.0f, 1.0f),
                    ModelTool::EffectParameterDescription::float4("fadeHorizontal", 0, 0, 0, 0),
                    ModelTool::EffectParameterDescription::float4("fadeVertical", 0, 0, 0, 0),
                    ModelTool::EffectParameterDescription::noValue("textureSampler", 8)};
    // Index into the blobs that the model is built with; TextDrawing puts textEffect into blob 0
    // to match.
    m.effectSourceIndex = 0;
    return m;
}

// Draws the text's mesh through its material with the box's top-left
// corner at the top-left corner of a frame of 3.2 x 0.8 units.
zztest::gl::Image DrawText(Qv::Graphics& graphics, Qv::GraphicsContext& context, cRenderableTextObject& text)
{
    graphics.lock();
    context.syncCachedStates();
    // Opaque black behind white text makes a pixel's red value the glyph's coverage, which the
    // tests count as lit above 128.
    graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
    graphics.clear(3);
    Qv::materialRepository.updateMaterialManagers();
    // Clip space is 2 wide and 2 high, so the factors are 2 / 3.2 = 0.625 and 2 / 0.8 = 2.5. With
    // the shift by (-1, 1) the origin lands in the frame's top-left corner, and (3.2, -0.8) in the
    // bottom-right one.
    const float sx = 2.0f / 3.2f, sy = 2.0f / 0.8f;
    const float toClip[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    float matrices[48];
    // All three matrices handed to the mesh are the same clip transform. Its own world matrix is
    // not passed on, so a text is drawn at the same place in the frame wherever it stands in the
    // world. SampleGui relies on that to compare a text placed at (-1.6, 0.4) with the same
    // reference.
    for (int i = 0; i < 3; ++i)
        std::memcpy(matrices + 16 * i, toClip, sizeof toClip);
    Qv::EffectMaterial& material = *text.GetMaterial();
    // begin tells how many passes there are; each beginPass needs its endPass, and end takes the
    // same count back.
    const Qv::s32 passes = material.begin(context, 0);
    for (Qv::s32 p = 0; p < passes; ++p) {
        text.GetMesh().render(graphics, material.beginPass(context, p), matrices, 0);
        material.endPass(context, p);
    }
    material.end(context, passes);
    // Turns the vertex attribute arrays off again, so that those the mesh used are not left on for
    // whatever is drawn next in this context.
    context.setVertexAttribArrayEnable(0);
    return zztest::gl::readBack(context);
}

// Starts the GUI on a 320 x 80 context with a material built in memory and a font baked on the
// spot, so the tests depend on no GUI data of the program. NewText gives a text whose box fills
// the frame, and Draw renders it and reads the pixels back.
class TextDrawing : public guitest::GuiTest {
protected:
    static constexpr int Width = 320;
    static constexpr int Height = 80;

    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        m_Gl = std::make_unique<zztest::gl::HeadlessContext>(Width, Height);
        // A skip here leaves SetUp and the test body is not run, but TearDown still is. The
        // members made further down are null then, and resetting them does nothing.
        if (!m_Gl->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        m_Graphics = std::make_unique<Qv::Graphics>(m_Gl->context());
        std::vector<std::vector<u8>> blobs = effecttest::blobs();
        // The other blobs stay as the helper made them; only the source that TextMaterial refers
        // to by index 0 is replaced.
        blobs[0] = effecttest::bytesOf(textEffect);
        m_Loaded = std::make_unique<effecttest::Loaded>(effecttest::model({TextMaterial()}, effecttest::programs(), blobs));

        auto* holder = new guitest::TestParamHolder;
        // The font is written to the temp folder further down and then asked for by its bare name,
        // so the GUI's path has to be that same folder.
        holder->path = Qv::PureString(guitest::tempFolder().c_str());
        holder->context = &m_Gl->context();
        holder->graphics = m_Graphics.get();
        Start(holder);

        // Our sample font: DejaVu Sans at a line height of 32.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        ASSERT_TRUE(in) << "fonts-dejavu-core is installed by tools/setup.sh";
        const std::vector<std::uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        GuiFontTool::BakeOptions options;
        options.lineHeight = 32;
        // Printable ASCII, space to tilde, 95 codes. The texts of these tests must stay within it,
        // as the font has no other glyphs.
        for (std::uint32_t c = 32; c <= 126; ++c)
            options.codes.push_back(c);
        GuiFontTool::FontImage image;
        std::string reason;
        ASSERT_TRUE(GuiFontTool::bakeTrueType(ttf, options, image, reason)) << reason;
        guitest::writeTempFile("sans32.fnt", GuiFontTool::writeFontFile(image));
        GUI::cGUIFontStorage& fonts = GUI::gGUI.GetGraphicsLib().GetFonts();
        ASSERT_TRUE(fonts.CreateQVFont(Qv::PureString("sans32.fnt")));
        m_Font = fonts.ClaimFont(fonts.ClaimFontIndex(Qv::PureString("sans32.fnt")));
        ASSERT_TRUE(m_Font->IsUploaded()) << "uploaded at once on creation";
    }
    void TearDown() override
    {
        // The GUI was given plain pointers to the context and the graphics, so it is shut down
        // while both still exist. The rest goes in reverse order of creation, with the context
        // last, as the others were made on top of it.
        GUI::gGUI.Shutdown();
        m_Loaded.reset();
        m_Graphics.reset();
        m_Gl.reset();
    }

    cRenderableTextObject* NewText()
    {
        // The last argument of InitBox switches on the snapping of the world position to whole
        // pixels; the test of the world placement also tries it switched off.
        cRenderableTextObject* text = GUI::gGUI.GetGraphicsLib().GetTextObject(0, false);
        // The box is the whole 3.2 x 0.8 units (100 pixels a unit).
        text->InitBox(m_Font, 0.0f, 0.0f, 3.2f, 0.8f, Qv::Matrix_float::identity, 32.0f, &m_Loaded->material(0),
                      true);
        // A test below sets the same alpha once more and expects no change, so it depends on this
        // value.
        text->SetAlpha(1.0f);
        return text;
    }

    zztest::gl::Image Draw(cRenderableTextObject& text) { return DrawText(*m_Graphics, m_Gl->context(), text); }

    std::unique_ptr<zztest::gl::HeadlessContext> m_Gl;
    std::unique_ptr<Qv::Graphics> m_Graphics;
    std::unique_ptr<effecttest::Loaded> m_Loaded;
    GUI::cGUIBasicFont* m_Font = nullptr;
};

} // namespace

TEST_F(TextDrawing, HelloWorldCentredInTheBoxMatchesItsReference)
{
    cRenderableTextObject* text = NewText();
    const Qv::Ucs2 hello = guitest::ucs2("Hello world");
    // At 100 pixels a unit the line is 0.32 high in a box of 0.8, which leaves 0.24 above and
    // below: rows 24 to 56 of the frame.
    text->SetText(hello, TC::ALIGN_CENTER, TC::ALIGN_CENTER, 0.0f, true, 0.0f);
    ASSERT_TRUE(text->HasText());
    const TC::sTextInfo& info = text->GetTextInfo();
    EXPECT_EQ(info.m_LineCount, 1);
    EXPECT_GT(info.m_X, 0.0f);
    EXPECT_FLOAT_EQ(info.m_Y, 0.24f) << "(0.8 - 0.32) / 2";
    const zztest::gl::Image image = Draw(*text);
    // The reference is shared with SampleGui's test, so a change to how texts are drawn has to
    // suit both.
    EXPECT_TRUE(zztest::gl::matchesReference(image, "gui_hello_world"));
    // Glyph pixels inside the text's measured box, none outside it.
    int inside = 0, outside = 0;
    const int left = static_cast<int>(info.m_X * 100.0f), right = static_cast<int>((info.m_X + info.m_Width) * 100.0f);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const bool lit = image.at(x, y)[0] > 128;
            // One pixel of margin on each side of the measured box allows for smoothed glyph
            // edges: rows 24 to 56 become 23 to 57.
            const bool within = x >= left - 1 && x <= right + 1 && y >= 23 && y <= 57;
            (within ? inside : outside) += lit ? 1 : 0;
        }
    // Without this lower bound an empty picture would pass, as it has no lit pixel outside the box
    // either.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextDrawing, ScaleTextShrinksFromThirtyTwoUntilTheTextFits)
{
    cRenderableTextObject* text = NewText();
    const Qv::Ucs2 longer = guitest::ucs2("A much longer text that has to shrink to fit inside the box");
    // 32 is the size to start from and 12 the smallest allowed.
    text->SetScaleText(longer, TC::ALIGN_CENTER, TC::ALIGN_CENTER, 32.0f, 12.0f, 0.0f, true, 0.0f);
    const int size = text->GetFittedSize();
    // The expected size: the largest of 32, 30, ... whose measurement fits.
    int expected = 12;
    // Redoes the search with the text creator's plain measurement, in steps of 2 from the top, so
    // the first size that fits is the largest one.
    for (int s = 32; s >= 12; s -= 2) {
        TC::sTextInfo info;
        GUI::gGUI.GetTextCreator().GetTextInfo(info, longer, m_Font, s, 3.2f, 0.8f, TC::ALIGN_CENTER, TC::ALIGN_CENTER,
                                               0.0f, true, 0.0f, true);
        // A centred text that is too large for the box starts at a negative x or y, hence the
        // checks on both sides. The 0.01 is one pixel at 100 pixels a unit, so a text that touches
        // the edge still counts as fitting.
        if (!info.m_Forced && info.m_X >= 0 && info.m_Y >= 0 && info.m_X + info.m_Width - 0.01f < 3.2f &&
            info.m_Y + info.m_Height - 0.01f < 0.8f) {
            expected = s;
            break;
        }
    }
    EXPECT_EQ(size, expected);
    EXPECT_LT(size, 32);
    EXPECT_GE(size, 12);
    const zztest::gl::Image image = Draw(*text);
    int lit = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            lit += image.at(x, y)[0] > 128 ? 1 : 0;
    // What the glyphs look like is not compared here; the count only shows that the shrunk text
    // reaches the screen at all.
    EXPECT_GT(lit, 200) << "the fitted text is drawn";
}

TEST_F(TextDrawing, MaterialInstanceAlphaAndWorldPlacement)
{
    cRenderableTextObject* text = NewText();
    Qv::EffectMaterial* own = text->GetMaterial();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &m_Loaded->material(0)) << "an instance of its own";
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(text->GetParameterIndex(i), 0) << "alpha, color and the fades exist";
    EXPECT_EQ(text->GetParameterIndex(4), -1) << "no outlineColor in this material";
    // Setting the alpha it already has does not mark the material changed.
    text->TakeMaterialChanged();
    text->SetAlpha(1.0f);
    EXPECT_FALSE(text->TakeMaterialChanged());
    text->SetAlpha(0.25f);
    EXPECT_TRUE(text->TakeMaterialChanged());

    // A second Init with another text material of the pool key keeps the
    // first instance and takes only the render priority.
    Qv::EffectMaterial& other = static_cast<Qv::EffectMaterial&>(*m_Loaded->material(0).clone());
    other.m_priority = 77;
    text->InitBox(m_Font, 0.0f, 0.0f, 3.2f, 0.8f, Qv::Matrix_float::identity, 32.0f, &other, true);
    EXPECT_EQ(text->GetMaterial(), own);
    EXPECT_EQ(own->getPriority(), 77);
    delete &other;

    // The world position snaps to whole pixels unless asked not to.
    Qv::Matrix_float world = Qv::Matrix_float::identity;
    // At 100 pixels a unit these are 12.3456 and -55.55 pixels. The results 0.12 and -0.55 show
    // that the fraction is cut off toward zero: rounding to the nearest pixel would give -0.56 for
    // the second.
    world.m[12] = 0.123456f;
    world.m[13] = -0.5555f;
    text->SetWorldMatrix(world);
    EXPECT_FLOAT_EQ(text->GetMesh().getWorldMatrix().m[12], 0.12f);
    EXPECT_FLOAT_EQ(text->GetMesh().getWorldMatrix().m[13], -0.55f);
    // The same box with snapping switched off: the position must now come through unchanged.
    text->InitBox(m_Font, 0.0f, 0.0f, 3.2f, 0.8f, Qv::Matrix_float::identity, 32.0f, &m_Loaded->material(0), false);
    text->SetWorldMatrix(world);
    EXPECT_FLOAT_EQ(text->GetMesh().getWorldMatrix().m[12], 0.123456f);
}

namespace {

// The GUI started from the program's own GUI data on a headless context.
class SampleGui : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        // The same size as in TextDrawing, since the picture is compared with the same reference
        // image.
        m_Gl = std::make_unique<zztest::gl::HeadlessContext>(320, 80);
        if (!m_Gl->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        m_Graphics = std::make_unique<Qv::Graphics>(m_Gl->context());
        auto* holder = new guitest::TestParamHolder;
        holder->path = Qv::PureString(ZZ_GUI_DATA_DIR);
        // The GUI reads this file from the data folder at start; the models, fonts, textures and
        // the animation checked in the test come from there.
        holder->initConfig = Qv::PureString("preinit.cfg");
        holder->context = &m_Gl->context();
        holder->graphics = m_Graphics.get();
        // Both repositories are members of the fixture and not locals, so they are still there
        // when TearDown shuts the GUI down.
        holder->load = &m_Load;
        holder->upload = &m_Upload;
        Start(holder);
    }
    void TearDown() override
    {
        // The GUI goes first, while the graphics and the context it was given still exist.
        GUI::gGUI.Shutdown();
        m_Graphics.reset();
        m_Gl.reset();
    }
    std::unique_ptr<zztest::gl::HeadlessContext> m_Gl;
    std::unique_ptr<Qv::Graphics> m_Graphics;
    Qv::LoadRepository m_Load;
    Qv::UploadRepository m_Upload;
};

} // namespace

TEST_F(SampleGui, StartsFromThePreInitFileAndDrawsHelloWorld)
{
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    // This number follows the program's GUI data: a model added there or taken away changes it,
    // and the list in the message with it. The panel has to stay first, because the checks below
    // take it as node 0.
    ASSERT_EQ(lib.GetModelNodes().getCount(), 21)
        << "the panel, the two icon models, the context bar's shortcut button, the text material's model, "
           "the four offer-popup models, the legal popups' button, the hot-seat result card, the trophy "
           "screen's trophy, the booster popups' group, the booster tile, the challenge row, the trophy list's "
           "row, the multi-offer tile, and the pause shortcut, carousel icon, store panel and menu button models "
           "that each copy's own material needs";
    const cGraphicsLib::sModelNode& panel = lib.GetModelNodes()[0];
    EXPECT_TRUE(panel.m_Loaded);
    EXPECT_EQ(panel.m_FreeInstances.getCount(), 2) << "Num = 2: the source and one clone";
    EXPECT_NE(panel.m_Model->findSpaceByName(Qv::PureString("TitleRect")), nullptr);
    ASSERT_NE(lib.GetTextMaterial(0), nullptr) << "bound by the upload";
    EXPECT_EQ(lib.GetTextMaterial(0)->getPriority(), 100);
    ASSERT_EQ(lib.GetAnimationNodes().getCount(), 1);
    EXPECT_TRUE(lib.GetAnimationNodes()[0].m_Loaded);
    GUI::cGUIFontStorage& fonts = lib.GetFonts();
    ASSERT_EQ(fonts.GetCount(), 2);
    GUI::cGUIBasicFont* sans = fonts.ClaimFont(fonts.ClaimFontIndex(Qv::PureString("gui_sans.fnt")));
    GUI::cGUIBasicFont* main = fonts.ClaimFont(fonts.ClaimFontIndex(Qv::PureString("main")));
    ASSERT_NE(sans, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(sans->IsUploaded());
    // 0xE9 is an accented e, outside ASCII, so a font baked from ASCII alone would fail here.
    EXPECT_TRUE(main->HasGlyph(0xE9)) << "the small font has Latin-1";
    EXPECT_FLOAT_EQ(main->m_LineHeight, 20.0f);
    // The folder and the file name are joined as they are, so ZZ_GUI_DATA_DIR has to end with a
    // slash. The texture is stored under this full string, and the bare name finds nothing.
    const std::string texture = std::string(ZZ_GUI_DATA_DIR) + "panel.qvt";
    EXPECT_NE(lib.GetPreloadedTextureByName(Qv::PureString(texture.c_str())), nullptr);
    EXPECT_EQ(lib.GetPreloadedTextureByName(Qv::PureString("panel.qvt")), nullptr) << "found by the full path";

    // Model instances: the two prepared ones, then a clone.
    cGraphicsLib::sModelRef a = lib.GetModel(0);
    cGraphicsLib::sModelRef b = lib.GetModel(0);
    EXPECT_TRUE(a.m_Instance && b.m_Instance && a.m_Instance != b.m_Instance);
    EXPECT_FALSE(a.m_Instance->m_Source) << "the last pushed first";
    cGraphicsLib::sModelRef c = lib.GetModel(0);
    EXPECT_TRUE(c.m_Instance->IsUploaded()) << "a clone made on demand is uploaded at once";
    lib.ReleaseModel(c);
    lib.ReleaseModel(b);
    lib.ReleaseModel(a);

    // Hello world with the sample font and the text material, as drawn by
    // the test material above.
    cRenderableTextObject* text = lib.GetTextObject(0, false);
    // The panel's rectangle: the box covers it, its top-left corner at
    // (-1.6, 0.4) from the rectangle's centre.
    auto* rectangle = dynamic_cast<Qv::Fp::Transformable_MaxRectangle*>(
        panel.m_Model->findSpaceByName(Qv::PureString("TitleRect")));
    // The cast gives null if the node is missing or is not a rectangle, and Init below needs a
    // real one.
    ASSERT_NE(rectangle, nullptr);
    text->Init(sans, rectangle, 32.0f, lib.GetTextMaterial(0), true);
    EXPECT_FLOAT_EQ(text->GetBoxWidth(), 3.2f);
    EXPECT_FLOAT_EQ(text->GetBoxHeight(), 0.8f);
    // The rectangle is centred on its origin, so the top-left corner is half its size away: -3.2 /
    // 2 = -1.6 and 0.8 / 2 = 0.4.
    EXPECT_NEAR(text->GetMesh().getWorldMatrix().m[12], -1.6f, 1e-5);
    EXPECT_NEAR(text->GetMesh().getWorldMatrix().m[13], 0.4f, 1e-5);
    text->SetAlpha(1.0f);
    const Qv::Ucs2 hello = guitest::ucs2("Hello world");
    text->SetText(hello, TC::ALIGN_CENTER, TC::ALIGN_CENTER, 0.0f, true, 0.0f);
    // The program's own font and material have to give the same picture as the baked font and the
    // test material did in TextDrawing.
    EXPECT_TRUE(zztest::gl::matchesReference(DrawText(*m_Graphics, m_Gl->context(), *text), "gui_hello_world"));
}
