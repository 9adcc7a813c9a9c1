// The context button bar with three buttons, the egg reward of a table and
// an achievement notice drawn headless against reference images, on the
// program's own GUI content.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Layers/ButtonLayer.h"
#include "TOV_GUI/Layers/GUIAchiFlipLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "GUI/GUIScreen.h"
#include "applet.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/wholefile.h"
#include "string_table.h"
#include "../tovguiengine.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "table_info_holder.h"

namespace {

// Draws three layers of one menu, one per test, each against its own reference image. The packages
// are built once for all tests, while the fixture gives each test a new driver, string table and
// menu. A test fills in the data its layer needs, activates the layer, runs frames until it is
// shown or for a fixed count, and then takes the screenshot. The table catalogue is global and is
// emptied after each test.
constexpr int kRewardWidth = 320;
constexpr int kRewardHeight = 240;

// The screens the bar sits over: each screen node is a screen of its
// "Movie" (the bar draws in the screens' scene, through their camera).
class cBarBackdropHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cBarBackdropHandler)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        // A node that is no struct, or whose "Movie" is missing or not text, adds no screen.
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (movie && movie->isText())
            GetLayer()->AddScreen(new GUI::cGUIScreen(nullptr, node.name, movie->getText(), GetLayer()));
    }
};
// The menu configuration below names this class as the handler of "Screens", so the name there and
// here must stay the same.
RTI_DEFINE_CLASS(cBarBackdropHandler)
void cBarBackdropHandler::InitClass(cClassRTIBase* rti, cBarBackdropHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

zzgui::GuiPackages& RewardPackages()
{
    // The pointer is static and never deleted: the three tests share one set of packages, written
    // on first use.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        // The movies from the program's packed GUI configuration.
        for (const char* movie : {"button_bar.cfg", "egg_reward.cfg", "achi_flip.cfg"}) {
            // The part before the bar is the package file, the part after it the member, as in
            // "gui_cfg.qvp|egg_reward.cfg".
            const std::string member = std::string(ZZ_GUI_DATA_DIR "../gui_cfg.qvp|") + movie;
            Qv::String bytes;
            Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(member.c_str()), bytes);
            // A movie that can't be read fails the test by name but doesn't stop the loop, so the
            // other movies are still checked.
            EXPECT_GT(bytes.length(), 0) << member;
            p->config[movie] = std::string(bytes.chars(), size_t(bytes.length()));
        }
        // The backdrop model holds just a camera, whose 1.333 is the 320 x 240 window's aspect.
        p->graphics["bar_backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 4\n");
        p->config["bar_backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = bar_backdrop.qvm }\n";
        // Button numbers 0 to 2 here are the ones the bar test passes to AddButton, and the layer
        // names are those looked up through Layer().
        p->config["reward_gl_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cBarBackdropHandler }\n"
            "  RenderToPrimary = 1 BackgroundMovie = bar_backdrop.cfg\n"
            "  Backdrop = { Movie = bar_backdrop.cfg } }\n"
            "ButtonLayer = { Class = cButtonLayer Priority = 80 Movie = button_bar.cfg\n"
            "  Buttons = [ { Button = 0 Texture = button_kind0.qvt Size = 0.3 }\n"
            "    { Button = 1 Texture = button_kind1.qvt Size = 0.3 }\n"
            "    { Button = 2 Texture = button_kind2.qvt Size = 0.3 } ] }\n"
            "EggRewardLayer = { Class = cBasicGUILayer Priority = 95 HandlerClass = cKOREggRewardLayerHandler\n"
            "  SupportOrientationChange = 0 BackgroundMovie = egg_reward.cfg }\n"
            "AchiFlip = { Class = cGUIAchiFlipLayer Priority = 120 Movie = achi_flip.cfg }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class RewardDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's own texts.
        gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
        StringTable::createInstance();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(RewardPackages(), kRewardWidth, kRewardHeight, false, true);
        // Skipping in SetUp keeps the test body from running, but TearDown still runs and destroys
        // the string table.
        if (!m_Driver->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("reward_gl_menu.cfg")));
        ASSERT_TRUE(m_Driver->start(menu));
        m_Driver->frame();
    }
    void TearDown() override
    {
        // The driver goes first, while the texts and the table entries its layers may use still
        // exist.
        m_Driver.reset();
        StringTable::destroyInstance();
        // Without this the entries made for tables 2 and 7 would stay in the global catalogue for
        // the next test.
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
    }
    template<class T>
    T* Layer(const char* name) const
    {
        // Gives null both when no layer has the name and when it is of another type, so each
        // caller asserts the result before using it.
        return dynamic_cast<T*>(GUI::gGUI.GetGUILayerByName(Qv::PureString(name)).get());
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
};

TEST_F(RewardDrawing, TheBarWithThreeButtons)
{
    auto* bar = Layer<cButtonLayer>("ButtonLayer");
    ASSERT_NE(bar, nullptr);
    auto* screens = Layer<cTOVScreenLayer>("Screens");
    ASSERT_NE(screens, nullptr);
    // The bar is drawn through the screens' camera, so a screen has to be up before the bar is
    // activated.
    screens->Activate(Qv::PureString("Backdrop"), 0);
    m_Driver->frames(10);
    cButtonLayer::cButtonSet set;
    set.AddButton(0, Qv::PureString("SHORTCUT_SAMPLE_SELECT"));
    set.AddButton(1, Qv::PureString("SHORTCUT_SAMPLE_BACK"));
    set.AddButton(2, Qv::PureString("SHORTCUT_SAMPLE_OPTIONS"));
    bar->ChangeButtons(set);
    bar->Activate(0);
    // Waits on the state rather than a fixed count; the limit of 60 frames turns a bar that never
    // appears into a failure.
    for (int i = 0; i < 60 && bar->GetState() != cButtonLayer::StateShown; ++i)
        m_Driver->frame();
    ASSERT_EQ(bar->GetState(), cButtonLayer::StateShown);
    m_Driver->frames(2);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_button_bar"));
    bar->Deactivate(0);
    screens->Deactivate(0);
    m_Driver->frames(20);
}

TEST_F(RewardDrawing, TheEggRewardOfATable)
{
    // The entry's number, 2, is the one handed to Activate below, which ties the reward to this
    // table's name.
    cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(2).get();
    table->hasLocalData = true;
    static const Qv::u16 kName[] = {u'K', u'i', u'n', u'g', u'd', u'o', u'm'};
    // The array has no terminating zero, so its length of 7 is passed along and must follow any
    // change of the name.
    table->local.name = Qv::Ucs2(Qv::PureUcs2(kName, 7));
    auto* layer = Layer<cBasicGUILayer>("EggRewardLayer");
    ASSERT_NE(layer, nullptr);
    layer->Activate(2);
    for (int i = 0; i < 60 && layer->GetState() != cBasicGUILayer::StateActive; ++i)
        m_Driver->frame();
    ASSERT_EQ(layer->GetState(), cBasicGUILayer::StateActive);
    m_Driver->frames(2);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_egg_reward"));
    layer->Deactivate();
    m_Driver->frames(20);
}

TEST_F(RewardDrawing, AnAchievementNotice)
{
    cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(7).get();
    table->hasLocalData = true;
    // The path ends in the bar that separates package and member, so a member's name can be
    // appended directly.
    table->local.rootPath = Qv::String(Qv::PureString(ZZ_GUI_DATA_DIR "../tables/SampleTable.qvp|"));
    table->local.systemAchievements[0] = 100;
    auto* layer = Layer<cGUIAchiFlipLayer>("AchiFlip");
    ASSERT_NE(layer, nullptr);
    layer->Activate(7, 0);
    // Checked before any frame is run: the icon's texture must already be there when Activate
    // returns.
    ASSERT_NE(layer->GetIcon().GetTexture(), nullptr);
    // Halfway through: the card stands still on screen.
    m_Driver->frames(30);
    // A notice that had already run out after 30 frames would fail here, which tells a timing
    // change from a drawing change.
    EXPECT_TRUE(layer->IsActive());
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_achievement_notice"));
    layer->Deactivate();
    m_Driver->frames(2);
}

} // namespace
