#pragma once
// cPopupScreenBase: the handler base of the popup screens, shown by the
// popup layer over the menus as message boxes (progress, offers, legal terms,
// notices). A popup enters with the clip "in" of its own animation
// "Root.Anim" and of the darkening of the screen behind "Root.DarkenAnim"
// (each where the movie has it) and leaves with "out" from the mirrored
// point; it waits until the screen underneath has left before it shows,
// links its components for automatic focus navigation, and closes with a
// result for the message-box instance that opened it.
//
// Keys: "UseAutoNav" (bool, true: the components are linked for automatic
// focus navigation) and "BackEnabled" (bool, false: the back action closes
// the popup).
#include "base/point2_float.h"
#include "base/qvtypes.h"

#include "GUI/GUIInputData.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

namespace GUI {
class cGUINavigationNode;
}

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
    static constexpr const char* InClip = "in";
    static constexpr const char* OutClip = "out";
    // The deactivation flags of a popup only taken off for a while (an
    // orientation change): its next showing is the same one.
    static constexpr int ReshowFlags = 255;
    // Back-action flags when the popup is the only screen of its layer.
    static constexpr int BackCloseFlags = 1;

    cPopupScreenBase();
    ~cPopupScreenBase() override;

    // Component events to OnComponentEvent; with "UseAutoNav" the layout
    // navigates through DoNavigation and the components get the layout;
    // then the nodes.
    void OnPostInitialize() override;
    // Keeps the flags; the last deactivation's are forgotten.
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
    virtual bool OnKeyEvent(GUI::sButtonEventData& event);
    // The navigation layout takes the focus while the screen is active.
    virtual void OnGainKeyboardFocus();
    virtual void OnLoseKeyboardFocus();
    // With "BackEnabled": back one screen when the layer's stack holds more
    // than one, else the layer is deactivated with 1; then the back sound.
    // Without it nothing happens.
    virtual void OnDefaultBack();
    // Fires cZoruzozPopupScreenActivatedEvent with the screen's name.
    virtual void TriggerActivationEvent() const;

    // Ends the popup: the low byte of the result goes into the layer's shown
    // instance and the layer is deactivated with the result as flags. A
    // layer without a shown instance writes nothing, logs one line and is
    // deactivated all the same.
    void Close(int result);

    // The automatic navigation step: from the focused node in the direction
    // to the next node among the enabled, navigable components' entries
    // (at most 256); null when the focused node is none of them.
    GUI::cGUINavigationNode* DoNavigation(GUI::cGUINavigationNode* focused, const Qv::Point2_float& direction);

    const cGUIQVMovieNodeOwner& GetAnim() const { return m_Anim; }
    const cGUIQVMovieNodeOwner& GetDarkenAnim() const { return m_DarkenAnim; }
    bool IsBackEnabled() const { return m_BackEnabled; }
    bool UsesAutoNav() const { return m_UseAutoNav; }
    bool HasActivationEventFired() const { return m_ActivationEventSent; }
    int GetActivateFlags() const { return m_ActivateFlags; }
    int GetDeactivateFlags() const { return m_DeactivateFlags; }
    GUI::tGUIFocusableKeyboardEventHandler<cPopupScreenBase>& GetKeyboardHandler() { return m_KeyboardHandler; }

    bool m_UseAutoNav = true;
    bool m_BackEnabled = false;
    bool m_ActivationEventSent = false;
    int m_ActivateFlags = -1;
    int m_DeactivateFlags = -1;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_DarkenAnim;
    GUI::tGUIFocusableKeyboardEventHandler<cPopupScreenBase> m_KeyboardHandler{this};
};
