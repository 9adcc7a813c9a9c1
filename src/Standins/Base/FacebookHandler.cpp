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

cFacebookFriendsHandler& cFacebookFriendsHandler::Get()
{
    static cFacebookFriendsHandler* handler = new cFacebookFriendsHandler();
    return *handler;
}
