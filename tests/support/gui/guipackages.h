#pragma once
// The GUI test kit's packages: the application's GUI configuration package
// "gui_cfg.qvp" and graphics package "gui.qvp" built with our package writer
// from files given as text (or bytes) into a temporary game-data folder, so
// that a test reads its configuration exactly as the program reads its own.
//
//   zzgui::GuiPackages packages;
//   packages.config["colors.cfg"] = "Colors = [ 1, 2 ]\n";
//   packages.config["mirrored/colors.cfg"] = "Colors = [ 3 ]\n";
//   packages.write();                     // <folder>/gui_cfg.qvp, gui.qvp
//   gApplet.SetGameDataPath(packages.dataPath());
#include <map>
#include <string>

#include "support/testsupport.h"

namespace zzgui {

class GuiPackages {
public:
    // Member name -> member bytes.
    using Members = std::map<std::string, std::string>;

    Members config;   // "gui_cfg.qvp"
    Members graphics; // "gui.qvp"

    // Writes both packages and returns whether it worked; a failure is a
    // test failure. An empty "preinit.cfg" (and "mirrored/preinit.cfg") is
    // added when none is given: the GUI root must find one.
    bool write();

    // The game-data folder holding the packages, ending in '/'.
    std::string dataPath() const { return m_Dir.path() + "/"; }
    std::string file(const std::string& name) const { return m_Dir.file(name); }

private:
    zztest::TempDir m_Dir;
};

// Writes one package of the members into path; false (with a test failure)
// when the writer refuses.
bool writePackage(const std::string& path, const GuiPackages::Members& members);

} // namespace zzgui
