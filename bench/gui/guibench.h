/*
 * Writes a generated font and a startup config into a folder named after the process, then
 * initializes gGUI with a parameter holder whose paths all lead there. Font() does this on its
 * first call, inside a static initializer, and later calls return the same pointer. Folder() only
 * composes the path; the directory itself is made by Font(), so Font() has to be called before a
 * benchmark writes files of its own. The holder answers the GUI's questions with constants, except
 * for the display size, which SetDisplay can change at any time.
 */
#pragma once
// What the GUI benchmarks share: the GUI root started once on a holder of
// its own (no graphics, 100 pixels a unit) over a temporary folder, with
// a font of fixed advances (line height 24, glyphs 12 wide) registered as
// "bench.fnt".
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GUI/GUI.h"
#include "base/system.h"
#include "guifontwriter.h"

namespace guibench {

// The GUI's environment for the benchmarks: every path is the folder.
class BenchParamHolder : public GUI::cGUIParamHolder {
public:
    explicit BenchParamHolder(const std::string& folder) : m_Path(folder.c_str()) {}
    // The display size the GUI input turns touches with (none until set).
    void SetDisplay(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    int GetDisplayWidth() const override { return m_Width; }
    int GetDisplayHeight() const override { return m_Height; }
    int GetOrientation() const override { return 0; }
    bool OSRotateDisplay() const override { return true; }
    Qv::GraphicsContext* GetGraphicsContext() const override { return nullptr; }
    Qv::Graphics* GetGraphics() const override { return nullptr; }
    bool FreeTexturesFromMainMemory() const override { return true; }
    GUI::cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const override { return nullptr; }
    // Every text id gives the same empty text, so a benchmark has to set its visible strings
    // itself.
    Qv::PureUcs2 GetText(const Qv::PureString&) const override { return Qv::PureUcs2(); }
    Qv::PureUcs2 GetEmptyText() const override { return Qv::PureUcs2(); }
    float GetFontScale() const override { return 1.0f; }
    // At this scale 24 pixels correspond to 0.24 units.
    float GetVertexToPixelScale() const override { return 100.0f; }
    bool IsVertextToPixelScaleValid() const override { return true; }
    void UpdateVertexToPixelScale() override {}
    Qv::PureString GetConfigPath() const override { return m_Path; }
    Qv::PureString GetFontPath() const override { return m_Path; }
    Qv::PureString GetGFxPath() const override { return m_Path; }
    // Must be the name of the config that Font() writes below.
    Qv::PureString GetInitCfgName() const override { return Qv::PureString("preinit.cfg"); }
    Qv::PureString GetLanguage() const override { return Qv::PureString("eng"); }
    Qv::LoadRepository* GetLoadRepository() const override { return nullptr; }
    Qv::UploadRepository* GetUploadRepository() const override { return nullptr; }
    bool IsXOSwitch() const override { return false; }
    bool IsMirrored() const override { return false; }
    bool IsRunningOnTVDevice() const override { return false; }
    void PlaySFX(int) const override {}
    void PlayDefaultStepSFX() const override {}

private:
    Qv::String m_Path;
    int m_Width = 0;
    int m_Height = 0;
};

// The folder of the benchmark's files (configs, movies, fonts).
inline const std::string& Folder()
{
    // The process id keeps runs at the same time apart. The trailing slash lets callers append a
    // file name directly.
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("zzbench-gui." + std::to_string(getpid()))).string() + "/";
    return folder;
}

inline GUI::cGUIBasicFont* Font()
{
    // The lambda runs once, however often Font() is called. Its order matters: the folder comes
    // before the files, and the files before the GUI calls that name them.
    static GUI::cGUIBasicFont* font = [] {
        Qv::initializeSystem(0, nullptr);
        const std::string& folder = Folder();
        std::filesystem::create_directories(folder);
        GuiFontTool::FontImage image;
        image.lineHeight = 24;
        // One cell of 12 pixels for each code from 0 to 127, so a glyph's x is its code times 12:
        // 'A' (65) starts at 780. The last glyph, 126, covers 1512 to 1523 of the 1536 pixels.
        image.width = 128 * 12;
        image.height = 24;
        // Four bytes a pixel, 1536 x 24 x 4 = 147456 in all, each 255.
        image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 255);
        // Codes 33 to 126, which are the printable ASCII characters without the space.
        for (std::uint16_t c = 33; c < 127; ++c)
            image.glyphs.push_back({c, static_cast<std::uint16_t>(c * 12), 0, 12});
        const std::vector<std::uint8_t> bytes = GuiFontTool::writeFontFile(image);
        std::ofstream(folder + "bench.fnt", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(folder + "preinit.cfg") << "# nothing: the font is registered below\n";
        // The holder is not deleted here; it has to live as long as the GUI root uses it.
        GUI::gGUI.Initialize(new BenchParamHolder(folder));
        GUI::cGUIFontStorage& fonts = GUI::gGUI.GetGraphicsLib().GetFonts();
        // The font is created under its name first; only then can the name be turned into an index
        // and the index into the pointer.
        fonts.CreateQVFont(Qv::PureString("bench.fnt"));
        return fonts.ClaimFont(fonts.ClaimFontIndex(Qv::PureString("bench.fnt")));
    }();
    return font;
}

} // namespace guibench
