// The skinned background layer: the movie of the orientation, the model
// going out and coming back in around a texture change, textures swapped at
// once while the layer is hidden, and the texture changer's definitions and
// sets.
#include <gtest/gtest.h>

#include <string>

#include "GUI/GUI.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TabletDuskSkinLayer.h"
#include "TOV_GUI/gui_skin.h"
#include "render/effectmaterial.h"
#include "render/texture.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/screenfixtures.h"
#include "support/logcapture.h"
#include "table_info_holder.h"
#include "../tovguitext.h"
#include "../skinpicture.h"

namespace {

using tovguitest::twoPixelTga;

using tovguitest::text;

// 60 frames a second: "out" and "in" last 10 frames each.
const char* const kClips = "length 20\nrate 60\nclip out 0 10\nclip in 10 20\n"
                           "node space Slide 0 linear-float\n  key 0 0\n  key 10 -1\n  key 20 0\n";

// Both movies get the same node tree and the same animation file and differ only in the model. For
// "dsk_model_p.qvm" that name lands after "File =" of SkinnedModel, with Anim as its child node.
std::string movie(const char* model)
{
    return std::string("Root = { Class = cGUIQVGroupNode\n  SkinnedModel = { Class = cGUIQVModelNode File = ") + model +
           "\n    Anim = { Class = cGUIQVAnimNode File = dsk_clips.qva } } }\n";
}

class DuskSkinLayerTest : public ::testing::Test {
protected:
    // The packages are written by the first call and then shared by all tests of the fixture. The
    // object is held by a static pointer and not deleted, so a test that changed it would change
    // it for those that follow.
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            auto* p = new zzgui::GuiPackages;
            // The board's sampler starts with dsk_own.qvt, which is the "own" texture the tests
            // expect before a skin is set. The node Slide is the one the clips in kClips move.
            const std::string model = "material dsk_board gui_picture.fx\n"
                                      "param diffuseColor float4 1 1 1 1\n"
                                      "param alpha float 1\n"
                                      "param textureSampler texture dsk_own.qvt\n"
                                      "quad Board dsk_board 1 1 rotate 90 0 0\n"
                                      "node Slide\n";
            p->graphics["dsk_model.qvm"] = zzgui::modelBytes(model);
            p->graphics["dsk_model_p.qvm"] = zzgui::modelBytes(model);
            // The own texture and both tables' boards hold the same picture, so the tests tell
            // them apart by name and not by pixels.
            p->graphics["dsk_own.qvt"] = twoPixelTga();
            p->graphics["dsk_clips.qva"] = zzgui::animBytes(kClips);
            p->config["skin.cfg"] = movie("dsk_model.qvm");
            p->config["skin_p.cfg"] = movie("dsk_model_p.qvm");
            p->config["dsk_menu.cfg"] = "Skin = { Class = cTabletDuskSkinLayer }\n";
            // Of the four entries two are complete, and both name dsk_board. The bare 7 is no
            // entry block, and the last one has no texture; only that one is logged as lacking a
            // key.
            p->config["skin_handlers.cfg"] =
                "Dusk = { Class = cTabletDuskTextureChanger\n"
                "  Materials = [ { Material = dsk_board Texture = board.qvt } 7\n"
                "                { Material = dsk_board Texture = other.qvt }\n"
                "                { Material = dsk_nothing } ] }\n";
            EXPECT_TRUE(p->write());
            // Each table's package has a board.qvt but no other.qvt, so only the first definition
            // has a picture to find there.
            EXPECT_TRUE(zzgui::writePackage(p->file("dsk_table7.qvp"), {{"meta/skin/board.qvt", twoPixelTga()}}));
            EXPECT_TRUE(zzgui::writePackage(p->file("dsk_table8.qvp"), {{"meta/skin/board.qvt", twoPixelTga()}}));
            return p;
        }();
        return *packages;
    }

    // The order matters: the menu creates the layer, the driver starts it, the catalogue gets its
    // skin paths, and only then are the skin handlers set up from their configuration.
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        // The result is kept and asserted after start, so the menu has been handed to the driver
        // before a failure can end SetUp.
        const bool created = menu->CreateFrom(Qv::PureString("dsk_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTabletDuskSkinLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Skin")).get());
        ASSERT_NE(m_Layer, nullptr);
        // The catalogue is global and may still hold another test's tables.
        clearCatalogue();
        addTable(7, Packages().file("dsk_table7.qvp") + "|meta/skin/");
        addTable(8, Packages().file("dsk_table8.qvp") + "|meta/skin/");
        addTable(9, "");
        {
            // The capture lives only in this block, so the count covers nothing but the reading of
            // the handler configuration. It is kept in a member because the test body runs too
            // late to capture it.
            zztest::LogCapture log(GUI::log_gui);
            guiSkinInitialize();
            m_EntryLogs = log.countContaining("lacks \"Material\" or \"Texture\"");
        }
        m_Changer = gGUISkinHandler.GetHandler<cTabletDuskTextureChanger>();
        ASSERT_NE(m_Changer, nullptr);
    }
    void TearDown() override
    {
        // The handlers go first, while the driver is still there, because the changer's nodes
        // refer to effects of the movies' materials.
        gGUISkinHandler.Shutdown();
        m_Driver.reset();
        clearCatalogue();
    }
    static void clearCatalogue()
    {
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
    }
    static void addTable(int contextId, const std::string& skinPath)
    {
        cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(contextId).get();
        table->hasLocalData = true;
        table->state = 6;
        // The path is the package file, a bar and the folder with its closing slash, such as
        // "dsk_table7.qvp|meta/skin/" after the directory. A texture's file name is put straight
        // behind it, which is the name Skin() builds.
        table->local.skinPath = Qv::PureString(skinPath.c_str());
    }
    // The texture the boards show (both movies' boards take the same).
    std::string BoardTexture() const
    {
        // The bracketed answers cannot equal a texture name, so a failed comparison tells whether
        // the node or its texture was absent.
        if (m_Changer->m_Nodes.empty())
            return "(no node)";
        const auto& node = *m_Changer->m_Nodes.front();
        // The name is read from the effect parameter itself and not from the changer's own
        // records, so it shows what the material really has set.
        const Qv::EffectMaterial::Parameter& p = node.m_Effect->m_parameters[node.m_Parameter];
        return p.texture() ? text(p.texture()->getName()) : "(none)";
    }
    static std::string Skin(int table)
    {
        return Packages().file("dsk_table" + std::to_string(table) + ".qvp") + "|meta/skin/board.qvt";
    }
    // Looks before each frame, so it returns 0 without drawing when the state is already there.
    // With the default limit it looks 61 times and then gives -1, which fails the callers' lower
    // bounds.
    int FramesUntilState(int state, int limit = 60)
    {
        for (int i = 0; i <= limit; ++i) {
            if (m_Layer->GetChangeState() == state)
                return i;
            m_Driver->frame();
        }
        return -1;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // Taken as a plain pointer, so the fixture does not keep the layer alive. It must not be used
    // once the driver has been reset.
    cTabletDuskSkinLayer* m_Layer = nullptr;
    cTabletDuskTextureChanger* m_Changer = nullptr;
    int m_EntryLogs = 0;
};

} // namespace

TEST_F(DuskSkinLayerTest, TheConfigurationsDefinitionsAndTheFirstMatchingOne)
{
    ASSERT_EQ(m_Changer->m_Definitions.size(), 2u) << "a number and an entry without a texture are skipped";
    EXPECT_EQ(m_EntryLogs, 1);
    EXPECT_EQ(text(m_Changer->m_Definitions[1].m_Texture.view()), "other.qvt");
    // Both movies' board materials, each by the first definition.
    ASSERT_FALSE(m_Changer->m_Nodes.empty());
    // Both definitions match dsk_board, so index 0 shows that the first match wins and that
    // other.qvt is never chosen for these nodes.
    for (const auto& node : m_Changer->m_Nodes)
        EXPECT_EQ(node->m_Definition, 0);

    // Names that do not fit the 64-character buffers are skipped.
    zztest::LogCapture log(GUI::log_gui);
    // 64 characters leave no room for the closing null and are refused, as are the 70 of the
    // texture name below. The 63 of the last call just fit, so the count goes from 2 to 3 and two
    // lines are logged.
    m_Changer->AddDefinition(Qv::PureString(std::string(64, 'm').c_str()), Qv::PureString("t.qvt"));
    m_Changer->AddDefinition(Qv::PureString("m"), Qv::PureString(std::string(70, 't').c_str()));
    m_Changer->AddDefinition(Qv::PureString(std::string(63, 'm').c_str()), Qv::PureString("t.qvt"));
    EXPECT_EQ(m_Changer->m_Definitions.size(), 3u);
    EXPECT_EQ(log.countContaining("64 characters or more"), 2);
}

TEST_F(DuskSkinLayerTest, OrientationsChooseTheMovie)
{
    m_Layer->Activate();
    EXPECT_EQ(m_Layer->GetCurrentMovie().get(), m_Layer->GetLandscapeMovie().get());
    EXPECT_TRUE(m_Layer->GetCurrentMovie()->IsShown());
    m_Layer->ChangeOrientation(1);
    cGUIQVMovie* portrait = m_Layer->GetCurrentMovie().get();
    EXPECT_EQ(portrait, m_Layer->GetPortraitMovie().get());
    EXPECT_TRUE(portrait->IsShown());
    EXPECT_FALSE(m_Layer->GetLandscapeMovie()->IsShown());
    // Orientation 3 uses the same movie as 1. The pointer kept from before shows that no other
    // movie has taken its place.
    m_Layer->ChangeOrientation(3);
    EXPECT_EQ(m_Layer->GetCurrentMovie().get(), portrait);
    EXPECT_TRUE(portrait->IsShown());
    m_Layer->Deactivate();
    EXPECT_FALSE(portrait->IsShown());
    EXPECT_FALSE(m_Layer->IsActive());
}

TEST_F(DuskSkinLayerTest, WhileInactiveTheTexturesChangeAtOnce)
{
    // Kept to compare with at the end, when table 9 has to bring this texture back.
    const std::string own = BoardTexture();
    gGUISkinHandler.SetGuiSkin(7);
    m_Driver->frame();
    EXPECT_EQ(BoardTexture(), Skin(7));
    // State 0 is the state at rest: the texture has changed without the layer passing through
    // going out (2) or coming in (1).
    EXPECT_EQ(m_Layer->GetChangeState(), 0);
    // Shown later, it shows the new texture without animation.
    m_Layer->Activate();
    m_Driver->frame();
    EXPECT_EQ(m_Layer->GetChangeState(), 0);
    EXPECT_EQ(BoardTexture(), Skin(7));
    // A table without a skin folder: the own texture again.
    m_Layer->Deactivate();
    gGUISkinHandler.SetGuiSkin(9);
    m_Driver->frame();
    EXPECT_EQ(BoardTexture(), own);
}

TEST_F(DuskSkinLayerTest, TheModelGoesOutChangesAndComesBackIn)
{
    m_Layer->Activate();
    m_Driver->frame();
    const std::string own = BoardTexture();
    gGUISkinHandler.SetGuiSkin(7);
    // One frame after the new skin is set the model has started to go out, and the old texture has
    // to stay until it is gone.
    m_Driver->frame();
    EXPECT_EQ(m_Layer->GetChangeState(), 2);
    EXPECT_EQ(BoardTexture(), own) << "not while going out";
    // The clip lasts 10 frames; the bounds leave two either way, since a frame has already passed
    // and the change of state may fall on the frame next to the clip's end.
    const int out = FramesUntilState(1);
    EXPECT_GE(out, 8);
    EXPECT_LE(out, 12);
    // The texture is already the new one when coming in begins, so the swap falls between the two
    // clips.
    EXPECT_EQ(BoardTexture(), Skin(7));
    const int in = FramesUntilState(0);
    EXPECT_GE(in, 8);
    EXPECT_LE(in, 12);
}

TEST_F(DuskSkinLayerTest, TwoLoadsWhileGoingOutApplyTheSecondOnce)
{
    m_Layer->Activate();
    m_Driver->frame();
    gGUISkinHandler.SetGuiSkin(7);
    m_Driver->frame();
    ASSERT_EQ(m_Layer->GetChangeState(), 2);
    // Three of the ten frames go by, so the second skin arrives in the middle of going out.
    m_Driver->frames(3);
    gGUISkinHandler.SetGuiSkin(8);
    m_Driver->frame();
    EXPECT_EQ(m_Layer->GetChangeState(), 2) << "keeps going out";
    ASSERT_GE(FramesUntilState(1), 0);
    // The first texture seen after going out is table 8's: the waiting set of table 7 was replaced
    // and not applied in between.
    EXPECT_EQ(BoardTexture(), Skin(8));
    ASSERT_GE(FramesUntilState(0), 0);

    // The set in place applied again changes nothing.
    cTabletDuskSkinTextureSet* current = m_Changer->GetCurrentSet().get();
    ASSERT_NE(current, nullptr);
    current->Apply();
    EXPECT_EQ(m_Changer->GetCurrentSet().get(), current);
    EXPECT_TRUE(current->m_Applied);
    EXPECT_EQ(BoardTexture(), Skin(8));
}
