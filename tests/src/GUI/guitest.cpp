/*
 * Provides what the GUI tests share: recording layers, generated fonts, temporary files and the
 * fixture around the global GUI root. Layers append to one common log, so a test can check the
 * order of calls across several of them. Fonts go from an image in memory through the font writer
 * to a file, which the root then loads by name from its font path. A test starts the root itself
 * after SetUp, and TearDown shuts it down. The engine environment is registered during static
 * initialisation, before the tests run.
 */
#include "guitest.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "support/engineenvironment.h"

namespace guitest {

RTI_DEFINE_CLASS_WITH(cTestLayer, GUI::tGUILayerClassRTI)

void cTestLayer::InitClass(cClassRTIBase* rti, cTestLayer* p) { rti->AddParent<GUI::cGUILayer>(p); }

namespace {
::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
}

// A local static is built on first use, so it is ready whatever the order in which static objects
// start. GuiTest::SetUp empties it; other fixtures must do so themselves.
std::vector<std::string>& layerLog()
{
    static std::vector<std::string> log;
    return log;
}

Qv::SharedPointer<cTestLayer> makeLayer(const char* name, int priority, bool active)
{
    Qv::SharedPointer<cTestLayer> layer(new cTestLayer);
    layer->SetLayerName(Qv::PureString(name));
    // Priorities are 16 bits wide, so pass values from -32768 to 32767.
    layer->SetPriority(static_cast<Qv::s16>(priority));
    layer->active = active;
    return layer;
}

GuiFontTool::FontImage fixedFont(int lineHeight, int advance, const std::vector<std::uint16_t>& codes)
{
    GuiFontTool::FontImage font;
    font.formatCode = 2;
    font.lineHeight = static_cast<std::uint16_t>(lineHeight);
    // The texture is at least 16 pixels wide: three glyphs of 4 pixels need 12 and get 16. An
    // empty code list gives a blank texture without glyphs.
    const int width = std::max(16, static_cast<int>(codes.size()) * advance);
    font.width = static_cast<std::uint16_t>(width);
    font.height = static_cast<std::uint16_t>(lineHeight);
    font.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(lineHeight) * 4, 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        font.glyphs.push_back({codes[i], static_cast<std::uint16_t>(i * advance), 0, static_cast<std::uint16_t>(advance)});
        for (int y = 0; y < lineHeight; ++y)
            for (int x = 0; x < advance; ++x) {
                // Rows are a full texture width apart, not the width of the glyphs. With width 16
                // and advance 4, pixel (3, 2) of glyph 1 is at (2 x 16 + 4 + 3) x 4 = byte 156.
                std::uint8_t* p = &font.pixels[(static_cast<size_t>(y) * width + i * advance + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
    }
    return font;
}

std::vector<std::uint8_t> fontBytes(const GuiFontTool::FontImage& font) { return GuiFontTool::writeFontFile(font); }

std::string tempFolder()
{
    // The process id keeps test programs running side by side apart. The closing slash lets
    // callers append a file name directly.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("zztest-gui." + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

std::string writeTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = tempFolder() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string writeTempFile(const std::string& name, const std::string& text)
{
    return writeTempFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void GuiTest::SetUp()
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    layerLog().clear();
    GUI::gGUI.Shutdown();
}

void GuiTest::TearDown() { GUI::gGUI.Shutdown(); }

void GuiTest::Start(TestParamHolder* holder)
{
    m_Holder = holder;
    GUI::gGUI.Initialize(holder);
}

void GuiTest::StartInTempFolder()
{
    auto* holder = new TestParamHolder;
    holder->path = Qv::PureString(tempFolder().c_str());
    Start(holder);
}

// The holder's font path must be the temporary folder, so call StartInTempFolder first. The file
// has to exist before the storage is asked to create the font from it.
GUI::cGUIBasicFont* GuiTest::RegisterFixedFont(const std::string& name, int lineHeight, int advance,
                                               const std::vector<std::uint16_t>& codes)
{
    writeTempFile(name, fontBytes(fixedFont(lineHeight, advance, codes)));
    GUI::cGUIFontStorage& fonts = GUI::gGUI.GetGraphicsLib().GetFonts();
    fonts.CreateQVFont(Qv::PureString(name.c_str()));
    return fonts.ClaimFont(fonts.ClaimFontIndex(Qv::PureString(name.c_str())));
}

Qv::Ucs2 ucs2(const std::string& utf8)
{
    Qv::Ucs2 text;
    // The length is in UTF-8 bytes, not characters.
    text.set(utf8.data(), static_cast<Qv::s32>(utf8.size()));
    return text;
}

} // namespace guitest
