// The communications settings screen drawn headless in the program's own
// main menu and layers (read from the sources), reached from the options
// screen's row as the player reaches it: signed out (the social rows
// greyed, "connect" offered) and signed in, against reference images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "Process/MEK/MEKStatHandler.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/CommunicationsSettingsScreen.h"
#include "applet.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "render/bitmaprepository.h"
#include "string_table.h"
#include "base/log.h"
#include "support/gl/headlessgl.h"
#include "support/logcapture.h"
#include "support/gui/guiframedriver.h"
#include "user_profile.h"

namespace zzcommsettingsgl {

// A file that can't be opened gives an empty string and no failure here, so a wrong path shows up
// later as empty content. Binary mode keeps the bytes as they are on disk, which matters for
// pictures and models.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes the parent of the GUI data directory by cutting the last four characters: "x/data/gui/"
// gives "x/data/". The macro has to end in "gui/" with its slash, since the ending isn't compared
// before it is cut.
std::string ProgramData()
{
    const std::string gui = ZZ_GUI_DATA_DIR;
    return gui.substr(0, gui.size() - std::string("gui/").size());
}

// The packages are built by the static's initializer on the first call and then shared by both
// tests, so the files are read once per run. The object is not deleted. An expectation that fails
// inside the initializer is reported on the test that happened to call first.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            p->graphics[entry.path().filename().string()] = ReadFile(entry.path());
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // The size is raised to 16 if it is lower; a larger size set elsewhere in the test program
        // stays.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = ReadFile(entry.path());
        // Stored after the loop over the source configs, so the preinit.cfg of the data directory
        // replaces one of the same name from there.
        p->config["preinit.cfg"] = ReadFile(std::string(ZZ_GUI_DATA_DIR) + "preinit.cfg");
        // Both configurations become one file, so a single CreateFrom brings up the layers and the
        // main menu. The newline keeps the last line of the first from running into the first line
        // of the second.
        p->config["commsettings_gl_menu.cfg"] = ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" +
                                                ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "configs/main_menu.cfg");
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class CommSettingsDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApplet.SetGameDataPath(Qv::PureString(ProgramData().c_str()));
        StringTable::createInstance();
        userProfile.setDefaultValues();
        cFacebookHandler::Get()->ResetForTest();
        // The reset comes before the values below are filled in, since it would wipe them. The
        // same reset in TearDown keeps this record from reaching other tests.
        cMEKStatHandler::ResetUserStatsForTest();
        // The record as the server gave it: the name shown, the picture not.
        cMEKUserStatsData& stats = cMEKStatHandler::GetUserStatsData();
        stats.m_Loaded = true;
        stats.m_Record.m_ShowSocialName = 1;
        stats.m_Record.m_Communication = 0;
    }
    void TearDown() override
    {
        // The skins are shut down while the driver still exists, and the bitmap repository is
        // emptied after the driver and the menus it ran are gone. The driver pointer may be null
        // here if the test ended early.
        gGUISkinHandler.Shutdown();
        m_Driver.reset();
        Qv::bitmapRepository.cleanup();
        StringTable::destroyInstance();
        cMEKStatHandler::ResetUserStatsForTest();
        cFacebookHandler::Get()->ResetForTest();
        userProfile.setDefaultValues();
    }

    // The program's menus up, then the screen through the menus'
    // "NavToCommSettingsScreen", run until its entry has played.
    cCommunicationsSettingsScreen* Open()
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 640, 480, false, true);
        // No failure is recorded here: the driver stays in m_Driver, so the test can ask it for
        // ok() and skip instead of failing.
        if (!m_Driver->ok())
            return nullptr;
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("commsettings_gl_menu.cfg"));
        EXPECT_TRUE(m_Driver->start(menu));
        EXPECT_TRUE(created);
        guiSkinInitialize();
        // If the layer is absent or of another class the cast gives null, both lookups are passed
        // over, and the two expectations below report it without a null being dereferenced.
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        GUI::cGUIScreen* options = screens ? screens->GetScreenByName(Qv::PureString("OptionsScreen")) : nullptr;
        GUI::cGUIScreen* screen =
            screens ? screens->GetScreenByName(Qv::PureString("CommunicationsSettingsScreen")) : nullptr;
        EXPECT_NE(options, nullptr);
        EXPECT_NE(screen, nullptr);
        if (!options || !screen)
            return nullptr;
        screens->Activate(Qv::PureString("OptionsScreen"), 0);
        // At most 300 frames, so a screen that doesn't come up ends the loop instead of hanging
        // the run.
        for (int i = 0; i < 300 && screens->GetCurrentScreen() != options; ++i)
            m_Driver->frame();
        auto* menuScreen = dynamic_cast<cMenuScreen*>(options->GetHandler());
        EXPECT_NE(menuScreen, nullptr);
        if (!menuScreen)
            return nullptr;
        menuScreen->NavToCommSettingsScreen();
        // Being current isn't enough, because a screen becomes current before its entry has
        // finished. The loop therefore waits for the active state too, again for at most 300
        // frames.
        for (int i = 0; i < 300 && !(screens->GetCurrentScreen() == screen &&
                                     screen->GetState() == GUI::cGUIScreen::StateActive);
             ++i)
            m_Driver->frame();
        EXPECT_EQ(screens->GetCurrentScreen(), screen);
        auto* settings = dynamic_cast<cCommunicationsSettingsScreen*>(screen->GetHandler());
        // The account row names the machine's account: a fixed name for the
        // picture.
        if (settings)
            if (auto* row = dynamic_cast<cMenuButtonComponent*>(settings->GetComponents()[6])) {
                // 15 is the number of characters in "Account: player" without the closing zero: 9
                // up to and including the space, 6 for the name. A changed text needs a changed
                // count.
                const char16_t fixed[] = u"Account: player";
                row->SetCaption(Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(fixed), 15), true);
            }
        // The caption was just replaced, so the screen runs on for 60 frames before a screenshot
        // is taken.
        m_Driver->frames(60);
        return settings;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
};

TEST_F(CommSettingsDrawing, SignedOutTheSocialRowsAreGreyed)
{
    // The capture has to exist before Open, as the messages to check are written while the menus
    // load. The loop below fails on a warning that contains one of its four words; warnings about
    // other content pass.
    zztest::LogCapture log(Qv::log);
    cCommunicationsSettingsScreen* screen = Open();
    // Our own movie, rows and texts load without a warning.
    for (const std::string& line : log.linesAtLeast(Qv::LogWarning))
        for (const char* ours : {"commsettings", "CommunicationsSettings", "menus:", "COMMSETTINGS"})
            EXPECT_EQ(line.find(ours), std::string::npos) << line;
    // Open returns null for two kinds of reason. A driver that isn't ok means there is no context
    // and the test is skipped; a null from a working driver goes on to the assertion below and
    // fails.
    if (m_Driver && !m_Driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(screen, nullptr);
    // These two values mirror the record filled in by SetUp: the name shown, the picture not.
    EXPECT_EQ(screen->m_UseFacebookName, 1);
    EXPECT_EQ(screen->m_UseFacebookAvatar, 0);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "commsettings_screen_signed_out"));
}

TEST_F(CommSettingsDrawing, SignedInEveryRowTakesTheFocus)
{
    // Set after SetUp has reset the handler and before Open, so that the screen is entered already
    // signed in. TearDown resets the handler for the next test.
    cFacebookHandler::Get()->SetStateForTest(true, cFacebookHandler::SignedIn);
    cCommunicationsSettingsScreen* screen = Open();
    if (m_Driver && !m_Driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "commsettings_screen_signed_in"));
}

} // namespace zzcommsettingsgl
