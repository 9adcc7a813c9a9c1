// The post composer drawn headless in the program's sample main menu with the
// program's layers and texts: a new personal best's post on the sample table
// with a message typed on the keyboard, against a reference image; a tap on
// its cancel button goes back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/PublishToFBScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/random.h"
#include "TOV_GUI/gui_skin.h"
#include "net.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/testsupport.h"
#include "Process/ProfileFileIO.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "_linux/ViewControllers.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

// Takes one screen through a whole visit: its packages are written once, the menu starts on the
// first screen, the composer gets its story and is opened, text arrives as SDL events, and a tap
// leads back. Each wait runs a bounded number of frames and is followed by a check, so a screen
// that never arrives fails the test instead of hanging it. The profile, string table, table infos
// and random state are globals, set before the screen needs them and mostly reset at the end.
zzgui::GuiPackages& PublishPackages()
{
    // The lambda runs on the first call only. The packages are never deleted, so the returned
    // reference stays valid until the process ends.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // Only ever raises the size: a larger value set earlier in the process is kept.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        // The program's built GUI data in both packages, then the sources of
        // its configurations.
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        // Runs after the built data is added, so a source configuration replaces a built one of
        // the same file name.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["layers.cfg"] = readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
        // Layers and menu become one configuration, which the test loads by this name. The newline
        // keeps the last line of one from running into the first of the other.
        p->config["publish_gl_menu.cfg"] = p->config["layers.cfg"] + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

void Type(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event starts zeroed and the last byte is never written, so the text always ends in a
    // zero. SDL2's 32-byte field takes 31 bytes; longer text is cut.
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    offerTextInput(event);
}

void Return()
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_RETURN;
    offerTextInput(event);
}

TEST(PublishDrawing, TheComposerWithAStoryAndAMessage)
{
    // Declared before the driver, so on an early return the folder is removed only after the
    // driver is gone.
    zztest::TempDir profileDir;
    setProfileFolder(Qv::PureString(profileDir.path().c_str()));
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(PublishPackages(), 320, 240, false, true);
    if (!driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("publish_gl_menu.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    userProfile.setDefaultValues();
    // There is no closing zero; the length 3 is passed along with the array.
    const Qv::u16 name[] = {'A', 'd', 'a'};
    net.SetUserOnlineName(Qv::PureUcs2(name, 3));
    gTableInfoHolder.GetCreateTableInfo(1);
    // The variant of the post is drawn: a fixed draw for a fixed picture.
    Qv::fastRandom.setState(7);

    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    // Main is opened first so that the composer has a screen to go back to.
    screens->Activate(Qv::PureString("Main"), 0);
    driver->frames(3);
    GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("PublishToFBScreen"));
    ASSERT_NE(screen, nullptr);
    auto* composer = dynamic_cast<cPublishToFBScreen*>(screen->GetHandler());
    ASSERT_NE(composer, nullptr);
    composer->SetStory(cPublishToFBScreen::StoryBestScore, 1, 12345678);
    screens->NavForward(Qv::PureString("PublishToFBScreen"), 0, 0);
    for (int i = 0; i < 120 && composer->GetState() != cPublishToFBScreen::StateReady; ++i)
        driver->frame();
    ASSERT_EQ(composer->GetState(), cPublishToFBScreen::StateReady);
    ASSERT_TRUE(driver->sendButton(cPublishToFBScreen::ButtonEdit));
    driver->frames(2);
    Type("Beat that!");
    Return();
    for (int i = 0; i < 30 && composer->GetState() != cPublishToFBScreen::StateReady; ++i)
        driver->frame();
    ASSERT_EQ(composer->GetState(), cPublishToFBScreen::StateReady);
    // The reference shows the composer 60 frames after it is ready again, so another count may
    // give another picture.
    driver->frames(60);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_publish_composer"));
    // A tap on "Cancel" (its hit area, at the panel's lower right) goes back.
    ASSERT_NE(screens->GetCamera(), nullptr);
    cGUIQVMovieNodeOwner cancel;
    cancel.Set(screen->GetMovie(), Qv::PureString("Root.Panel.Button02.Area"));
    ASSERT_TRUE(cancel.IsValid());
    driver->tapNode(*screens->GetCamera(), cancel);
    for (int i = 0; i < 120 && screens->GetCurrentScreen() != screens->GetScreenByName(Qv::PureString("Main")); ++i)
        driver->frame();
    EXPECT_EQ(screens->GetCurrentScreen(), screens->GetScreenByName(Qv::PureString("Main")));
    gGUISkinHandler.Shutdown();
    driver.reset();
    StringTable::destroyInstance();
    // The list and its count are reset together, dropping the table created above.
    gTableInfoHolder.entries.removeAll();
    gTableInfoHolder.tableCount = 0;
    userProfile.setDefaultValues();
}

} // namespace
