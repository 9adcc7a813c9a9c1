// The info pane beside the main menu's root screen, whose menu buttons the
// box stands over, in the program's own layers ("layers.cfg" with "main_menu.cfg") in an 800x480 window,
// touched as a person touches it: the fingers go through the display layer
// and the GUI input's touch handler to the layers, top layer first. A tap on
// the box's right side pages on, one on its left side pages back, and the
// screen below takes neither; a finger dragged sideways across the box
// turns it to the next page; a tap whose press and release fall within one
// frame pages too.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/InfoPane/InfoPane.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "applet.h"
#include "frame_step.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

zzgui::GuiPackages& PaneTouchPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            p->graphics[entry.path().filename().string()] = readFile(entry.path());
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["pane_touch_menu.cfg"] =
            readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" +
                                        zzscreensgl::SampleRootMenu(p->config["main_menu.cfg"]);
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class InfoPaneTouch : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
        StringTable::createInstance();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(PaneTouchPackages(), 800, 480, false, true);
        if (!m_Driver->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("pane_touch_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        guiSkinInitialize();
        m_SkinStarted = true;
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(screens, nullptr);
        // The root screen shows the info pane beside its menu.
        screens->Activate(Qv::PureString("KORTableCollectionScreen"), 0);
        m_Pane = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane")).get());
        ASSERT_NE(m_Pane, nullptr);
        for (int i = 0; i < 240 && m_Pane->GetState() != cInfoPaneLayer::StateShown; ++i)
            m_Driver->frame();
        ASSERT_EQ(m_Pane->GetState(), cInfoPaneLayer::StateShown);
        m_Driver->frames(30);
        ASSERT_GE(m_Pane->GetValidPanes().getCount(), 2) << "two pages at least to turn between";
        ASSERT_NE(m_Pane->GetCurrentPane(), nullptr);
        m_Screens = screens;
        m_Screen = screens->GetCurrentScreen();
        ASSERT_NE(m_Screen, nullptr);
    }
    void TearDown() override
    {
        if (m_SkinStarted)
            gGUISkinHandler.Shutdown();
        m_Driver.reset();
        StringTable::destroyInstance();
    }

    // The pixel at the centre of a node of the box's movie.
    void PixelOf(const char* path, int& x, int& y) const
    {
        cGUIQVMovieNodeOwner node;
        node.Set(m_Pane->GetMovie(), Qv::PureString(path));
        ASSERT_TRUE(node.IsValid()) << path;
        Qv::Fp::Camera* camera = GUI::cGUIScreenCollection::SceneCamera(m_Pane->m_Scene);
        ASSERT_NE(camera, nullptr);
        m_Driver->pixelOf(*camera, node.AsSpace()->getWorldMatrix().getTranslation(), x, y);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, m_Driver->width());
        ASSERT_GE(y, 0);
        ASSERT_LT(y, m_Driver->height());
    }

    int CurrentIndex() const { return m_Pane->GetCurrentPane() ? m_Pane->GetCurrentPane()->GetIndex() : -1; }

    // Frames until the page change the player started has settled.
    int Settle()
    {
        for (int i = 0; i < 240 && m_Pane->GetState() != cInfoPaneLayer::StateShown; ++i)
            m_Driver->frame();
        m_Driver->frames(5);
        EXPECT_EQ(m_Pane->GetState(), cInfoPaneLayer::StateShown);
        return CurrentIndex();
    }

    // The index of the valid page that many pages on from the current one.
    int PageFrom(int steps) const
    {
        const cInfoPaneLayer::ScreenList& valid = m_Pane->GetValidPanes();
        int at = 0;
        for (int i = 0; i < valid.getCount(); ++i)
            if (valid[i] == m_Pane->GetCurrentPaneScreen())
                at = i;
        const int n = valid.getCount();
        GUI::cGUIScreen* screen = valid[((at + steps) % n + n) % n];
        for (int i = 0; i < m_Pane->GetPaneCount(); ++i)
            if (m_Pane->GetPaneScreen(i) == screen)
                return i;
        return -1;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cInfoPaneLayer* m_Pane = nullptr;
    cTOVScreenLayer* m_Screens = nullptr;
    GUI::cGUIScreen* m_Screen = nullptr;
    bool m_SkinStarted = false;
};

TEST_F(InfoPaneTouch, ATapOnEitherSidePagesOnOrBack)
{
    int rx = 0, ry = 0, lx = 0, ly = 0;
    PixelOf("Root.PaneBox.RightTouchArea.Area", rx, ry);
    PixelOf("Root.PaneBox.LeftTouchArea.Area", lx, ly);
    const int first = CurrentIndex();
    const int next = PageFrom(1);

    // Press and release a frame apart.
    m_Driver->input().fingerDown(0, float(rx), float(ry));
    m_Driver->frame();
    m_Driver->input().fingerUp(0, float(rx), float(ry));
    m_Driver->frame();
    EXPECT_TRUE(m_Pane->IsLastChangeByUser());
    EXPECT_EQ(Settle(), next) << "the right side pages on";

    const int back = PageFrom(-1);
    m_Driver->input().fingerDown(0, float(lx), float(ly));
    m_Driver->frame();
    m_Driver->input().fingerUp(0, float(lx), float(ly));
    m_Driver->frame();
    EXPECT_EQ(Settle(), back) << "the left side pages back";
    EXPECT_EQ(back, first);
    EXPECT_EQ(m_Screens->GetCurrentScreen(), m_Screen) << "the screen below took no tap";
    EXPECT_EQ(m_Screen->GetState(), GUI::cGUIScreen::StateActive);
}

TEST_F(InfoPaneTouch, ATapPressedAndReleasedWithinOneFramePages)
{
    int x = 0, y = 0;
    PixelOf("Root.PaneBox.LeftTouchArea.Area", x, y);
    const int back = PageFrom(-1);
    m_Driver->input().fingerDown(0, float(x), float(y));
    m_Driver->input().fingerUp(0, float(x), float(y));
    // The program's frames: the display's events, then one frame step
    // (the frame driver's own frame reads the controller a second time,
    // which a touch shorter than a frame does not live through).
    for (int i = 0; i < 2; ++i)
        Qv::step(1.0f / 60.0f);
    EXPECT_TRUE(m_Pane->IsLastChangeByUser());
    EXPECT_EQ(Settle(), back);
    EXPECT_EQ(m_Screens->GetCurrentScreen(), m_Screen) << "the screen below took no tap";
}

TEST_F(InfoPaneTouch, AFingerDraggedSidewaysTurnsToTheNextPage)
{
    int x = 0, y = 0;
    PixelOf("Root.PaneBox.TouchArea.Area", x, y);
    const int first = CurrentIndex();
    // From right to left across the box, a step a frame, then held a moment
    // before it lifts.
    m_Driver->input().fingerDown(0, float(x + 110), float(y));
    m_Driver->frame();
    for (int i = 1; i <= 11; ++i) {
        m_Driver->input().fingerMove(0, float(x + 110 - 20 * i), float(y));
        m_Driver->frame();
    }
    m_Driver->frames(3);
    m_Driver->input().fingerUp(0, float(x - 110), float(y));
    m_Driver->frame();
    EXPECT_TRUE(m_Pane->IsLastChangeByUser());
    const int settled = Settle();
    EXPECT_NE(settled, first) << "the drag turned the box";
    EXPECT_EQ(m_Pane->GetCurrentPane()->GetIndex(), settled);
}

} // namespace
