// The sample settings menu drawn headless: a menu screen whose menu set
// binds the screen movie's chooser and slider to an integer and a float
// setting of the screen, driven by keys (a chooser step, the slider's
// held increase) and mouse drags along the slider, each writing the
// setting; then the screen with a menu-set switch, slider and button
// against a small reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <SDL2/SDL_keycode.h>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/Components/MenuSetWidgets.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"
#include "base/simplememoryfilesystem.h"
#include "drawingtest.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"

// A settings screen of the sample menu: its "Speed" (an integer) and
// "Volume" (0 to 1) are what the menu's chooser and slider show and write.
class cSampleSettingsScreen : public cMenuScreen {
    RTI_DECLARE_CLASS(cSampleSettingsScreen)
public:
    int m_Speed = 2;
    float m_Volume = 0.25f;

protected:
    cGUIMenuInterface* CreateMenuInterface() override;
};
GUI_MENU_INTERFACE_DECLARE(cSampleSettingsScreen)

RTI_DEFINE_CLASS(cSampleSettingsScreen)
void cSampleSettingsScreen::InitClass(cClassRTIBase* rti, cSampleSettingsScreen* p)
{
    rti->AddParent<cMenuScreen>(p);
    rti->AddProperty(RTIProperty("Speed", RTI_MEMBER(p, m_Speed)));
    rti->AddProperty(RTIProperty("Volume", RTI_MEMBER(p, m_Volume)));
}
GUI_MENU_INTERFACE_DEFINE(cSampleSettingsScreen)

cGUIMenuInterface* cSampleSettingsScreen::CreateMenuInterface()
{
    return new tGUIMenuInterface<cSampleSettingsScreen>(this);
}

namespace {

constexpr int kMenuScreenWidth = 320;
constexpr int kMenuScreenHeight = 240;

using drawingtest::FileText;

// The program's GUI graphics as built, its GUI configurations as the
// sources give them, and a screen layer with the settings screen.
zzgui::GuiPackages& MenuScreenPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            const std::string bytes = FileText(entry.path());
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = FileText(entry.path());
        p->config["menu_sample_gl.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }\n"
            "  RenderToPrimary = 1 BackgroundMovie = chooser_sample_bg.cfg\n"
            "  Settings = { Movie = menu_sample_screen.cfg\n"
            "    Handler = { Class = cSampleSettingsScreen\n"
            "      MenuSet = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 4 DummyNumP = 4 AlignCenter = 0\n"
            "                  DummyNameFormat = \"Dummy%n\"\n"
            "        Menu = [ { Class = cGUIMenuList Options = [\n"
            "          { Class = cGUIMenuChooser Caption = CHOOSER_SAMPLE_NAME Target = cSampleSettingsScreen\n"
            "            Property = Speed\n"
            "            Options = [ { Key = CHOOSER_SAMPLE_SLOW UserData = 1 } { Key = CHOOSER_SAMPLE_FAST UserData = 2 } ]\n"
            "            NumericOptions = [ 1000 2500 ] }\n"
            "          { Class = cGUIMenuSlider Caption = MENU_SAMPLE_VOLUME Target = cSampleSettingsScreen\n"
            "            Property = Volume } ] } ] } } } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The program's English texts as the string table while it lives.
class EnglishTexts {
public:
    EnglishTexts()
    {
        const std::string list = FileText(std::filesystem::path(ZZ_TXT_SOURCE_DIR) / "gui_eng.lst");
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(2);
        files.addEntry(Qv::PureString("sample_eng.lst"), list.data(), Qv::s32(list.size()));
        m_Table.addFile(files, Qv::PureString("sample"), true, false);
        m_Saved = StringTable::sInstance;
        StringTable::sInstance = &m_Table;
    }
    ~EnglishTexts() { StringTable::sInstance = m_Saved; }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

private:
    StringTable m_Table;
    StringTable* m_Saved = nullptr;
};

// The pixel at which the camera shows a point along a node's local y axis.
void PixelAlongY(zzgui::GuiFrameDriver& driver, const Qv::Fp::Camera& camera, const cGUIQVMovieNodeOwner& node,
                 float localY, int& x, int& y)
{
    const Qv::Matrix_float& world = node.AsSpace()->getWorldMatrix();
    driver.pixelOf(camera, world.getTranslation() + world.getAxisY() * localY, x, y);
}

} // namespace

TEST(MenuScreenDrawing, KeysAndDragsWriteTheSettingsAndTheScreenShowsItsWidgets)
{
    EnglishTexts texts;
    auto driver =
        std::make_unique<zzgui::GuiFrameDriver>(MenuScreenPackages(), kMenuScreenWidth, kMenuScreenHeight, false, true);
    if (!driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("menu_sample_gl.cfg")));
    ASSERT_TRUE(driver->start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Settings"), 0);
    for (int i = 0; i < 120; ++i) {
        GUI::cGUIScreen* current = screens->GetCurrentScreen();
        if (current && current->GetState() == GUI::cGUIScreen::StateActive)
            break;
        driver->frame();
    }
    GUI::cGUIScreen* current = screens->GetCurrentScreen();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->GetState(), GUI::cGUIScreen::StateActive);
    auto* settings = dynamic_cast<cSampleSettingsScreen*>(current->GetHandler());
    ASSERT_NE(settings, nullptr);
    driver->frames(40); // the entry clips play out

    // The pool: the movie's chooser and slider, laid out by the menu.
    const auto& pool = settings->GetMenuHost().GetPool();
    ASSERT_EQ(pool.getCount(), 2);
    auto* chooser = dynamic_cast<cGUIChooser*>(pool[0]);
    auto* slider = dynamic_cast<cGUISlider*>(pool[1]);
    ASSERT_NE(chooser, nullptr);
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(chooser->IsActive());
    EXPECT_TRUE(slider->IsActive());
    ASSERT_EQ(settings->GetMenuSet()->GetPlacements().getCount(), 2);
    EXPECT_EQ(settings->GetMenuSet()->GetPlacements()[1].m_DummyName.view(), Qv::PureString("Dummy03"));
    // The settings as they stood: "Fast" (user data 2) and a quarter.
    EXPECT_EQ(chooser->GetSelected(), 1);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
    EXPECT_EQ(settings->GetDefaultFocused(), chooser);

    // Right on the focused chooser: the next option, 1000, is written.
    driver->pressKey(SDLK_RIGHT);
    driver->frames(20);
    EXPECT_EQ(settings->m_Speed, 1000);

    // Down to the slider; Right held for ten frames raises the volume by
    // 0.01 a frame and writes it when the key is let go.
    driver->pressKey(SDLK_DOWN);
    driver->frames(5);
    ASSERT_TRUE(slider->IsFocused());
    const float before = settings->m_Volume;
    driver->input().keyDown(SDLK_RIGHT);
    driver->frames(10);
    driver->input().keyUp(SDLK_RIGHT);
    driver->frames(3);
    EXPECT_EQ(settings->m_Speed, 1000); // the focus stayed on the slider
    EXPECT_GT(settings->m_Volume, before + 0.05f);
    EXPECT_LT(settings->m_Volume, before + 0.15f);
    EXPECT_FLOAT_EQ(settings->m_Volume, slider->GetValue());

    // A mouse drag along the track from its middle: to its far right end
    // gives 1 (the end margin), then back to the middle about a half. The
    // area is turned a quarter round: its local y axis runs from right to
    // left.
    Qv::SharedPointer<cGUIQVMovie> movie = current->GetMovie();
    ASSERT_TRUE(movie);
    cGUIQVMovieNodeOwner area;
    area.Set(movie, Qv::PureString("Root.Buttons.Slider01.SlideArea"));
    ASSERT_NE(area.AsSpace(), nullptr);
    const Qv::Fp::Camera& camera = screens->m_RenderCamera.GetPerspectiveCamera();
    int x0 = 0, y0 = 0, xEnd = 0, yEnd = 0;
    PixelAlongY(*driver, camera, area, 0.0f, x0, y0);
    PixelAlongY(*driver, camera, area, -0.79f, xEnd, yEnd);
    ASSERT_GT(xEnd, x0);
    const int xMid = x0;
    driver->input().mouseDown(x0, y0);
    driver->frame();
    for (int i = 1; i <= 5; ++i) {
        driver->input().mouseMove(x0 + (xEnd - x0) * i / 5, y0);
        driver->frame();
    }
    driver->frames(2); // the slider takes the area's value in its next update
    EXPECT_EQ(slider->GetState(), cGUISlider::StateDragging);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    for (int i = 1; i <= 5; ++i) {
        driver->input().mouseMove(xEnd + (xMid - xEnd) * i / 5, y0);
        driver->frame();
    }
    driver->frames(2);
    driver->input().mouseUp(xMid, y0);
    driver->frames(3);
    EXPECT_NEAR(settings->m_Volume, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(settings->m_Volume, slider->GetValue());
    // The knob's clip (60 frames at 60 a second) shows the value.
    EXPECT_NEAR(slider->GetScrollTime(), slider->GetValue(), 1e-4f);

    // The menu-set widgets beside the menu: a switch turned off (its second
    // side lit), a slider at three quarters and a button.
    {
        GUI::cGUIComponentGroup group;
        auto* onOff = new cMenuSetSwitchComponent(&group, movie, Qv::PureString("Root.Switch"), 20);
        auto* effects = new cMenuSetSliderComponent(&group, movie, Qv::PureString("Root.MenuSlider"), 21);
        auto* button = new cMenuSetButtonComponent(&group, movie, Qv::PureString("Root.MenuButton"), 22);
        for (GUI::cGUIComponent* c : {static_cast<GUI::cGUIComponent*>(onOff), static_cast<GUI::cGUIComponent*>(effects),
                                      static_cast<GUI::cGUIComponent*>(button)}) {
            c->Initialize();
            c->PostInitialize();
        }
        ASSERT_FALSE(onOff->IsInert());
        ASSERT_FALSE(effects->IsInert());
        ASSERT_FALSE(button->IsInert());
        effects->SetValue(0.75f);
        group.Activate();
        onOff->SetSelected(-1);
        for (int i = 0; i < 20; ++i) {
            group.Update(1.0f / 60.0f);
            driver->frame();
        }
        EXPECT_TRUE(onOff->IsOnShown(1));
        EXPECT_FALSE(onOff->IsOnShown(0));
        EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_menu_sample_screen", {12, 0.01}));
        group.Deactivated();
    }
    driver.reset();
}
