#pragma once
// A fake message-box layer and a fixture around the message-box handler for
// the channel and process tests: the layer shows at once, records what it
// was told, can answer a box as the player would (a button index, a tap
// outside, the back button) and stays active for two of its frames after it
// was told to hide. Frames run the processes on a fake clock, then the layer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/GUIDefaultMsgBoxInstance.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"

// The interface the channel tests' instances name.
class cFakeShowInterface : public cGUIMsgBoxHandlerInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cFakeShowInterface)
};
// An interface no layer offers.
class cUnofferedShowInterface : public cGUIMsgBoxHandlerInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cUnofferedShowInterface)
};

namespace msgboxtest {

std::vector<std::string>& Trace();
std::vector<std::string> TakeTrace();
// The names the trace uses for instances.
std::map<const cGUIMsgBoxInstance*, std::string>& Names();

} // namespace msgboxtest

class cFakeMsgBoxLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cFakeMsgBoxLayer, GUI::tGUILayerClassRTI)
public:
    static constexpr int HideFrames = 2;

    void ActivateInstance(cGUIMsgBoxInstance* instance);
    void DeactivateInstance(cGUIMsgBoxInstance* instance);
    // The player's answer to the shown box: the result, then hiding.
    void Answer(int result);

    void Destroy() override {}
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float dt) override;
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return true; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    bool m_Active = false;
    int m_HideCountdown = -1;
    // The shown instance, its text and buttons as they were last filled.
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_Shown;
    Qv::s32 m_ShownRevision = -1;
    std::string m_Text;
    std::vector<std::string> m_Buttons;
    tGUIMsgBoxLayerInterface<cFakeMsgBoxLayer, cFakeShowInterface> m_Interface{this};
    tGUIMsgBoxLayerInterface<cFakeMsgBoxLayer, cGUIDefaultMsgBoxHandlerInterface> m_DefaultInterface{this};

private:
    void Fill();
};

class MsgBoxFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of dt: the processes, then the layer.
    void Frame(double dt = 1.0 / 60.0);
    void Frames(int count, double dt = 1.0 / 60.0);

    cGUIMsgBoxHandler* m_Handler = nullptr;
    cFakeMsgBoxLayer* m_Layer = nullptr;
};
