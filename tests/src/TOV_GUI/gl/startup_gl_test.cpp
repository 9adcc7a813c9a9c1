// The program's start-up run headless from its first flow object over its
// packed data to the main menu: the starter, the splash's clips and the main
// menu with its root screen, a splash frame and the main menu against
// reference images.
#include <gtest/gtest.h>

#include <chrono>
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

TEST(StartUpDrawing, TheProgramGoesThroughTheSplashToTheMainMenu)
{
    zztest::TempDir folder;
    Qv::setDataFolder(Qv::PureString(folder.path().c_str()));
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = kStartUpWidth;
    options.height = kStartUpHeight;
    options.glow = false;
    if (!displayManager.open(options))
        GTEST_SKIP() << "no OpenGL ES context";
    displayManager.m_Width = kStartUpWidth;
    displayManager.m_Height = kStartUpHeight;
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
    // The GUI content of a normal start is whole: nothing it loads logs an
    // error.
    auto guiLog = std::make_unique<zztest::LogCapture>(GUI::log_gui);
    gameFlow.initialize();
    InitAppObject::s_StartMenus = true;
    ASSERT_TRUE(gameFlow.changeTo(InitAppObject::Create()));

    const float dt = 1.0f / 60.0f;
    // Frames until the condition holds; while the flow manager changes, each
    // frame leaves the loader thread a millisecond. False after the frame
    // budget once a minute has passed.
    auto until = [&](auto condition, int budget) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; !condition(); ++i) {
            if (i >= budget && std::chrono::steady_clock::now() >= deadline)
                return false;
            Qv::step(dt);
            if (gameFlow.isChanging())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    // The starter shows for at least two seconds.
    ASSERT_TRUE(until([] { return Current<cGUIStarterObject>() != nullptr; }, 600));
    int starterFrames = 0;
    ASSERT_TRUE(until(
        [&] {
            ++starterFrames;
            return Current<cGUIStarterObject>() == nullptr;
        },
        3000));
    EXPECT_GE(starterFrames, 120);
    // The splash: a frame of its second clip.
    cSplashLayer* splash = nullptr;
    ASSERT_TRUE(until(
        [&] {
            splash = dynamic_cast<cSplashLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("SplashPlayer")).get());
            return splash && splash->IsActive();
        },
        3000));
    ASSERT_EQ(splash->GetClipCount(), 3);
    ASSERT_TRUE(until([&] { return splash->GetClipIndex() == 1; }, 600));
    for (int i = 0; i < 20; ++i)
        Qv::step(dt);
    ASSERT_EQ(splash->GetClipIndex(), 1);
    displayManager.setMainFrameBuffer();
    EXPECT_TRUE(zztest::gl::matchesReference(zztest::gl::readBack(0, 0, kStartUpWidth, kStartUpHeight),
                                             "tov_startup_splash"));
    // The main menu after the last clip, its root screen open with the
    // first start's flags.
    ASSERT_TRUE(until([] { return Current<cGUIMainMenuGameFlowObject>() && !gameFlow.isChanging(); }, 3000));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    ASSERT_NE(screens->GetCurrentScreen(), nullptr);
    EXPECT_EQ(screens->GetCurrentScreen()->GetName(), Qv::PureString("KORTableCollectionScreen"));
    auto* root = dynamic_cast<cKORTableCollectionScreen*>(screens->GetCurrentScreen()->GetHandler());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetActivationParam(), 0x80);
    for (int i = 0; i < 60; ++i)
        Qv::step(dt);
    displayManager.setMainFrameBuffer();
    EXPECT_TRUE(zztest::gl::matchesReference(zztest::gl::readBack(0, 0, kStartUpWidth, kStartUpHeight),
                                             "tov_startup_main_menu"));

    EXPECT_EQ(guiLog->linesAtLeast(Qv::LogError), std::vector<std::string>{});
    guiLog.reset();

    if (cPopUpMessageBoxAtStartUpProcess* popups = cPopUpMessageBoxAtStartUpProcess::GetLast())
        popups->Cancel();
    InitAppObject::s_StartMenus = false;
    gameFlow.end();
    GUI::gGUI.Shutdown();
    Qv::materialRepository.cleanup();
    displayManager.close();
    Qv::setDataFolder(Qv::PureString());
}

} // namespace
