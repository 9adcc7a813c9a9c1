#pragma once
// Stand-in of the social-network session: no social network is reached.
// It keeps the authentication text of the last successful login, which the
// game-server connection sends as the authentication info of social
// accounts; it is empty unless a test sets it.
#include "base/purestring.h"
#include "base/qvstring.h"

class cFacebookHandler {
public:
    // The one session, made on first use.
    static cFacebookHandler* Get();

    // A copy (the text may change on another thread).
    Qv::String GetAuthenticationString() const;
    void SetAuthenticationString(const Qv::PureString& text);

private:
    cFacebookHandler();
    struct Guarded;
    Guarded* m_Guarded;
};
