#pragma once
// What the screens' drawing tests of one program share: the engine,
// installed once for the program, the program's data folder, whole files,
// UCS-2 texts, tinted materials and the size and places of their pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/ucs2.h"
#include "support/engineenvironment.h"

namespace zzscreensgl {

// The program's engine (support/engineenvironment.h), one for the whole
// program however many of its test files include this.
inline ::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

// The pictures' size.
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;

// One picture: the orientation it is drawn in, its size and its reference.
struct Shot {
    int orientation;
    int width;
    int height;
    const char* reference;
};

// The program's data folder (the built GUI data's parent).
inline std::string programData()
{
    std::string gui = ZZ_GUI_DATA_DIR;
    return gui.substr(0, gui.size() - std::string("gui/").size());
}

// The whole file.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's main menu with the sample root menu in place of the
// product's root screen and without its carousel.
inline std::string SampleRootMenu(std::string menu)
{
    const size_t root = menu.find("  KORTableCollectionScreen = {");
    const size_t rootEnd = menu.find("\n  }\n", root);
    if (root == std::string::npos || rootEnd == std::string::npos) {
        ADD_FAILURE() << "main_menu.cfg has no root screen entry";
        return menu;
    }
    const std::string sample = readFile(std::string(ZZ_TEST_DATA_DIR) + "/gui/sample_root_menu.cfg");
    menu.replace(root, rootEnd + 5 - root, sample);
    // The core table screen on its own movie, as the sample menus show it
    // (the program binds the product's).
    const size_t table = menu.find("Screens.TableScreen = { Movie = mek_table_screen.cfg MovieP = mek_table_screen.cfg");
    if (table != std::string::npos) {
        menu.replace(table, std::strlen("Screens.TableScreen = { Movie = mek_table_screen.cfg MovieP = mek_table_screen.cfg"),
                     "Screens.TableScreen = { Movie = kor_collection_screen.cfg MovieP = kor_collection_screen.cfg");
        const size_t handler = menu.find("Class = cMEKTableScreen", table);
        if (handler != std::string::npos)
            menu.replace(handler, std::strlen("Class = cMEKTableScreen"), "Class = cTableScreen");
    }
    const size_t carousel = menu.find("KORTableLayer = {");
    const size_t carouselEnd = menu.find("}\n", carousel);
    if (carousel != std::string::npos && carouselEnd != std::string::npos)
        menu.erase(carousel, carouselEnd + 2 - carousel);
    return menu;
}

// A UCS-2 copy of an ASCII text (kept until the program ends).
inline Qv::PureUcs2 U(const char* text)
{
    static std::deque<Qv::Ucs2> kept;
    kept.emplace_back();
    kept.back().set(text, static_cast<Qv::s32>(std::strlen(text)));
    return kept.back();
}

// A material of the GUI's tint effect in one colour ("r g b"), opaque and
// fully saturated.
inline std::string Tint(const char* name, const char* rgb)
{
    return std::string("material ") + name + " gui_tint.fx\nparam color float3 " + rgb +
           "\nparam alpha float 1\nparam saturation float 1\nparam textureSaturation float 1\n";
}

} // namespace zzscreensgl
