// The help book drawn headless in the program's sample main menu with the
// program's layers and texts: the how-to-play book opened from the main
// screen shows its first page with the first chapter's picture, and the
// sample about book its about page (with a fixed version and device), each
// against a reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/BookPaneDialSwitch.h"
#include "TOV_GUI/Screens/ZIR2/BookScreen.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "_linux/platformservices.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

zzgui::GuiPackages& BookPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        // The program's built GUI data in both packages (the texts' fonts
        // are looked for beside the configuration).
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            p->graphics[entry.path().filename().string()] = readFile(entry.path());
            p->config[entry.path().filename().string()] = p->graphics[entry.path().filename().string()];
        }
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["layers.cfg"] = readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
        p->config["book_gl_menu.cfg"] = p->config["layers.cfg"] + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// A device of fixed identity, so that the about page reads the same
// everywhere.
class FixedDevice : public Qv::PlatformServices {
public:
    bool readDeviceIdText(Qv::String& text) override
    {
        text = "00000000075BCD15";
        return true;
    }
    Qv::String getGameVersionCode() override { return Qv::String("1.0.7"); }
};

class BookDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qv::setPlatformServices(&m_Device);
        gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
        StringTable::createInstance();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(BookPackages(), 320, 240, false, true);
        if (!m_Driver->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("book_gl_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        guiSkinInitialize();
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Screens, nullptr);
        m_Screens->Activate(Qv::PureString("Main"), 0);
        m_Driver->frames(3);
    }
    void TearDown() override
    {
        if (m_Driver && m_Driver->ok())
            gGUISkinHandler.Shutdown();
        m_Driver.reset();
        StringTable::destroyInstance();
        Qv::setPlatformServices(nullptr);
    }

    // Runs frames until the book is the active screen, then lets its clips
    // and the picture's swap play out.
    cBookScreen* WaitForBook()
    {
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString("BookScreen") &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            m_Driver->frame();
        }
        GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
        EXPECT_NE(current, nullptr);
        if (!current || current->GetName() != Qv::PureString("BookScreen"))
            return nullptr;
        EXPECT_EQ(current->GetState(), GUI::cGUIScreen::StateActive);
        m_Driver->frames(90);
        return dynamic_cast<cBookScreen*>(current->GetHandler());
    }

    FixedDevice m_Device;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Screens = nullptr;
};

TEST_F(BookDrawing, TheHowToPlayBooksFirstPage)
{
    ASSERT_TRUE(cBookScreen::ShowHowToPlay(m_Screens));
    cBookScreen* book = WaitForBook();
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->GetPageCount(), 4);
    EXPECT_EQ(book->GetCurrentPage(), 0);
    ASSERT_NE(book->GetImageHolder(), nullptr);
    EXPECT_NE(book->GetImageHolder()->GetShownTexture().GetTexture(), nullptr) << "the first chapter's picture";
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_book_first_page"));
}

TEST_F(BookDrawing, TheAboutBooksAboutPage)
{
    GUI::cGUIScreen* screen = m_Screens->GetScreenByName(Qv::PureString("BookScreen"));
    ASSERT_NE(screen, nullptr);
    auto* book = dynamic_cast<cBookScreen*>(screen->GetHandler());
    ASSERT_NE(book, nullptr);
    book->SetInfo(m_Driver->holder().GetConfigPath(), Qv::PureString("HTP_ABOUT"), StringTable::sInstance,
                  Qv::PureString("ABOUT_TITLE"), 2, 2);
    ASSERT_EQ(book->GetPageCount(), 1);
    ASSERT_TRUE(book->IsAboutPage(0));
    m_Screens->NavForward(Qv::PureString("BookScreen"), 0, 0);
    ASSERT_EQ(WaitForBook(), book);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_book_about_page"));
}

} // namespace
