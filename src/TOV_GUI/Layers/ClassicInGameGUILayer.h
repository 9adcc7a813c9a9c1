#pragma once
// cInGameGUILayer: the older in-game layer, kept as a creatable layer class
// beside the current one (cInGameGUILayer2). A GUI configuration may create
// it by its class name: it then loads its HUD movie ("ingame_gui.cfg"), its
// launch button and the challenge animation, and takes the table logic's
// on-screen-button states as the "OSBInterface"; but it never reports itself
// active, so the GUI root neither processes nor draws it nor gives it input.
// It offers no in-game UI interface.
#include "CFrond/WYN/WYN.h"
#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Layers/TOVGUILayer.h"
#include "base/dynamicarray.h"
#include "scene/animation.h"
#include "scene/scene.h"

class cInGamePlaneButton;
class cSimpleInGamePlunger;

class cInGameGUILayer : public cTOVGUILayer, public OSBInterface {
    RTI_DECLARE_CLASS_WITH(cInGameGUILayer, GUI::tGUILayerClassRTI)
public:
    static constexpr int LaunchComponent = 2;
    // The activity word that means "never active".
    static constexpr Qv::u16 Inactive = 0xFFFF;

    // Registers the on-screen-button interface with the table-logic host.
    cInGameGUILayer();
    // Hides a shown movie; unregisters the interface.
    ~cInGameGUILayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float) override {}
    bool IsActive() const override { return m_Activity != Inactive; }
    bool HandleInput() const override { return true; }
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnGestureEvent(GUI::sGestureData&) override {}
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void SetOwner(cTOVMenuObject*) override {}
    void SetResolution() override;

    // Component 2 (the launch button): the whole state, and the global
    // launch-button position; components 5 and 6: their enabled value;
    // others are ignored.
    void SetOSBComponentState(FREngine* engine, int component, const OSBState& state) override;
    // Component 2: the last state given; others: not visible, not enabled,
    // position 0, no textures.
    void GetOSBComponentState(FREngine* engine, int component, OSBState& state) const;

    const OSBState& GetLaunchState() const { return m_LaunchState; }
    bool IsLaunchStateChanged() const { return m_LaunchStateChanged; }
    bool GetComponentEnabled(int component) const;
    cGUIQVMovie* GetMovie() const { return m_Movie.get(); }
    cInGamePlaneButton* GetLaunchButton() const { return m_LaunchButton; }
    cSimpleInGamePlunger* GetPlunger() const { return m_Plunger; }
    const Qv::SharedPointer<GUI::cGUILayer>& GetScreensLayer() const { return m_ScreensLayer; }
    const Qv::Fp::Animation& GetChallengeAnimation() const { return m_ChallengeAnimation; }

private:
    GUI::cGUIComponentGroup m_Group;
    GUI::cGUITouchHandler m_TouchHandler;
    OSBState m_LaunchState;
    bool m_LaunchStateChanged = false;
    Qv::Fp::Animation m_ChallengeAnimation;
    Qv::Fp::Scene m_Scene;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    Qv::SharedPointer<GUI::cGUILayer> m_ScreensLayer;
    cInGamePlaneButton* m_LaunchButton = nullptr;
    cSimpleInGamePlunger* m_Plunger = nullptr;
    cGUIQVMovieNodeOwner m_NotifyText, m_NotifyWindow, m_CompText, m_PlungerHelp, m_TimerAnim, m_TimerGlow, m_TimesUp,
        m_TimesUpAnim, m_RaceOver, m_RaceOverAnim, m_CameraIcon;
    bool m_CursorShown = false;
    bool m_Enabled5 = false;
    bool m_Enabled6 = false;
    Qv::u16 m_Activity = Inactive;
};
