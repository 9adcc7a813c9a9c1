#pragma once
// Stand-in of the platform's social-network client (there is none on this
// platform): one active session with a state, a session cached in the data
// folder for restore logins, graph requests and the friends request. Every
// answer comes in a later frame on the main thread, through the process
// manager, as the platform's client delivers it.
//
// Tests script what the social network answers: the outcome of a login (the
// identity, a refusal, an error), a cached session, graph replies per path,
// method and parameters, and the friend list. By default nothing is cached,
// a login ends unconnected with one log line, a graph request fails and the
// friend list is empty.
//
// Main thread only. Identities and tokens never reach the log.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SocialNetwork {

// A reply value: a text, a dictionary or a list.
struct Value {
    enum class Kind { Text, Dictionary, List };
    Kind kind = Kind::Dictionary;
    std::string text;
    std::vector<std::pair<std::string, Value>> entries;
    std::vector<Value> items;

    static Value Text(std::string t);
    static Value Dictionary(std::vector<std::pair<std::string, Value>> e);
    static Value List(std::vector<Value> i);
    // The entry of a dictionary, or null.
    const Value* Find(const std::string& key) const;
    // The text of the dictionary's entry; empty when missing or no text.
    std::string TextOf(const std::string& key) const;
    // The JSON form, texts escaped as RFC 8259 asks.
    std::string ToJSON() const;
};

using Parameters = std::map<std::string, std::string>;
// The reply, or null with an error.
using ReplyHandler = std::function<void(const Value* reply, bool error)>;
using SessionHandler = std::function<void(int state)>;

// Session states the program acts on.
enum : int {
    SessionCreatedTokenLoaded = 1,
    SessionClosedLoginFailed = 257,
    SessionOpen = 513,
};

struct Identity {
    std::string userID;
    std::string firstName;
    std::string middleName;
    std::string lastName;
    std::string email;
    std::string accessToken;
};

class Client {
public:
    static Client& Get();

    // --- the platform's operations
    bool HasActiveSession() const;
    int GetActiveSessionState() const;
    // Opens the active session without a login screen: the cached session,
    // if any (state 513), else 257.
    void OpenActiveSession(const std::vector<std::string>& permissions, SessionHandler handler);
    // Makes a new active session (state 0) with the permissions.
    void CreateActiveSession(const std::vector<std::string>& permissions);
    // Closes the active session and forgets its token, the cached one too.
    void CloseActiveSessionAndClearToken();
    // Opens the active session with a login screen, whose outcome the test
    // scripted; a successful one is cached for later restores.
    void OpenActiveSessionWithLoginBehaviour(int behaviour, SessionHandler handler);
    // "me" is answered from the session's identity (the fields asked for)
    // unless a reply is scripted for it.
    void GraphRequest(const std::string& path, const Parameters* parameters, const std::string& method,
                      ReplyHandler handler);
    // {"data": [{"id", "name"}...]}.
    void RequestFriends(ReplyHandler handler);
    std::string GetAccessToken() const;
    std::string GetDefaultApplicationID() const { return m_DefaultApplicationID; }

    // --- tests
    enum class LoginOutcome { Unavailable, Accept, Refuse, Error };
    void ScriptLogin(LoginOutcome outcome, const Identity& identity = Identity());
    // Writes the cached session (the data folder, owner-only); an empty user
    // id removes it.
    void SetCachedSession(const Identity& identity);
    bool HasCachedSession() const;
    void ScriptGraphReply(const std::string& path, const std::string& method, const Parameters& parameters,
                          const Value& reply);
    void ScriptGraphError(const std::string& path, const std::string& method, const Parameters& parameters);
    void ScriptFriends(const std::vector<std::pair<std::string, std::string>>& friends);
    void ScriptFriendsError();
    void SetDefaultApplicationID(const std::string& id) { m_DefaultApplicationID = id; }
    // The graph requests asked for, "METHOD path" with "?k=v&..." when there
    // were parameters.
    const std::vector<std::string>& GetRequests() const { return m_Requests; }
    int GetFriendsRequests() const { return m_FriendsRequests; }
    int GetLoginScreens() const { return m_LoginScreens; }
    // Back to the defaults (the cached session is removed).
    void Reset();

private:
    Client();
    std::string CachePath() const;
    bool ReadCache(Identity& identity) const;
    void Deliver(std::function<void()> call);

    struct Scripted {
        std::string path;
        std::string method;
        Parameters parameters;
        bool error = false;
        Value reply;
    };

    bool m_HasSession = false;
    int m_State = 0;
    Identity m_Session;
    LoginOutcome m_Outcome = LoginOutcome::Unavailable;
    Identity m_LoginIdentity;
    std::vector<Scripted> m_Graph;
    bool m_FriendsError = false;
    std::vector<std::pair<std::string, std::string>> m_Friends;
    std::string m_DefaultApplicationID = "100000000000001";
    std::vector<std::string> m_Requests;
    int m_FriendsRequests = 0;
    int m_LoginScreens = 0;
};

} // namespace SocialNetwork
