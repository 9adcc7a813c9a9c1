// The settings screens drawn headless in the program's sample main menu with
// the program's layers and texts, each reached through the options screen,
// against reference images: the audio screen's sliders show the profile's
// volumes and its chooser the score display's size (a slider moved writes
// the profile and the sound manager's level at once); the visual screen's
// choosers the score display's size and the stored orientation; the effects
// screen's the pop-up thresholds, the ball trail and the friends' notices.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "Process/ProfileFileIO.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuChooser.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSlider.h"
#include "TOV_GUI/Screens/ZIR2/SettingsScreens.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "render/effectmaterial.h"
#include "TOV_GUI/gui_skin.h"
#include "sfx_manager.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/testsupport.h"
#include "user_profile.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

zzgui::GuiPackages& SettingsPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["settings_gl_menu.cfg"] =
            readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Frames until the named screen is the active current one (two seconds at
// most); the handler, or null.
GUI::cGUIScreenHandler* WaitFor(zzgui::GuiFrameDriver& driver, cTOVScreenLayer& screens, const char* name)
{
    for (int i = 0; i < 120; ++i) {
        GUI::cGUIScreen* current = screens.GetCurrentScreen();
        if (current && current->GetName() == Qv::PureString(name) &&
            current->GetState() == GUI::cGUIScreen::StateActive)
            return current->GetHandler();
        driver.frame();
    }
    return nullptr;
}

// The program's sample main menu drawn headless with the player profile at
// its defaults, the options screen open; shut down with itself.
struct SettingsMenu {
    zztest::TempDir profileDir;
    std::unique_ptr<zzgui::GuiFrameDriver> driver;
    cTOVScreenLayer* screens = nullptr;
    cMenuScreen* options = nullptr;

    // False (the test skipped or failed) when the menu could not be made.
    bool open()
    {
        setProfileFolder(Qv::PureString(profileDir.path().c_str()));
        gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
        StringTable::createInstance();
        driver = std::make_unique<zzgui::GuiFrameDriver>(SettingsPackages(), 320, 240, false, true);
        if (!driver->ok())
            return false;
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("settings_gl_menu.cfg"));
        EXPECT_TRUE(driver->start(menu));
        EXPECT_TRUE(created);
        guiSkinInitialize();
        userProfile.setDefaultValues();
        screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        return screens != nullptr;
    }
    // The options screen open and settled; false when it is not.
    bool openOptions()
    {
        screens->Activate(Qv::PureString("Main"), 0);
        driver->frames(3);
        screens->NavForward(Qv::PureString("OptionsScreen"), 0, 0);
        options = dynamic_cast<cMenuScreen*>(WaitFor(*driver, *screens, "OptionsScreen"));
        // Audio, Visual, Effects, Controls and Communications.
        if (!options || options->GetMenuSet()->GetPlacements().getCount() != 5)
            return false;
        driver->frames(30);
        return true;
    }
    // The options screen's option of the index ("Audio", "Visual",
    // "Effects", "Controls") chosen; the settings screen of the name once it is active
    // and has settled, or null.
    GUI::cGUIScreenHandler* choose(int index, const char* name)
    {
        if (!openOptions())
            return nullptr;
        options->GetMenuSet()->GetPlacements()[index].m_Component->GenerateEvent(0);
        GUI::cGUIScreenHandler* screen = WaitFor(*driver, *screens, name);
        driver->frames(60);
        return screen;
    }
    ~SettingsMenu()
    {
        if (driver && driver->ok())
            gGUISkinHandler.Shutdown();
        driver.reset();
        StringTable::destroyInstance();
        userProfile.setDefaultValues();
    }
};

// The chooser of the menu's option at the index, or null.
cGUIChooserBase* ChooserAt(cGUIMenuList& list, int index)
{
    auto* option = dynamic_cast<cGUIMenuChooser*>(list.m_Options[index]);
    return option ? option->GetChooser() : nullptr;
}

TEST(SettingsDrawing, TheAudioSettingsOverTheProfilesVolumes)
{
    SettingsMenu menu;
    if (!menu.open()) {
        if (menu.driver && !menu.driver->ok()) {
            GTEST_SKIP() << "no OpenGL ES context";
        }
        FAIL() << "the menu was not made";
    }
    userProfile.setSfxVolume(0.25f);
    userProfile.setPhysicalSfxVolume(0.5f);
    userProfile.setMusicVolume(0.75f);
    userProfile.setTableHudLayout(0x6018);
    // "Audio", the first option.
    auto* audio = dynamic_cast<cAudioSettingsScreen*>(menu.choose(0, "AudioSettingsScreen"));
    ASSERT_NE(audio, nullptr);
    cGUIMenuList* list = audio->GetMenuSet()->GetMenu(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_Options.getCount(), 5);
    const float volumes[] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i) {
        auto* option = dynamic_cast<cGUIMenuSlider*>(list->m_Options[i]);
        ASSERT_NE(option, nullptr);
        ASSERT_NE(option->GetSlider(), nullptr) << i;
        EXPECT_FLOAT_EQ(option->GetSlider()->GetValue(), volumes[i]) << i;
    }
    cGUIChooserBase* size = ChooserAt(*list, 3);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->GetSelectedData(), 3);
    EXPECT_TRUE(zztest::gl::matchesReference(menu.driver->screenshot(), "tov_audio_settings_screen"));

    cGUISlider* music = dynamic_cast<cGUIMenuSlider*>(list->m_Options[2])->GetSlider();
    music->SetValue(0.4f);
    music->GenerateEvent(4);
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(SfxManager::current().getVolume(SfxManager::VoiceMusic), 0.4f);
}

// The visual settings: the score display's size and the stored orientation.
TEST(SettingsDrawing, TheVisualSettingsOverTheProfile)
{
    SettingsMenu menu;
    if (!menu.open()) {
        if (menu.driver && !menu.driver->ok()) {
            GTEST_SKIP() << "no OpenGL ES context";
        }
        FAIL() << "the menu was not made";
    }
    userProfile.setTableHudLayout(SettingsScreens::WithDMSize(0x6010, 1));
    userProfile.m_AA.m_Values.screenOrientation = 2;
    auto* visual = dynamic_cast<cZIR2VisualSettingsScreen*>(menu.choose(1, "VisualSettingsScreen"));
    ASSERT_NE(visual, nullptr);
    cGUIMenuList* list = visual->GetMenuSet()->GetMenu(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_Options.getCount(), 3);
    ASSERT_NE(ChooserAt(*list, 0), nullptr);
    ASSERT_NE(ChooserAt(*list, 1), nullptr);
    EXPECT_EQ(ChooserAt(*list, 0)->GetSelectedData(), 1);
    EXPECT_EQ(ChooserAt(*list, 1)->GetSelected(), 2);
    EXPECT_TRUE(zztest::gl::matchesReference(menu.driver->screenshot(), "tov_visual_settings_screen"));
}

// The effects settings: the pop-up thresholds, the ball trail and the
// friends' score notices from the profile.
TEST(SettingsDrawing, TheEffectsSettingsOverTheProfile)
{
    SettingsMenu menu;
    if (!menu.open()) {
        if (menu.driver && !menu.driver->ok()) {
            GTEST_SKIP() << "no OpenGL ES context";
        }
        FAIL() << "the menu was not made";
    }
    userProfile.setPopupScore(1000);
    userProfile.setMajorPopupScore(10000000);
    userProfile.setBallTrailEnabled(false);
    userProfile.setCompetitionNotifyEnabled(true);
    auto* effects = dynamic_cast<cAFXSettingScreen*>(menu.choose(2, "EffectsSettingsScreen"));
    ASSERT_NE(effects, nullptr);
    cGUIMenuList* list = effects->GetMenuSet()->GetMenu(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_Options.getCount(), 5);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(ChooserAt(*list, i), nullptr) << i;
    }
    EXPECT_EQ(ChooserAt(*list, 0)->GetSelectedData(), 1000);
    EXPECT_EQ(ChooserAt(*list, 1)->GetSelectedData(), 10000000);
    EXPECT_EQ(ChooserAt(*list, 2)->GetSelectedData(), 0);
    EXPECT_EQ(ChooserAt(*list, 3)->GetSelectedData(), 1);
    EXPECT_TRUE(zztest::gl::matchesReference(menu.driver->screenshot(), "tov_effects_settings_screen"));
}

// The focused node of the screen's navigation layout.
const GUI::cGUINavigationNode* Focused(cMenuScreen& screen)
{
    return screen.GetScreen()->GetNavigationLayout().GetFocusedNode();
}

// The navigation node of the menu's laid-out option at the index.
const GUI::cGUINavigationNode* OptionNode(cMenuScreen& screen, int index)
{
    auto* component = dynamic_cast<cBasicNavComponent*>(screen.GetMenuSet()->GetPlacements()[index].m_Component);
    return component ? &component->GetNavNode() : nullptr;
}

// Down on the options screen and on a settings screen moves the focus from
// option to option of the menu (not to the layer's Back or Home, placed
// beside the options), Up back; the focus starts on the first option.
TEST(SettingsDrawing, DownAndUpMoveThroughTheMenusOptions)
{
    SettingsMenu menu;
    if (!menu.open()) {
        if (menu.driver && !menu.driver->ok()) {
            GTEST_SKIP() << "no OpenGL ES context";
        }
        FAIL() << "the menu was not made";
    }
    ASSERT_TRUE(menu.openOptions());
    ASSERT_NE(OptionNode(*menu.options, 0), nullptr);
    EXPECT_EQ(Focused(*menu.options), OptionNode(*menu.options, 0));
    const struct {
        Qv::u32 button;
        int option;
    } steps[] = {{GUI::GUI_BUTTON_DOWN, 1}, {GUI::GUI_BUTTON_DOWN, 2}, {GUI::GUI_BUTTON_UP, 1}};
    for (const auto& step : steps) {
        EXPECT_TRUE(menu.driver->sendButton(step.button)) << step.option;
        menu.driver->frames(5);
        EXPECT_EQ(Focused(*menu.options), OptionNode(*menu.options, step.option)) << step.option;
    }
    EXPECT_TRUE(menu.options->GetScreen()->GetNavigationLayout().IsFocusShown());

    menu.options->GetMenuSet()->GetPlacements()[0].m_Component->GenerateEvent(0);
    auto* audio = dynamic_cast<cAudioSettingsScreen*>(WaitFor(*menu.driver, *menu.screens, "AudioSettingsScreen"));
    ASSERT_NE(audio, nullptr);
    menu.driver->frames(60);
    menu.driver->sendButton(GUI::GUI_BUTTON_DOWN);
    menu.driver->frames(5);
    ASSERT_NE(OptionNode(*audio, 1), nullptr);
    EXPECT_EQ(Focused(*audio), OptionNode(*audio, 1));
}

// The colour a slider's caption is drawn in (red, green, blue).
std::array<float, 3> CaptionColour(cGUISlider& slider)
{
    cGUIQVMovieNode* node = slider.GetOwner().FindNodeByName(Qv::PureString("Caption"));
    auto* text = node ? dynamic_cast<cGUIQVTextNode*>(node) : nullptr;
    Qv::EffectMaterial* material = text && text->GetTextObject() ? text->GetTextObject()->GetMaterial() : nullptr;
    const Qv::s32 colour = material ? material->findParameterIndexByName(Qv::PureString("color")) : -1;
    if (colour < 0)
        return {-1.0f, -1.0f, -1.0f};
    const auto& parameter = material->m_parameters[colour];
    return {parameter.floatAt(0), parameter.floatAt(1), parameter.floatAt(2)};
}

// The focused slider of a settings screen is marked as the focused chooser
// and button are: once keys show the focus, its caption turns the selection
// colour, the others keep theirs, and the mark follows the focus.
TEST(SettingsDrawing, TheFocusedSlidersCaptionStandsOutFromTheOthers)
{
    SettingsMenu menu;
    if (!menu.open()) {
        if (menu.driver && !menu.driver->ok()) {
            GTEST_SKIP() << "no OpenGL ES context";
        }
        FAIL() << "the menu was not made";
    }
    auto* audio = dynamic_cast<cAudioSettingsScreen*>(menu.choose(0, "AudioSettingsScreen"));
    ASSERT_NE(audio, nullptr);
    cGUIMenuList* list = audio->GetMenuSet()->GetMenu(0);
    ASSERT_NE(list, nullptr);
    cGUISlider* sliders[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto* option = dynamic_cast<cGUIMenuSlider*>(list->m_Options[i]);
        ASSERT_NE(option, nullptr);
        sliders[i] = option->GetSlider();
        ASSERT_NE(sliders[i], nullptr) << i;
    }
    // Keys show the focus: Down to the second slider, Up back to the first.
    const struct {
        Qv::u32 button;
        int focused;
    } steps[] = {{GUI::GUI_BUTTON_DOWN, 1}, {GUI::GUI_BUTTON_UP, 0}};
    for (const auto& step : steps) {
        const int focused = step.focused;
        SCOPED_TRACE("focus on slider " + std::to_string(focused));
        ASSERT_TRUE(menu.driver->sendButton(step.button));
        menu.driver->frames(20);
        ASSERT_EQ(Focused(*audio), OptionNode(*audio, focused));
        ASSERT_TRUE(sliders[focused]->IsFocused());
        const std::array<float, 3> marked = CaptionColour(*sliders[focused]);
        ASSERT_GE(marked[0], 0.0f) << "the caption has a colour";
        std::vector<std::array<float, 3>> plain;
        for (int other = 0; other < 3; ++other)
            if (other != focused)
                plain.push_back(CaptionColour(*sliders[other]));
        EXPECT_EQ(plain[0], plain[1]) << "the sliders without the focus look alike";
        EXPECT_NE(plain[0], marked) << "the focused slider looks like the others";
    }
}

} // namespace
