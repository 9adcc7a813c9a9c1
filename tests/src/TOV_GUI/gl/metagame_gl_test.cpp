// The meta-game lines of a time-limited match (its penalty rule and the
// time left) over an empty frame, drawn headless on the program's own movie
// and texts against a reference image.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "Game/MetaGame.h"
#include "TOV_GUI/Layers/MetaGameInfoLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/wholefile.h"
#include "string_table.h"
#include "../tovguiengine.h"
#include "support/gui/guiframedriver.h"
#include "support/plainmetagame.h"
#include "support/gui/msgboxkit.h"

namespace {

constexpr int kMetaGameWidth = 320;
constexpr int kMetaGameHeight = 240;

class Match : public testsupport::PlainMetaGame {
public:
    bool IsMultiplayLike() const override { return true; }
    float GetTimeLeft() const override { return 65.5f; }
};

// A table on a large dot-matrix layout showing its dot matrix.
class LargeTable : public cMetaGameInfoLayer::cTableQuery {
public:
    LargeTable() { Set(this); }
    int GetDMSize(FRTable*) const override { return 2; }
    bool IsDotMatrixVisible(FRTable*) const override { return true; }
    bool IsGameRunning(FRTable*) const override { return true; }
    cZoruzozMetaGame* GetMetaGame() const override { return game; }

    cZoruzozMetaGame* game = nullptr;
};

zzgui::GuiPackages& MetaGamePackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        // The movie from the program's packed GUI configuration.
        const std::string member = std::string(ZZ_GUI_DATA_DIR "../gui_cfg.qvp|meta_game_gui.cfg");
        Qv::String bytes;
        Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(member.c_str()), bytes);
        EXPECT_GT(bytes.length(), 0) << member;
        p->config["meta_game_gui.cfg"] = std::string(bytes.chars(), size_t(bytes.length()));
        p->config["meta_gl_menu.cfg"] = "# The meta-game layer is added by the test.\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(MetaGameDrawing, ThePenaltyAndTheTimeLeftOfAMatch)
{
    // The program's own texts.
    gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
    StringTable::createInstance();
    Match match;
    match.m_MatchSettings.goal = -300;
    match.m_MatchSettings.penalty = 25;
    LargeTable table;
    table.game = &match;
    {
        zzgui::GuiFrameDriver driver(MetaGamePackages(), kMetaGameWidth, kMetaGameHeight, false, true);
        if (!driver.ok()) {
            StringTable::destroyInstance();
            GTEST_SKIP() << "no OpenGL ES context";
        }
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("meta_gl_menu.cfg")));
        // The layer only hands its table logic to the query.
        auto* layer = new cMetaGameInfoLayer(Qv::PureString("MetaGameLayer1"), 2, reinterpret_cast<FRTable*>(&table));
        menu->AddGUILayer(layer);
        ASSERT_TRUE(driver.start(menu));
        driver.holder().GetInGameGUIActivatedEvent().Trigger();
        driver.frames(3);
        ASSERT_TRUE(layer->IsActive());
        ASSERT_TRUE(layer->IsShown());
        EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_meta_game_lines"));
        driver.holder().GetInGameGUIDeactivatedEvent().Trigger();
        driver.frames(2);
    }
    StringTable::destroyInstance();
}

} // namespace
