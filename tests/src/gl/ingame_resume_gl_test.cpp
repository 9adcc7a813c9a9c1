// The sample table under its HUD, drawn headless, paused and resumed: the
// HUD's movie hid with the in-game layer and its camera left the layer's
// scene, which keeps the index of its current camera; the frames after the
// resume draw the table under the HUD again, as before the pause.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/WYN/WYN.h"
#include "TOV_GUI/Layers/InGameGUILayer.h"
#include "base/system.h"
#include "display_manager.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "scene/materialrepository.h"
#include "string_table.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guishell.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "tablegltest.h"

namespace {

using tablegltest::kDt;
using tablegltest::kHeight;
using tablegltest::kWidth;

void DrawFrames(GameFlowObject_Table& flow, int frames)
{
    for (int i = 0; i < frames; ++i) {
        flow.process(kDt);
        Qv::Graphics& graphics = *displayManager.getGraphics();
        graphics.lock();
        displayManager.release();
        flow.prerender();
        flow.render(graphics);
        graphics.unlock();
        displayManager.swap();
    }
}

TEST(InGameResume, TheHudIsDrawnAgainAfterThePause)
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = kWidth;
    options.height = kHeight;
    options.glow = false;
    if (!displayManager.open(options))
        GTEST_SKIP() << "no headless OpenGL ES context";
    displayManager.m_Width = kWidth;
    displayManager.m_Height = kHeight;
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    zztest::gl::Image before;
    zztest::gl::Image after;
    {
        zzgui::GuiShell shell(zztest::programDataDir(ZZ_SAMPLE_TABLE_PACKAGE));
        StringTable::createInstance();
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
        ASSERT_TRUE(menu.IsGUIReady());
        auto* layer =
            dynamic_cast<cInGameGUILayer2*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InGameGUI")).get());
        ASSERT_NE(layer, nullptr);
        DrawFrames(flow, 30);
        before = zztest::gl::readBack(*displayManager.m_GraphicsContext);
        menu.OnPause();
        DrawFrames(flow, 60);
        ASSERT_TRUE(menu.IsPauseMenuActive());
        menu.OnDeactivatePauseMenu();
        DrawFrames(flow, 60);
        EXPECT_FALSE(menu.IsPauseMenuActive());
        const Qv::Fp::Scene& scene = layer->GetScene();
        EXPECT_LT(scene.getCurrentCamera(), scene.getCameras().getCount());
        after = zztest::gl::readBack(*displayManager.m_GraphicsContext);
        StringTable::destroyInstance();
    }
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    displayManager.close();
    // The table stood still under the pause and plays on a moment: the HUD's
    // icons and display stand where they stood.
    EXPECT_TRUE(zztest::gl::imagesMatch(after, before, {40, 0.08}));
}

} // namespace
