#pragma once
// Stand-in of the handler base of the popup screens, until the real popup
// base lands: popups shown by the popup layer over the menus, entering with
// the clip "in" of their own animation "Root.Anim" and of the darkening of
// the screen behind "Root.DarkenAnim" (each where the movie has it), leaving
// with "out" from the mirrored point, waiting until the screen underneath
// has left before they show, and closing with a result for the message-box
// instance that opened them.
//
// Keys: "UseAutoNav" (bool, true; kept for the automatic focus navigation)
// and "BackEnabled" (bool, false: the back action closes the popup).
#include "base/qvtypes.h"

#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

// What a popup needs of the layer that shows it: the message-box instance of
// the shown popup takes the popup's result. The popup layer derives from it.
class cPopupInstanceHolder {
public:
    cPopupInstanceHolder() = default;
    virtual ~cPopupInstanceHolder() = default;
    cPopupInstanceHolder(const cPopupInstanceHolder&) = delete;
    cPopupInstanceHolder& operator=(const cPopupInstanceHolder&) = delete;

    // Writes the result byte into the shown instance; false when the layer
    // shows none.
    virtual bool StorePopupResult(Qv::u8 result) = 0;
};

class cPopupScreenBase : public cOrientedScreenHandler {
    RTI_DECLARE_CLASS(cPopupScreenBase)
public:
    // The clip indices of "in" and "out" looked up in the animation's clips.
    static constexpr const char* InClip = "in";
    static constexpr const char* OutClip = "out";

    cPopupScreenBase() = default;

    void OnPostInitialize() override;
    void Activate(int flags) override;
    // Not done while the collection still has a second active screen (the
    // one underneath, leaving); then the activation event, once per showing.
    bool OnPreActivate(float dt) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    // Binds "Root.Anim" and "Root.DarkenAnim" in the current movie.
    void SetupNodes() override;

    virtual void OnResolutionChanged() {}
    // Keys are not consumed here.
    virtual bool OnKeyEvent(GUI::sButtonEventData&) { return false; }
    virtual void OnGainKeyboardFocus();
    virtual void OnLoseKeyboardFocus();
    // With "BackEnabled": back one screen when the layer's stack holds more
    // than one, else the layer is deactivated with 1; then menu sound 0.
    // Without it nothing happens.
    virtual void OnDefaultBack();
    // The popup is shown; nothing here (derived popups may tell of it).
    virtual void TriggerActivationEvent() const {}

    // Ends the popup: the low byte of the result goes into the layer's shown
    // instance and the layer is deactivated with the result as flags. A
    // layer without a shown instance (not a popup layer) logs one line and
    // is deactivated all the same.
    void Close(int result);

    const cGUIQVMovieNodeOwner& GetAnim() const { return m_Anim; }
    const cGUIQVMovieNodeOwner& GetDarkenAnim() const { return m_DarkenAnim; }
    bool IsBackEnabled() const { return m_BackEnabled; }
    bool UsesAutoNav() const { return m_UseAutoNav; }

    bool m_UseAutoNav = true;
    bool m_BackEnabled = false;
    bool m_ActivationEventSent = false;
    int m_ActivateFlags = -1;
    int m_DeactivateFlags = -1;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_DarkenAnim;
    bool m_KeyboardFocused = false;
};
