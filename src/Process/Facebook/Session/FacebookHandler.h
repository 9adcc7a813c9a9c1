#pragma once
// The player's social-network session and social friends, as every part of
// the program sees them.
//
// cFacebookHandler knows whether the player is signed in to the social
// network and as whom; it starts logins and logouts, takes over the identity
// a finished login leaves, and tells listeners of changes. cFacebookFriendsHandler
// keeps the player's social friends with the game-server users they are tied
// to. Both live here, below the network layer, because the game-server
// connection, the account operations and the screens read them; the scores
// library installs the real login, logout and friends refresh behind them at
// start-up (Install). Without it (programs and tests that do not link the
// scores library) a login ends as a test scripts it and no refresh runs.
//
// Main thread only, except GetAuthenticationString.
#include <functional>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/purestring.h"
#include "base/qvstring.h"

struct sQGSAuthInfo;

// What a finished login leaves for the session to take over. The session
// reads it once the process is Finished and has no error.
class cFacebookLoginResult : public PlatformLib::Process {
public:
    bool m_Connected = false;
    Qv::String m_UserID;
    Qv::String m_DisplayName;
    // A secret: never logged.
    Qv::String m_AccessToken;
    // The user-information reply as JSON (personal data: never logged).
    Qv::String m_UserInformation;
    Qv::String m_ApplicationIDs;

    // Hands the result to the session at once, so whoever sees the login
    // finished finds the session up to date.
    void OnFinished() override;

protected:
    // Registers with the process manager at once, so creating it starts it.
    explicit cFacebookLoginResult(const Qv::PureString& name);
};

class cFacebookHandler : public PlatformLib::Process, public PlatformLib::Singleton<cFacebookHandler> {
public:
    // What the scores library installs: the login (silent, restore,
    // requested) and the logout.
    struct sPlatform {
        std::function<PlatformLib::PPtr<cFacebookLoginResult>(bool silent, bool restore, bool requested)> Login;
        std::function<void()> Logout;
    };
    static void Install(sPlatform platform);
    static bool IsInstalled();

    cFacebookHandler();
    ~cFacebookHandler() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;

    // -1 to 0 (the next step starts the silent restore of a cached session);
    // nothing in any other state.
    void Start();
    // Starts an interactive login unless one runs; both ways the held login.
    PlatformLib::PPtr<cFacebookLoginResult>& Connect(bool silent);
    // Signs out: forgets the identity with its token and application ids,
    // starts a logout and fires the sign-in state event with 0.
    void Disconnect();
    // The game server's authentication type of social accounts (11).
    int GetAuthType() const;
    // Type 11, "<user id>|<platform name>" and the access token. Defined
    // with the account services (the record is theirs).
    sQGSAuthInfo GetAuthInfo() const;

    bool IsConnected() const { return m_Connected; }
    bool IsLoggedIn() const { return m_UserID.length() > 0; }
    const Qv::String& GetUserID() const { return m_UserID; }
    const Qv::String& GetUserName() const { return m_DisplayName; }
    const Qv::String& GetIDListText() const { return m_ApplicationIDs; }
    int GetLastError() const { return m_LastError; }
    // -1 not started, 0 start requested, 1 running.
    int GetSessionState() const { return m_State; }
    // A copy of the application ids, which the game-server connection sends
    // when it connects (it may ask from another thread).
    Qv::String GetAuthenticationString() const;

    // Fired with the new connected flag when a finished login changed it.
    PlatformLib::Event<void(bool)> m_ConnectionEvent;
    // Fired with 0 signed out, 1 signed in, 2 signed in as another user.
    PlatformLib::Event<void(int)> m_SignInStateEvent;

    enum { SignedOut = 0, SignedIn = 1, SignedInAsAnother = 2 };

    // --- tests
    // Sets the connected flag and the sign-in state, firing the sign-in
    // state event when either changed.
    void SetStateForTest(bool connected, int signInState);
    void SetLoginForTest(const Qv::PureString& userID, const Qv::PureString& userName,
                         const Qv::PureString& accessToken);
    void SetIDListForTest(const Qv::PureString& text);
    void SetAuthenticationString(const Qv::PureString& text) { SetIDListForTest(text); }
    int GetConnectRequests() const { return m_ConnectRequests; }
    int GetLogoutCount() const { return m_LogoutCount; }
    int GetSignInState() const { return m_SignInState; }

    // Without the scores library a login ends as the script says at its
    // first step: failed (error -1, the default), with the identity, as
    // cancelled by the player, or not yet (it looks again each step).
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
    // Takes the identity over as from a finished login (events included).
    void CompleteLogin(const sLoginScript& identity);
    // Back to the state of a new session (not started, nobody signed in, no
    // login held, counters and script cleared); no event fires.
    void ResetForTest();

    // The fields the Parts of the social network read directly.
    bool m_Connected = false;
    Qv::String m_UserID;
    Qv::String m_DisplayName;
    Qv::String m_AccessToken;
    Qv::String m_ApplicationIDs;
    int m_LastError = 0;
    PlatformLib::PPtr<cFacebookLoginResult> m_LoginProcess;
    int m_State = -1;

    // The held login finished: its result is taken over (only once the
    // session runs, state 1).
    void OnLoginFinished(cFacebookLoginResult* login);

private:
    // Copies the identity, then fires what changed.
    void TakeOver(bool connected, const Qv::PureString& userID, const Qv::PureString& displayName,
                  const Qv::PureString& accessToken, const Qv::PureString& applicationIDs);
    void SetApplicationIDs(const Qv::PureString& text);

    sLoginScript m_LoginScript;
    int m_ConnectRequests = 0;
    int m_LogoutCount = 0;
    int m_SignInState = 0;
    struct Guarded;
    Guarded* m_Guarded;
};

class cFacebookFriendsHandler : public PlatformLib::Service, public PlatformLib::Singleton<cFacebookFriendsHandler> {
public:
    enum { MaxFriends = 100 };

    struct sFacebookFriend {
        // The social id (decimal text) and the name the social network gives.
        Qv::String m_SocialID;
        Qv::String m_Name;
        // The game-server user; -1 until matched.
        PlatformLib::OnlineID m_ID{Qv::PureString("-1"), -1};
        // What the game server keeps for that user; empty until matched.
        PlatformLib::RCOReference<PlatformLib::DataBuffer> m_UserData;
        // The SHA-256 words of "<social id>|<platform name>", made once when
        // the friend is listed.
        Qv::u32 m_Digest[8] = {};
    };

    // The scores library's refresh: one step of the refresh states each
    // frame (it also asks for a refresh when the player comes online).
    struct sPlatform {
        std::function<void(cFacebookFriendsHandler&)> Work;
        // The platform name of the per-platform ids (the game-server client's).
        Qv::String PlatformName;
    };
    static void Install(sPlatform platform);

    static cFacebookFriendsHandler& Get();

    cFacebookFriendsHandler();
    ~cFacebookFriendsHandler() override;

    bool OnWork(double dt) override;
    // Signed in (or as another user): a refresh is due; signing out keeps
    // the list.
    void OnFacebookSignInStateChangedEvent(int state);

    // Empties the list; once a game-server list was merged, appends every
    // friend's game-server id (-1 when unmatched) while it holds at most 100.
    void GetFriendList(Qv::DynamicArray<PlatformLib::OnlineID>& list) const;
    bool IsMyFriend(const PlatformLib::OnlineID& id) const;
    // The first friend with that game-server id, or null.
    const sFacebookFriend* FindFriend(const PlatformLib::OnlineID& id) const;
    // The friend whose "<social id>|<platform name>" has the SHA-256 digest
    // of the text: exactly 64 hexadecimal digits; null for any other text.
    const sFacebookFriend* FindFriendByHash(const Qv::PureString& digest) const;
    // The same, given the digest as eight words.
    const sFacebookFriend* FindFriendByHash(const Qv::u32 words[8]) const;
    // Reads exactly 64 hexadecimal digits into eight words; false otherwise.
    static bool ParseDigest(const Qv::PureString& text, Qv::u32 words[8]);
    const Qv::String& GetPlatformName() const { return m_PlatformName; }

    int GetFriendCount() const { return m_Count; }
    const sFacebookFriend& GetFriend(int index) const { return m_Friends[index]; }
    sFacebookFriend& GetFriend(int index) { return m_Friends[index]; }
    // Replaces the list (at most the first 100), every friend unmatched.
    void SetSocialFriends(const Qv::DynamicArray<Qv::String>& ids, const Qv::DynamicArray<Qv::String>& names);
    int GetVersion() const { return m_Version; }
    bool IsReady() const { return m_Ready; }
    bool IsFailed() const { return m_Failed; }
    void RequestRefresh() { m_RefreshRequested = true; }
    bool IsRefreshRequested() const { return m_RefreshRequested; }
    // Counts a successful refresh and fires the friend-list event.
    void FinishRefresh();

    // Fired with the new version after each successful refresh (and by the
    // test hooks below).
    PlatformLib::Event<void(int)> m_FriendsChangedEvent;

    // --- tests: friends by game-server id, without a refresh.
    void AddFriendForTest(const PlatformLib::OnlineID& id, const Qv::PureString& name);
    void ClearFriendsForTest();
    void SetFriendExtraDataForTest(const PlatformLib::OnlineID& id, const Qv::PureString& bytes);
    void ClearRefreshRequestForTest() { m_RefreshRequested = false; }
    // Back to the state of a new handler; no event fires.
    void ResetForTest();

    // The refresh state (0 to 5) and what it holds.
    Qv::u8 m_State = 0;
    bool m_Ready = false;
    bool m_RefreshRequested = false;
    bool m_Failed = false;
    int m_Version = 0;
    PlatformLib::PPtr<PlatformLib::Process> m_FriendListProcess;
    PlatformLib::PPtr<PlatformLib::Process> m_Transaction;

private:
    sFacebookFriend m_Friends[MaxFriends];
    int m_Count = 0;
    Qv::String m_PlatformName;
    PlatformLib::EventHandler<void(int)> m_SignInHandler;
};

using sFacebookFriend = cFacebookFriendsHandler::sFacebookFriend;
