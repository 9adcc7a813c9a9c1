/*
 * Keeps the login identity, the sign-in state and the friends a test supplies, and fires an event
 * when they change. Connect starts a login process or joins the running one, and that process
 * reports success through CompleteLogin. Friends live in a second handler, whose list is created
 * when the first friend is added.
 */
#include "Standins/FacebookHandler.h"

#include <vector>

#include "Standins/FacebookLoginProcess.h"

#include "base/mutex.h"

// The mutex covers the authentication string alone. The identity, counters and login process
// pointer are used without it.
struct cFacebookHandler::Guarded {
    mutable Qv::Mutex mutex;
    Qv::String authentication;
};

cFacebookHandler::cFacebookHandler() : m_Guarded(new Guarded()) {}

cFacebookHandler* cFacebookHandler::Get()
{
    // Kept to the end of the run like the other services.
    static cFacebookHandler* session = new cFacebookHandler();
    return session;
}

Qv::String cFacebookHandler::GetAuthenticationString() const
{
    Qv::MutexLock lock(m_Guarded->mutex);
    // The returned copy is made before the lock is released.
    return m_Guarded->authentication;
}

void cFacebookHandler::SetAuthenticationString(const Qv::PureString& text)
{
    Qv::MutexLock lock(m_Guarded->mutex);
    m_Guarded->authentication = text;
}

cFacebookLoginProcess* cFacebookHandler::Connect(bool silent)
{
    ++m_ConnectRequests;
    // A running login is shared by later callers, so silent counts only when a new process is
    // made. An ended process is replaced even if its destructor has not yet cleared the pointer.
    if (!m_LoginProcess || m_LoginProcess->IsEnded())
        m_LoginProcess = new cFacebookLoginProcess(silent);
    return m_LoginProcess;
}

void cFacebookHandler::CompleteLogin(const sLoginScript& identity)
{
    SetLoginForTest(identity.UserID, identity.UserName, identity.AccessToken);
    m_IDListText = identity.IDListText;
    // Fired last, so that listeners already read the new identity. The value is 1 for a login and
    // 0 for a logout.
    m_LoginChangedEvent.Trigger(1);
}

void cFacebookHandler::Disconnect()
{
    m_UserID = Qv::String();
    m_UserName = Qv::String();
    m_AccessToken = Qv::String();
    m_IDListText = Qv::String();
    ++m_LogoutCount;
    m_LoginChangedEvent.Trigger(0);
}

void cFacebookHandler::SetStateForTest(bool connected, int signInState)
{
    // Compared before the fields are overwritten, so setting the same pair twice fires the event
    // once.
    const bool changed = connected != m_Connected || signInState != m_SignInState;
    m_Connected = connected;
    m_SignInState = signInState;
    if (changed)
        m_SignInStateEvent.Trigger(signInState);
}

void cFacebookHandler::SetLoginForTest(const Qv::PureString& userID, const Qv::PureString& userName,
                                       const Qv::PureString& accessToken)
{
    m_UserID = userID;
    m_UserName = userName;
    m_AccessToken = accessToken;
}

int cFacebookHandler::GetAuthType() const
{
    return 11;
}

cFacebookFriendsHandler& cFacebookFriendsHandler::Get()
{
    static cFacebookFriendsHandler* handler = new cFacebookFriendsHandler();
    return *handler;
}

// --- the friends a test gave the stand-in

struct cFacebookFriendsHandler::Friends {
    std::vector<sFacebookFriend> list;
};

// The pointer goes into the friends vector, so adding or clearing friends can invalidate it.
const sFacebookFriend* cFacebookFriendsHandler::FindFriend(const PlatformLib::OnlineID& id) const
{
    if (!m_Friends)
        return nullptr;
    for (const sFacebookFriend& known : m_Friends->list)
        if (known.m_ID.GetID() == id.GetID())
            return &known;
    return nullptr;
}

void cFacebookFriendsHandler::AddFriendForTest(const PlatformLib::OnlineID& id, const Qv::PureString& name)
{
    if (!m_Friends)
        m_Friends = new Friends();
    sFacebookFriend* entry = nullptr;
    for (sFacebookFriend& known : m_Friends->list)
        if (known.m_ID.GetID() == id.GetID())
            entry = &known;
    if (!entry) {
        m_Friends->list.emplace_back();
        entry = &m_Friends->list.back();
        entry->m_ID = id;
    }
    // A known id is renamed instead of added twice, and the change event fires in both cases.
    entry->m_Name = name;
    m_FriendsChangedEvent.Trigger(0);
}

void cFacebookFriendsHandler::SetFriendExtraDataForTest(const PlatformLib::OnlineID& id, const Qv::PureString& bytes)
{
    if (!m_Friends)
        return;
    for (sFacebookFriend& known : m_Friends->list)
        if (known.m_ID.GetID() == id.GetID())
            known.m_ExtraData = bytes;
}

void cFacebookFriendsHandler::ClearFriendsForTest()
{
    if (m_Friends)
        m_Friends->list.clear();
    m_FriendsChangedEvent.Trigger(0);
}

void cFacebookFriendsHandler::Update()
{
    if (!m_RefreshRequested)
        return;
    // Cleared here, so several requests between two updates count as one refresh.
    m_RefreshRequested = false;
    ++m_RefreshCount;
}
