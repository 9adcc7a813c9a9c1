#include "support/gui/guipackages.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/packagewriter.h"

namespace zzgui {

bool writePackage(const std::string& path, const GuiPackages::Members& members)
{
    return zztest::writePackage(path, members);
}

bool GuiPackages::write()
{
    // The GUI root must find its start-up configuration in both folders.
    config.try_emplace("preinit.cfg", "");
    config.try_emplace("mirrored/preinit.cfg", "");
    return writePackage(file("gui_cfg.qvp"), config) && writePackage(file("gui.qvp"), graphics);
}

} // namespace zzgui
