// The controls screen drawn headless in the program's sample main menu with
// the program's layers and texts: its choosers, sliders and default button
// over the player's settings, and the warning about vibration with the tilt
// nudge, against a reference image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "GUI/RenderableTextObject.h"
#include "render/effectmaterial.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "scene/camera.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/ControlsScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/testsupport.h"
#include "Process/ProfileFileIO.h"
#include "user_profile.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

zzgui::GuiPackages& ControlsPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        // The program's built GUI data in both packages, then the sources of
        // its configurations.
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["layers.cfg"] = readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
        p->config["controls_gl_menu.cfg"] = p->config["layers.cfg"] + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The controls screen open and settled in a window of the size over the
// player's settings (the tilt nudge and vibration on: the warning shows);
// `look` sees it with its screen layer. False without an OpenGL ES context.
template<class Look>
bool WithControlsScreen(int width, int height, Look look)
{
    zztest::TempDir profileDir;
    setProfileFolder(Qv::PureString(profileDir.path().c_str()));
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(ControlsPackages(), width, height, false, true);
    if (!driver->ok()) {
        driver.reset();
        StringTable::destroyInstance();
        return false;
    }
    [&] {
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("controls_gl_menu.cfg"));
        ASSERT_TRUE(driver->start(menu));
        ASSERT_TRUE(created);
        guiSkinInitialize();
        // The player's settings (the start of the menus reads the profile).
        userProfile.setDefaultValues();
        userProfile.setControl_nudge(18);
        userProfile.setUseRumble(true);
        userProfile.SetControl_nudgeSensitivity(0.5f);
        userProfile.SetControl_armSensitivity(0.05f);
        userProfile.SetControl_rumbleSensitivity(0.25f);
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(screens, nullptr);
        screens->Activate(Qv::PureString("Main"), 0);
        driver->frames(3);
        screens->NavForward(Qv::PureString("ControlsScreen"), 0, 0);
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString("ControlsScreen") &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            driver->frame();
        }
        GUI::cGUIScreen* current = screens->GetCurrentScreen();
        ASSERT_NE(current, nullptr);
        ASSERT_EQ(current->GetName(), Qv::PureString("ControlsScreen"));
        auto* controls = dynamic_cast<cControlsScreen*>(current->GetHandler());
        ASSERT_NE(controls, nullptr);
        driver->frames(60);
        look(*driver, *screens, *current, *controls);
        gGUISkinHandler.Shutdown();
    }();
    driver.reset();
    StringTable::destroyInstance();
    userProfile.setDefaultValues();
    return true;
}

TEST(ControlsDrawing, TheControlsScreenWithTheWarning)
{
    const bool drawn = WithControlsScreen(
        320, 240, [](zzgui::GuiFrameDriver& driver, cTOVScreenLayer&, GUI::cGUIScreen&, cControlsScreen& controls) {
            EXPECT_TRUE(controls.IsWarningShown());
            EXPECT_NE(controls.GetArmSlider(), nullptr);
            EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "tov_controls_screen"));
        });
    if (!drawn)
        GTEST_SKIP() << "no OpenGL ES context";
}

// The colour a text node's text is drawn in (red, green, blue).
std::vector<float> TextColour(const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path)
{
    cGUIQVMovieNodeOwner owner;
    owner.Set(movie, Qv::PureString(path));
    cGUIQVTextNode* node = owner.IsValid() ? owner.AsTextNode() : nullptr;
    cRenderableTextObject* text = node ? node->GetTextObject() : nullptr;
    Qv::EffectMaterial* material = text ? text->GetMaterial() : nullptr;
    const int colour = text ? text->GetParameterIndex(1) : -1;
    if (!material || colour < 0)
        return {};
    const Qv::EffectMaterial::Parameter& p = material->m_parameters[colour];
    return {p.floatAt(0), p.floatAt(1), p.floatAt(2)};
}

// Worked by keys, the focused slider's caption and the focused chooser's
// name and option turn gold, as on the settings screens, and go back to
// white when the focus moves on: the player sees which setting the arrows
// change.
TEST(ControlsDrawing, TheFocusedSettingsTextTurnsGold)
{
    const bool drawn = WithControlsScreen(
        800, 480, [](zzgui::GuiFrameDriver& driver, cTOVScreenLayer&, GUI::cGUIScreen& screen, cControlsScreen& controls) {
            const std::vector<float> white = {1.0f, 1.0f, 1.0f};
            const std::vector<float> gold = {1.0f, float(0xD7) / 255.0f, 0.0f};
            const struct {
                cBasicNavComponent* widget;
                std::vector<const char*> texts;
            } widgets[] = {
                {controls.GetNudgeTypeChooser(), {"Root.Controls.NudgeType.Name", "Root.Controls.NudgeType.Option"}},
                {controls.GetNudgeSlider(), {"Root.Controls.Nudge.Caption"}},
                {controls.GetArmSlider(), {"Root.Controls.ArmSensitivity.Caption"}},
                {controls.GetRumbleChooser(),
                 {"Root.Controls.RumbleChooser.Name", "Root.Controls.RumbleChooser.Option"}},
                {controls.GetRumbleSlider(), {"Root.Controls.Rumble.Caption"}},
            };
            GUI::cGUINavigationLayout& layout = screen.GetNavigationLayout();
            layout.Enable();
            for (const auto& focused : widgets) {
                ASSERT_NE(focused.widget, nullptr);
                layout.SetFocused(&focused.widget->GetNavNode());
                driver.frames(2);
                for (const auto& other : widgets)
                    for (const char* path : other.texts) {
                        SCOPED_TRACE(path);
                        const std::vector<float> colour = TextColour(screen.GetMovie(), path);
                        ASSERT_EQ(colour.size(), 3u);
                        const std::vector<float>& expected = other.widget == focused.widget ? gold : white;
                        for (int c = 0; c < 3; ++c)
                            EXPECT_NEAR(colour[c], expected[c], 0.01f) << c;
                    }
            }
        });
    if (!drawn)
        GTEST_SKIP() << "no OpenGL ES context";
}

// Where a window's points meet the screen as a touch does: the ray of each
// point (every few pixels, and the last row and column) through the layer's
// camera against the areas of the named nodes.
struct TouchMap {
    int width = 0;
    int height = 0;
    std::vector<std::pair<int, int>> points;
    // For each area, whether each point's ray meets it.
    std::vector<std::vector<bool>> hits;

    TouchMap(const Qv::Fp::Camera& camera, int w, int h, const std::vector<const cGUIQVMovieNodeOwner*>& areas)
        : width(w), height(h), hits(areas.size())
    {
        const auto steps = [](int size) {
            std::vector<int> at;
            for (int i = 0; i < size - 1; i += 4)
                at.push_back(i);
            at.push_back(size - 1);
            return at;
        };
        for (const int y : steps(h))
            for (const int x : steps(w)) {
                points.emplace_back(x, y);
                const float nx = 2.0f / float(w) * (float(x) + 0.5f - float(w) * 0.5f);
                const float ny = -2.0f / float(h) * (float(y) + 0.5f - float(h) * 0.5f);
                const Qv::Point3_float nearPoint = camera.unproject(Qv::Point3_float(nx, ny, -1.0f));
                const Qv::Point3_float farPoint = camera.unproject(Qv::Point3_float(nx, ny, 1.0f));
                for (size_t a = 0; a < areas.size(); ++a)
                    hits[a].push_back(areas[a]->IntersectSegmentMin(nearPoint, farPoint - nearPoint) < 1.5f);
            }
    }
    bool Meets(size_t area) const { return std::find(hits[area].begin(), hits[area].end(), true) != hits[area].end(); }
    bool MeetsAtTheEdge(size_t area) const
    {
        for (size_t i = 0; i < points.size(); ++i)
            if (hits[area][i] && (points[i].first == 0 || points[i].second == 0 || points[i].first == width - 1 ||
                                  points[i].second == height - 1))
                return true;
        return false;
    }
    bool MeetTogether(size_t a, size_t b) const
    {
        for (size_t i = 0; i < points.size(); ++i)
            if (hits[a][i] && hits[b][i])
                return true;
        return false;
    }
};

// In the program's window, a wide one and a portrait one: the warning
// stands clear of the option names below it, and the defaults button lies
// whole inside the window, apart from the layer's Home and Back.
TEST(ControlsDrawing, TheWarningAndTheDefaultsButtonStandClearInEveryWindow)
{
    for (const auto& size : {std::pair{800, 480}, std::pair{1280, 720}, std::pair{480, 800}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        const bool drawn = WithControlsScreen(size.first, size.second, [&](zzgui::GuiFrameDriver&,
                                                                           cTOVScreenLayer& screens,
                                                                           GUI::cGUIScreen& screen,
                                                                           cControlsScreen& controls) {
            ASSERT_TRUE(controls.IsWarningShown());
            const Qv::Fp::Camera* camera = screens.GetCamera();
            ASSERT_NE(camera, nullptr);
            auto* layerHandler = dynamic_cast<cTabletScreenLayerHandler*>(screens.GetHandler());
            ASSERT_NE(layerHandler, nullptr);
            auto owner = [](const Qv::SharedPointer<cGUIQVMovie>& movie, const char* path) {
                cGUIQVMovieNodeOwner node;
                node.Set(movie, Qv::PureString(path));
                EXPECT_TRUE(node.IsValid()) << path;
                return node;
            };
            const Qv::SharedPointer<cGUIQVMovie>& movie = screen.GetMovie();
            const cGUIQVMovieNodeOwner warning = owner(movie, "Root.Warning");
            const cGUIQVMovieNodeOwner defaults = owner(movie, "Root.Controls.Default.Area");
            const cGUIQVMovieNodeOwner home = owner(layerHandler->GetMovie(), "Root.Background.Home.Area");
            const cGUIQVMovieNodeOwner back = owner(layerHandler->GetMovie(), "Root.Background.Back.Area");
            const cGUIQVMovieNodeOwner names[] = {owner(movie, "Root.Controls.NudgeType.TopText"),
                                                  owner(movie, "Root.Controls.NudgeType.Name"),
                                                  owner(movie, "Root.Controls.Nudge.Caption")};
            if (::testing::Test::HasFailure())
                return;
            const TouchMap map(*camera, size.first, size.second,
                               {&warning, &defaults, &home, &back, &names[0], &names[1], &names[2]});
            EXPECT_TRUE(map.Meets(0)) << "the warning is in the window";
            for (size_t name = 4; name < 7; ++name)
                EXPECT_FALSE(map.MeetTogether(0, name)) << "the warning over option text " << name - 4;
            EXPECT_TRUE(map.Meets(1)) << "the defaults button is in the window";
            EXPECT_FALSE(map.MeetsAtTheEdge(1)) << "the defaults button is cut off at the window's edge";
            EXPECT_FALSE(map.MeetTogether(1, 2)) << "Home touches the defaults button";
            EXPECT_FALSE(map.MeetTogether(1, 3)) << "Back touches the defaults button";
        });
        if (!drawn)
            GTEST_SKIP() << "no OpenGL ES context";
    }
}

} // namespace
