// The application's GUI environment on the test kit's packages: the paths
// of both text directions, the colours of "colors.cfg", the font scale and
// the menu sounds it plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "tovguiengine.h"
#include "support/gui/guipackages.h"
#include "support/gui/guishell.h"
#include "support/logcapture.h"
#include "tovguitext.h"

namespace {

using tovguitest::text;

// Copies the engine's list into a standard vector, so that one EXPECT_EQ checks the length, order
// and values together and prints both lists on a mismatch.
std::vector<Qv::s32> colors(const cTOVGUIParamHolder& holder)
{
    const Qv::DynamicArray<Qv::s32>& list = holder.GetColors();
    return std::vector<Qv::s32>(list.begin(), list.end());
}

TEST(GuiParamHolder, EachTextDirectionReadsItsOwnFolderOfTheConfigurationPackage)
{
    zzgui::GuiPackages packages;
    packages.config["colors.cfg"] = "Colors = [ 1 2 3 ]\n";
    // The mirrored folder holds a different list, so a right-to-left holder that read the root
    // folder would show 1 2 3 instead of 4.
    packages.config["mirrored/colors.cfg"] = "Colors = [ 4 ]\n";
    ASSERT_TRUE(packages.write());
    const std::string data = packages.dataPath();
    struct Case {
        bool rightToLeft;
        std::string configPath;
        std::vector<Qv::s32> colors;
    };
    // Both directions read the same written packages. The shell is local to the loop body, so the
    // first holder is gone before the second one starts.
    for (const Case& c : {Case{false, data + "gui_cfg.qvp|", {1, 2, 3}},
                          Case{true, data + "gui_cfg.qvp|mirrored/", {4}}}) {
        SCOPED_TRACE(c.rightToLeft ? "right to left" : "left to right");
        zzgui::GuiShell shell(packages, c.rightToLeft);
        const cTOVGUIParamHolder& holder = shell.holder();
        EXPECT_EQ(cTOVGUIParamHolder::Get(), &holder);
        EXPECT_EQ(holder.IsMirrored(), c.rightToLeft);
        EXPECT_EQ(text(holder.GetConfigPath()), c.configPath);
        EXPECT_EQ(text(holder.GetInitCfgFileName()), c.configPath + "preinit.cfg");
        // The font and movie paths are expected to be the same in both cases: only the
        // configuration path takes the mirrored folder.
        EXPECT_EQ(text(holder.GetFontPath()), data + "gui.qvp|");
        EXPECT_EQ(text(holder.GetGFxPath()), data + "gui.qvp|");
        EXPECT_EQ(colors(holder), c.colors);
        // The colours were read through the cache and given back.
        EXPECT_EQ(gGUIConfigLoader, &shell.holder().GetConfigLoader());
        EXPECT_EQ(shell.holder().GetConfigLoader().GetUserCount(
                      Qv::PureString((c.configPath + "colors.cfg").c_str())),
                  0);
    }
    EXPECT_EQ(gGUIConfigLoader, nullptr) << "the holder's loader leaves with it";
}

TEST(GuiParamHolder, ColoursAreReadOnlyFromAGoodColoursFile)
{
    struct Case {
        const char* name;
        const char* text; // null: no "colors.cfg"
        std::vector<Qv::s32> colors;
        int warnings;
    };
    // Colours are signed 32-bit words: 0xFF00FF00 is 4278255360, which less 2^32 gives -16711936.
    // In the last row "red" is no number and 0x1FFFFFFFF needs 33 bits, so both become 0 while 7
    // and 9 stay in place, and the two together give one warning.
    const std::vector<Case> cases = {
        {"missing", nullptr, {}, 0},
        {"parse error", "Colors = [ 1 2\n", {}, 0},
        {"no list", "Colors = 5\n", {}, 0},
        {"no key", "Other = [ 1 ]\n", {}, 0},
        {"hexadecimal words", "Colors = [ 0xFF00FF00 -1 0x7FFFFFFF ]\n", {-16711936, -1, 0x7FFFFFFF}, 0},
        // A bad element keeps its place as 0, once reported.
        {"bad elements", "Colors = [ 7 red 0x1FFFFFFFF 9 ]\n", {7, 0, 0, 9}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zzgui::GuiPackages packages;
        packages.config["preinit.cfg"] = "";
        if (c.text)
            packages.config["colors.cfg"] = c.text;
        ASSERT_TRUE(packages.write());
        // The capture is declared before the shell, so it hears what is logged while the holder
        // starts and outlives the shell.
        zztest::LogCapture log(GUI::log_gui);
        zzgui::GuiShell shell(packages);
        EXPECT_EQ(colors(shell.holder()), c.colors);
        EXPECT_EQ(log.countContaining("colors.cfg"), c.warnings) << testing::PrintToString(log.lines);
    }
}

TEST(GuiParamHolder, FontScaleIsTheDisplayScaleWithinItsLimits)
{
    // Each pair is the display scale and the expected font scale. Below 0.6 the result stays 0.6
    // and above 2.0 it stays 2.0, so 0.5 gives 0.6 and 3.0 gives 2.0. The limits themselves pass
    // through unchanged.
    const std::vector<std::pair<float, float>> cases = {
        {0.3f, 0.6f}, {0.5f, 0.6f}, {0.6f, 0.6f}, {1.0f, 1.0f}, {1.5f, 1.5f}, {2.0f, 2.0f}, {3.0f, 2.0f},
    };
    for (const auto& [display, font] : cases)
        EXPECT_FLOAT_EQ(cTOVGUIParamHolder::FontScaleFor(display), font) << display;
}

TEST(GuiParamHolder, KeysRouteThroughTheFocusDispatcherFirst)
{
    zzgui::GuiPackages packages;
    ASSERT_TRUE(packages.write());
    zzgui::GuiShell shell(packages);
    cTOVGUIParamHolder& holder = shell.holder();
    GUI::cGUIKeyboardEventDispatcher* root = holder.GetKeyEventHandlersRoot();
    ASSERT_NE(root, nullptr);
    // The count is checked before handler 0 is read, and it shows that the focus dispatcher is the
    // root's only handler at the start.
    ASSERT_EQ(root->GetCount(), 1);
    EXPECT_EQ(root->GetHandler(0), &holder.GetFocusDispatcher());
    EXPECT_EQ(holder.GetFocusDispatcher().GetPriority(), 10);
    EXPECT_EQ(holder.GetFocusDispatcher().GetId(), 1);
    EXPECT_TRUE(holder.OSRotateDisplay());
    EXPECT_TRUE(holder.FreeTexturesFromMainMemory());
    // The holder still answers 100 as the scale while it reports that scale as not valid.
    EXPECT_FALSE(holder.IsVertextToPixelScaleValid());
    EXPECT_FLOAT_EQ(holder.GetVertexToPixelScale(), 100.0f);
}

} // namespace
