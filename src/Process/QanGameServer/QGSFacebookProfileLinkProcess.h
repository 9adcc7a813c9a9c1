#pragma once
// The link between the game-server account and the player's social-network
// login.
//
// cQGSFacebookProfileLinkSigninProcess runs when the player has logged in to
// the social network while signed in to the game server (or the game server
// signs in while the player is logged in there). It asks the game server
// which account owns the social identity (the login's id-list text) and
// then does nothing (it is this account), ties the identity to this account
// (an account already tied to another social identity is left instead), or
// asks the player whether the device should change to the account that
// owns it; refused, the player is logged out of the social network. Only
// one works at a time: another one made meanwhile waits in its start state.
//
// cQGSFacebookProfileLinkSignoutProcess drops the current game-server
// account: once no sign-in is running it disconnects, forgets the stored
// user id and key (the key file goes too), writes the profile and signs in
// again silently, with whatever identity the player has then (the social
// login when there is one, else the device). It runs on a social logout
// and as a step of the link process when the device changes accounts.
//
// Main thread only.
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Process.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"

class cQGSFacebookProfileLinkSigninProcess : public PlatformLib::Process {
public:
    // Steps of OnWork.
    enum : int {
        StateWaitMainMenu = 0,
        StateLookup = 1,
        StateLookupDone = 2,
        StateReadIDList = 3,
        StateIDListDone = 4,
        StateTie = 5,
        StateAskSwitch = 6,
        StateSwitchAnswered = 7,
        StateTieDone = 8,
        StateTieErrorAnswered = 9,
        StateSignedOut = 10,
        StateDone = 11,
    };
    // Results of the boxes' buttons.
    static constexpr int ResultProceed = 0;
    static constexpr int ResultCancel = 1;
    static constexpr Qv::s8 BoxPriority = 1;
    // The step after an unknown state value ends the process with this error.
    static constexpr int ErrorUnexpectedState = -2;

    // Made and started at once.
    cQGSFacebookProfileLinkSigninProcess();
    ~cQGSFacebookProfileLinkSigninProcess() override;

    // Waits (false) while another link process works.
    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    // Whether a link process works now.
    static bool m_AlreadyRunning;

    int m_State = StateWaitMainMenu;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_MsgBox;
    PlatformLib::PPtr<PlatformLib::GameServerSetUserUniqueID> m_SetUniqueIDTransaction;
    PlatformLib::PPtr<PlatformLib::GameServerGetUserInfoByUniqueID> m_GetUserInfoTransaction;
    PlatformLib::PPtr<PlatformLib::GameServerGetUserUniqueIDList> m_GetIDListTransaction;

private:
    // Opens a box with the text key and up to two buttons (results 0, 1),
    // keeps it and waits for it.
    void PopMsgBox(const char* textKey, std::initializer_list<const char*> labels);
    void WaitFor(PlatformLib::Process* child);
    void StartSignout();
    // The box's result, or -1 without an instance.
    int BoxResult() const;
    // Closes the box and lets the next link process work.
    void Release();

    // This process holds m_AlreadyRunning (only the holder clears it).
    bool m_HoldsRunningFlag = false;
};

class cQGSFacebookProfileLinkSignoutProcess : public PlatformLib::Process {
public:
    enum : int {
        StateWaitSignIns = 0,
        StateDisconnect = 1,
        StateWaitIdle = 2,
        StateSignIn = 3,
        StateDone = 4,
    };
    static constexpr int ErrorUnexpectedState = -2;

    // Made and started at once.
    cQGSFacebookProfileLinkSignoutProcess();
    ~cQGSFacebookProfileLinkSignoutProcess() override;

    bool OnWork(double dt) override;

    int m_State = StateWaitSignIns;
};
