#include "support/gui/guipackages.h"

#include <gtest/gtest.h>

#include <vector>

#include "qvpackwriter.h"

namespace zzgui {

bool writePackage(const std::string& path, const GuiPackages::Members& members)
{
    std::vector<QvpTool::MemberDesc> descs;
    for (const auto& [name, bytes] : members) {
        QvpTool::MemberDesc& desc = descs.emplace_back();
        desc.name = name;
        desc.data.assign(bytes.begin(), bytes.end());
    }
    std::vector<Qv::u8> out;
    std::string error;
    if (!QvpTool::buildPackage(descs, QvpTool::PackOptions(), out, &error) ||
        !QvpTool::writeWholeFile(path, out, &error)) {
        ADD_FAILURE() << path << ": " << error;
        return false;
    }
    return true;
}

bool GuiPackages::write()
{
    // The GUI root must find its start-up configuration in both folders.
    config.try_emplace("preinit.cfg", "");
    config.try_emplace("mirrored/preinit.cfg", "");
    return writePackage(file("gui_cfg.qvp"), config) && writePackage(file("gui.qvp"), graphics);
}

} // namespace zzgui
