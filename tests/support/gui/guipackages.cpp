#include "support/gui/guipackages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
    // The data build derives some configurations from others; a package made
    // from the configuration sources carries them as the program's does.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DERIVED_DIR, error)) {
        if (entry.path().extension() != ".cfg")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        config.try_emplace(entry.path().filename().string(),
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return writePackage(file("gui_cfg.qvp"), config) && writePackage(file("gui.qvp"), graphics);
}

} // namespace zzgui
