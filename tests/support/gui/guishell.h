#pragma once
// The GUI shell started as the program starts it, on the test kit's
// packages: the game-data path points at the packages' folder, the text
// direction is chosen, and GUI::gGUI runs on a cTOVGUIParamHolder. The
// destructor shuts the GUI down and puts the applet's settings back.
//
//   zzgui::GuiPackages packages;
//   packages.config["colors.cfg"] = "Colors = [ 1 ]\n";
//   ASSERT_TRUE(packages.write());
//   zzgui::GuiShell shell(packages);
//   shell.holder().GetColors() ...
#include <string>

#include "support/gui/guipackages.h"

class cTOVGUIParamHolder;

namespace zzgui {

class GuiShell {
public:
    explicit GuiShell(const GuiPackages& packages, bool rightToLeft = false);
    // The same on a game-data folder of its own (ending in '/').
    explicit GuiShell(const std::string& dataPath, bool rightToLeft = false);
    ~GuiShell();
    GuiShell(const GuiShell&) = delete;
    GuiShell& operator=(const GuiShell&) = delete;

    cTOVGUIParamHolder& holder() const { return *m_Holder; }

private:
    cTOVGUIParamHolder* m_Holder = nullptr;
    std::string m_SavedDataPath;
    bool m_SavedRightToLeft = false;
};

} // namespace zzgui
