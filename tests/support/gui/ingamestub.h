#pragma once
// A stub of the in-game GUI layer for the tests of its users (the pause menu
// object, the HUD): a GUI layer that offers cInGameUIInterface, answers from
// its fields and counts what it is told. Configured by class name:
//
//   InGameGUI = { Class = cStubInGameLayer Priority = 2 }
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/InGameUIInterface.h"

class cStubInGameLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cStubInGameLayer, GUI::tGUILayerClassRTI)
public:
    void Activate(int param);
    void Deactivate(int param);
    bool IsActive() const override { return m_Active; }
    void Show() { m_Shown = true; }
    void Hide() { m_Shown = false; }
    bool IsNotifyWindowRdy() const { return m_NotifyReady; }
    bool IsNotifyCounterActive() const { return m_CounterActive; }
    // Kept in UTF-8 (characters above 0x7F as '?').
    void SetNotify(const Qv::PureUcs2& text);
    void ResetNotify() { ++m_NotifyResets; }
    void OnResetTable() { ++m_TableResets; }
    cGUIQVMovieNodeOwner GetMovieRoot() const { return cGUIQVMovieNodeOwner(); }
    bool UseDefaultTableRender() const { return m_DefaultTableRender; }

    void Destroy() override {}
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override {}
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    bool m_Active = false;
    bool m_Shown = true;
    bool m_NotifyReady = true;
    bool m_CounterActive = false;
    bool m_DefaultTableRender = true;
    int m_Activations = 0;
    int m_Deactivations = 0;
    int m_NotifyResets = 0;
    int m_TableResets = 0;
    std::vector<std::string> m_Notices;
    tInGameUIInterface<cStubInGameLayer> m_InGame{this};
};

namespace zzgui {
// Names the stub so that a test program that only configures it links it.
void useInGameStub();
} // namespace zzgui
