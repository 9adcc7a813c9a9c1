#pragma once
// Stand-in of the social-network session: no social network is reached.
// It keeps the authentication text of the last successful login, which the
// game-server connection sends as the authentication info of social
// accounts; it is empty unless a test sets it.
//
// The session's connected flag and sign-in state (with the event that tells
// of its changes) stay as a test sets them; Connect counts the logins asked
// for and starts a login process that ends as a test scripted it. The
// friends list (cFacebookFriendsHandler) is empty unless a test fills it.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Net/OnlineID.h"
#include "base/purestring.h"
#include "base/qvstring.h"

struct sQGSAuthInfo;
class cFacebookLoginProcess;

class cFacebookHandler {
public:
    // The one session, made on first use.
    static cFacebookHandler* Get();

    // A copy (the text may change on another thread).
    Qv::String GetAuthenticationString() const;
    void SetAuthenticationString(const Qv::PureString& text);

    // Main thread only from here on.
    bool IsConnected() const { return m_Connected; }
    int GetSignInState() const { return m_SignInState; }
    // Starts a login process unless one runs (each call is counted), and
    // returns the running one.
    cFacebookLoginProcess* Connect(bool silent);
    int GetConnectRequests() const { return m_ConnectRequests; }
    // Tests: the session's state; the event fires when it changed.
    void SetStateForTest(bool connected, int signInState);

    PlatformLib::Event<void(int)> m_SignInStateEvent;

    // The login's identity: the social user id (empty while logged out), the
    // social user's name and the access token (a secret: never logged).
    // Logged out unless a test logs in.
    const Qv::String& GetUserID() const { return m_UserID; }
    const Qv::String& GetUserName() const { return m_UserName; }
    bool IsLoggedIn() const { return m_UserID.length() > 0; }
    // The game server's authentication type of social accounts (11).
    int GetAuthType() const;
    // Type 11, the user "<social id>|<platform name>", the access token as
    // password, Param 3, no data. Defined with the account services.
    sQGSAuthInfo GetAuthInfo() const;
    // Tests: logs in with the identity, or out with an empty id.
    void SetLoginForTest(const Qv::PureString& userID, const Qv::PureString& userName,
                         const Qv::PureString& accessToken);

    // --- the login and logout processes, the id list and the login event
    //
    // The id-list text: a JSON object, built at login, that maps the maker's
    // applications to the player's ids in them (empty while logged out).
    const Qv::String& GetIDListText() const { return m_IDListText; }
    // Forgets the ids, counts the logout and fires the login event with 0.
    void Disconnect();
    int GetLogoutCount() const { return m_LogoutCount; }
    // Fired with 1 after a successful login and with 0 after a logout.
    PlatformLib::Event<void(int)> m_LoginChangedEvent;

    // How the stand-in's login processes (Connect) end, as a test scripts
    // it: fail (error -1, the default), log in with the identity (and fire
    // the login event with 1), be cancelled as by the player, or keep
    // running until the test scripts another ending.
    enum class eLoginOutcome { Fail, Succeed, Cancel, Pending };
    struct sLoginScript {
        eLoginOutcome Outcome = eLoginOutcome::Fail;
        Qv::String UserID;
        Qv::String UserName;
        Qv::String AccessToken;
        Qv::String IDListText;
    };
    void SetLoginScriptForTest(const sLoginScript& script) { m_LoginScript = script; }
    const sLoginScript& GetLoginScript() const { return m_LoginScript; }
    void SetIDListForTest(const Qv::PureString& text) { m_IDListText = text; }
    // Made by the login process on success.
    void CompleteLogin(const sLoginScript& identity);

private:
    Qv::String m_IDListText;
    sLoginScript m_LoginScript;
    cFacebookLoginProcess* m_LoginProcess = nullptr;
    int m_LogoutCount = 0;
    friend class cFacebookLoginProcess;

    Qv::String m_UserID;
    Qv::String m_UserName;
    Qv::String m_AccessToken;
    bool m_Connected = false;
    int m_SignInState = 0;
    int m_ConnectRequests = 0;

    cFacebookHandler();
    struct Guarded;
    Guarded* m_Guarded;
};

// One friend of the social network.
struct sFacebookFriend {
    PlatformLib::OnlineID m_ID;
    Qv::String m_Name;
    // The friend's user-data record as the server keeps it (bytes; empty:
    // none).
    Qv::String m_ExtraData;
};

class cFacebookFriendsHandler {
public:
    static cFacebookFriendsHandler& Get();

    // The friend with the id (the same 64-bit user id), or null.
    const sFacebookFriend* FindFriend(const PlatformLib::OnlineID& id) const;

    // Fired when the friends list changed.
    PlatformLib::Event<void(int)> m_FriendsChangedEvent;

    // --- the friends the stand-in knows: none unless a test adds them.
    // Adds (or renames) a friend; the change event fires.
    void AddFriendForTest(const PlatformLib::OnlineID& id, const Qv::PureString& name);
    // Forgets every friend; the change event fires.
    void ClearFriendsForTest();
    // The known friend's user-data record (nothing for a stranger).
    void SetFriendExtraDataForTest(const PlatformLib::OnlineID& id, const Qv::PureString& bytes);

    // --- the refresh request: set by whoever knows the friends changed; the
    // handler, when idle, clears it and fetches the list again (Update).
    void RequestRefresh() { m_RefreshRequested = true; }
    bool IsRefreshRequested() const { return m_RefreshRequested; }
    // Clears a set request and counts the fetch (the stand-in fetches nothing).
    void Update();
    int GetRefreshCount() const { return m_RefreshCount; }

private:
    bool m_RefreshRequested = false;
    int m_RefreshCount = 0;

    struct Friends;
    Friends* m_Friends = nullptr;
};
