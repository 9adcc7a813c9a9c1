// Model nodes: instances taken from the graphics library at Show and given
// back at Hide, the parent model chain (groups transparent), spaces found
// up the chain, placement at a position dummy with an offset in the dummy's
// frame, and the interface node whose model its user sets.
#include <filesystem>
#include <memory>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GUI/Movie/GUIQVModelNode.h"
#include "base/config.h"
#include "movietest.h"
#include "scene/model.h"
#include "scene/space.h"

namespace {

using movietest::Str;
using movietest::Translate;
using movietest::Translation;

// A translation, to float precision (the quarter turns are not exact).
auto At(const std::vector<float>& expected) { return testing::Pointwise(testing::FloatNear(1e-5f), expected); }

// The outer model: a slot turned a quarter round z (its x axis is the
// world's y), a space below it, a quad to draw and a touch rectangle.
const char* const kOuterModel = "material tint gui_tint.fx\n"
                                "param color float3 1 1 1\n"
                                "param alpha float 1\n"
                                "param saturation float 1\n"
                                "param textureSaturation float 1\n"
                                "node Slot at 1 2 0 rotate 0 0 90\n"
                                "node Deep at 0 0 5 parent Slot\n"
                                "quad Panel tint 1 1\n"
                                "rectangle Box 2 1\n";
// The inner model: one space of its own and a quad.
const char* const kInnerModel = "material tint gui_tint.fx\n"
                                "param color float3 1 1 1\n"
                                "node Pin at 0 1 0\n"
                                "quad Chip tint 0.5 0.5\n";

class ModelNodeTest : public movietest::MovieNodeTest {
protected:
    void SetUp() override
    {
        MovieNodeTest::SetUp();
        movietest::WriteModel("outer.qvm", kOuterModel);
        movietest::WriteModel("inner.qvm", kInnerModel);
    }

    static cGUIQVModelNode* Model(const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path)
    {
        cGUIQVMovieNode* node = movie->GetNode(Qv::PureString(path));
        EXPECT_NE(node, nullptr) << path;
        EXPECT_TRUE(node == nullptr || node->GetType() == eGUIMovieNode_Model) << path;
        return static_cast<cGUIQVModelNode*>(node);
    }
    static std::vector<float> RootTranslation(cGUIQVModelNode* node)
    {
        return Translation(node->GetModel()->getRoot()->getWorldMatrix());
    }
};

TEST_F(ModelNodeTest, ShowTakesAnInstanceAndHideGivesItBack)
{
    auto movie = Load("m.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm }\n");
    ASSERT_TRUE(movie->IsLoaded());
    cGUIQVModelNode* root = Model(movie, "Root");
    EXPECT_EQ(root->GetFlags(), 5);
    EXPECT_EQ(Str(root->GetFileName()), "outer.qvm");
    const int free = Lib().GetModelNodes()[root->GetFileIndex()].m_FreeInstances.getCount();
    EXPECT_EQ(root->GetModel(), nullptr);
    movie->Show();
    ASSERT_NE(root->GetModel(), nullptr);
    EXPECT_EQ(Lib().GetModelNodes()[root->GetFileIndex()].m_FreeInstances.getCount(), free - 1);
    EXPECT_EQ(RenderableCount(), 1);
    EXPECT_TRUE(root->IsShown());
    EXPECT_TRUE(root->IsWorldMatrixValid());
    movie->Hide();
    EXPECT_EQ(root->GetModel(), nullptr);
    EXPECT_EQ(RenderableCount(), 0);
    EXPECT_EQ(Lib().GetModelNodes()[root->GetFileIndex()].m_FreeInstances.getCount(), free);
    // Shown again: an instance again, in the scene again.
    movie->Show();
    EXPECT_NE(root->GetModel(), nullptr);
    EXPECT_EQ(RenderableCount(), 1);
    movie.release();
    EXPECT_EQ(RenderableCount(), 0);
}

TEST_F(ModelNodeTest, TwoNodesOfOneModelGetTwoInstances)
{
    auto movie = Load("two.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                 "  A = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot }\n"
                                 "  B = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Deep } }\n");
    movie->Show();
    ASSERT_NE(Model(movie, "Root.A")->GetModel(), nullptr);
    EXPECT_NE(Model(movie, "Root.A")->GetModel(), Model(movie, "Root.B")->GetModel());
    EXPECT_EQ(RenderableCount(), 3);
}

TEST_F(ModelNodeTest, AbstractModelOnlyPlacesItsChildren)
{
    auto movie = Load("abstract.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm Abstract = 1\n"
                                      "  Child = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot } }\n");
    movie->Show();
    cGUIQVModelNode* root = Model(movie, "Root");
    cGUIQVModelNode* child = Model(movie, "Root.Child");
    EXPECT_TRUE(root->IsAbstract());
    ASSERT_NE(root->GetModel(), nullptr); // it has its instance, only not in the scene
    EXPECT_EQ(RenderableCount(), 1);      // the child's quad only
    EXPECT_THAT(RootTranslation(child), At({1, 2, 0}));
    movie->Hide();
    EXPECT_EQ(RenderableCount(), 0);
    // A clone stays abstract and records the clone's parent.
    Qv::SharedPointer<cGUIQVMovie> clone(movie->Clone());
    EXPECT_TRUE(Model(clone, "Root")->IsAbstract());
    EXPECT_EQ(Model(clone, "Root.Child")->GetParent(), clone->GetRoot());
    EXPECT_EQ(Model(clone, "Root.Child")->GetFileIndex(), child->GetFileIndex());
    EXPECT_EQ(Str(Model(clone, "Root.Child")->GetPositionDummyName()), "Slot");
}

TEST_F(ModelNodeTest, OffsetActsInTheDummysFrameFromTheNextValidation)
{
    // The slot turns x into y: an offset of 1 along x moves the model 1 along
    // the world's y.
    const Qv::Matrix_float offset = Translate(1, 0, 0);
    struct Case {
        const char* what;
        bool beforeShow;
        bool afterShow;
        bool process;
        std::vector<float> at;
    };
    const Case cases[] = {
        {"none", false, false, true, {1, 2, 0}},
        {"before Show: dropped", true, false, true, {1, 2, 0}},
        {"after Show, not yet validated", false, true, false, {1, 2, 0}},
        {"after Show, validated", false, true, true, {1, 3, 0}},
    };
    for (const Case& c : cases) {
        auto movie = Load("offset.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                        "  Child = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot } }\n");
        cGUIQVModelNode* child = Model(movie, "Root.Child");
        if (c.beforeShow)
            child->SetOffsetMatrix(offset);
        movie->Show();
        if (c.beforeShow) {
            EXPECT_FALSE(child->HasOffset()) << c.what;
        }
        if (c.afterShow) {
            child->SetOffsetMatrix(offset);
            EXPECT_FALSE(child->IsWorldMatrixValid()) << c.what;
        }
        if (c.process)
            movie->Process(0.0f);
        EXPECT_THAT(RootTranslation(child), At(c.at)) << c.what;
        EXPECT_TRUE(!c.process || child->IsWorldMatrixValid()) << c.what;
    }
}

TEST_F(ModelNodeTest, ParentModelRules)
{
    auto movie = Load("parents.cfg",
                      "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                      "  Direct = { Class = cGUIQVModelNode File = inner.qvm }\n"
                      "  G = { Class = cGUIQVGroupNode InGroup = { Class = cGUIQVModelNode File = inner.qvm\n"
                      "        Nested = { Class = cGUIQVModelNode File = inner.qvm } } }\n"
                      "  I = { Class = cGUIModelInterfaceNode UnderI = { Class = cGUIQVModelNode File = inner.qvm } }\n"
                      "  D = { Class = cGUIQVDataNode } }\n");
    ASSERT_TRUE(movie->IsLoaded());
    struct Case {
        const char* node;
        const char* parentModel; // null: none
    };
    const Case cases[] = {
        {"Root", nullptr},
        {"Root.Direct", "Root"},
        {"Root.G.InGroup", "Root"}, // the group is transparent
        {"Root.G.InGroup.Nested", "Root.G.InGroup"},
        {"Root.I", "Root"},
        {"Root.I.UnderI", "Root.I"},
    };
    for (const Case& c : cases) {
        cGUIQVMovieNode* expected = c.parentModel ? movie->GetNode(Qv::PureString(c.parentModel)) : nullptr;
        EXPECT_EQ(Model(movie, c.node)->GetParent(), expected) << c.node;
    }
    // Only a model-type node is recorded as parent model.
    cGUIQVModelNode loose;
    loose.SetParent(movie->GetNode("Root.D"));
    EXPECT_EQ(loose.GetParent(), nullptr);
    loose.SetParent(movie->GetNode("Root.G"));
    EXPECT_EQ(loose.GetParent(), nullptr);
    loose.SetParent(movie->GetRoot());
    EXPECT_EQ(loose.GetParent(), movie->GetRoot());
}

TEST_F(ModelNodeTest, SpacesAndModelsAreFoundUpTheChain)
{
    auto movie = Load("chain.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                   "  Mid = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot\n"
                                   "    Leaf = { Class = cGUIQVModelNode File = inner.qvm PosDummy = ParentRoot }\n"
                                   "    Deep = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Deep } } }\n");
    cGUIQVModelNode* root = Model(movie, "Root");
    cGUIQVModelNode* mid = Model(movie, "Root.Mid");
    EXPECT_EQ(mid->FindSpaceByName("Pin"), nullptr); // hidden: nothing bound
    movie->Show();
    // Own model first, then up the chain; "ParentRoot" ends at the outermost root.
    EXPECT_EQ(mid->FindSpaceByName("Pin"), mid->GetModel()->findSpaceByName("Pin"));
    EXPECT_EQ(mid->FindSpaceByName("Box"), root->GetModel()->findSpaceByName("Box"));
    EXPECT_EQ(mid->FindSpaceByName("Nothing"), nullptr);
    EXPECT_EQ(mid->FindSpaceByName("ParentRoot"), root->GetModel()->getRoot());
    EXPECT_EQ(root->FindSpaceByName("ParentRoot"), root->GetModel()->getRoot());
    // Leaf sits at the outer model's root, not at Mid's (which is at the slot).
    EXPECT_THAT(RootTranslation(mid), At({1, 2, 0}));
    EXPECT_THAT(RootTranslation(Model(movie, "Root.Mid.Leaf")), At({0, 0, 0}));
    // Deep is 5 along the slot's z, which the quarter turn about z keeps.
    EXPECT_THAT(RootTranslation(Model(movie, "Root.Mid.Deep")), At({1, 2, 5}));
    // Models by file index: own, else up the chain.
    cGUIQVModelNode* leaf = Model(movie, "Root.Mid.Leaf");
    EXPECT_EQ(leaf->GetModel(root->GetFileIndex()), root->GetModel());
    EXPECT_EQ(leaf->GetModel(leaf->GetFileIndex()), leaf->GetModel());
    EXPECT_EQ(root->GetModel(leaf->GetFileIndex()), nullptr);
    EXPECT_EQ(leaf->GetModel(77), nullptr);
}

TEST_F(ModelNodeTest, NewPositionDummyAppliesAtOnceWhileShown)
{
    auto movie = Load("dummy.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                   "  Child = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot } }\n");
    cGUIQVModelNode* child = Model(movie, "Root.Child");
    movie->Show();
    child->SetPositionDummyName("Deep");
    EXPECT_THAT(RootTranslation(child), At({1, 2, 5}));
    EXPECT_TRUE(child->IsWorldMatrixValid());
    movie->Hide();
    // Hidden: only stored, used by the next Show.
    child->SetPositionDummyName("Slot");
    EXPECT_EQ(Str(child->GetPositionDummyName()), "Slot");
    movie->Show();
    EXPECT_THAT(RootTranslation(child), At({1, 2, 0}));
}

TEST_F(ModelNodeTest, ParentMovementReachesTheChildOnTheNextProcess)
{
    auto movie = Load("move.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                  "  Child = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot } }\n");
    cGUIQVModelNode* root = Model(movie, "Root");
    cGUIQVModelNode* child = Model(movie, "Root.Child");
    movie->Show();
    static_cast<Qv::Fp::Transformable*>(root->GetModel()->getRoot())->setWorldMatrix(Translate(10, 0, 0));
    movie->Process(0.0f); // the root's mark is set: nothing recomputed
    EXPECT_THAT(RootTranslation(child), At({1, 2, 0}));
    root->InvalidateWorldMatrix();
    movie->Process(0.0f);
    EXPECT_THAT(RootTranslation(child), At({11, 2, 0}));
}

TEST_F(ModelNodeTest, VisibilityReachesTheModelWhileShown)
{
    auto movie = Load("vis.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                 "  Child = { Class = cGUIQVModelNode File = inner.qvm } }\n");
    cGUIQVModelNode* root = Model(movie, "Root");
    cGUIQVModelNode* child = Model(movie, "Root.Child");
    root->SetVisibility(false); // hidden: the bit only, taken over at Show
    EXPECT_FALSE(child->IsVisible());
    movie->Show();
    EXPECT_FALSE(root->GetModel()->getRoot()->getVisible());
    EXPECT_FALSE(child->GetModel()->getRoot()->getVisible());
    root->SetVisibility(true);
    EXPECT_TRUE(root->GetModel()->getRoot()->getVisible());
    EXPECT_TRUE(child->GetModel()->getRoot()->isVisibleInTree());
    child->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
    root->SetVisibility(false);
    EXPECT_TRUE(child->GetModel()->getRoot()->getVisible());
}

TEST_F(ModelNodeTest, InterfaceNodeServesTheModelItsUserSets)
{
    const int outer = Lib().FindModelNode("outer.qvm");
    auto movie = Load("iface.cfg", "Root = { Class = cGUIModelInterfaceNode File = outer.qvm\n"
                                   "  Child = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot } }\n");
    ASSERT_TRUE(movie->IsLoaded());
    auto* iface = static_cast<cGUIModelInterfaceNode*>(movie->GetRoot());
    EXPECT_EQ(iface->GetType(), eGUIMovieNode_Model);
    EXPECT_EQ(iface->GetFileIndex(), -1); // "File" is no property of the interface
    Qv::Fp::Model* model = Lib().GetModelNodes()[outer].m_Model;
    iface->SetModel(model);
    movie->Show();
    EXPECT_EQ(iface->GetModel(), model);
    EXPECT_EQ(iface->FindSpaceByName("Slot"), model->findSpaceByName("Slot"));
    EXPECT_THAT(RootTranslation(Model(movie, "Root.Child")), At({1, 2, 0}));
    EXPECT_EQ(RenderableCount(), 1); // the child's; the interface adds nothing
    movie->Process(0.1f);
    EXPECT_TRUE(iface->IsWorldMatrixValid());
    movie->Hide();
    EXPECT_FALSE(iface->IsShown());
    EXPECT_EQ(iface->GetModel(), model); // the user's, kept
    // A file's model is not the interface's own: with no model above it, none.
    EXPECT_EQ(iface->GetModel(0), nullptr);
    std::unique_ptr<cGUIQVMovieNode> clone(iface->Clone(nullptr));
    ASSERT_NE(dynamic_cast<cGUIModelInterfaceNode*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<cGUIModelInterfaceNode*>(clone.get())->GetModel(), model);
}

// Names that resolve nowhere: bundled movies stop naming movie, node and
// name; outside movies are left unloaded with one line.
const std::vector<movietest::BrokenMovie> kBrokenNames = {
    {"nofile.cfg", "Root = { Class = cGUIQVModelNode }\n", "nofile.cfg: node Root names the model file \\(none\\)"},
    {"nodummy.cfg",
     "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
     "  Kid = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Nowhere } }\n",
     "nodummy.cfg: node Kid names the position dummy Nowhere"},
};

TEST_F(ModelNodeTest, NamesThatResolveNowhere)
{
    ExpectBroken(kBrokenNames);
    // A dummy named later from code that resolves nowhere leaves the node
    // where it stands, with a log line.
    auto movie = Load("late.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                  "  Kid = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot } }\n");
    movie->Show();
    cGUIQVModelNode* kid = Model(movie, "Root.Kid");
    movietest::GuiLogCapture capture;
    kid->SetPositionDummyName("Nowhere");
    EXPECT_EQ(capture.m_Errors.size(), 1u);
    EXPECT_EQ(kid->GetPositionDummy(), nullptr);
    movie->Process(0.1f);
    EXPECT_THAT(RootTranslation(kid), At({1, 2, 0}));
}

// The program's own models load at start-up: a damaged one stops then,
// naming its file, and a screen that first shows a model later (the pause
// screens after Play) takes the loaded one without reading the file again.
TEST_F(ModelNodeTest, BundledModelsLoadAtStartUpAndLateScreensReadNothing)
{
    const std::string folder = guitest::tempFolder() + "bundle/";
    std::filesystem::create_directories(folder);
    movietest::WriteModel("bundle/panel.qvm", kOuterModel);
    movietest::WriteModel("bundle/chip.qvm", kInnerModel);
    guitest::writeTempFile("bundle/readme.txt", "not a model");
    Lib().PreInit(Qv::PureString(folder.c_str()), Qv::Config());
    EXPECT_EQ(Lib().LoadBundledModels(), 2);
    ASSERT_EQ(Lib().GetModelNodes().getCount(), 2);
    for (const cGraphicsLib::sModelNode& node : Lib().GetModelNodes()) {
        EXPECT_TRUE(node.m_Loaded) << Str(node.m_FileName.view());
        EXPECT_NE(node.m_Model->getRoot(), nullptr) << Str(node.m_FileName.view());
    }

    // Damaged after start-up: the late screen never reads it.
    guitest::writeTempFile("bundle/panel.qvm", "not a model at all");
    auto movie = Load("bundle/late.cfg", "Root = { Class = cGUIQVModelNode File = panel.qvm }\n");
    ASSERT_TRUE(movie->IsLoaded());
    EXPECT_EQ(Lib().GetModelNodes().getCount(), 2);
    movie->Show();
    EXPECT_NE(Model(movie, "Root")->GetModel(), nullptr);
    movie->Hide();

    // Damaged at start-up: the program stops there, naming the file.
    EXPECT_DEATH(
        {
            Lib().Clear();
            Lib().PreInit(Qv::PureString(folder.c_str()), Qv::Config());
            Lib().LoadBundledModels();
        },
        "model file .*bundle/panel\\.qvm: not a model");
    std::filesystem::remove_all(folder);
}

// Every model the build puts in the program's GUI folder loads that way
// without a stop or an error line.
TEST_F(ModelNodeTest, TheProgramsOwnModelsAllLoadAtStartUp)
{
    movietest::GuiLogCapture capture;
    Lib().PreInit(Qv::PureString(ZZ_GUI_DATA_DIR), Qv::Config());
    const int declared = Lib().LoadBundledModels();
    EXPECT_GE(declared, 1);
    EXPECT_EQ(Lib().GetModelNodes().getCount(), declared);
    for (const cGraphicsLib::sModelNode& node : Lib().GetModelNodes())
        EXPECT_NE(node.m_Model->getRoot(), nullptr) << Str(node.m_FileName.view());
    EXPECT_TRUE(capture.m_Errors.empty()) << capture.m_Errors.front();
}

} // namespace

// The scene names its current camera by index: when a model with a camera
// leaves, the index keeps naming the same camera, or none once that camera
// itself has gone (never a place past the end of the list).
TEST_F(ModelNodeTest, TheCurrentCameraFollowsWhenAModelWithACameraGoes)
{
    movietest::WriteModel("cam_a.qvm", "camera CamA 90 1.333 0.1 100 at 0 0 2\n");
    movietest::WriteModel("cam_b.qvm", "camera CamB 90 1.333 0.1 100 at 0 0 3\n");
    auto first = Load("cam_a.cfg", "Root = { Class = cGUIQVModelNode File = cam_a.qvm }\n");
    auto second = Load("cam_b.cfg", "Root = { Class = cGUIQVModelNode File = cam_b.qvm }\n");
    first->Show();
    second->Show();
    const auto& cameras = m_Scene.getCameras();
    ASSERT_EQ(cameras.getCount(), 2);
    const Qv::Fp::Camera* secondCamera = cameras[1].camera;
    m_Scene.setCurrentCamera(1);
    first->Hide();
    ASSERT_EQ(cameras.getCount(), 1);
    EXPECT_EQ(m_Scene.getCurrentCamera(), 0);
    EXPECT_EQ(cameras[0].camera, secondCamera);
    // A model without the current camera leaves it alone.
    first->Show();
    first->Hide();
    EXPECT_EQ(m_Scene.getCurrentCamera(), 0);
    second->Hide();
    EXPECT_EQ(m_Scene.getCurrentCamera(), -1);
}
