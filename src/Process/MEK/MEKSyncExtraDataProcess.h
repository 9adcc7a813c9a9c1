#pragma once
// Writes the player's extra data to the game server before the
// communications settings screen lets the player leave: a wait box
// ("PLEASEWAIT", cancelable) for the whole run, a sign-in first when the
// player is not signed in, then the stat handler's forced commit of the
// record. A failed commit asks "QGS_SIGNIN_ERROR" with retry and cancel.
//
// States: 0 sign in when needed, 1 signing in, 2 commit, 3 committing,
// 4 the error box. Errors: -1 the sign-in process went missing, -2 no commit
// request (the record was never loaded), -3 the error box went missing,
// -4 the sign-in failed or the player gave up after a failed commit.
//
// Nothing the player chose is lost: when the run ends without a confirmed
// commit after the record was handed to the server (the commit failed and
// the player cancelled, or the player cancelled the wait box while it ran),
// the record is marked changed again, so the stat handler writes it later.
// Main thread only.
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cGUIMsgBoxProcess;
class cGUIWaitMsgBoxProcess;

class cMEKSyncExtraDataProcess : public PlatformLib::Process {
public:
    enum eState : int { StateSignIn = 0, StateWaitSignIn = 1, StateCommit = 2, StateWaitCommit = 3, StateErrorBox = 4 };
    enum eError : int { ErrorNoSignIn = -1, ErrorNoRequest = -2, ErrorNoBox = -3, ErrorFailed = -4 };
    // The error box's buttons.
    static constexpr int ResultRetry = 0;
    static constexpr int ResultCancel = 1;
    // The sign-in's connection level: signed in as the player.
    static constexpr int ConnectionLevel = 1;

    cMEKSyncExtraDataProcess();
    ~cMEKSyncExtraDataProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    int GetStep() const { return m_State; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }
    cGUIMsgBoxProcess* GetErrorBox() const { return m_ErrorBox.Get(); }
    PlatformLib::Process* GetSignInProcess() const { return m_SignIn.Get(); }

private:
    void StartSignIn();
    void OpenErrorBox();
    void CloseWaitBox();
    // The end of the run: the record goes back to changed unless its last
    // commit went through.
    void KeepUnsavedChoices();

    PlatformLib::PPtr<PlatformLib::Process> m_SignIn;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ErrorBox;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<PlatformLib::GameServerSetUserExtraData> m_Request;
    int m_State = StateSignIn;
    // A commit was handed out and has not been confirmed.
    bool m_CommitUnconfirmed = false;
};
