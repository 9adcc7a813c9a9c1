#pragma once
// cDelayedActivationScreen: the handler base of the menu screens.
//
// A screen on this base waits in its pre-activation until it holds the
// places it needs on the screen layer (the right menu spot, the info-pane
// spot, optionally the whole screen) so that the screen leaving can finish
// its exit first. Then it dresses the layer's shared furniture (title, Back
// and Home, tooltip, background state), shows the info pane beside it, takes
// the keyboard focus of the layer's key chain and reports the screen entry
// once per visit (a re-activation for an orientation change, parameter 255,
// is the same visit).
//
// It also carries what every menu screen may call: the default Back and
// Home, the exit warnings and the way back to the main menu, the context
// button bar, the tooltip of the focused component and the automatic focus
// navigation across its components, the layer's Back and Home and the info
// pane.
//
// Keys (all optional):
//   LockMenuSpot (1)  LockInfoPaneSpot (0)  LockScreen (0)  TableNameToTitle (0)
//   UseBackButton (1)  UseHomeButton (1)  DisableTooltip (0)  OnlineStateRequired (0)
//   HandleAVC (0)  UseAutoNav (1)  StartBGChangeASAP (0)  BGState (0)
//   TitleKey (string key, write-only, cut at 64 bytes)  ButtonSetAreaName (node path)
#include <memory>

#include "base/delegate.h"
#include "base/embeddedstring.h"
#include "base/point2_float.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/Layers/ButtonLayer.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

class cGUIMsgBoxProcess;
class cZoruzozOnEnterScreenEvent;
class cTOVScreenLayer;
class cTabletScreenLayerHandler;

class cDelayedActivationScreen : public cOrientedScreenHandler {
    RTI_DECLARE_CLASS(cDelayedActivationScreen)
public:
    // The activation parameter of the re-activation around an orientation
    // change.
    static constexpr int ReactivationParam = 255;
    static constexpr int TitleKeyCapacity = 64;
    // Sound slots: the back step and the way home.
    static constexpr int BackSFX = 0;
    static constexpr int HomeSFX = 7;

    cDelayedActivationScreen();
    ~cDelayedActivationScreen() override;

    // The screen-handler steps.
    void OnPostInitialize() override;
    void Activate(int param) override;
    bool OnPreActivate(float dt) override;
    void Deactivate(int param) override;
    void Deactivated() override;
    void OnOrientationChanged(int orientation) override;
    void SetupNodes() override {}

    // Back one screen when the layer's stack holds two or more (sound 0);
    // otherwise nothing.
    virtual void OnDefaultBack();
    // On the pause-menu layer: leaving the table for the main menu, asked
    // first when progress would be lost (always in split play). Elsewhere
    // back to the layer's entry point (sound 7) when the stack holds two or
    // more screens.
    virtual void OnDefaultHome();
    virtual void OnResolutionChanged() {}
    // Keys 0-3 are the directions, 5 accept, 6 and 7 back; they go to the
    // screen layer as GUI buttons. Key 4 and codes above 7 are not taken.
    virtual bool OnKeyEvent(GUI::sButtonEventData& event);
    virtual void OnGainKeyboardFocus();
    virtual void OnLoseKeyboardFocus();
    // A shortcut button (state, kind): kinds 0-3 become GUI buttons 0, 1, 3
    // and 2 for the layer, only for state 0 while the screen is active.
    virtual void OnShortcutButtonEven(int state, int kind);
    // The layout's navigation step: the node to focus next, the focused
    // node itself (no change) or null (no move).
    virtual GUI::cGUINavigationNode* DoNavigation(GUI::cGUINavigationNode* focused,
                                                  const Qv::Point2_float& direction);
    // Screens add interfaces of their own (none here).
    virtual void AddArtificalNavNodes(tTOVAutoNavList&) {}
    // A cZoruzozOnEnterScreenEvent with the screen's name.
    virtual void TriggerActivationEvent() const;

    // The title, its key and the furniture of the layer's handler.
    void SetTitleKey(const Qv::String& key);
    Qv::PureString GetTitleKey() const { return m_TitleKey.view(); }
    void SetTitle(const Qv::PureUcs2& text, int style);
    void HideTitle(bool hide);
    void HideBackButton();
    void HideHomeButton();
    void OnStartLoad();
    void OnLoadEnd();

    // The info-pane layers "InfoPane" and "GroupInfoPane", activated or
    // deactivated with 0. Without "InfoPane" nothing happens (one log line);
    // without "GroupInfoPane" nothing happens.
    void ActivateInfoPane() const;
    void ActivateGroupInfoPane() const;
    void DeactivateInfoPanel() const;
    void DeactivateGroupInfoPanel() const;

    // The context button bar "ButtonLayer": the screen's own button set (or
    // the given one) in the screen's button-set area when it has one, else
    // in the bar's own; nothing without the layer.
    void ActivateButtonLayer();
    void ActivateButtonLayer(cButtonLayer::cButtonSet& set);
    void DeactivateButtonLayer();
    cButtonLayer::cButtonSet& GetButtonSet() { return m_ButtonSet; }

    // The layer handler's focusable key chain.
    void AddKeyboardEventHandler(GUI::cGUIFocusableKeyboardEventHandler* handler, bool focus);
    void RemoveKeyboardEventHandler(GUI::cGUIFocusableKeyboardEventHandler* handler);

    // The tooltip of a component (by id); none found hides the tooltip.
    void SetTooltip(int id);
    // The component group's events: the tooltip of a focused component
    // (unless "DisableTooltip"), then OnComponentEvent.
    void MyComponentCallback(int event, int id);

    // The exit question: false without a table game; else whether leaving
    // loses progress, with the key of the warning.
    bool NeedExitWarning(int, Qv::PureString& key) const;
    void OnExitToMainMenu_Yes(cGUIMsgBoxProcess* box);
    // While a table game runs: the loading screen beside this screen takes a
    // new main menu's flow object (without one the game flow changes to it
    // at once, one log line) and the session ends; otherwise the root
    // screen.
    void ChangeToMainMenu();

    // The running table game, for the screens over it (the pause menus, the
    // table guide, the operator-menu entry). Unless said otherwise each needs
    // a running table game and does nothing without one.
    // The screen's layer is the pause-menu layer.
    bool IsPauseMenu() const;
    // The running game's table id, -1 without one.
    int GetPlayTableID() const;
    // True when the version is not above the program's content version;
    // else the box "PATCH_REQUIRED" (with "MBOK") and false.
    bool CheckTableVersion(int version) const;
    bool OnResumeGame() const { return true; }
    // A new game of the running table (the start-game process, offline while
    // the game server is not connected).
    void RestartTable(bool) const;
    // The running game again in place (boosters taken back); with true the
    // pause menu closes too.
    void RestartTable_(bool closePauseMenu) const;
    void DeactivatePauseMenu() const;
    // Whether restarting loses something: an active booster (flag set, true),
    // else a game in progress. False without a table game.
    bool NeedRestartWarning(bool& booster) const;
    // The operator menu opens over the table and the pause menu closes.
    void StartOpMenu() const;
    // The table guide over the table: its mode of the table logic, the
    // in-game GUI hidden meanwhile and the game's flag set.
    void StartTableGuide();
    void SetActiveGuidePage(int page);
    // Also gives the table the whole display back.
    void StopTableGuide();
    // Where the table is drawn (pixels); the reset is the whole display.
    void SetTableViewport(int x, int y, int width, int height);
    void ResetTableViewport();

    bool IsOnlineStateRequired() const { return m_OnlineStateRequired; }
    // Active: shown and taking input.
    bool IsScreenActive() const;
    int GetActivationParam() const { return m_ActivationParam; }
    bool HoldsMenuSpot() const { return m_MenuSpotHeld; }
    bool HoldsInfoPaneSpot() const { return m_InfoPaneSpotHeld; }
    bool HoldsScreenLock() const { return m_ScreenLockHeld; }
    bool HasActivationEventFired() const { return m_ActivationEventFired; }
    const cGUIMultiScreenButton::cScreenNavNode& GetHomeNavNode() const { return m_HomeNavNode; }
    const cGUIMultiScreenButton::cScreenNavNode& GetBackNavNode() const { return m_BackNavNode; }
    const cGUIQVMovieNodeOwner& GetButtonSetArea() const { return m_ButtonSetArea; }
    GUI::tGUIFocusableKeyboardEventHandler<cDelayedActivationScreen>& GetKeyboardHandler()
    {
        return m_KeyboardHandler;
    }
    // The shortcut buttons' way in (bound after initialisation).
    const Qv::Delegate<void(int, int)>& GetShortcutButtonCallback() const { return m_ShortcutButtonCallback; }

    // The screen layer and its handler, or null (another kind of layer).
    cTOVScreenLayer* GetScreenLayer() const;
    cTabletScreenLayerHandler* GetLayerHandler() const;

    // Keys.
    bool m_LockMenuSpot = true;
    bool m_LockInfoPaneSpot = false;
    // No value of its own in the configuration format; off unless set.
    bool m_LockScreen = false;
    bool m_TableNameToTitle = false;
    bool m_UseBackButton = true;
    bool m_UseHomeButton = true;
    bool m_DisableTooltip = false;
    bool m_OnlineStateRequired = false;
    bool m_HandleAVC = false;
    bool m_UseAutoNav = true;
    bool m_StartBGChangeASAP = false;
    int m_BGState = 0;
    Qv::String m_ButtonSetAreaName;

protected:
    // Does the screen have a title (a key or the table's name)?
    bool HasTitle() const { return !m_TitleKey.isEmpty() || m_TableNameToTitle; }
    // Called once all places are held: the furniture, the info pane, the
    // entry event and the keyboard focus.
    void OnPlacesHeld();
    void SetupTitle();
    void FindButtonSetArea();
    void ReleasePlaces();
    // Shows (true) or hides an info-pane layer; a missing layer is logged
    // when required.
    void SetInfoPaneLayer(const char* name, bool active, bool required) const;

    bool m_MenuSpotHeld = false;
    bool m_InfoPaneSpotHeld = false;
    bool m_ActivationEventFired = false;
    int m_ActivationParam = -1;
    bool m_ScreenLockHeld = false;
    Qv::EmbeddedString<TitleKeyCapacity> m_TitleKey;
    cGUIMultiScreenButton::cScreenNavNode m_HomeNavNode;
    cGUIMultiScreenButton::cScreenNavNode m_BackNavNode;
    // The screen's context buttons (derived screens fill it).
    cButtonLayer::cButtonSet m_ButtonSet;
    Qv::Delegate<void(int, int)> m_ShortcutButtonCallback;
    cGUIQVMovieNodeOwner m_ButtonSetArea;
    GUI::tGUIFocusableKeyboardEventHandler<cDelayedActivationScreen> m_KeyboardHandler{this};
    // Whether the display-disable count of the AVC handler is held.
    bool m_AVCHeld = false;
    // The screen-entry event, named once: a visit makes no new one.
    std::unique_ptr<cZoruzozOnEnterScreenEvent> m_EntryEvent;
};
