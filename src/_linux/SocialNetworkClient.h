#pragma once
// In place of the social network's client library, which this platform
// lacks: one active session with a state, a session cached in the data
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

    // --- the share and feed dialogs (SocialNetworkDialogs.cpp)
    struct ShareParameters {
        std::string name;
        std::string caption;
        std::string description;
        std::string link;
        std::string picture;
    };
    struct DialogError {
        int code = 0;
        std::string description;
    };
    // The dialog's result address (empty when none came) and its error (null
    // when none), in a later frame on the main thread.
    using DialogHandler = std::function<void(const std::string& resultAddress, const DialogError* error)>;
    bool CanPresentShareDialog(const ShareParameters& parameters) const;
    void PresentShareDialog(const ShareParameters& parameters, DialogHandler handler);
    // The dictionary holds "name", "caption", "description", "picture" and
    // "link".
    void PresentFeedDialog(const Parameters& dictionary, DialogHandler handler);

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
    // How the next dialogs end: posted (with the result address), closed by
    // the player (neither address nor error) or with the error. By default
    // they fail: the dialog is "not available".
    enum class DialogOutcome { Post, Close, Fail };
    void ScriptDialogs(DialogOutcome outcome, const std::string& resultAddress = std::string(), int errorCode = 0,
                       const std::string& errorText = std::string());
    // Whether the native share dialog can present (no by default).
    void SetShareDialogAvailable(bool available) { m_ShareDialogAvailable = available; }
    // The dictionaries of the feed dialogs and the parameters of the share
    // dialogs presented, oldest first.
    const std::vector<Parameters>& GetFeedDialogs() const { return m_FeedDialogs; }
    const std::vector<ShareParameters>& GetShareDialogs() const { return m_ShareDialogs; }
    // The dialogs answered so far (a test waits for them).
    int GetAnsweredDialogs() const { return m_AnsweredDialogs; }

private:
    void ResetDialogs();
    void AnswerDialog(DialogHandler handler);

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
    DialogOutcome m_DialogOutcome = DialogOutcome::Fail;
    std::string m_DialogResult;
    DialogError m_DialogError{1, "not available"};
    bool m_ShareDialogAvailable = false;
    std::vector<Parameters> m_FeedDialogs;
    std::vector<ShareParameters> m_ShareDialogs;
    int m_AnsweredDialogs = 0;
};

} // namespace SocialNetwork
