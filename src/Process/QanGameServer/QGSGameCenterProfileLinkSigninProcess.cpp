/*
 * Runs as a polled state machine: OnWork checks who is signed in, ties the player's identity to
 * the account, waits for that transaction, then asks for the friend list and sends it. The list
 * arrives through a callback and not from a child process, so OnFriendsLoaded makes the step from
 * StateWaitFriends to StateSendFriends, while OnWork makes the others. Both share m_State, which
 * also decides whether an arriving list still counts.
 */
#include "Process/QanGameServer/QGSGameCenterProfileLinkSigninProcess.h"

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "game_center_player.h"

// m_LocalPlayer points at the shared local player; the process uses it but does not own it.
cQGSGameCenterProfileLinkSigninProcess::cQGSGameCenterProfileLinkSigninProcess()
    : PlatformLib::Process(Qv::PureString("cQGSGameCenterProfileLinkSigninProcess"), true),
      m_LocalPlayer(&cGameCenterLocalPlayer::localPlayer())
{
}

cQGSGameCenterProfileLinkSigninProcess::~cQGSGameCenterProfileLinkSigninProcess() = default;

Qv::String cQGSGameCenterProfileLinkSigninProcess::MakeIdentityText(const Qv::PureString& playerID)
{
    // The id is escaped, so that a quote or backslash in it cannot change
    // the object the server reads.
    return PlatformLib::MakeCommonAuthenticationInfo(playerID);
}

bool cQGSGameCenterProfileLinkSigninProcess::OnWork(double)
{
    switch (m_State) {
    case StateCheck:
        // The social network's link takes precedence.
        if (cFacebookHandler::Get()->GetUserID().length() > 0)
            return true;
        // Both are needed: the player supplies the id to tie, the game server the account it is
        // tied to. If one is missing, the process ends here without an error.
        if (m_LocalPlayer->isAuthenticated() && gQANGameServer.IsSignedIn()) {
            m_State = StateLookup;
            return false;
        }
        return true;
    case StateLookup:
        // The identity is tied without asking first which account owns it.
        m_State = StateTie;
        return false;
    case StateTie: {
        const Qv::String identity = MakeIdentityText(m_LocalPlayer->playerID());
        m_SetUniqueIDTransaction = new PlatformLib::GameServerSetUserUniqueID(
            PlatformLib::eGameServerAuthenticationType_GameCenter, identity, true);
        // A failed tie leaves its code here and the friends are still sent.
        WaitForProcess(PlatformLib::ProcessReference(m_SetUniqueIDTransaction.Get()),
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::Cancel, PlatformLib::eProcessState::Finished);
        m_State = StateLoadFriends;
        return false;
    }
    case StateLoadFriends:
        // Set before the request, so that a handler called at once already finds StateWaitFriends;
        // OnFriendsLoaded would drop the list otherwise.
        m_State = StateWaitFriends;
        m_LocalPlayer->loadFriendsWithCompletionHandler(
            this, [this](const Qv::DynamicArray<Qv::String>* ids) { OnFriendsLoaded(ids); });
        return false;
    case StateWaitFriends:
        return false;
    case StateSendFriends:
        if (!m_UpdateFriendsTransaction || m_UpdateFriendsTransaction->IsEnded())
            m_State = StateDone;
        return false;
    case StateDone:
        return true;
    default:
        // No step leads here; end with an error rather than stopping the program.
        SetError(-1);
        return true;
    }
}

void cQGSGameCenterProfileLinkSigninProcess::OnFriendsLoaded(const Qv::DynamicArray<Qv::String>* playerIDs)
{
    // Drops a list that comes after a cancel or after the work has ended, and also a second list,
    // since the first has moved m_State on.
    if (m_State != StateWaitFriends || GetState() != PlatformLib::eProcessState::Work || IsCanceled())
        return;
    Qv::DynamicArray<Qv::String> ids;
    // A failed load leaves ids empty, and the empty list is still sent, so that the steps go on to
    // StateDone.
    if (playerIDs)
        ids = *playerIDs;
    m_UpdateFriendsTransaction = new PlatformLib::GSUpdateFriendsTransaction(
        PlatformLib::GetFacadeTransactionManager(), PlatformLib::eGameServerAuthenticationType_GameCenter, ids);
    m_State = StateSendFriends;
}

bool cQGSGameCenterProfileLinkSigninProcess::OnCancel(double dt)
{
    return PlatformLib::Process::OnStop(dt);
}
