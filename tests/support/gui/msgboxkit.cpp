/*
 * Starts a message-box menu, acts on its boxes and clears them away. MsgBoxLayerTestBase::Start
 * creates the driver and finds the layer that the waiting, tapping and button helpers use, so it
 * has to succeed before them. Waiting means running frames, at most 120, which is two seconds at
 * the driver's default step of 1/60. TearDown ends the remaining boxes while the driver can still
 * run frames.
 */
#include "support/gui/msgboxkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "base/filesystem.h"
#include "base/qvstring.h"
#include "base/wholefile.h"
#include "scene/camera.h"
#include "scene/model.h"

namespace zzgui {

void addProgramGui(GuiPackages& packages, const std::string& guiDir)
{
    for (const auto& entry : std::filesystem::directory_iterator(guiDir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        packages.config[entry.path().filename().string()] = bytes;
        packages.graphics[entry.path().filename().string()] = bytes;
    }
    // The packed configuration lies one level above the GUI folder: "/data/gui/" leads to
    // "/data/gui_cfg.qvp|msgbox_screen.cfg".
    const std::string data = std::filesystem::weakly_canonical(std::filesystem::path(guiDir) / "..").string();
    const std::string movie = data + "/gui_cfg.qvp|msgbox_screen.cfg";
    Qv::String bytes;
    Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(movie.c_str()), bytes);
    EXPECT_GT(bytes.length(), 0) << movie;
    // Set after the folder's files, so the packed movie replaces one of the same name from the
    // loop.
    packages.config["msgbox_screen.cfg"] = std::string(bytes.chars(), size_t(bytes.length()));
}

void tapAt(GuiFrameDriver& driver, GUI::cGUILayer& layer, const Qv::Fp::Camera& camera,
           const Qv::Point3_float& point)
{
    int x = 0;
    int y = 0;
    driver.pixelOf(camera, point, x, y);
    GUI::sTouchEventData touch;
    // Begin, tap and end carry the same id and pixel, so that they belong to one finger. No frame
    // runs between them.
    touch.m_TouchId = 7;
    touch.m_X = x;
    touch.m_Y = y;
    touch.m_Type = GUI::sTouchEventData::Begin;
    layer.OnTouchEvent(touch);
    GUI::sGestureData tap;
    tap.m_TouchId = 7;
    tap.m_Type = GUI::GESTURE_TAP;
    tap.m_Flags = GUI::sGestureData::FlagFinal;
    tap.m_X = x;
    tap.m_Y = y;
    layer.OnGestureEvent(tap);
    touch.m_Type = GUI::sTouchEventData::End;
    layer.OnTouchEvent(touch);
}

Qv::Point3_float buttonPoint(cGUIMsgBoxLayer& layer, int index)
{
    // A node of another kind, or one without a model, ends as a null model: a test failure and the
    // origin, not a crash.
    auto* node = dynamic_cast<cGUIQVModelNode*>(layer.GetButtons()[index].GetButton().GetNode());
    Qv::Fp::Model* model = node ? node->GetModel() : nullptr;
    EXPECT_NE(model, nullptr) << "button " << index << " is not shown";
    return model ? model->getRoot()->getWorldMatrix().getTranslation() : Qv::Point3_float{0, 0, 0};
}

void endAllBoxes(GuiFrameDriver& driver)
{
    cGUIMsgBoxHandler* handler = cGUIMsgBoxHandler::GetIfCreated();
    if (!handler)
        return;
    for (int c = 0; c < cGUIMsgBoxInstance::ChannelCount; ++c) {
        cGUIMsgBoxHandlerInstance* channel = handler->GetChannel(c);
        if (!channel)
            continue;
        // n is fixed at the starting count, so the loop ends even if a close leaves its box in the
        // queue: with three boxes queued, the front one is closed at most three times.
        for (int n = channel->GetQueue().getCount(); n > 0 && !channel->GetQueue().isEmpty(); --n)
            handler->CloseMsgBox(channel->GetQueue()[0].Get());
        if (cGUIMsgBoxInstance* shown = channel->GetShownInstance())
            handler->CloseMsgBox(shown);
    }
    // Closing does not have to finish at once, so frames run until the handler is idle.
    for (int i = 0; i < 120 && handler->IsActive(); ++i)
        driver.frame();
    EXPECT_FALSE(handler->IsActive()) << "a box is still up after its test";
}

void MsgBoxLayerTestBase::TearDown()
{
    if (m_Driver)
        endAllBoxes(*m_Driver);
    m_Driver.reset();
}

void MsgBoxLayerTestBase::Start(const GuiPackages& packages, const char* menuFile, int width, int height)
{
    // The old driver must be gone before the new one is built. The shell saves the applet's
    // settings when it starts and restores them when it ends; with both alive, the new one would
    // save the old one's test folder.
    m_Driver.reset();
    m_Driver = std::make_unique<GuiFrameDriver>(packages, width, height);
    auto* menu = new TestMenuObject;
    // A failed ASSERT leaves Start only, not the test that called it.
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString(menuFile)));
    ASSERT_TRUE(m_Driver->start(menu));
    m_Layer = dynamic_cast<cGUIMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("MsgBox")).get());
    ASSERT_NE(m_Layer, nullptr);
    m_Driver->frame();
}

bool MsgBoxLayerTestBase::UntilShown(const cGUIMsgBoxInstance* instance)
{
    // The state is checked before each frame, so a box already shown costs no frame.
    for (int i = 0; i < 120; ++i) {
        if (m_Layer->GetState() == cGUIMsgBoxLayerBase::StateShown &&
            (!instance || m_Layer->GetShownInstance() == instance))
            return true;
        m_Driver->frame();
    }
    return false;
}

bool MsgBoxLayerTestBase::UntilEnded(const cGUIMsgBoxInstance& instance)
{
    for (int i = 0; i < 120 && (instance.m_Open || instance.m_Held); ++i)
        m_Driver->frame();
    return !instance.m_Open && !instance.m_Held;
}

void MsgBoxLayerTestBase::Tap(const Qv::Point3_float& point)
{
    ASSERT_NE(m_Layer->GetCurrentCamera(), nullptr);
    tapAt(*m_Driver, *m_Layer, *m_Layer->GetCurrentCamera(), point);
}

Qv::Point3_float MsgBoxLayerTestBase::ButtonPoint(int index) { return buttonPoint(*m_Layer, index); }

} // namespace zzgui
