#pragma once
// Lets the player choose the nickname the game server shows: a wait box for
// the whole run, a sign-in when needed, a warning box, the on-screen keyboard
// with the current name, a check of what was typed (at least 3 UTF-16 units,
// not only spaces), a sign-in again, then the name goes to the game server.
// Success or failure is told in a box that outlives the process; on success
// the application's online name changes. Main thread only.
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Process.h"
#include "base/purestring.h"
#include "base/ucs2.h"

class cGUIMsgBoxProcess;
class cGUIWaitMsgBoxProcess;
class cTOVConnectToQGSProcess;
class cZoruzozOSKDialogProcess;

class cQGSChangeNickNameProcess : public PlatformLib::Process {
public:
    enum eState {
        StateStart = 0,
        StateWarning = 1,
        StateKeyboard = 2,
        StateValidate = 3,
        StateNameError = 4,
        StateConnecting = 5,
        StateSending = 6,
    };
    // The most UTF-16 units a name keeps (a longer keyboard result is cut).
    static constexpr int MaxNameUnits = 256;
    // The keyboard's limit.
    static constexpr int KeyboardMaxCharacters = 30;
    // Bytes for the name's UTF-8 form (256 units need at most 768).
    static constexpr int NameUtf8Bytes = 1024;

    // Makes the keyboard process; tests give scripted ones.
    using KeyboardFactory = cZoruzozOSKDialogProcess* (*)(const Qv::PureUcs2& title, const Qv::PureUcs2& defaultText,
                                                          int lines, int maxCharacters, bool cancelable);
    static void SetKeyboardFactory(KeyboardFactory factory);

    explicit cQGSChangeNickNameProcess(const Qv::PureUcs2& name);
    ~cQGSChangeNickNameProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    void PopWarningMsgBox();
    void DoNetworkStart(int next);
    void StartOSK();
    void DoNameChange();
    void PopNameErrorMsgBox(const Qv::PureString& key);

    PlatformLib::PPtr<cTOVConnectToQGSProcess> m_ConnectProcess;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitMsgBox;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_MsgBox;
    PlatformLib::PPtr<PlatformLib::Process> m_KeyboardProcess;
    PlatformLib::PPtr<PlatformLib::GameServerSetUserName> m_SetUserNameTransaction;
    Qv::EmbeddedUcs2<MaxNameUnits> m_NickName;
    int m_State = StateStart;
    int m_NextState = -1;

private:
    void Validate();
    void TakeKeyboardResult();
    void TakeConnectResult();
    void TakeSendResult(bool& finished);
    // A box with one OK button that is not waited for.
    static void ShowResultBox(const char* key, Qv::u32 tag);
    void WaitForBox();
};
