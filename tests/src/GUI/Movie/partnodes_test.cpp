// The nodes that drive parts of their parent's model (animation, space
// owner, material, dummy link) and linked movies hanging into a host movie.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "movietest.h"
#include "render/effectmaterial.h"
#include "scene/model.h"
#include "scene/space.h"

namespace {

using movietest::Str;

// The outer model: a slot, a quad drawn with "tint" (priority 7) and a quad
// drawn with "plain" (a colour, no saturation).
const char* const kOwnerOuterModel = "material tint gui_tint.fx priority 7\n"
                                     "param color float3 1 1 1\n"
                                     "param alpha float 1\n"
                                     "param saturation float 0.5\n"
                                     "param textureSaturation float 0.5\n"
                                     "material plain gui_tint.fx priority 3\n"
                                     "param color float3 1 1 1\n"
                                     "param textureSaturation float 0.5\n"
                                     "node Slot at 1 2 0\n"
                                     "quad Panel tint 1 1\n"
                                     "quad Back plain 1 1\n";
// The inner model: Pin is the node kAnimation moves, Chip its one renderable. Renderable counts
// follow from that: the outer model brings two quads, each shown instance of this one adds one
// more.
const char* const kOwnerInnerModel = "material chip gui_tint.fx\n"
                                     "param color float3 1 1 1\n"
                                     "node Pin\n"
                                     "quad Chip chip 0.5 0.5\n";
// 30 units a second: "in" 0-0.5 s, "out" 0.5-1 s, "spin" 1-2 s; Pin and
// Slot move along x with the time in seconds.
const char* const kAnimation = "length 60\nrate 30\n"
                               "clip in 0 15\nclip out 15 30\nclip spin 30 60\n"
                               "node space Pin 0 linear-float\n  key 0 0\n  key 60 2\n"
                               "node space Slot 0 linear-float\n  key 0 0\n  key 60 2\n";

// Fixture for movies built from the two models and the animation above. Shown instances share the
// materials of the library's source model, so a priority or parameter written in one case outlasts
// its movie; a test with several cases has to put the value back or clear the library between
// them.
class PartNodeTest : public movietest::MovieNodeTest {
protected:
    void SetUp() override
    {
        MovieNodeTest::SetUp();
        movietest::WriteModel("outer.qvm", kOwnerOuterModel);
        movietest::WriteModel("inner.qvm", kOwnerInnerModel);
        movietest::WriteAnimation("slide.qva", kAnimation);
    }
    // Looks a node up by its dotted path from the root. The cast is unchecked, so T must be the
    // class the movie text gives to that path. EXPECT_NE records a missing node with its path but
    // does not end the test.
    template<class T>
    static T* Node(const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path)
    {
        cGUIQVMovieNode* node = movie->GetNode(Qv::PureString(path));
        EXPECT_NE(node, nullptr) << path;
        return static_cast<T*>(node);
    }
    // The x translation (element 12 of the row-vector matrix) of a space in its parent's frame, so
    // where the model itself stands in the scene does not matter. The space must exist in the
    // model, as the result is used without a check.
    static float X(Qv::Fp::Model* model, const char* space)
    {
        return model->findSpaceByName(Qv::PureString(space))->getLocalMatrix()[12];
    }
};

// ---------------------------------------------------------------------------
// Animation nodes

const char* const kAnimMovie = "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                               "  Kid = { Class = cGUIQVModelNode File = inner.qvm\n"
                               "    Anim = { Class = cGUIQVAnimNode File = slide.qva %s } } }\n";

// Puts the properties into the animation node of kAnimMovie. The buffer ends the text at 511
// characters, and a cut text would lose its closing braces; the template alone takes under 200,
// which leaves room for a few properties.
std::string AnimMovie(const std::string& properties)
{
    char text[512];
    std::snprintf(text, sizeof text, kAnimMovie, properties.c_str());
    return text;
}

TEST_F(PartNodeTest, AnimationNodeStartsAsItsPropertiesSay)
{
    struct Case {
        const char* properties;
        bool playing;
        int clip;
        float start, end; // the range after Show
        float afterHalfSecond; // the player's time after Process(0.5)
    };
    // Clip 2 is "spin", keys 30 to 60 at 30 a second, so its range is 1 to 2 s. Half a second of
    // Process takes the player from 1 to 1.5, and with TimeCorrection 0.5 to 1 + 0.5 * 0.5 = 1.25.
    // Without a clip the range is the whole 60 keys, 0 to 2 s.
    const Case cases[] = {
        {"", false, -1, 0.0f, 0.0f, 0.0f},                              // stands at 0 until the game plays
        {"AutoLoop = 1 ClipIndex = 2", true, 2, 1.0f, 2.0f, 1.5f},      // loops clip 2 from the first Show
        {"AutoLoop = 1", true, -1, 0.0f, 2.0f, 0.5f},                   // the whole animation
        {"AutoLoop = 1 ClipIndex = 2 TimeCorrection = 0.5", true, 2, 1.0f, 2.0f, 1.25f}, // at half pace
        {"ClipIndex = 2", false, -1, 0.0f, 0.0f, 0.0f},                 // a clip without AutoLoop waits too
    };
    for (const Case& c : cases) {
        auto movie = Load("anim.cfg", AnimMovie(c.properties));
        ASSERT_TRUE(movie->IsLoaded()) << c.properties;
        auto* anim = Node<cGUIQVAnimNode>(movie, "Root.Kid.Anim");
        EXPECT_EQ(anim->GetType(), eGUIMovieNode_Anim);
        EXPECT_EQ(anim->GetFlags(), 5);
        EXPECT_EQ(anim->GetParent(), movie->GetNode("Root.Kid"));
        movie->Show();
        cGameGUIQVAnim& player = anim->GetPlayer();
        EXPECT_EQ(player.m_Playing, c.playing) << c.properties;
        // AutoLoop switches playing and looping on together, so one expected value serves both.
        EXPECT_EQ(player.m_Loop, c.playing) << c.properties;
        // ClipIndex takes effect at Show only together with AutoLoop: the last case names clip 2,
        // yet the player keeps -1 and an empty range.
        EXPECT_EQ(player.m_Clip, c.clip) << c.properties;
        EXPECT_FLOAT_EQ(player.m_Start, c.start) << c.properties;
        EXPECT_FLOAT_EQ(player.m_End, c.end) << c.properties;
        EXPECT_FLOAT_EQ(player.GetTime(), c.start) << c.properties;
        movie->Process(0.5f);
        EXPECT_NEAR(player.GetTime(), c.afterHalfSecond, 1e-4f) << c.properties;
        // The parent's model follows the player.
        EXPECT_NEAR(X(Node<cGUIQVModelNode>(movie, "Root.Kid")->GetModel(), "Pin"), player.GetTime(), 1e-4f)
            << c.properties;
        movie->Hide();
        // Hide stops the player even when it loops, so nothing goes on running for a hidden movie.
        EXPECT_FALSE(player.m_Playing);
        EXPECT_FALSE(player.m_Loop);
    }
}

TEST_F(PartNodeTest, AnimationNodeRunsWhatTheGameStartsAndMovesItsParent)
{
    auto movie = Load("anim.cfg", AnimMovie("") + "Unused = { Class = cGUIQVGroupNode }\n");
    auto* anim = Node<cGUIQVAnimNode>(movie, "Root.Kid.Anim");
    auto* kid = Node<cGUIQVModelNode>(movie, "Root.Kid");
    movie->Show();
    cGameGUIQVAnim& player = anim->GetPlayer();
    movie->Process(0.25f);
    // With neither AutoLoop nor a started clip, Process leaves the time where it is.
    EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
    // Activating "out" (keys 15 to 30) sets the range 0.5 to 1 s and the time to its start.
    // Playing is a separate switch, set on the next line; the loop flag stays off, so the clip
    // runs once.
    player.ActivateClip(player.m_Animation->findClipIndexByName("out"));
    player.m_Playing = true;
    movie->Process(0.0f); // validates: the marks are set
    EXPECT_TRUE(kid->IsWorldMatrixValid());
    // The node is processed directly, not through the movie: the movie's Process would validate
    // the matrices again and the mark the animation clears on its parent could not be seen. The
    // time goes from 0.5 to 0.75.
    anim->Process(0.25f);
    EXPECT_FLOAT_EQ(player.GetTime(), 0.75f);
    EXPECT_FALSE(kid->IsWorldMatrixValid()); // the parent recomputes on the next validation
    // 0.75 + 0.5 would be 1.25; the time is held at the clip's end, 1.0, and the player reports
    // itself finished.
    movie->Process(0.5f);                    // past the end: stops on it
    EXPECT_FALSE(player.m_Playing);
    EXPECT_TRUE(player.m_Finished);
    EXPECT_FLOAT_EQ(player.GetTime(), 1.0f);
    // A clone keeps the file, target, loop, clip and pace, and binds nothing.
    Qv::SharedPointer<cGUIQVMovie> clone(movie->Clone());
    auto* copy = Node<cGUIQVAnimNode>(clone, "Root.Kid.Anim");
    EXPECT_EQ(copy->m_AnimationIndex, anim->m_AnimationIndex);
    // The copy's parent is the clone's own Kid, not the node of the movie it was cloned from.
    EXPECT_EQ(copy->GetParent(), clone->GetNode("Root.Kid"));
    EXPECT_EQ(copy->GetPlayer().m_Animation, nullptr);
}

// Without a Target the node drives the model of its nearest parent; here the name picks the model
// of Root, two levels up. The animation has tracks for both Pin and Slot, so the two models show
// which one was driven.
TEST_F(PartNodeTest, AnimationNodeTargetsAModelUpTheChain)
{
    auto movie = Load("anim.cfg", AnimMovie("Target = outer.qvm AutoLoop = 1"));
    movie->Show();
    movie->Process(0.5f);
    Qv::Fp::Model* outer = Node<cGUIQVModelNode>(movie, "Root")->GetModel();
    Qv::Fp::Model* inner = Node<cGUIQVModelNode>(movie, "Root.Kid")->GetModel();
    // The key replaces the x of 1 that the model file gives Slot and is not added to it: 0.5, not
    // 1.5.
    EXPECT_NEAR(X(outer, "Slot"), 0.5f, 1e-4f);
    // The inner model has a Pin the animation could move, but it is not the target and stays at 0.
    EXPECT_FLOAT_EQ(X(inner, "Pin"), 0.0f);
}

// ---------------------------------------------------------------------------
// Space owners

TEST_F(PartNodeTest, SpaceOwnerRenderPriority)
{
    struct Case {
        int property;
        int material;  // the material's priority while shown
        int afterShow; // the node's "RenderPriority" after Show
    };
    // For a space owner -1 and 0 both mean "keep the material's own priority", here the 7 of
    // "tint"; only 12 is written. A material node differs: there 0 is a priority like others.
    const Case cases[] = {{-1, 7, 7}, {0, 7, 7}, {12, 12, 12}};
    for (const Case& c : cases) {
        auto movie = Load("owner.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                       "  Owner = { Class = cGUIQVSpaceOwnerNode SpaceName = Panel RenderPriority = " +
                                           std::to_string(c.property) + " } }\n");
        auto* owner = Node<cGUIQVSpaceOwnerNode>(movie, "Root.Owner");
        EXPECT_EQ(owner->GetType(), eGUIMovieNode_SpaceOwner);
        EXPECT_EQ(owner->GetFlags(), eGUIMovieNodeFlag_Visible);
        movie->Show();
        Qv::Material* material = owner->GetMaterial(0);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(Str(material->getName()), "tint");
        EXPECT_EQ(owner->GetMaterial(1), nullptr); // one surface
        EXPECT_EQ(material->m_priority, c.material) << c.property;
        // Where the property gives no priority, Show reads the material's own into the node, which
        // is the value Hide writes later.
        EXPECT_EQ(owner->m_RenderPriority, c.afterShow) << c.property;
        // Hide writes the node's value without looking at what the material holds by then, so the
        // 40 is lost: 7, 7 and 12 in the three cases.
        material->m_priority = 40; // someone else's change
        movie->Hide();
        EXPECT_EQ(material->m_priority, c.afterShow) << c.property; // the node's value goes back
        // The material stays in the library after the movie is gone. Without this a case following
        // the 12 would find 12 as the material's own priority instead of 7.
        material->m_priority = 7;
    }
}

TEST_F(PartNodeTest, SpaceOwnerBindsItsSpaceOrTheRoot)
{
    auto movie = Load("owner.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                   "  Whole = { Class = cGUIQVSpaceOwnerNode }\n"
                                   "  Slot = { Class = cGUIQVSpaceOwnerNode SpaceName = Slot } }\n");
    auto* whole = Node<cGUIQVSpaceOwnerNode>(movie, "Root.Whole");
    auto* slot = Node<cGUIQVSpaceOwnerNode>(movie, "Root.Slot");
    movie->Show();
    Qv::Fp::Model* model = Node<cGUIQVModelNode>(movie, "Root")->GetModel();
    // An owner without a SpaceName takes the root space of the parent's model.
    EXPECT_EQ(whole->GetSpace(), model->getRoot());
    EXPECT_EQ(slot->GetSpace(), model->findSpaceByName("Slot"));
    EXPECT_EQ(slot->GetMaterial(0), nullptr); // a plain node has no material
    // While the node is shown, its visibility is written through to the bound space at once.
    slot->SetVisibility(false);
    EXPECT_FALSE(slot->GetSpace()->getVisible());
    movie->Hide();
    EXPECT_EQ(slot->GetSpace(), nullptr);
    slot->SetVisibility(true); // hidden: the bit only
    EXPECT_FALSE(model->findSpaceByName("Slot")->getVisible());
    // Show binds the space again and applies the node's stored bit, so the change made while
    // hidden takes effect here.
    movie->Show();
    EXPECT_TRUE(slot->GetSpace()->getVisible());
}

TEST_F(PartNodeTest, HiddenSpaceOwnerStaysHiddenUntilShownItself)
{
    auto movie = Load("hidden.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                    "  Owner = { Class = cGUIQVSpaceOwnerNode SpaceName = Panel Hidden = 1 } }\n");
    auto* root = Node<cGUIQVModelNode>(movie, "Root");
    auto* owner = Node<cGUIQVSpaceOwnerNode>(movie, "Root.Owner");
    EXPECT_FALSE(owner->IsVisible());
    // Hidden = 1 also marks the visibility as the node's own; that is why switching the parent off
    // and on below does not bring the panel back.
    EXPECT_TRUE(owner->HasFlag(eGUIMovieNodeFlag_OwnVisibility));
    movie->Show();
    Qv::Fp::Space* panel = owner->GetSpace();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->getVisible());
    root->SetVisibility(false);
    root->SetVisibility(true); // the parent shown again: the owner keeps its own
    EXPECT_FALSE(panel->getVisible());
    owner->SetVisibility(true);
    EXPECT_TRUE(panel->getVisible());
    // This also asks the spaces above the panel: the root has to be visible again, not just the
    // panel itself.
    EXPECT_TRUE(panel->isVisibleInTree());
    // Hidden again by the next Hide.
    movie->Hide();
    EXPECT_FALSE(owner->IsVisible());
}

// ---------------------------------------------------------------------------
// Material nodes

TEST_F(PartNodeTest, MaterialNodeSetsPriorityColourAndSaturation)
{
    // What one material node should leave in the material it names. A saturation of -1 in the
    // expectation says that the material has no such parameter; the same -1 as a property means
    // that nothing is written.
    struct Case {
        const char* properties;
        const char* material;
        int priority;            // the material's priority while shown
        float colour[3];         // the "color" parameter's x, y, z
        float saturation;        // "saturation" (where the material has it)
        float textureSaturation; // "textureSaturation"
        bool changed;            // the parameters were marked changed
    };
    // The colour is packed as 0xRRGGBB and divided by 255: 3368601 is 0x336699, so 51, 102 and 153
    // become 0.2, 0.4 and 0.6. A priority alone does not mark the parameters changed, nor does a
    // saturation equal to the present one.
    const Case cases[] = {
        {"", "tint", 7, {1, 1, 1}, 0.5f, 0.5f, false},
        {"RenderPriority = 0", "tint", 0, {1, 1, 1}, 0.5f, 0.5f, false},
        {"RenderPriority = 9", "tint", 9, {1, 1, 1}, 0.5f, 0.5f, false},
        {"Saturation = -1", "tint", 7, {1, 1, 1}, 0.5f, 0.5f, false},
        {"Saturation = 0", "tint", 7, {1, 1, 1}, 0.0f, 0.0f, true},
        {"Saturation = 0.5", "tint", 7, {1, 1, 1}, 0.5f, 0.5f, false}, // as it was: nothing changes
        {"Saturation = 0", "plain", 3, {1, 1, 1}, -1.0f, 0.0f, true},  // only the one it has
        {"Color = 3368601", "tint", 7, {0.2f, 0.4f, 0.6f}, 0.5f, 0.5f, true}, // 0x336699
    };
    for (const Case& c : cases) {
        auto movie = Load("material.cfg", std::string("Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                                      "  Mat = { Class = cGUIQVMaterialNode Material = ") +
                                              c.material + " " + c.properties + " } }\n");
        auto* node = Node<cGUIQVMaterialNode>(movie, "Root.Mat");
        EXPECT_EQ(node->GetType(), eGUIMovieNode_Material);
        EXPECT_EQ(node->GetFlags(), eGUIMovieNodeFlag_Visible);
        // The material is taken from the library's source model, because the node itself has none
        // before Show. Load has already brought the model in, so the lookup finds it.
        Qv::Fp::Model* source = Lib().GetModelNodes()[Lib().FindModelNode("outer.qvm")].m_Model;
        auto* material = static_cast<Qv::EffectMaterial*>(source->findMaterialByName(Qv::PureString(c.material)));
        // The mark is cleared just before Show, so that the check further down tells only what
        // Show changed and not what loading the model left behind.
        material->m_flags &= ~Qv::Material::flagInstanceHashStale;
        movie->Show();
        ASSERT_EQ(node->GetMaterial(), material) << c.properties; // instances share the source's materials
        EXPECT_EQ(material->m_priority, c.priority) << c.properties;
        const auto& colour = material->m_parameters[material->findParameterIndexByName("color")];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(colour.floatAt(i), c.colour[i], 1e-6f) << c.properties << " " << i;
        // A parameter the material does not have gives a negative index, so it must not be used to
        // index m_parameters; "plain" has no "saturation".
        const int saturation = material->findParameterIndexByName("saturation");
        if (c.saturation >= 0.0f) {
            EXPECT_FLOAT_EQ(material->m_parameters[saturation].floatAt(0), c.saturation) << c.properties;
        } else {
            EXPECT_LT(saturation, 0);
        }
        const int textureSaturation = material->findParameterIndexByName("textureSaturation");
        EXPECT_FLOAT_EQ(material->m_parameters[textureSaturation].floatAt(0), c.textureSaturation) << c.properties;
        EXPECT_EQ(material->isInstanceHashStale(), c.changed) << c.properties;
        movie->Hide();
        EXPECT_EQ(node->GetMaterial(), nullptr);
        // The next case starts from the model files again.
        movie.release();
        // Colour and saturation go into the library's shared materials, so they have to be loaded
        // anew: "Saturation = 0.5" expects to find 0.5 already there, which fails if the 0 of the
        // case before is still in place. The movie is released first, since its nodes draw on the
        // library, and the GUI is started again for the next Load.
        Lib().Clear();
        GUI::gGUI.Shutdown();
        StartInTempFolder();
    }
}

// ---------------------------------------------------------------------------
// Dummy links

TEST_F(PartNodeTest, DummyLinkBindsItsSpaceWhileShown)
{
    auto movie = Load("dummy.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                   "  Named = { Class = cGUIDummyLinkNode DummyName = Slot }\n"
                                   "  Whole = { Class = cGUIDummyLinkNode } }\n");
    auto* named = Node<cGUIDummyLinkNode>(movie, "Root.Named");
    auto* whole = Node<cGUIDummyLinkNode>(movie, "Root.Whole");
    EXPECT_EQ(named->GetType(), eGUIMovieNode_DummyLink);
    EXPECT_EQ(named->GetFlags(), eGUIMovieNodeFlag_Visible);
    movie->Show();
    Qv::Fp::Model* model = Node<cGUIQVModelNode>(movie, "Root")->GetModel();
    EXPECT_EQ(named->GetDummy(), model->findSpaceByName("Slot"));
    // Without a DummyName the link takes the model's root space, as a space owner does.
    EXPECT_EQ(whole->GetDummy(), model->getRoot());
    movie->Hide();
    EXPECT_EQ(named->GetDummy(), nullptr);
    Qv::SharedPointer<cGUIQVMovie> clone(movie->Clone());
    // The name is kept apart from the bound space, so a clone of a hidden movie still carries it
    // and can bind by itself.
    EXPECT_EQ(Str(Node<cGUIDummyLinkNode>(clone, "Root.Named")->m_DummyName), "Slot");
}

// ---------------------------------------------------------------------------
// Broken names

const std::vector<movietest::BrokenMovie> kOwnerBrokenNames = {
    {"space.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm Owner = { Class = cGUIQVSpaceOwnerNode "
                  "SpaceName = Nowhere } }\n",
     "space.cfg: node Owner names the space Nowhere"},
    {"dummy.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm Link = { Class = cGUIDummyLinkNode "
                  "DummyName = Nowhere } }\n",
     "dummy.cfg: node Link names the space Nowhere"},
    {"material.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm Mat = { Class = cGUIQVMaterialNode "
                     "Material = nothing } }\n",
     "material.cfg: node Mat names the material nothing"},
    {"target.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm Anim = { Class = cGUIQVAnimNode "
                   "File = slide.qva Target = inner.qvm } }\n",
     "target.cfg: node Anim names a target model that is no model of its parents inner.qvm"},
    {"clip.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm Anim = { Class = cGUIQVAnimNode "
                 "File = slide.qva ClipIndex = 3 AutoLoop = 1 } }\n",
     "clip.cfg: node Anim names the clip 3"},
    {"orphan.cfg", "Root = { Class = cGUIQVGroupNode Owner = { Class = cGUIQVSpaceOwnerNode } }\n",
     "orphan.cfg: node Owner names a parent model \\(none\\)"},
};

// Each entry has one name that does not resolve among files that do exist. The target inner.qvm is
// a real model but not one of the node's parents; slide.qva has the clips 0 to 2, so 3 is the
// first past the end, and AutoLoop is set because ClipIndex is not applied without it; a group as
// the only parent offers no model at all.
TEST_F(PartNodeTest, NamesThatResolveNowhere) { ExpectBroken(kOwnerBrokenNames); }

// ---------------------------------------------------------------------------
// Linked movies

const char* const kHostMovie = "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                               "  Dock = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot } }\n";
// ParentNode is a path in the host movie, not in this one. Chip's PosDummy is looked up in the
// model of the dock it hangs under, while its animation drives Chip's own model; both are
// inner.qvm and both have a Pin, so the two are easily confused.
const char* const kLinkedMovie = "Root = { Class = cGUIQVLinkedGroupNode ParentNode = Root.Dock\n"
                                 "  Chip = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Pin\n"
                                 "    Anim = { Class = cGUIQVAnimNode File = slide.qva AutoLoop = 1 } } }\n";

TEST_F(PartNodeTest, LinkedMovieDoesNothingAlone)
{
    auto linked = Load("linked.cfg", kLinkedMovie);
    ASSERT_TRUE(linked->IsLoaded());
    EXPECT_TRUE(linked->IsLinked());
    // The linked group answers as a model node, since it passes the host node's model on to its
    // children.
    EXPECT_EQ(linked->GetRoot()->GetType(), eGUIMovieNode_Model);
    // Capturing starts after the load, so the count below holds only what Show reports.
    movietest::GuiLogCapture capture;
    linked->Show();
    EXPECT_EQ(capture.m_Errors.size(), 1u); // no host to hang into
    linked->Process(0.5f);
    EXPECT_EQ(RenderableCount(), 0);
    EXPECT_FALSE(linked->GetNode("Root.Chip")->IsShown());
    EXPECT_EQ(Node<cGUIQVModelNode>(linked, "Root.Chip")->GetModel(), nullptr);
    // Hide after a Show that found no host has nothing to undo and must be allowed.
    linked->Hide();
}

TEST_F(PartNodeTest, LinkedMovieHangsIntoItsHostNode)
{
    auto host = Load("host.cfg", kHostMovie);
    auto linked = Load("linked.cfg", kLinkedMovie);
    auto* dock = Node<cGUIQVModelNode>(host, "Root.Dock");
    auto* root = Node<cGUIQVLinkedGroupNode>(linked, "Root");
    auto* chip = Node<cGUIQVModelNode>(linked, "Root.Chip");
    host->Show();
    // The host has to be set before Show, which is when ParentNode is resolved and the root is
    // hung into the host's tree.
    linked->SetHostMovie(host.get());
    linked->Show();
    EXPECT_EQ(root->GetHostNode(), dock);
    EXPECT_EQ(root->GetParent(), dock);
    ASSERT_EQ(dock->GetChildCount(), 1);
    EXPECT_EQ(dock->GetChild(0), root);
    // The linked root serves the host node's model; the chip follows the
    // host model's Pin and is the root's child in the model chain.
    EXPECT_EQ(root->GetModel(), dock->GetModel());
    EXPECT_EQ(chip->GetParent(), root);
    EXPECT_EQ(chip->GetPositionDummy(), dock->GetModel()->findSpaceByName("Pin"));
    // Panel and Back of the outer model, the dock's Chip and the linked Chip.
    EXPECT_EQ(RenderableCount(), 4);
    // The linked movie's own Process does nothing; the host's runs it.
    cGameGUIQVAnim& player = Node<cGUIQVAnimNode>(linked, "Root.Chip.Anim")->GetPlayer();
    linked->Process(0.5f);
    // Were the linked movie to run itself as well, its animation would advance twice a frame:
    // after the host's Process the time would be 1.0 instead of 0.5.
    EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
    host->Process(0.5f);
    EXPECT_NEAR(player.GetTime(), 0.5f, 1e-4f);
    // The host moving its dock moves the chip on the next validation.
    static_cast<Qv::Fp::Transformable*>(dock->GetModel()->findSpaceByName("Pin"))
        ->setTranslation(Qv::Tuple3_float(0, 4, 0));
    // The translation was set on the space directly, past the nodes, so the dock must be marked by
    // hand for the next Process to recompute it and what hangs below.
    dock->InvalidateWorldMatrix();
    host->Process(0.0f);
    // Element 13 is the y translation: Slot stands at y = 2 in the outer model and Pin was moved
    // to 4 within the dock.
    EXPECT_NEAR(chip->GetModel()->getRoot()->getWorldMatrix()[13], 6.0f, 1e-4f); // the slot's 2 + 4
    // Hidden: out of the host again.
    linked->Hide();
    EXPECT_EQ(dock->GetChildCount(), 0);
    EXPECT_EQ(chip->GetModel(), nullptr);
    // The host's own three renderables stay: Panel, Back and the dock's Chip.
    EXPECT_EQ(RenderableCount(), 3);
    // Shown again, then the host hides: it takes the linked movie out with it.
    linked->Show();
    EXPECT_EQ(dock->GetChildCount(), 1);
    host->Hide();
    EXPECT_EQ(dock->GetChildCount(), 0);
    // The host only takes the root out of its tree; the linked movie still owns it, so the pointer
    // can be read here.
    EXPECT_FALSE(root->IsShown());
    EXPECT_EQ(RenderableCount(), 0);
    linked->Hide(); // left alone: not in the host any more
    // Destroying a shown linked movie takes it out of its host.
    host->Show();
    linked->Show();
    // This drops the only reference held here to a movie that is still shown. Its nodes must leave
    // the dock before they are deleted, or the dock would keep a pointer to a dead child; root and
    // chip are not to be used from here on.
    linked.release();
    EXPECT_EQ(dock->GetChildCount(), 0);
    EXPECT_EQ(RenderableCount(), 3);
}

TEST_F(PartNodeTest, LinkedRootOutlivesAHostTreeThatIsLoadedAgain)
{
    auto host = Load("host.cfg", kHostMovie);
    auto linked = Load("linked.cfg", kLinkedMovie);
    linked->SetHostMovie(host.get());
    linked->Show(); // the host's tree exists though the host is not shown
    auto* root = Node<cGUIQVLinkedGroupNode>(linked, "Root");
    ASSERT_NE(root->GetHostNode(), nullptr);
    // The host's old tree goes: the linked root is let go, not deleted.
    host->Initialize(m_Repository, &Lib(), &m_Scene);
    // Reading root is itself part of the check: had the host deleted its old dock with the
    // children still in it, this node would be gone.
    EXPECT_EQ(root->GetHostNode(), nullptr);
    EXPECT_FALSE(root->IsShown());
    // Letting the root go hides what hangs below it too, so the chip gives its model back and no
    // renderable stays in the scene.
    EXPECT_EQ(Node<cGUIQVModelNode>(linked, "Root.Chip")->GetModel(), nullptr);
    EXPECT_EQ(RenderableCount(), 0);
    // The dock this movie hung in no longer exists, so Hide and the destruction after it must not
    // reach for it. The linked movie deletes its own nodes here, for the first and only time.
    linked->Hide();
    linked.release();
}

} // namespace
