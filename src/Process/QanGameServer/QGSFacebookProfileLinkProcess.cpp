/*
 * Ties the player's social identity to the signed-in game-server account, or moves the player to
 * another account when the two do not fit. The link process looks up who owns the identity: a free
 * one is tied, one owned by another account makes it ask first. Switching is left to the unlink
 * process, which disconnects, clears the stored credentials and signs in anew. In both, a step
 * starts a child and waits, and the next state reads the outcome. A static flag lets one link
 * process at a time past its start.
 */
#include "Process/QanGameServer/QGSFacebookProfileLinkProcess.h"

#include "Process/MEK/MEKStatHandler.h"
#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSConnection.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "applet.h"
#include "user_profile.h"

// Shared by all link processes; m_HoldsRunningFlag marks the one that set it, so that the end of
// another instance does not clear it.
bool cQGSFacebookProfileLinkSigninProcess::m_AlreadyRunning = false;

namespace {

using QGS::Connection;

// Waits for the child: nothing on success or error, this process is
// cancelled when the child is, the wait ends when the child has finished
// (its error code is copied here).
void WaitForChild(PlatformLib::Process& waiter, PlatformLib::Process* child)
{
    waiter.WaitForProcess(PlatformLib::ProcessReference(child), PlatformLib::eSubProcessFinishTask::None,
                          PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                          PlatformLib::eProcessState::Finished);
}

} // namespace

// ------------------------------------------------------------------ the link

cQGSFacebookProfileLinkSigninProcess::cQGSFacebookProfileLinkSigninProcess()
    : PlatformLib::Process(Qv::PureString("cQGSFacebookProfileLinkSigninProcess"), true)
{
}

cQGSFacebookProfileLinkSigninProcess::~cQGSFacebookProfileLinkSigninProcess()
{
    // A process dropped without stopping must not keep the others waiting.
    if (m_HoldsRunningFlag)
        m_AlreadyRunning = false;
}

bool cQGSFacebookProfileLinkSigninProcess::OnStart(double)
{
    // While another link holds the flag, this one does not get past its start, and its own
    // m_HoldsRunningFlag stays false.
    if (m_AlreadyRunning)
        return false;
    m_AlreadyRunning = true;
    m_HoldsRunningFlag = true;
    return true;
}

void cQGSFacebookProfileLinkSigninProcess::WaitFor(PlatformLib::Process* child)
{
    WaitForChild(*this, child);
}

void cQGSFacebookProfileLinkSigninProcess::PopMsgBox(const char* textKey, std::initializer_list<const char*> labels)
{
    m_MsgBox = new cGUIMsgBoxProcess(Qv::PureString(textKey), 0, BoxPriority, 0);
    int result = 0;
    // Results are numbered by position: {"MBRETRY", "MBCANCEL"} gives 0 and 1. OnWork compares
    // them with ResultProceed, so the order of the labels matters.
    for (const char* label : labels)
        m_MsgBox->AddFunction(Qv::PureString(label), result++);
    WaitFor(m_MsgBox.Get());
}

int cQGSFacebookProfileLinkSigninProcess::BoxResult() const
{
    const cGUIDefaultMsgBoxInstance* instance = m_MsgBox ? m_MsgBox->GetInstance() : nullptr;
    // -1 lies outside the button results, which start at 0, so a box without an instance cannot
    // pass for a pressed button.
    return instance ? instance->m_Result : -1;
}

void cQGSFacebookProfileLinkSigninProcess::StartSignout()
{
    // No member keeps this process because nothing reads its result later; StateSignedOut just
    // runs once the wait is over.
    PlatformLib::PPtr<cQGSFacebookProfileLinkSignoutProcess> signout(new cQGSFacebookProfileLinkSignoutProcess());
    WaitFor(signout.Get());
}

bool cQGSFacebookProfileLinkSigninProcess::OnWork(double)
{
    cFacebookHandler* social = cFacebookHandler::Get();
    const auto socialType = static_cast<PlatformLib::eGameServerAuthenticationType>(social->GetAuthType());
    switch (m_State) {
    case StateWaitMainMenu:
        if (!gApplet.IsMainMenuReached())
            return false;
        // Tested once, when the main menu is reached. Without a social identity or a sign-in there
        // is nothing to tie, and the process ends without a box.
        if (social->GetUserID().length() == 0 || !gQANGameServer.IsSignedIn())
            return true;
        m_State = StateLookup;
        return false;
    case StateLookup:
        m_GetUserInfoTransaction = new PlatformLib::GameServerGetUserInfoByUniqueID(
            socialType, social->GetIDListText(), PlatformLib::eUniqueIDListFormat_Plain);
        WaitFor(m_GetUserInfoTransaction.Get());
        m_State = StateLookupDone;
        return false;
    case StateLookupDone:
        // Success means that some account owns the identity. If the lookup gives 7 and the player
        // is signed in as 7, the link exists; if it gives 9, the player is asked about switching.
        if (!m_GetUserInfoTransaction->HasError()) {
            // The identity already belongs to this account: nothing to do.
            if (m_GetUserInfoTransaction->GetUserID() == gQANGameServer.GetUserID())
                return true;
            m_State = StateAskSwitch;
            return false;
        }
        // This error is the good case: the identity is free and can be tied. Other errors end the
        // run without bothering the player.
        if (m_GetUserInfoTransaction->GetErrorCode() == PlatformLib::eGameServerErrorCode_UM_NotRegistered) {
            m_State = StateReadIDList;
            return false;
        }
        return true;
    case StateReadIDList:
        m_GetIDListTransaction = new PlatformLib::GameServerGetUserUniqueIDList();
        WaitFor(m_GetIDListTransaction.Get());
        m_State = StateIDListDone;
        return false;
    case StateIDListDone: {
        const Qv::DynamicArray<PlatformLib::UserUniqueID>& list = m_GetIDListTransaction->GetList();
        bool tiedToSocial = false;
        // Once set, the flag stays set for the rest of the list. An empty list leaves it false and
        // leads to the tie.
        for (Qv::s32 i = 0; i < list.getCount(); ++i)
            tiedToSocial = tiedToSocial || list[i].m_AuthType == PlatformLib::eGameServerAuthenticationType_FacebookPerPlatf;
        if (tiedToSocial) {
            // This account has another social identity: leave it and sign in
            // anew, with the social login, to the account the server gives.
            StartSignout();
            m_State = StateSignedOut;
        } else {
            m_State = StateTie;
        }
        return false;
    }
    case StateTie:
        if (cMEKStatHandler* stats = cMEKStatHandler::GetIfCreated())
            stats->UpdateFBInfo();
        // A retry comes back to StateTie, so each attempt gets a transaction of its own.
        m_SetUniqueIDTransaction =
            new PlatformLib::GameServerSetUserUniqueID(socialType, social->GetIDListText(), false);
        WaitFor(m_SetUniqueIDTransaction.Get());
        m_State = StateTieDone;
        return false;
    case StateAskSwitch:
        PopMsgBox("SYNC_SYNCHRONIZE_OTHER_AREYOUSURE", {"SYNC_PROGRESS", "MBCANCEL"});
        m_State = StateSwitchAnswered;
        return false;
    case StateSwitchAnswered: {
        // Read before the box is released, since BoxResult needs m_MsgBox.
        const bool proceed = BoxResult() == ResultProceed;
        m_MsgBox = nullptr;
        if (proceed) {
            StartSignout();
            m_State = StateSignedOut;
            return false;
        }
        // Refused: the player leaves the social network instead (whose
        // logout in turn drops the social account on this device).
        social->Disconnect();
        return true;
    }
    case StateTieDone:
        // Both outcomes show a box and wait for it, but only the failure offers a choice; after
        // success the next step merely cleans up.
        if (m_SetUniqueIDTransaction->HasError()) {
            PopMsgBox("QGS_SIGNIN_ERROR", {"MBRETRY", "MBCANCEL"});
            m_State = StateTieErrorAnswered;
        } else {
            PopMsgBox("SYNC_FACEBOOK_NONTIED_SUCCESS", {"MBOK"});
            m_State = StateDone;
        }
        return false;
    case StateTieErrorAnswered:
        // Retries are not counted: the loop through StateTie lasts until the tie succeeds or the
        // player gives up.
        if (BoxResult() == ResultProceed) {
            m_MsgBox = nullptr;
            m_State = StateTie;
        } else {
            m_State = StateDone;
        }
        return false;
    case StateSignedOut:
        // Both ways of switching end here. The player may now be on a different account, so the
        // statistics and the friends list are brought up to date.
        if (cMEKStatHandler* stats = cMEKStatHandler::GetIfCreated())
            stats->UpdateFBInfo();
        cFacebookFriendsHandler::Get().RequestRefresh();
        return true;
    case StateDone:
        m_MsgBox = nullptr;
        return true;
    default:
        SetError(ErrorUnexpectedState);
        return true;
    }
}

void cQGSFacebookProfileLinkSigninProcess::Release()
{
    // Runs on stop and on cancel. Both parts test and then reset their member, so a repeated call
    // does nothing.
    if (m_MsgBox) {
        m_MsgBox->Invalidate(true);
        m_MsgBox = nullptr;
    }
    // Only the holder gives the flag back; otherwise an instance that never started could let a
    // second link run beside the active one.
    if (m_HoldsRunningFlag) {
        m_HoldsRunningFlag = false;
        m_AlreadyRunning = false;
    }
}

bool cQGSFacebookProfileLinkSigninProcess::OnStop(double)
{
    Release();
    return true;
}

bool cQGSFacebookProfileLinkSigninProcess::OnCancel(double)
{
    Release();
    return true;
}

// ---------------------------------------------------------------- the unlink

cQGSFacebookProfileLinkSignoutProcess::cQGSFacebookProfileLinkSignoutProcess()
    : PlatformLib::Process(Qv::PureString("cQGSFacebookProfileLinkSignoutProcess"), true)
{
}

cQGSFacebookProfileLinkSignoutProcess::~cQGSFacebookProfileLinkSignoutProcess() = default;

bool cQGSFacebookProfileLinkSignoutProcess::OnWork(double)
{
    PlatformLib::GameServerConnection* connection = Connection();
    switch (m_State) {
    case StateWaitSignIns:
        // A sign-in still under way would be working on the very connection that the next step
        // drops, so the unlink holds back until none is alive.
        if (cTOVConnectToQGSProcess::m_AliveInstanceNum > 0)
            return false;
        m_State = StateDisconnect;
        return false;
    case StateDisconnect:
        // Disconnecting comes first, then the old account's id and key leave the profile. The
        // forced write saves that at once, so the sign-in below does not find them there.
        connection->Disconnect(false);
        userProfile.m_GameServer.ClearSensitiveData();
        userProfile.forceWrite(true);
        m_State = StateWaitIdle;
        return false;
    case StateWaitIdle:
        // Disconnect does not finish within its call; the new sign-in starts only after the
        // connection has come to rest.
        if (connection->GetInternalState() != PlatformLib::eGameServerInternalState_Idle)
            return false;
        m_State = StateSignIn;
        return false;
    case StateSignIn: {
        // Silent and without boxes; the defaults besides: sign in, no user.
        cTOVConnectToQGSProcess::sConfig config;
        config.NoWaitMsgBox = true;
        config.NoErrorMsgBox = true;
        config.Silent = true;
        PlatformLib::PPtr<cTOVConnectToQGSProcess> signIn(new cTOVConnectToQGSProcess(config));
        // The state set below is entered only when the sign-in has finished, so the link process
        // waiting on this one resumes after the whole switch.
        WaitForChild(*this, signIn.Get());
        m_State = StateDone;
        return false;
    }
    case StateDone:
        // Also after a failed sign-in: its error code was copied here.
        return true;
    default:
        // Ends with an error code instead of repeating an unknown state forever.
        SetError(ErrorUnexpectedState);
        return true;
    }
}
