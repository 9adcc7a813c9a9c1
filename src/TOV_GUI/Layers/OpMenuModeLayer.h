#pragma once
// cOpMenuModeLayer ("OpMenuLayer"): while the table's operator menu is open,
// the four icons of the in-game HUD (left, right, ok, cancel) become touch
// buttons whose taps are presses of the table controller's buttons; every
// key event is swallowed and the table's own touch input is off. The layer
// draws nothing: the icons are spaces of the HUD movie of the in-game layer
// ("InGameGUI"), bound in the first frame in which both this layer and the
// in-game layer are active, and bound again after an orientation change.
//
// The table activates the layer for operator-menu modes 1 and 2 and
// deactivates it for any other mode.
#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Layers/TOVGUILayer.h"

class cGUIQVPlaneButton;

class cOpMenuModeLayer : public cTOVGUILayer {
    RTI_DECLARE_CLASS_WITH(cOpMenuModeLayer, GUI::tGUILayerClassRTI)
public:
    // The name the table looks the layer up by.
    static constexpr const char* LayerName = "OpMenuLayer";
    // The keyboard handler's id in the root dispatcher.
    static constexpr Qv::s8 KeyHandlerId = 127;
    enum eButton { ButtonLeft = 0, ButtonRight = 1, ButtonOk = 2, ButtonCancel = 3, ButtonCount = 4 };

    // One HUD icon: its component id and its three spaces.
    struct sButtonSpaces {
        int componentId;
        const char* plane;
        const char* highlight;
        const char* hit;
    };
    static const sButtonSpaces s_Buttons[ButtonCount];

    // The controller bit a click of the component id presses: 0x02 for
    // cancel (id 2), else 1 << id (ok 0x01, right 0x20, left 0x40).
    static Qv::u32 ButtonBit(int componentId);

    cOpMenuModeLayer();
    ~cOpMenuModeLayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return true; }
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void SetOwner(cTOVMenuObject*) override {}

    // The overlay comes up (nothing when it is up); the argument is unused.
    void Activate(unsigned int = 0);
    // The overlay goes (nothing when it is down); the argument is unused.
    void Deactivate(unsigned int = 0);

    // Every key is taken while the overlay is up.
    bool OnKeyEvent(GUI::sButtonEventData&) { return true; }
    // A component's event (0: a button's click).
    void OnComponentEvent(int event, int componentId);

    // The buttons are bound to the HUD movie.
    bool IsBound() const { return m_HudRoot.IsValid(); }
    cGUIQVPlaneButton* GetButton(int index) const { return m_Buttons[index]; }
    GUI::cGUIComponentGroup& GetGroup() { return m_Group; }
    GUI::cGUIKeyboardEventHandler& GetKeyHandler() { return m_KeyHandler; }
    const cGUIQVTexture& GetOkIcon() const { return m_OkIcon; }
    const cGUIQVTexture& GetCancelIcon() const { return m_CancelIcon; }

private:
    void BindButtons();
    void Unbind();

    cGUIQVMovieNodeOwner m_HudRoot;
    GUI::cGUIComponentGroup m_Group;
    GUI::cGUITouchHandler m_TouchHandler;
    cGUIQVTexture m_OkIcon;
    cGUIQVTexture m_CancelIcon;
    GUI::tGUIKeyboardEventHandler<cOpMenuModeLayer> m_KeyHandler{this};
    bool m_Active = false;
    cGUIQVPlaneButton* m_Buttons[ButtonCount] = {};
};
