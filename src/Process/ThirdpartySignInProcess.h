#pragma once
// The step other operations run when they need the player signed in to the
// platform's game centre. The program cannot open the game centre's own
// sign-in, so the process never signs in: it either tells the player to
// sign in there (a box) or fails at once, showing the wait box for a frame
// unless told not to. It always ends with error -1 unless it is canceled;
// the completion delegate learns the outcome, a canceled process never calls
// it. Main thread only.
#include "Process/PlatformLib/Process.h"
#include "base/delegate.h"

class cGUIWaitMsgBoxProcess;

class cThirdpartySignInProcess : public PlatformLib::Process {
public:
    using Callback = Qv::Delegate<void(bool)>;

    enum eState {
        StateSignInHint = 0,
        StateFail = 1,
    };

    // Creates the process (it starts with the next update) and returns it.
    static PlatformLib::PPtr<cThirdpartySignInProcess> Create(Callback onFinished, bool noWaitMsgBox,
                                                              bool showSignInHint);

    cThirdpartySignInProcess(Callback onFinished, bool noWaitMsgBox, bool showSignInHint);
    ~cThirdpartySignInProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    // Opens the wait box unless it is not wanted or already open.
    void PopWaitMsgBox();
    // Lets the wait box go (with release also forgets it).
    void CloseWaitMsgBox(bool release);
    // The wait box's cancel button.
    void OnMsgBoxCancel(cGUIWaitMsgBoxProcess* box);

    bool m_NoWaitMsgBox;
    bool m_ShowSignInHint;
    int m_State;
    Callback m_OnFinished;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitMsgBox;
};
