#pragma once
// What several GUI-shell benchmarks set up alike: the files of a folder as
// package members (the program's GUI configurations as the sources give
// them), and the message-box and popup-screen layers every frame of the
// program has (hidden while nothing shows).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "GUI/GUI.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "base/qvtypes.h"

namespace zzbench {

inline std::vector<Qv::u8> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<Qv::u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file of the folder, under its file name.
inline std::vector<std::pair<std::string, std::vector<Qv::u8>>> FolderMembers(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::string, std::vector<Qv::u8>>> members;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        members.emplace_back(entry.path().filename().string(), FileBytes(entry.path()));
    return members;
}

// The message-box layer ("MsgBox", priority 100) and the popup-screen layer
// ("PopupScreens", 90) in the GUI root.
inline void AddMessageBoxLayers()
{
    auto* boxes = new cGUIMsgBoxLayer;
    boxes->SetLayerName(Qv::PureString("MsgBox"));
    boxes->SetPriority(100);
    GUI::gGUI.AddGUILayer(boxes);
    auto* popups = new cGUIPopupScreenLayer;
    popups->SetLayerName(Qv::PureString("PopupScreens"));
    popups->SetPriority(90);
    GUI::gGUI.AddGUILayer(popups);
}

} // namespace zzbench
