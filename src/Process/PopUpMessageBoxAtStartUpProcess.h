#pragma once
// What the player sees first once the main menu has been reached: the
// introduction of buy-in tokens (when the server allows them) and then the
// start tip of the remote data package, a message that announces a table's
// trailer, a new table or other news. The tip shows as a message box whose
// buttons watch the trailer or buy the table, or, when the notification
// data hold a picture for it, as the table's full-screen offer popup. Then
// the vibration step runs and the process ends.
//
// The main menu starts one on each entry and keeps no reference; the flag
// says whether the start tip may show on this entry at all. Nothing shows
// before the screen layer "Screens" shows the screen "CollectionScreen" and
// the player is signed in, nor while a notification is pending or a message
// box is up.
#include "Events/Vocabulary/SessionEvents.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/qvtypes.h"

class cGUIMsgBoxProcess;

// The event of a start tip shown, cStartPopUpOpened, is in
// Events/Vocabulary/SessionEvents.h.
class cPopUpMessageBoxAtStartUpProcess : public PlatformLib::Process {
public:
    enum eState : Qv::s32 {
        StateWaitForMenu = -1, // the collection screen and a signed-in player
        StateDecide = 0,       // no notification pending and no box up, then the tip
        StateTipBox = 1,       // the tip's box is up
        StateDone = 2,         // the vibration step, then the end
    };
    static constexpr const char* CollectionScreen = "CollectionScreen";
    static constexpr const char* ScreenLayer = "Screens";

    // What the tip's buttons do beyond this process: play a table's
    // trailer, start buying a table. The program installs them at start;
    // without them the button only logs a line.
    struct sActions {
        void (*watchTrailer)(int tableId) = nullptr;
        void (*buyTable)(int tableId) = nullptr;
    };
    static void SetActions(const sActions& actions);
    static const sActions& GetActions();

    // Registered with the process manager at once.
    explicit cPopUpMessageBoxAtStartUpProcess(bool showStartTip);
    ~cPopUpMessageBoxAtStartUpProcess() override;

    bool OnWork(double dt) override;
    // The first run is over: the profile's first-start flag is cleared and
    // saved.
    bool OnStop(double dt) override;
    void OnWatchTrailer(cGUIMsgBoxProcess* box);
    void OnBuyTable(cGUIMsgBoxProcess* box);

    Qv::s32 GetState() const { return m_State; }
    cGUIMsgBoxProcess* GetTipBox() const { return m_TipBox.Get(); }
    bool ShowsStartTip() const { return m_ShowStartTip; }
    // The one made last while it lives (null once it is gone), and how many
    // were made in this run.
    static cPopUpMessageBoxAtStartUpProcess* GetLast() { return s_Last; }
    // Every one alive, oldest first, and cancelling them all (each menu
    // start makes one that waits for the collection screen).
    static const Qv::DynamicArray<cPopUpMessageBoxAtStartUpProcess*>& GetLive();
    static void CancelAll();
    static inline int s_Created = 0;

private:
    void WaitForMenu();
    // True when the tip is up in a box (the process waits for it).
    bool DecideOnTip();

    static inline cPopUpMessageBoxAtStartUpProcess* s_Last = nullptr;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_TipBox;
    Qv::s32 m_State = StateWaitForMenu;
    bool m_ShowStartTip;
    // The tip's table, for its buttons.
    Qv::s32 m_TipTable = -1;
};

// The vibration feature's introduction: nothing to show; it ends on its
// first step.
class cIntroduceVibrationFeatureAtStartUp : public PlatformLib::Process {
public:
    cIntroduceVibrationFeatureAtStartUp();
    bool OnWork(double) override { return true; }
};
