#pragma once
// The touch plunger: on a touch screen the ball launcher of a table is worked
// by dragging a finger. The component finds the table's launch controls (the
// table logic's controller interfaces that are launchers), shows a touch
// zone on the side of the active launcher, turns the finger's travel into an
// analog launch value, and writes that value, the launch button and a
// flipper release into the controller's input node that the table logic
// reads later in the same frame. A plunger model follows the pull, and after
// a while of idle play an animated hint tells the player to pull.
//
// - cInGamePlungerBase: launchers, the per-frame input, the hint.
// - cSimpleInGamePlunger: a screen rectangle per launcher (the in-game
//   screens build this one); the pull is the finger's travel down the
//   rectangle from where it began.
// - cInGamePlunger: bound to a movie node; the pull follows the finger
//   inside its "PlungerArea" node, and before a game a tap launches the ball
//   at full power.
//
// A table without launchers, or no running table at all, leaves the plunger
// inert. Missing optional nodes disable what they drive.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUITouchArea.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

class FRControllerInterfaceBase;
class cInGamePlungerTable;
class cSimpleInGamePlunger;
class cInGamePlunger;

namespace GUI {
class cGUITouchInputHandler;
struct sGestureData;
} // namespace GUI

class cInGamePlungerBase : public cBasicGUIComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cInGamePlungerBase)
public:
    enum eSide : Qv::u8 { SideNone = 0, SideRight = 1, SideLeft = 2 };
    enum eHelperState : Qv::u8 {
        HelperWaiting = 0,
        HelperDue = 1,
        HelperShown = 2,
        HelperHidden = 4,
    };
    static constexpr Qv::u8 NoLauncher = 255;
    // The launch input kind of an analog pull.
    static constexpr Qv::u8 AnalogLaunch = 2;
    // A pull above this presses the launch button.
    static constexpr float LaunchThreshold = 0.8f;

    // One launch control of the table and its touch zone.
    struct sPlungerEntry {
        FRControllerInterfaceBase* controller = nullptr;
        // Fractions of the display: x, y, width, height.
        float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        Qv::u8 side = SideNone;
    };

    cInGamePlungerBase();
    cInGamePlungerBase(GUI::cGUIComponentGroup* group, int id, bool secondTable);
    cInGamePlungerBase(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       const Qv::PureString& path, int id, bool secondTable);
    ~cInGamePlungerBase() override;

    // --- component protocol
    // Finds the table and its launchers, then SetupNodes.
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override {}

    // --- added operations, in their order
    // The touch receiver the screen registers.
    virtual GUI::cGUITouchInputHandler* GetTouchInterface() = 0;
    virtual void OnResolutionChanged() {}
    // One frame of a held touch: starts or continues the pull.
    virtual void ProcessPlunger();
    // Writes the analog launch value (and the launch button above 0.8), then
    // poses the plunger model.
    virtual void SetPlungerPressure(float value);
    // The flag asks for the change at once, without animation.
    virtual void ActivatePlunger(bool immediate) = 0;
    virtual void DeactivatePlunger(bool immediate) = 0;
    virtual void OnGameStarted() {}
    virtual void OnGameEnd() {}
    virtual void ActivateHelperIfNeeded(bool immediate);
    virtual void ProcessHelper(double dt);
    virtual void DeactivateHelperIfNeeded(bool immediate);

    // The hint node of the in-game movie ("Root.PlungerHelp"); an invalid
    // owner clears the hint nodes.
    void SetHelperNode(const cGUIQVMovieNodeOwner& helper);

    // Finds the launchers of the table (main or second).
    void InitPlungers();
    // Keeps the current launcher while it is enabled, else takes the first
    // enabled one (or none); true when the choice changed.
    bool CheckPlungers();
    // Poses the plunger model: 0 at rest, 1 fully pulled.
    void SetPlungerAnim(float fraction);

    // --- state, for the owners and tests
    cInGamePlungerTable* GetTable() const { return m_Table; }
    int GetLauncherCount() const { return m_Plungers.getCount(); }
    const sPlungerEntry& GetLauncher(int index) const { return m_Plungers[index]; }
    // NoLauncher when none.
    Qv::u8 GetActiveLauncher() const { return m_ActivePlunger; }
    Qv::u8 GetSide() const { return m_Side; }
    bool IsPulling() const { return m_Pulling; }
    bool IsSecondTable() const { return m_SecondTable; }
    float GetPullStart() const { return m_PullStart; }
    Qv::u8 GetHelperState() const { return m_HelperState; }
    float GetHelperCountdown() const { return m_HelperCountdown; }
    bool IsTapLaunchEnabled() const { return m_TapLaunch; }
    cGUITouchAreaBase* GetTouchArea() const { return m_TouchArea; }
    const cGUIQVMovieNodeOwner& GetHelperRoot() const { return m_HelperRoot; }
    const cGUIQVMovieNodeOwner& GetHelperSideRoot() const { return *m_HelperActiveRoot; }

protected:
    // The controller's input node of the played table (the second one for
    // the second table).
    Qv::u8 InputNodeIndex() const { return m_SecondTable ? 1 : 0; }
    bool IsGameRunning() const;
    // Releases the flipper on the active launcher's side in the input node.
    void ReleaseSideFlipper();
    // Drops a held touch of the touch area.
    void DropTouch();
    // The touch area holds a touch.
    bool IsTouchHeld() const;
    bool HasActiveLauncher() const;
    // The active launcher's side (SideNone without one).
    Qv::u8 ActiveSide() const;
    // The configured hint delay (seconds; unusable values give the default).
    static float HelperDelay();
    // The hint's animation and root of the active launcher's side.
    void SelectHelperSide();
    // The side root at the bottom corner of the active launcher's side.
    void PlaceHelperSideRoot();

    cInGamePlungerTable* m_Table = nullptr;
    bool m_LastGameRunning = false;
    bool m_TapLaunch = false;
    Qv::u8 m_Side = SideNone;
    Qv::DynamicArray<sPlungerEntry> m_Plungers;
    Qv::u8 m_ActivePlunger = NoLauncher;
    bool m_Pulling = false;
    bool m_SecondTable = false;
    float m_PullStart = 0.0f;
    // The pull of this touch has no travel left (it began at the bottom
    // edge): its value stays at the start value.
    bool m_PullWithoutTravel = false;
    cGUITouchAreaBase* m_TouchArea = nullptr;
    cGUIQVMovieNodeOwner m_Anim;
    Qv::u8 m_HelperState = HelperWaiting;
    cGUIQVMovieNodeOwner m_HelperRoot;
    cGUIQVMovieNodeOwner m_HelperAnimRight;
    cGUIQVMovieNodeOwner m_HelperAnimLeft;
    cGUIQVMovieNodeOwner m_HelperRootRight;
    cGUIQVMovieNodeOwner m_HelperRootLeft;
    cGUIQVMovieNodeOwner* m_HelperActiveAnim = &m_HelperAnimRight;
    cGUIQVMovieNodeOwner* m_HelperActiveRoot = &m_HelperRootRight;
    float m_HelperCountdown = 0.0f;
};

// The screen-rectangle touch area of the simple plunger.
class cSimplePlungerTouchArea : public cGUISimpleTouchArea {
public:
    cSimplePlungerTouchArea() = default;
    explicit cSimplePlungerTouchArea(cSimpleInGamePlunger* plunger) : m_Plunger(plunger) {}

    // After the area's own handling: a touch beginning on the area's own
    // touch releases the flipper on the launcher's side.
    void OnGesture(GUI::sGestureData& event) override;

    cSimpleInGamePlunger* m_Plunger = nullptr;
};

class cSimpleInGamePlunger : public cInGamePlungerBase {
    RTI_DECLARE_CLASS(cSimpleInGamePlunger)
public:
    // Group none, id 0, the main table.
    cSimpleInGamePlunger();
    // secondTable non-zero: plays split play's second table.
    cSimpleInGamePlunger(GUI::cGUIComponentGroup* group, int id, int secondTable);

    GUI::cGUITouchInputHandler* GetTouchInterface() override { return &m_SimpleTouchArea; }
    void Activate() override;
    void Update(float dt) override;
    void ActivatePlunger(bool immediate) override;
    void DeactivatePlunger(bool immediate) override;
    void OnResolutionChanged() override;

    // Releases the flipper of the launcher's side (the touch area's hook).
    void OnTouchBegan() { ReleaseSideFlipper(); }

    cSimplePlungerTouchArea& GetSimpleTouchArea() { return m_SimpleTouchArea; }
    Qv::s32 GetLayoutOrientation() const { return m_Orientation; }

private:
    cSimplePlungerTouchArea m_SimpleTouchArea;
    Qv::s32 m_Orientation = 0;
};

class cInGamePlunger : public cInGamePlungerBase {
    RTI_DECLARE_CLASS(cInGamePlunger)
public:
    enum eVisibility : Qv::u8 {
        VisibilityInitial = 0,
        VisibilityHidden = 1,
        VisibilityShowing = 2,
        VisibilityShown = 3,
        VisibilityHiding = 4,
    };
    // Clips of "VisibilityAnim".
    static constexpr int ClipHide = 0;
    static constexpr int ClipShow = 1;

    cInGamePlunger();
    cInGamePlunger(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                   const Qv::PureString& path, int id, int secondTable);

    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    // The tap-launch touch node.
    GUI::cGUITouchInputHandler* GetTouchInterface() override { return &m_TouchNode; }
    void ProcessPlunger() override;
    void ActivatePlunger(bool immediate) override;
    void DeactivatePlunger(bool immediate) override;
    void OnGameStarted() override;
    void OnGameEnd() override;

    void HidePlunger(bool immediate);
    void ShowPlunger(bool immediate);

    // --- the touch node's calls
    void OnGesture(GUI::sGestureData& event);
    bool OnTouchEvent(GUI::sTouchEventData& event);
    void OnTouchEnter(int) {}
    void OnTouchLeave(int) {}
    // The touch ray meets "Area" nearer than 1.5.
    bool CheckTouch(const GUI::sTouchEventData& event) const;
    void AddTo(GUI::cGUITouchHandler* handler);

    cGUITouchArea& GetMovieTouchArea() { return m_MovieTouchArea; }
    tBasicTouchNode<cInGamePlunger, false>& GetTouchNode() { return m_TouchNode; }
    Qv::u8 GetVisibility() const { return m_Visibility; }
    // The touch node takes touches (active, tap launch on, no game).
    bool IsTapNodeActive() const { return m_TapNodeActive; }
    // Every node it needs is bound.
    bool IsBound() const { return m_Bound; }

private:
    void SetTapNodeActive(bool active);

    cGUITouchArea m_MovieTouchArea;
    tBasicTouchNode<cInGamePlunger, false> m_TouchNode;
    cGUIQVMovieNodeOwner m_VisibilityAnim;
    cGUIQVMovieNodeOwner m_PlungerArea;
    Qv::u8 m_Visibility = VisibilityInitial;
    bool m_TapNodeActive = false;
    bool m_Bound = false;
};
