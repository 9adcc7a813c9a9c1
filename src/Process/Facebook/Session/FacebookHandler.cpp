/*
 * Keeps the player's social session and friend list, and runs the login and refresh that the
 * installed hooks supply. The session steps from start requested to running; a finished login
 * hands itself over through OnFinished, and TakeOver stores the identity and then fires events.
 * The friends handler hears the sign-in event and sets a refresh flag for the installed Work.
 * SetSocialFriends fills the list and FinishRefresh announces it.
 */
#include "Process/Facebook/Session/FacebookHandler.h"

#include <utility>

#include "base/mutex.h"
#include "base/sha256.h"
#include "base/format.h"

namespace {

cFacebookHandler::sPlatform& SessionPlatform()
{
    static cFacebookHandler::sPlatform platform;
    return platform;
}

cFacebookFriendsHandler::sPlatform& FriendsPlatform()
{
    static cFacebookFriendsHandler::sPlatform platform;
    return platform;
}

// The login of programs without the scores library: it ends as the
// session's script says at its first step.
class cScriptedFacebookLogin : public cFacebookLoginResult {
public:
    cScriptedFacebookLogin() : cFacebookLoginResult(Qv::PureString("cFacebookLoginProcess")) {}

    bool OnWork(double) override
    {
        cFacebookHandler* session = cFacebookHandler::Get();
        // Read afresh each step, so a test can turn Pending into another outcome while the login
        // runs.
        const cFacebookHandler::sLoginScript& script = session->GetLoginScript();
        switch (script.Outcome) {
        case cFacebookHandler::eLoginOutcome::Pending:
            return false;
        case cFacebookHandler::eLoginOutcome::Succeed:
            // If the session does run, OnFinished hands over the same values once more; TakeOver
            // finds no difference and fires nothing.
            m_Connected = true;
            m_UserID = script.UserID;
            m_DisplayName = script.UserName;
            m_AccessToken = script.AccessToken;
            m_ApplicationIDs = script.IDListText;
            // Taken over at once: the session of these programs is never
            // started, so it would not take the result over itself.
            session->CompleteLogin(script);
            return true;
        case cFacebookHandler::eLoginOutcome::Cancel:
            Cancel();
            return false;
        case cFacebookHandler::eLoginOutcome::Fail:
        default:
            SetError(-1);
            return true;
        }
    }
};

} // namespace

cFacebookLoginResult::cFacebookLoginResult(const Qv::PureString& name) : PlatformLib::Process(name, true) {}

void cFacebookLoginResult::OnFinished()
{
    PlatformLib::Process::OnFinished();
    // GetIfCreated keeps a late login from creating a session just to report to it.
    if (cFacebookHandler* session = PlatformLib::Singleton<cFacebookHandler>::GetIfCreated())
        session->OnLoginFinished(this);
}

// --- the session

struct cFacebookHandler::Guarded {
    mutable Qv::Mutex mutex;
    Qv::String applicationIDs;
};

void cFacebookHandler::Install(sPlatform platform)
{
    SessionPlatform() = std::move(platform);
}

bool cFacebookHandler::IsInstalled()
{
    return static_cast<bool>(SessionPlatform().Login);
}

cFacebookHandler::cFacebookHandler()
    : PlatformLib::Process(Qv::PureString("cFacebookHandler"), true), m_Guarded(new Guarded())
{
}

cFacebookHandler::~cFacebookHandler()
{
    m_LoginProcess = nullptr;
    delete m_Guarded;
}

bool cFacebookHandler::OnStart(double)
{
    return true;
}

bool cFacebookHandler::OnWork(double)
{
    switch (m_State) {
    case 0:
        // Set before the login is created, because OnLoginFinished ignores results in any state
        // but 1.
        m_State = 1;
        // The silent restore of a cached session: no box, no login screen.
        if (SessionPlatform().Login)
            m_LoginProcess = SessionPlatform().Login(true, true, false);
        break;
    case 1:
        // Catches a held login that ended without being taken over by its OnFinished; after a
        // normal hand-over the pointer is already released.
        if (m_LoginProcess && m_LoginProcess->Process::GetState() == PlatformLib::eProcessState::Finished)
            OnLoginFinished(m_LoginProcess.Get());
        break;
    default:
        break;
    }
    return false;
}

void cFacebookHandler::OnLoginFinished(cFacebookLoginResult* login)
{
    // A login that a newer one replaced, or one already taken over, no longer matches the held
    // pointer and is dropped.
    if (m_State != 1 || !login || login != m_LoginProcess.Get())
        return;
    // Released first: a listener may start the next login.
    PlatformLib::PPtr<cFacebookLoginResult> finished = std::move(m_LoginProcess);
    if (finished->HasError()) {
        // Stored before TakeOver so that listeners can read it. A failure clears the identity,
        // which fires SignedOut if a user was signed in.
        m_LastError = finished->GetErrorCode();
        TakeOver(false, Qv::PureString(), Qv::PureString(), Qv::PureString(), Qv::PureString());
    } else {
        m_LastError = 0;
        TakeOver(finished->m_Connected, finished->m_UserID, finished->m_DisplayName, finished->m_AccessToken,
                 finished->m_ApplicationIDs);
    }
}

// Compares the old identity with the new one, and fires events only after the fields are stored,
// so listeners read the new session. The connected flag and the user id are judged apart, so one
// result can fire both events, one or neither.
void cFacebookHandler::TakeOver(bool connected, const Qv::PureString& userID, const Qv::PureString& displayName,
                                const Qv::PureString& accessToken, const Qv::PureString& applicationIDs)
{
    const bool wasConnected = m_Connected;
    const Qv::String oldUser = m_UserID;
    m_Connected = connected;
    m_UserID = userID;
    m_DisplayName = displayName;
    m_AccessToken = accessToken;
    SetApplicationIDs(applicationIDs);
    if (m_Connected != wasConnected)
        m_ConnectionEvent.Trigger(m_Connected);
    const bool before = oldUser.length() > 0;
    const bool after = m_UserID.length() > 0;
    // The user id alone decides: from empty to "42" gives SignedIn, from "42" to "77"
    // SignedInAsAnother, from "42" to empty SignedOut. The same id, or none both times, leaves -1:
    // no event fires and m_SignInState keeps its value.
    int state = -1;
    if (before != after)
        state = after ? SignedIn : SignedOut;
    else if (before && oldUser != m_UserID)
        state = SignedInAsAnother;
    if (state >= 0) {
        m_SignInState = state;
        m_SignInStateEvent.Trigger(state);
    }
}

// The ids are held twice: the plain field for the main thread and a copy under the mutex for
// GetAuthenticationString. Change them only here, or the two drift apart.
void cFacebookHandler::SetApplicationIDs(const Qv::PureString& text)
{
    m_ApplicationIDs = text;
    Qv::MutexLock lock(m_Guarded->mutex);
    m_Guarded->applicationIDs = text;
}

void cFacebookHandler::Start()
{
    if (m_State == -1)
        m_State = 0;
}

// A running login is shared by its callers, though each call raises the count. The result refers
// to the held pointer itself, which OnLoginFinished releases; a caller who needs the login later
// must copy the pointer.
PlatformLib::PPtr<cFacebookLoginResult>& cFacebookHandler::Connect(bool silent)
{
    ++m_ConnectRequests;
    if (m_LoginProcess && m_LoginProcess->Process::GetState() != PlatformLib::eProcessState::Finished)
        return m_LoginProcess;
    m_LastError = 0;
    if (SessionPlatform().Login)
        m_LoginProcess = SessionPlatform().Login(silent, false, true);
    else
        m_LoginProcess = new cScriptedFacebookLogin();
    return m_LoginProcess;
}

void cFacebookHandler::Disconnect()
{
    // The token and the application ids go too: a signed-out player leaves
    // no credential behind.
    m_Connected = false;
    m_UserID = Qv::String();
    m_DisplayName = Qv::String();
    m_AccessToken = Qv::String();
    SetApplicationIDs(Qv::PureString());
    ++m_LogoutCount;
    if (SessionPlatform().Logout)
        SessionPlatform().Logout();
    m_SignInState = SignedOut;
    // Fired last, once the identity is gone, and also when nobody was signed in. m_ConnectionEvent
    // does not fire here.
    m_SignInStateEvent.Trigger(SignedOut);
}

int cFacebookHandler::GetAuthType() const
{
    return 11;
}

Qv::String cFacebookHandler::GetAuthenticationString() const
{
    // The return value is made while the lock is held, so the caller gets a copy no writer can
    // change.
    Qv::MutexLock lock(m_Guarded->mutex);
    return m_Guarded->applicationIDs;
}

void cFacebookHandler::CompleteLogin(const sLoginScript& identity)
{
    TakeOver(true, identity.UserID, identity.UserName, identity.AccessToken, identity.IDListText);
}

// Listeners and installed hooks stay; with state -1, Start works again.
void cFacebookHandler::ResetForTest()
{
    m_Connected = false;
    m_UserID = Qv::String();
    m_DisplayName = Qv::String();
    m_AccessToken = Qv::String();
    SetApplicationIDs(Qv::PureString());
    m_LastError = 0;
    m_LoginProcess = nullptr;
    m_State = -1;
    m_LoginScript = sLoginScript();
    m_ConnectRequests = 0;
    m_LogoutCount = 0;
    m_SignInState = 0;
}

void cFacebookHandler::SetStateForTest(bool connected, int signInState)
{
    // Fires the sign-in event even if just the connected flag changed, and leaves the user id
    // alone, so IsLoggedIn may disagree.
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
    m_DisplayName = userName;
    m_AccessToken = accessToken;
}

void cFacebookHandler::SetIDListForTest(const Qv::PureString& text)
{
    SetApplicationIDs(text);
}

// --- the friends

void cFacebookFriendsHandler::Install(sPlatform platform)
{
    FriendsPlatform() = std::move(platform);
    // A handler that already exists copied the earlier name. Digests in its list keep that name
    // until SetSocialFriends runs again.
    if (cFacebookFriendsHandler* handler = PlatformLib::Singleton<cFacebookFriendsHandler>::GetIfCreated())
        handler->m_PlatformName = FriendsPlatform().PlatformName;
}

cFacebookFriendsHandler& cFacebookFriendsHandler::Get()
{
    return *PlatformLib::Singleton<cFacebookFriendsHandler>::Get();
}

cFacebookFriendsHandler::cFacebookFriendsHandler()
    : PlatformLib::Service(Qv::PureString("cFacebookFriendsHandler"), true),
      m_PlatformName(FriendsPlatform().PlatformName)
{
    m_SignInHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                             Qv::Delegate<void(int)>::create<&cFacebookFriendsHandler::OnFacebookSignInStateChangedEvent>(this));
}

cFacebookFriendsHandler::~cFacebookFriendsHandler()
{
    m_SignInHandler.Unregister();
}

bool cFacebookFriendsHandler::OnWork(double)
{
    if (FriendsPlatform().Work)
        FriendsPlatform().Work(*this);
    return false;
}

void cFacebookFriendsHandler::OnFacebookSignInStateChangedEvent(int state)
{
    // Only a flag is set; several requests before it is cleared count as one.
    if (state != cFacebookHandler::SignedOut)
        m_RefreshRequested = true;
}

void cFacebookFriendsHandler::GetFriendList(Qv::DynamicArray<PlatformLib::OnlineID>& list) const
{
    list.removeAll();
    if (!m_Ready)
        return;
    for (int i = 0; i < m_Count && list.getCount() <= MaxFriends; ++i)
        list.add(m_Friends[i].m_ID);
}

bool cFacebookFriendsHandler::IsMyFriend(const PlatformLib::OnlineID& id) const
{
    return FindFriend(id) != nullptr;
}

const sFacebookFriend* cFacebookFriendsHandler::FindFriend(const PlatformLib::OnlineID& id) const
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Friends[i].m_ID.GetID() == id.GetID())
            return &m_Friends[i];
    return nullptr;
}

// Each digit adds four bits, high digit first, so eight fill a word exactly: "0000001f" reaches 1,
// then 1 * 16 + 15 = 31. Both letter cases give the same value. On a bad digit the words before it
// are already written, so the array must not be used after false.
bool cFacebookFriendsHandler::ParseDigest(const Qv::PureString& text, Qv::u32 words[8])
{
    if (text.length() != 64)
        return false;
    const char* c = text.chars();
    for (int w = 0; w < 8; ++w) {
        Qv::u32 value = 0;
        for (int i = 0; i < 8; ++i) {
            const char d = c[w * 8 + i];
            Qv::u32 nibble;
            if (d >= '0' && d <= '9')
                nibble = Qv::u32(d - '0');
            else if (d >= 'a' && d <= 'f')
                nibble = Qv::u32(d - 'a' + 10);
            else if (d >= 'A' && d <= 'F')
                nibble = Qv::u32(d - 'A' + 10);
            else
                return false;
            value = (value << 4) | nibble;
        }
        words[w] = value;
    }
    return true;
}

const sFacebookFriend* cFacebookFriendsHandler::FindFriendByHash(const Qv::PureString& digest) const
{
    Qv::u32 words[8];
    if (!ParseDigest(digest, words))
        return nullptr;
    return FindFriendByHash(words);
}

const sFacebookFriend* cFacebookFriendsHandler::FindFriendByHash(const Qv::u32 words[8]) const
{
    // Friends not yet matched to a game-server user are found too, as SetSocialFriends makes their
    // digests.
    for (int i = 0; i < m_Count; ++i) {
        bool same = true;
        for (int w = 0; w < 8 && same; ++w)
            same = m_Friends[i].m_Digest[w] == words[w];
        if (same)
            return &m_Friends[i];
    }
    return nullptr;
}

void cFacebookFriendsHandler::SetSocialFriends(const Qv::DynamicArray<Qv::String>& ids,
                                               const Qv::DynamicArray<Qv::String>& names)
{
    // Entries are reused in place, so pointers from an earlier FindFriend may then show other
    // friends.
    m_Count = 0;
    for (Qv::s32 i = 0; i < ids.getCount() && m_Count < MaxFriends; ++i) {
        sFacebookFriend& f = m_Friends[m_Count++];
        f.m_SocialID = ids[i];
        f.m_Name = i < names.getCount() ? names[i] : Qv::String();
        f.m_ID = PlatformLib::OnlineID(Qv::PureString(""), -1);
        f.m_UserData = nullptr;
        // For id "42" and platform name "abc" the hashed text is "42|abc". The name must be set
        // beforehand, or lookups by hash fail.
        Qv::String text;
        text.format(Qv::PureString("%n|%n"), Qv::FormatParameter(f.m_SocialID), Qv::FormatParameter(m_PlatformName));
        Qv::sha256(f.m_Digest, text.chars(), text.length());
    }
}

void cFacebookFriendsHandler::FinishRefresh()
{
    // Ready and version are set before the event, so listeners see the finished list and the
    // number they are given.
    m_Ready = true;
    ++m_Version;
    m_FriendsChangedEvent.Trigger(m_Version);
}

void cFacebookFriendsHandler::AddFriendForTest(const PlatformLib::OnlineID& id, const Qv::PureString& name)
{
    // An id already listed only gets the new name; when 100 friends are held, a new one is
    // ignored, yet the event still fires with the version unchanged.
    sFacebookFriend* entry = nullptr;
    for (int i = 0; i < m_Count; ++i)
        if (m_Friends[i].m_ID.GetID() == id.GetID())
            entry = &m_Friends[i];
    if (!entry && m_Count < MaxFriends) {
        entry = &m_Friends[m_Count++];
        *entry = sFacebookFriend();
        entry->m_ID = id;
    }
    if (entry)
        entry->m_Name = name;
    m_Ready = true;
    m_FriendsChangedEvent.Trigger(m_Version);
}

void cFacebookFriendsHandler::SetFriendExtraDataForTest(const PlatformLib::OnlineID& id, const Qv::PureString& bytes)
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Friends[i].m_ID.GetID() == id.GetID())
            m_Friends[i].m_UserData = PlatformLib::DataBuffer::Copy(bytes.chars(), bytes.length());
}

void cFacebookFriendsHandler::ResetForTest()
{
    m_State = 0;
    m_Ready = false;
    m_RefreshRequested = false;
    m_Failed = false;
    m_Version = 0;
    m_FriendListProcess = nullptr;
    m_Transaction = nullptr;
    // Resetting the entries drops their references to user data, which clearing the count alone
    // would keep.
    for (int i = 0; i < m_Count; ++i)
        m_Friends[i] = sFacebookFriend();
    m_Count = 0;
}

void cFacebookFriendsHandler::ClearFriendsForTest()
{
    // The entries and m_Ready stay; with count 0 no search reaches them.
    m_Count = 0;
    m_FriendsChangedEvent.Trigger(m_Version);
}
