// The program's start-up run headless from its first flow object over its
// packed data to the main menu: the starter, the splash's clips and the main
// menu with its root screen, a splash frame and the main menu against
// reference images; and the splash's last look on windows of three shapes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PopUpMessageBoxAtStartUpProcess.h"
#include "TOV_GUI/Screens/MEK/KORTableCollectionScreen.h"
#include "TOV_GUI/GUIMainMenuObject.h"
#include "TOV_GUI/GUIStarterObject.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "scene/scene.h"
#include "TOV_GUI/Layers/SplashLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "_linux/datafolder.h"
#include "base/filesystem.h"
#include "base/gamepad.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "frame_step.h"
#include "game_flow.h"
#include "init_app.h"
#include "scene/materialrepository.h"
#include "support/gl/headlessgl.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "user_profile.h"

namespace {

constexpr int kStartUpWidth = 160;
constexpr int kStartUpHeight = 120;

template<class T>
T* Current()
{
    return dynamic_cast<T*>(gameFlow.getCurrent());
}

// The program's start-up from its first flow object on a headless display
// of the size asked for: the display, the GUI and the flow manager as the
// program makes them, a fresh data folder, the landscape orientation.
class StartUp {
public:
    StartUp(int width, int height) : m_Width(width), m_Height(height) {}
    ~StartUp()
    {
        if (!m_Open)
            return;
        if (cPopUpMessageBoxAtStartUpProcess* popups = cPopUpMessageBoxAtStartUpProcess::GetLast())
            popups->Cancel();
        InitAppObject::s_StartMenus = false;
        gameFlow.end();
        GUI::gGUI.Shutdown();
        Qv::materialRepository.cleanup();
        displayManager.close();
        Qv::setDataFolder(Qv::PureString());
    }
    // False without an OpenGL ES context.
    bool Open()
    {
        Qv::setDataFolder(Qv::PureString(m_Folder.path().c_str()));
        DisplayManager::WindowOptions options;
        options.headless = true;
        options.width = m_Width;
        options.height = m_Height;
        options.glow = false;
        if (!displayManager.open(options)) {
            Qv::setDataFolder(Qv::PureString());
            return false;
        }
        m_Open = true;
        displayManager.m_Width = m_Width;
        displayManager.m_Height = m_Height;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        Qv::TypeInfo::update();
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        GUI::gGUI.Shutdown();
        Qv::gamepads[0].setOrientationDelay(1.0e9f);
        Qv::gamepads[0].settleOrientation(0);
        controller.nodes[0].orientation = 0;
        return true;
    }
    bool Start()
    {
        gameFlow.initialize();
        InitAppObject::s_StartMenus = true;
        return gameFlow.changeTo(InitAppObject::Create());
    }
    // Frames until the condition holds; while the flow manager changes, each
    // frame leaves the loader thread a millisecond. False after the frame
    // budget once a minute has passed.
    template<class Condition>
    bool Until(Condition condition, int budget)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; !condition(); ++i) {
            if (i >= budget && std::chrono::steady_clock::now() >= deadline)
                return false;
            Qv::step(kFrameTime);
            if (gameFlow.isChanging())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The splash layer once it shows, or null.
    cSplashLayer* UntilSplash()
    {
        cSplashLayer* splash = nullptr;
        Until(
            [&] {
                splash = dynamic_cast<cSplashLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("SplashPlayer")).get());
                return splash && splash->IsActive();
            },
            3000);
        return splash && splash->IsActive() ? splash : nullptr;
    }
    zztest::gl::Image Frame()
    {
        displayManager.setMainFrameBuffer();
        return zztest::gl::readBack(0, 0, m_Width, m_Height);
    }

    static constexpr float kFrameTime = 1.0f / 60.0f;

private:
    zztest::TempDir m_Folder;
    int m_Width;
    int m_Height;
    bool m_Open = false;
};

TEST(StartUpDrawing, TheProgramGoesThroughTheSplashToTheMainMenu)
{
    StartUp startUp(kStartUpWidth, kStartUpHeight);
    if (!startUp.Open())
        GTEST_SKIP() << "no OpenGL ES context";
    // The GUI content of a normal start is whole: nothing it loads logs an
    // error.
    auto guiLog = std::make_unique<zztest::LogCapture>(GUI::log_gui);
    ASSERT_TRUE(startUp.Start());

    // The starter shows for at least two seconds.
    ASSERT_TRUE(startUp.Until([] { return Current<cGUIStarterObject>() != nullptr; }, 600));
    int starterFrames = 0;
    ASSERT_TRUE(startUp.Until(
        [&] {
            ++starterFrames;
            return Current<cGUIStarterObject>() == nullptr;
        },
        3000));
    EXPECT_GE(starterFrames, 120);
    // The splash: a frame of its second clip.
    cSplashLayer* splash = startUp.UntilSplash();
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->GetClipCount(), 3);
    ASSERT_TRUE(startUp.Until([&] { return splash->GetClipIndex() == 1; }, 600));
    for (int i = 0; i < 20; ++i)
        Qv::step(StartUp::kFrameTime);
    ASSERT_EQ(splash->GetClipIndex(), 1);
    EXPECT_TRUE(zztest::gl::matchesReference(startUp.Frame(), "tov_startup_splash"));
    // The main menu after the last clip, its root screen open with the
    // first start's flags.
    ASSERT_TRUE(startUp.Until([] { return Current<cGUIMainMenuGameFlowObject>() && !gameFlow.isChanging(); }, 3000));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    ASSERT_NE(screens->GetCurrentScreen(), nullptr);
    EXPECT_EQ(screens->GetCurrentScreen()->GetName(), Qv::PureString("KORTableCollectionScreen"));
    auto* root = dynamic_cast<cKORTableCollectionScreen*>(screens->GetCurrentScreen()->GetHandler());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetActivationParam(), 0x80);
    for (int i = 0; i < 60; ++i)
        Qv::step(StartUp::kFrameTime);
    EXPECT_TRUE(zztest::gl::matchesReference(startUp.Frame(), "tov_startup_main_menu"));

    EXPECT_EQ(guiLog->linesAtLeast(Qv::LogError), std::vector<std::string>{});
}

// Where the splash's pieces are in a frame: the box of the rows and columns
// with more than a few bright pixels (the title, the rail, the flippers and
// the ball are bright; the backdrop is dark but for single twinkling
// lamps), and whether the backdrop reaches every edge pixel.
struct PiecesBox {
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    bool edgesCovered = true;
};

// The first and the last of the lines (rows or columns) with more bright
// pixels than a lamp has across: -1 for none.
template<class Bright>
void BrightSpan(int lines, int length, Bright bright, int& first, int& last)
{
    const int enough = 12;
    first = last = -1;
    for (int line = 0; line < lines; ++line) {
        int count = 0;
        for (int at = 0; at < length; ++at)
            count += bright(line, at) ? 1 : 0;
        if (count >= enough) {
            first = first < 0 ? line : first;
            last = line;
        }
    }
}

PiecesBox FindPieces(const zztest::gl::Image& image)
{
    const auto pixel = [&](int x, int y) { return &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4]; };
    const auto bright = [&](int x, int y) { return pixel(x, y)[0] > 170; };
    const auto black = [&](int x, int y) { return pixel(x, y)[0] < 6 && pixel(x, y)[1] < 6 && pixel(x, y)[2] < 6; };
    PiecesBox box;
    BrightSpan(image.width, image.height, bright, box.left, box.right);
    BrightSpan(image.height, image.width, [&](int y, int x) { return bright(x, y); }, box.top, box.bottom);
    for (int x = 0; x < image.width; ++x)
        box.edgesCovered = box.edgesCovered && !black(x, 0) && !black(x, image.height - 1);
    for (int y = 0; y < image.height; ++y)
        box.edgesCovered = box.edgesCovered && !black(0, y) && !black(image.width - 1, y);
    return box;
}

struct SplashSize {
    int width;
    int height;
};

class SplashFit : public ::testing::TestWithParam<SplashSize> {};

// The splash's last look (every piece shown, the ball at rest) on a wide,
// a 16:9 and a portrait window: the backdrop fills the window, the pieces
// are inside it with a margin, centred across it and about the middle of
// its height, and fill most of its width.
TEST_P(SplashFit, TheSplashsPiecesAreCentredInsideTheWindow)
{
    const SplashSize size = GetParam();
    StartUp startUp(size.width, size.height);
    if (!startUp.Open())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_TRUE(startUp.Start());
    cSplashLayer* splash = startUp.UntilSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->GetCurrentModel(),
              size.height > size.width ? &splash->GetPortraitModel() : &splash->GetLandscapeModel());
    ASSERT_TRUE(startUp.Until([&] { return splash->GetPlayer().GetTime() >= 2.85f; }, 600));
    ASSERT_EQ(splash->GetClipIndex(), 2);
    const zztest::gl::Image frame = startUp.Frame();
    const PiecesBox box = FindPieces(frame);
    EXPECT_TRUE(box.edgesCovered);
    ASSERT_GE(box.left, 0);
    const int marginX = size.width / 50;
    const int marginY = size.height / 50;
    EXPECT_GE(box.left, marginX);
    EXPECT_LE(box.right, size.width - 1 - marginX);
    EXPECT_GE(box.top, marginY);
    EXPECT_LE(box.bottom, size.height - 1 - marginY);
    EXPECT_NEAR(box.left + box.right, size.width - 1, size.width / 50);
    EXPECT_NEAR(box.top + box.bottom, size.height - 1, size.height / 8);
    EXPECT_GE(box.right - box.left, size.width * 6 / 10);
}

INSTANTIATE_TEST_SUITE_P(Windows, SplashFit,
                         ::testing::Values(SplashSize{800, 480}, SplashSize{1280, 720}, SplashSize{480, 800}),
                         [](const ::testing::TestParamInfo<SplashSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
