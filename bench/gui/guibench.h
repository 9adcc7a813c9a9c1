#pragma once
// What the GUI benchmarks share: the GUI root started once on the
// application's stand-in holder (no graphics) over a temporary folder, with
// a font of fixed advances (line height 24, glyphs 12 wide) registered as
// "bench.fnt".
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GUI/GUI.h"
#include "Standins/GUI/GUIShellStandins.h"
#include "base/system.h"
#include "guifontwriter.h"

namespace guibench {

// The folder of the benchmark's files (configs, movies, fonts).
inline const std::string& Folder()
{
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("zzbench-gui." + std::to_string(getpid()))).string() + "/";
    return folder;
}

inline GUI::cGUIBasicFont* Font()
{
    static GUI::cGUIBasicFont* font = [] {
        Qv::initializeSystem(0, nullptr);
        const std::string& folder = Folder();
        std::filesystem::create_directories(folder);
        GuiFontTool::FontImage image;
        image.lineHeight = 24;
        image.width = 128 * 12;
        image.height = 24;
        image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 255);
        for (std::uint16_t c = 33; c < 127; ++c)
            image.glyphs.push_back({c, static_cast<std::uint16_t>(c * 12), 0, 12});
        const std::vector<std::uint8_t> bytes = GuiFontTool::writeFontFile(image);
        std::ofstream(folder + "bench.fnt", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(folder + "preinit.cfg") << "# nothing: the font is registered below\n";
        // The application's stand-in holder: 100 pixels a unit, no graphics.
        auto* holder = new cTOVGUIParamHolder;
        holder->SetDataPath(Qv::PureString(folder.c_str()));
        GUI::gGUI.Initialize(holder);
        GUI::cGUIFontStorage& fonts = GUI::gGUI.GetGraphicsLib().GetFonts();
        fonts.CreateQVFont(Qv::PureString("bench.fnt"));
        return fonts.ClaimFont(fonts.ClaimFontIndex(Qv::PureString("bench.fnt")));
    }();
    return font;
}

} // namespace guibench
