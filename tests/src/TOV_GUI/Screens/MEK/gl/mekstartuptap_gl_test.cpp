// The start-up screen in the program's main menu, under its info pane and
// its message box, worked with the mouse as a player works it in a window
// (button events through the display layer, the touches of the frames
// after): a click on Download asks the size question; a click on its Yes
// starts the download of the missing base table without asking again, and
// the table collection follows; a click on No ends it with nothing
// downloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/MEK/MEKStartupAppProcess.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKTableScreen.h"
#include "scene/space.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "string_table.h"
#include "support/engineenvironment.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"

namespace zzmekstartuptap {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's layers and main menu as it binds them, on its built GUI
// data: the start-up screen shows among the menu screens, under the info
// panes, the popups and the message boxes.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = ReadFile(entry.path());
        p->config["startup_tap_menu.cfg"] = ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" +
                                            p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class StartupTap : public ::testing::Test {
protected:
    void SetUp() override
    {
        StringTable::createInstance();
        zztest::clearRecordedCalls();
        cStartupPaidAppProcess::ONPROGRESS = false;
        // Base table 3 is only a preview in the store: the one to fetch.
        m_Catalogue = std::make_unique<zzgui::TestCatalogue>();
        delete cGUIMsgBoxHandler::GetIfCreated();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 640, 480, false, true);
        if (!m_Driver->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("startup_tap_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        guiSkinInitialize();
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        m_Box = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get());
        ASSERT_NE(m_Screens, nullptr);
        ASSERT_NE(m_Box, nullptr);
        m_Screens->Activate(Qv::PureString("StartupScreen"), 0);
        ASSERT_TRUE(UntilScreen("StartupScreen"));
    }
    void TearDown() override
    {
        if (m_Driver && m_Driver->ok()) {
            zzgui::endAllBoxes(*m_Driver);
            gGUISkinHandler.Shutdown();
        }
        m_Driver.reset();
        m_Catalogue.reset();
        cStartupPaidAppProcess::ONPROGRESS = false;
        gActiveTableID = -1;
        StringTable::destroyInstance();
    }

    bool UntilScreen(const char* name)
    {
        for (int i = 0; i < 200; ++i) {
            GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }

    // The left mouse button pressed and released at the world point as the
    // camera shows it, a frame after each.
    void Click(const Qv::Fp::Camera& camera, const Qv::Point3_float& point)
    {
        int x = 0;
        int y = 0;
        m_Driver->pixelOf(camera, point, x, y);
        m_Driver->input().mouseDown(x, y);
        m_Driver->frame();
        m_Driver->input().mouseUp(x, y);
        m_Driver->frame();
    }

    // The start-up screen's process once its Download button was clicked
    // and the size question fully shows.
    PlatformLib::Process* ClickDownload()
    {
        auto* screen =
            dynamic_cast<MEKScreens::cMEKStartupScreen*>(m_Screens->GetCurrentScreen()->GetHandler());
        cGUIQVMovieNodeOwner area;
        area.Set(m_Screens->GetCurrentScreen()->GetMovie(), Qv::PureString("Root.Window.Download.Area"));
        EXPECT_TRUE(screen && area.IsValid() && m_Screens->GetCamera());
        if (!screen || !area.IsValid() || !m_Screens->GetCamera())
            return nullptr;
        Click(*m_Screens->GetCamera(), area.AsSpace()->getWorldMatrix().getTranslation());
        for (int i = 0; i < 300 && !(QuestionShown() && m_Box->GetState() == cGUIMsgBoxLayerBase::StateShown); ++i)
            m_Driver->frame();
        EXPECT_TRUE(QuestionShown()) << "no size question after the click on Download";
        return screen->GetStartupProcess();
    }

    // A yes-no question is what the message box shows.
    bool QuestionShown() const
    {
        auto* shown = dynamic_cast<cGUIDefaultMsgBoxInstance*>(m_Box->GetShownInstance());
        return shown && shown->m_ButtonCount == 2 && shown->m_Buttons[0].label.view() == Qv::PureString("GUI_YES");
    }

    std::unique_ptr<zzgui::TestCatalogue> m_Catalogue;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Screens = nullptr;
    cGUIMsgBoxLayer* m_Box = nullptr;
};

TEST_F(StartupTap, AClickOnYesStartsTheDownloadWithoutAskingAgainAndNoEndsIt)
{
    struct Case {
        const char* name;
        int button;
        std::vector<std::string> calls; // the downloads started
        int error;
        const char* screen; // where the player is at the end
    };
    const Case cases[] = {
        {"yes", 0, {"cZoruzozDownloadTableProcess::Create 3 0"}, 0, "CollectionScreen"},
        {"no", 1, {}, -3, "StartupScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zztest::clearRecordedCalls();
        PlatformLib::PPtr<PlatformLib::Process> process(ClickDownload());
        ASSERT_NE(process.Get(), nullptr);
        const cGUIMsgBoxInstance* question = m_Box->GetShownInstance();
        Click(*m_Box->GetCurrentCamera(), zzgui::buttonPoint(*m_Box, c.button));

        bool confirmSize = false;
        int laterQuestions = 0;
        for (int i = 0; i < 600 && !process->IsEnded(); ++i) {
            m_Driver->frame();
            auto* startup = dynamic_cast<cStartupPaidAppProcess*>(process.Get());
            if (auto* download = dynamic_cast<cZoruzozDownloadTableProcess*>(startup->GetDownload()))
                confirmSize = confirmSize || download->GetParams().m_confirmSize;
            laterQuestions += QuestionShown() && m_Box->GetShownInstance() != question;
        }
        ASSERT_TRUE(process->IsEnded());
        EXPECT_EQ(process->GetErrorCode(), c.error);
        std::vector<std::string> calls;
        const Qv::DynamicArray<Qv::String> recorded = zztest::recordedCalls();
        for (int i = 0; i < recorded.getCount(); ++i)
            calls.emplace_back(recorded[i].chars(), size_t(recorded[i].length()));
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(confirmSize) << "the table's download would ask the size again";
        EXPECT_EQ(laterQuestions, 0);
        EXPECT_TRUE(UntilScreen(c.screen));
        if (c.screen != std::string("StartupScreen")) {
            m_Screens->Activate(Qv::PureString("StartupScreen"), 0);
            ASSERT_TRUE(UntilScreen("StartupScreen"));
        }
    }
}

} // namespace zzmekstartuptap
