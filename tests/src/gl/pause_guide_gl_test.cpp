// The pause menu's other screens over the sample table, drawn headless and
// compared with reference images: the pause screen of an online game
// (Resume and Statistics only) and the table guide, opened from the pause
// screen's rule sheet during a game, with the table playing the guide's
// first page inside the guide's window. Closing the guide gives the game
// back to the pause screen as it was.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>

#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "GUI/GUIInputData.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "TOV_GUI/Screens/ZIR2/TableGuideScreen.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "base/system.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "play_table.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "scene/materialrepository.h"
#include "string_table.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guishell.h"
#include "support/gui/screenlayout.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "tablegltest.h"

namespace {

using tablegltest::Frames;
using tablegltest::kHeight;
using tablegltest::kWidth;

GUI::cGUIScreenCollection* PauseScreens(GameFlowObject_Table& flow)
{
    return dynamic_cast<GUI::cGUIScreenCollection*>(TableFlowPauseMenu(&flow)->GetPauseScreenLayer());
}

std::string CurrentScreen(GameFlowObject_Table& flow)
{
    GUI::cGUIScreenCollection* screens = PauseScreens(flow);
    const GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen ? std::string(screen->GetName().chars(), size_t(screen->GetName().length())) : std::string();
}

template<class T>
T* CurrentHandler(GameFlowObject_Table& flow)
{
    GUI::cGUIScreenCollection* screens = PauseScreens(flow);
    GUI::cGUIScreen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
}

// The sample table's flow with the program's GUI on a small headless
// display; the body runs over it, and the picture it reads back is
// compared after everything is torn down.
void OverTheSampleTable(const std::function<void(GameFlowObject_Table&, zztest::gl::Image&)>& body,
                        const char* reference, int width = kWidth, int height = kHeight)
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = width;
    options.height = height;
    options.glow = false;
    if (!displayManager.open(options))
        GTEST_SKIP() << "no headless OpenGL ES context";
    displayManager.m_Width = width;
    displayManager.m_Height = height;
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    zztest::gl::Image image;
    {
        zzgui::GuiShell shell(zztest::programDataDir(ZZ_SAMPLE_TABLE_PACKAGE));
        StringTable::createInstance();
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        if (sample.flow()) {
            EXPECT_TRUE(TableFlowPauseMenu(sample.flow())->IsGUIReady());
            body(*sample.flow(), image);
        } else {
            ADD_FAILURE() << "the sample table did not load";
        }
        StringTable::destroyInstance();
    }
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    displayManager.close();
    if (reference && image.width > 0) {
        EXPECT_TRUE(zztest::gl::matchesReference(image, reference, {12, 0.02}));
    }
}

TEST(PauseScreensOverTheTable, TheOnlineGamesPauseScreenHasResumeAndStatisticsOnly)
{
    OverTheSampleTable(
        [](GameFlowObject_Table& flow, zztest::gl::Image& image) {
            Frames(flow, 30);
            cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
            menu.SetGameMode(1);
            menu.OnPause();
            Frames(flow, 60);
            EXPECT_EQ(CurrentScreen(flow), "MultiPauseScreen");
            auto* pause = CurrentHandler<cPauseScreen>(flow);
            ASSERT_NE(pause, nullptr);
            GUI::cGUIComponentGroup* group = pause->GetComponentGroup();
            for (int id : {cPauseScreen::ResumeId, cPauseScreen::StatisticsId}) {
                ASSERT_NE(group->GetComponent(id), nullptr) << id;
                EXPECT_TRUE(group->GetComponent(id)->IsActive()) << id;
            }
            for (int id : {cPauseScreen::RestartId, cPauseScreen::RuleSheetId, cPauseScreen::OpMenuId}) {
                EXPECT_EQ(group->GetComponent(id), nullptr) << id;
            }
            image = zztest::gl::readBack(*displayManager.m_GraphicsContext);
            menu.OnDeactivatePauseMenu();
            for (int i = 0; i < 90 && menu.IsPauseMenuActive(); ++i)
                Frames(flow, 1);
            EXPECT_FALSE(menu.IsPauseMenuActive());
        },
        "pause_screen_online_over_table");
}

TEST(PauseScreensOverTheTable, TheGuidePlaysItsFirstPageInItsWindowAndGivesTheGameBack)
{
    OverTheSampleTable(
        [](GameFlowObject_Table& flow, zztest::gl::Image& image) {
            FRTable& host = *flow.getHost();
            // The program's catalogue names the table ("Sample"): its guide's
            // keys are "HTP_SAMPLE_...".
            const_cast<TableInfo&>(flow.getTableInfo()).shortName = Qv::String(Qv::PureString("Sample"));
            // A game with a ball in play.
            host.ballManager->OnstartGame(1);
            if (FRTarget* launcher = host.FindObjectByID(Qv::PureString("Plunger"))) {
                const int slot = launcher->FindSlot(Qv::PureString("launchAuto"));
                if (slot >= 0)
                    launcher->GetSlot(unsigned(slot)).m_Handler._Call(launcher, nullptr);
            }
            Frames(flow, 120);
            cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
            menu.OnPause();
            Frames(flow, 60);
            auto* pause = CurrentHandler<cPauseScreen>(flow);
            ASSERT_NE(pause, nullptr);
            const Qv::u8 blocked = controller.inputBlocked;
            const zztest::gl::Image paused = zztest::gl::readBack(*displayManager.m_GraphicsContext);
            pause->OnComponentEvent(0, cPauseScreen::RuleSheetId);
            Frames(flow, 90);
            EXPECT_EQ(CurrentScreen(flow), "TableGuide");
            auto* guide = CurrentHandler<cTableGuideScreen>(flow);
            ASSERT_NE(guide, nullptr);
            EXPECT_TRUE(guide->IsStarted());
            EXPECT_EQ(guide->GetGuidePage(), 0);
            EXPECT_EQ(guide->GetPageCount(), 3);
            EXPECT_EQ(controller.inputBlocked, blocked + 1);
            // The table plays on behind the guide, inside the window.
            EXPECT_FALSE(menu.IsTablePaused());
            EXPECT_TRUE(flow.getHost()->GetPlayTable()->m_viewport.custom);
            image = zztest::gl::readBack(*displayManager.m_GraphicsContext);

            guide->OnDefaultBack();
            Frames(flow, 60);
            EXPECT_EQ(CurrentScreen(flow), "PauseScreen");
            EXPECT_EQ(guide->GetRestoreCount(), 1);
            EXPECT_EQ(controller.inputBlocked, blocked);
            EXPECT_TRUE(menu.IsTablePaused());
            EXPECT_FALSE(flow.getHost()->GetPlayTable()->m_viewport.custom);
            // The paused table stands as it did before the rule sheet, over
            // the whole display (not as the guide's window narrowed it).
            EXPECT_TRUE(zztest::gl::imagesMatch(zztest::gl::readBack(*displayManager.m_GraphicsContext), paused,
                                                {12, 0.02}));
            // The menus' escape button (Escape) resumes the game.
            GUI::sButtonEventData escape;
            escape.m_Button = GUI::GUI_BUTTON_12;
            EXPECT_TRUE(menu.GetPauseScreenLayer()->OnButtonEvent(escape));
            for (int i = 0; i < 90 && menu.IsPauseMenuActive(); ++i)
                Frames(flow, 1);
            EXPECT_FALSE(menu.IsPauseMenuActive());
        },
        "table_guide_over_table");
}

// In the program's window and a wide screen's, the guide's panel, its page
// arrows and the table's window stand whole inside the window.
TEST(PauseScreensOverTheTable, TheGuidesPanelAndArrowsStayInsideTheWindow)
{
    for (const auto& size : {std::pair<int, int>{800, 480}, std::pair<int, int>{1280, 720}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        OverTheSampleTable(
            [](GameFlowObject_Table& flow, zztest::gl::Image&) {
                const_cast<TableInfo&>(flow.getTableInfo()).shortName = Qv::String(Qv::PureString("Sample"));
                Frames(flow, 30);
                cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
                menu.OnPause();
                Frames(flow, 60);
                auto* pause = CurrentHandler<cPauseScreen>(flow);
                ASSERT_NE(pause, nullptr);
                pause->OnComponentEvent(0, cPauseScreen::RuleSheetId);
                Frames(flow, 90);
                ASSERT_EQ(CurrentScreen(flow), "TableGuide");
                const cGUIQVMovie* movie = PauseScreens(flow)->GetCurrentScreen()->GetMovie().get();
                ASSERT_NE(movie, nullptr);
                for (const char* path : {"Root.BookPanel.Header", "Root.BookPanel.Switch.Area",
                                         "Root.BookPanel.ArrowLeft.Area", "Root.BookPanel.ArrowRight.Area",
                                         "Root.Window.Area"})
                    EXPECT_TRUE(zzgui::areaInsideWindow(*movie, path)) << path;
                CurrentHandler<cTableGuideScreen>(flow)->OnDefaultBack();
                Frames(flow, 60);
                menu.OnDeactivatePauseMenu();
                for (int i = 0; i < 90 && menu.IsPauseMenuActive(); ++i)
                    Frames(flow, 1);
            },
            nullptr, size.first, size.second);
    }
}

} // namespace

namespace {

// Resumed once and paused again, the pause screen's Main menu leaves for the
// main menu through the loading screen; the frames on the way draw the GUI's
// scene whose cameras came and went with the movies of both pauses, also
// when its current camera's index has outlived its camera.
TEST(PauseScreensOverTheTable, MainMenuAfterAResumeAndASecondPauseLeavesThroughTheLoadingScreen)
{
    OverTheSampleTable(
        [](GameFlowObject_Table& flow, zztest::gl::Image&) {
            Frames(flow, 30);
            cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
            menu.OnPause();
            Frames(flow, 60);
            ASSERT_EQ(CurrentScreen(flow), "PauseScreen");
            menu.OnDeactivatePauseMenu();
            for (int i = 0; i < 90 && menu.IsPauseMenuActive(); ++i)
                Frames(flow, 1);
            ASSERT_FALSE(menu.IsPauseMenuActive());
            Frames(flow, 30);
            menu.OnPause();
            Frames(flow, 60);
            // A movie's camera that went before the current one leaves the
            // shared scene's index past its cameras: the paused frames draw on.
            Qv::Fp::Scene* scene = TOVGUIScene();
            ASSERT_NE(scene, nullptr);
            scene->setCurrentCamera(scene->getCameras().getCount());
            Frames(flow, 2);
            EXPECT_EQ(scene->getCurrentCamera(), -1);
            auto* pause = CurrentHandler<cPauseScreen>(flow);
            ASSERT_NE(pause, nullptr);
            pause->OnComponentEvent(0, cPauseScreen::HomeId);
            for (int i = 0; i < 120 && CurrentScreen(flow) != "LoadingScreen"; ++i)
                Frames(flow, 1);
            EXPECT_EQ(CurrentScreen(flow), "LoadingScreen");
            Frames(flow, 60);
        },
        "");
}

} // namespace
