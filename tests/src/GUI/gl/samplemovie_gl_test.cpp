// The program's sample UI movie drawn on a headless context: loaded from the
// built GUI data (its title from the test's string table), shown and
// processed once, with texts in its dynamic text and its row, against its
// reference image; then the graphics context rebuilt (every GUI resource
// taken off it and uploaded again) and drawn again, still matching once the
// movie is shown again and code has written its texts again.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "base/loadrepository.h"
#include "guitest.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/uploadrepository.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "support/gl/headlessgl.h"

namespace {

using TC = GUI::cGUITextCreator;

zztest::gl::Image Crop(const zztest::gl::Image& image, int x, int y, int width, int height)
{
    zztest::gl::Image out;
    out.width = width;
    out.height = height;
    for (int row = y; row < y + height; ++row)
        out.rgba.insert(out.rgba.end(), image.at(x, row), image.at(x + width, row));
    return out;
}


// The string table of the test: the sample movie's title.
class TitledParamHolder : public guitest::TestParamHolder {
public:
    Qv::PureUcs2 GetText(const Qv::PureString& key) const override
    {
        return key == Qv::PureString("SAMPLE_TITLE") ? Qv::PureUcs2(title) : Qv::PureUcs2();
    }
    Qv::Ucs2 title = guitest::ucs2("Sample");
};

class SampleMovieDrawing : public guitest::GuiTest {
protected:
    static constexpr int Width = 160;
    static constexpr int Height = 120;

    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        m_Gl = std::make_unique<zztest::gl::HeadlessContext>(Width, Height);
        if (!m_Gl->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        m_Graphics = std::make_unique<Qv::Graphics>(m_Gl->context());
        auto* holder = new TitledParamHolder;
        holder->path = Qv::PureString(ZZ_GUI_DATA_DIR);
        holder->initConfig = Qv::PureString("preinit.cfg");
        holder->context = &m_Gl->context();
        holder->graphics = m_Graphics.get();
        holder->load = &m_Load;
        holder->upload = &m_Upload;
        Start(holder);
        // Looking down -z at the panel (3.2 x 2.4 units) from 2 units away.
        m_Camera.set(Qv::Fp::PerspectiveFrustum(float(M_PI / 2), float(Width) / float(Height), 0.1f, 100.0f));
        Qv::Matrix_float at = Qv::Matrix_float::identity;
        at[14] = 2.0f;
        m_Camera.setMatrix(at);
    }
    void TearDown() override
    {
        m_Movie = Qv::SharedPointer<cGUIQVMovie>();
        GUI::gGUI.Shutdown();
        m_Graphics.reset();
        m_Gl.reset();
    }

    // Loaded as a layer loads it: the movie, the library's load, the
    // textures its model names, the upload, then PostInitialize.
    void LoadMovie()
    {
        m_Movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString("sample_movie.cfg")));
        m_Movie->Initialize(m_Load, &Lib(), &m_Scene);
        Lib().Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        Lib().Upload();
        m_Movie->PostInitialize();
    }

    void SetText(const char* path, const char* text)
    {
        auto* node = static_cast<cGUIQVTextNode*>(m_Movie->GetNode(Qv::PureString(path)));
        ASSERT_NE(node, nullptr) << path;
        ASSERT_NE(node->GetTextObject(), nullptr) << path;
        node->GetTextObject()->SetText(guitest::ucs2(text), TC::ALIGN_CENTER, TC::ALIGN_CENTER, 0.0f, true, 0.0f);
    }

    // What code writes into the dynamic text and the row.
    void SetTexts()
    {
        SetText("Root.Value", "1234");
        SetText("Root.Row.Left", "Left");
        SetText("Root.Row.Right", "Right");
    }

    zztest::gl::Image Frame()
    {
        Qv::Graphics& graphics = *m_Graphics;
        graphics.lock();
        m_Gl->context().syncCachedStates();
        graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
        graphics.clear(3);
        Qv::materialRepository.updateMaterialManagers();
        m_Scene.updateOn(m_Gl->context());
        m_Scene.setExplicitCamera(&m_Camera);
        m_Scene.render(graphics, Qv::RenderFlags());
        m_Gl->context().setVertexAttribArrayEnable(0);
        zztest::gl::Image image = zztest::gl::readBack(m_Gl->context());
        graphics.unlock();
        return image;
    }

    cGraphicsLib& Lib() { return GUI::gGUI.GetGraphicsLib(); }
    cGUIManagedGraphicsResourceHandler& Resources() { return Lib().GetResources(); }

    std::unique_ptr<zztest::gl::HeadlessContext> m_Gl;
    std::unique_ptr<Qv::Graphics> m_Graphics;
    Qv::LoadRepository m_Load;
    Qv::UploadRepository m_Upload;
    Qv::Fp::Scene m_Scene;
    Qv::Fp::PerspectiveCamera m_Camera;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

} // namespace

TEST_F(SampleMovieDrawing, MatchesItsReferenceBeforeAndAfterTheContextIsRebuilt)
{
    LoadMovie();
    ASSERT_TRUE(m_Movie->IsLoaded());
    m_Movie->Show();
    auto* picture = static_cast<cGUIQVPlaneNode*>(m_Movie->GetNode("Root.Picture"));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetSpace(), nullptr) << "the picture plane takes pictures";
    SetTexts();
    m_Movie->Process(1.0f / 60.0f);

    const zztest::gl::Image first = Frame();
    EXPECT_TRUE(zztest::gl::matchesReference(first, "gui_sample_movie"));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The context goes away: every resource off it, none left uploaded.
    int resources = 0;
    for (cGUIManagedGraphicsResource* r = Resources().getFirst(); r; r = Resources().nextOf(r), ++resources)
        r->RemoveFrom(m_Gl->context());
    EXPECT_GT(resources, 0);
    for (cGUIManagedGraphicsResource* r = Resources().getFirst(); r; r = Resources().nextOf(r))
        EXPECT_FALSE(r->IsUploaded());
    // Rebuilt: everything uploaded again, and the same picture.
    Resources().Upload(m_Gl->context());
    for (cGUIManagedGraphicsResource* r = Resources().getFirst(); r; r = Resources().nextOf(r))
        EXPECT_TRUE(r->IsUploaded());
    // Before anything is written again the model and the picture plane draw
    // as before (the picture's default texture is bound again by its own
    // upload): the picture's square, which no text covers, is unchanged.
    EXPECT_TRUE(zztest::gl::imagesMatch(Crop(Frame(), 108, 60, 32, 32), Crop(first, 108, 60, 32, 32)));
    // The text meshes come back empty (a text object keeps no text to
    // rebuild them from): the movie is shown again, which writes the static
    // title, and code writes its texts again.
    m_Movie->Hide();
    m_Movie->Show();
    SetTexts();
    m_Movie->Process(1.0f / 60.0f);
    EXPECT_TRUE(zztest::gl::matchesReference(Frame(), "gui_sample_movie"));
    EXPECT_TRUE(zztest::gl::imagesMatch(Frame(), first));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
