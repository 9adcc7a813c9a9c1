#include "Standins/FacebookHandler.h"

#include "base/mutex.h"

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
    return m_Guarded->authentication;
}

void cFacebookHandler::SetAuthenticationString(const Qv::PureString& text)
{
    Qv::MutexLock lock(m_Guarded->mutex);
    m_Guarded->authentication = text;
}

void cFacebookHandler::Connect(bool)
{
    ++m_ConnectRequests;
}

void cFacebookHandler::SetStateForTest(bool connected, int signInState)
{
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
