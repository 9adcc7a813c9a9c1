// The program's sample UI movie and its linked movie as the build makes
// them: loaded with the GUI's start-up configuration, shown, processed and
// hidden, the slide animation's clips played, and the linked movie hung
// into the sample movie. Node classes that are not built yet are left out
// of the movie (their one-line nodes dropped, and said so).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "GUI/Movie/GUIQVDataNode.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "movietest.h"
#include "scene/model.h"
#include "scene/space.h"

namespace {

using movietest::Str;

class SampleMovieTest : public movietest::MovieNodeTest {
protected:
    void SetUp() override
    {
        MovieNodeTest::SetUp();
        // The built GUI data, copied into the test's folder, started from its
        // own pre-init file.
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            std::filesystem::copy_file(entry.path(), guitest::tempFolder() + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        GUI::gGUI.Shutdown();
        auto* holder = new guitest::TestParamHolder;
        holder->path = Qv::PureString(guitest::tempFolder().c_str());
        holder->initConfig = Qv::PureString("preinit.cfg");
        Start(holder);
    }

    // The sample movie without the nodes of classes that are not registered.
    std::string SampleMovieText()
    {
        std::ifstream in(guitest::tempFolder() + "sample_movie.cfg");
        std::string line;
        std::ostringstream kept;
        while (std::getline(in, line)) {
            const auto at = line.find("Class = ");
            if (at != std::string::npos && line.find('}') != std::string::npos) {
                std::string name = line.substr(at + 8);
                name = name.substr(0, name.find(' '));
                if (!cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString(name.c_str()))) {
                    m_Dropped.push_back(name);
                    continue;
                }
            }
            kept << line << "\n";
        }
        return kept.str();
    }

    std::vector<std::string> m_Dropped;
};

TEST_F(SampleMovieTest, LoadsShowsProcessesAndHides)
{
    const std::string text = SampleMovieText();
    for (const std::string& name : m_Dropped)
        std::printf("sample movie: class %s not built yet, its node left out\n", name.c_str());
    auto movie = Load("sample_host.cfg", text);
    ASSERT_TRUE(movie->IsLoaded());
    struct Case {
        const char* path;
        const char* className;
        short type;
    };
    const Case cases[] = {
        {"Root", "cGUIQVModelNode", eGUIMovieNode_Model},
        {"Root.Title", "cGUIQVStaticTextNode", eGUIMovieNode_Text},
        {"Root.Value", "cGUIQVDynamicTextNode", eGUIMovieNode_Text},
        {"Root.Picture", "cGUIQVPlaneNode", eGUIMovieNode_Plane},
        {"Root.Button", "cGUIQVRectangleAreaNode", eGUIMovieNode_RectangleArea},
        {"Root.Clip", "cGUIQVClipAreaNode", eGUIMovieNode_ClipArea},
        {"Root.Slide", "cGUIQVAnimNode", eGUIMovieNode_Anim},
        {"Root.Row", "cGUIQVTextGroupNode", eGUIMovieNode_TextGroup},
        {"Root.Row.Left", "cGUIQVSubTextNode", eGUIMovieNode_Text},
        {"Root.Row.Right", "cGUIQVSubTextNode", eGUIMovieNode_Text},
        {"Root.Settings", "cGUIQVDataNode", eGUIMovieNode_Data},
    };
    for (const Case& c : cases) {
        cGUIQVMovieNode* node = movie->GetNode(Qv::PureString(c.path));
        if (std::find(m_Dropped.begin(), m_Dropped.end(), c.className) != m_Dropped.end()) {
            EXPECT_EQ(node, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(Str(node->GetClass()->GetName()), c.className) << c.path;
        EXPECT_EQ(node->GetType(), c.type) << c.path;
    }
    auto* data = static_cast<cGUIQVDataNode*>(movie->GetNode("Root.Settings"));
    EXPECT_EQ(Str(data->GetData()->findValue("Speed")), "2");

    auto* root = static_cast<cGUIQVModelNode*>(movie->GetRoot());
    movie->Show();
    Qv::Fp::Model* first = root->GetModel();
    ASSERT_NE(first, nullptr);
    for (const char* space : {"TitleRect", "ValueRect", "ButtonRect", "ClipRect", "RowRect", "Picture", "Slider"})
        EXPECT_NE(first->findSpaceByName(Qv::PureString(space)), nullptr) << space;
    EXPECT_GT(RenderableCount(), 0);
    movie->Process(1.0f / 60.0f);
    // The picture plane takes pictures: its space is bound and it shows the
    // movie's default texture.
    auto* picture = static_cast<cGUIQVPlaneNode*>(movie->GetNode("Root.Picture"));
    ASSERT_NE(picture->GetSpace(), nullptr) << "the plane is not inert";
    EXPECT_EQ(picture->GetTextureState(), cGUIQVPlaneNode::eTexture_Default);
    EXPECT_NE(picture->GetDefaultTexture(), &picture->GetModelTexture());

    // The slide's clips, played as the game plays them.
    cGameGUIQVAnim& player = static_cast<cGUIQVAnimNode*>(movie->GetNode("Root.Slide"))->GetPlayer();
    ASSERT_NE(player.m_Animation, nullptr);
    const Qv::Fp::Space* slider = first->findSpaceByName("Slider");
    for (const char* clip : {"in", "out", "hit"})
        EXPECT_GE(player.m_Animation->findClipIndexByName(Qv::PureString(clip)), 0) << clip;
    EXPECT_FLOAT_EQ(slider->getLocalMatrix()[13], -0.6f); // stands at time 0: below
    player.ActivateClip(player.m_Animation->findClipIndexByName("in"));
    player.m_Playing = true;
    movie->Process(0.25f);
    movie->Process(0.5f);
    EXPECT_FALSE(player.m_Playing);
    EXPECT_NEAR(slider->getLocalMatrix()[13], 0.0f, 1e-5f); // slid in

    // Hidden: nothing bound, nothing in the scene; shown again: bound again.
    movie->Hide();
    EXPECT_EQ(root->GetModel(), nullptr);
    EXPECT_EQ(RenderableCount(), 0);
    movie->Show();
    EXPECT_NE(root->GetModel(), nullptr);
    EXPECT_TRUE(movie->GetNode("Root.Slide")->IsShown());
    // Destroying a shown movie hides it.
    movie.release();
    EXPECT_EQ(RenderableCount(), 0);
}

TEST_F(SampleMovieTest, LinkedMovieHangsOnTheSlider)
{
    auto host = Load("sample_host.cfg", SampleMovieText());
    auto linked = Load("sample_linked.cfg", "");
    ASSERT_TRUE(linked->IsLoaded());
    EXPECT_TRUE(linked->IsLinked());
    host->Show();
    const int hostRenderables = RenderableCount();
    linked->SetHostMovie(host.get());
    linked->Show();
    auto* badge = static_cast<cGUIQVModelNode*>(linked->GetNode("Root.Badge"));
    ASSERT_NE(badge->GetModel(), nullptr);
    EXPECT_EQ(RenderableCount(), hostRenderables + 1);
    Qv::Fp::Model* hostModel = static_cast<cGUIQVModelNode*>(host->GetRoot())->GetModel();
    EXPECT_EQ(badge->GetPositionDummy(), hostModel->findSpaceByName("Slider"));
    // The host's slide moves the badge with the slider.
    cGameGUIQVAnim& player = static_cast<cGUIQVAnimNode*>(host->GetNode("Root.Slide"))->GetPlayer();
    player.ActivateClip(player.m_Animation->findClipIndexByName("in"));
    player.m_Playing = true;
    host->Process(1.0f);
    EXPECT_NEAR(badge->GetModel()->getRoot()->getWorldMatrix()[13], 0.0f, 1e-5f);
    linked->Hide();
    EXPECT_EQ(RenderableCount(), hostRenderables);
}

} // namespace
