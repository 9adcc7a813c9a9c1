// The desktop's social-network client, in place of the social network's
// client library: its session, the cached session, graph and friends requests.
#include "_linux/SocialNetworkClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "Process/PlatformLib/Process.h"
#include "_linux/datafolder.h"
#include "base/log.h"

// The client's own log channel (identities and tokens never reach it).
Qv::Log log_socialclient(Qv::log, Qv::PureString("socialclient"), Qv::LogNotice);

namespace SocialNetwork {

namespace {

// Runs one answer in the frame after the request, as the platform's client
// calls back on the main thread.
class cSocialDelivery : public PlatformLib::Process {
public:
    // The callable is moved in, so whatever a handler's lambda captured, replies included, lives
    // inside this process until OnWork takes it out.
    explicit cSocialDelivery(std::function<void()> call)
        : PlatformLib::Process(Qv::PureString("SocialNetworkDelivery"), true), m_Call(std::move(call))
    {
    }
    bool OnWork(double) override
    {
        // Moved to a local first, so the captures outlive the call even if the handler leads to
        // this process being destroyed; no member is touched afterwards.
        std::function<void()> call = std::move(m_Call);
        if (call)
            call();
        return true;
    }

private:
    std::function<void()> m_Call;
};

// Appends the text as a quoted JSON string. The loop reads unsigned bytes on purpose: as signed
// chars, the bytes from 0x80 up in UTF-8 text would be negative and fall into the
// control-character branch. They are copied unchanged.
void AppendJSONText(std::string& out, const std::string& text)
{
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

// One line per field of the cache file: user id, first, middle and last
// name, email, token. A line break inside a field would split it; such
// fields are not kept.
bool OneLine(const std::string& s)
{
    return s.find('\n') == std::string::npos && s.find('\r') == std::string::npos;
}

} // namespace

Value Value::Text(std::string t)
{
    Value v;
    v.kind = Kind::Text;
    v.text = std::move(t);
    return v;
}

Value Value::Dictionary(std::vector<std::pair<std::string, Value>> e)
{
    Value v;
    v.kind = Kind::Dictionary;
    v.entries = std::move(e);
    return v;
}

Value Value::List(std::vector<Value> i)
{
    Value v;
    v.kind = Kind::List;
    v.items = std::move(i);
    return v;
}

// Linear search in which the first of duplicate keys wins. The pointer goes into entries, so it is
// valid only while this value lives and its entries stay unchanged.
const Value* Value::Find(const std::string& key) const
{
    if (kind != Kind::Dictionary)
        return nullptr;
    for (const auto& e : entries)
        if (e.first == key)
            return &e.second;
    return nullptr;
}

// A missing key, an entry that is not text and an empty text all give the same empty string;
// callers that must tell them apart need Find.
std::string Value::TextOf(const std::string& key) const
{
    const Value* v = Find(key);
    return v && v->kind == Kind::Text ? v->text : std::string();
}

// Recurses through nested values and writes entries in their stored order without spaces, for
// example {"data":[{"id":"7","name":"A B"}]}.
std::string Value::ToJSON() const
{
    std::string out;
    switch (kind) {
    case Kind::Text:
        AppendJSONText(out, text);
        break;
    case Kind::Dictionary:
        out += '{';
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i)
                out += ',';
            AppendJSONText(out, entries[i].first);
            out += ':';
            out += entries[i].second.ToJSON();
        }
        out += '}';
        break;
    case Kind::List:
        out += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i)
                out += ',';
            out += items[i].ToJSON();
        }
        out += ']';
        break;
    }
    return out;
}

Client& Client::Get()
{
    static Client client;
    return client;
}

Client::Client() = default;

std::string Client::CachePath() const
{
    const Qv::String folder = Qv::getDataFolder();
    return std::string(folder.chars(), size_t(folder.length())) + "/social_session.txt";
}

// Reads into a local identity and copies it out only on success, so the caller's value is
// untouched when false is returned.
bool Client::ReadCache(Identity& identity) const
{
    std::ifstream in(CachePath());
    if (!in)
        return false;
    Identity read;
    std::string* fields[] = {&read.userID, &read.firstName, &read.middleName, &read.lastName, &read.email,
                             &read.accessToken};
    // The order must match the one SetCachedSession writes. A file that ends early leaves the
    // remaining fields empty, and the token comes last, so a file cut before it is refused below.
    for (std::string* f : fields)
        if (!std::getline(in, *f))
            break;
    // Only the user id and the token are required; names and email may be blank lines.
    if (read.userID.empty() || read.accessToken.empty()) {
        log_socialclient.log_(Qv::LogWarning, "social network: the cached session is incomplete; not used");
        return false;
    }
    identity = read;
    return true;
}

// An identity without a user id means "forget the session" and deletes the file;
// CloseActiveSessionAndClearToken and Reset rely on this.
void Client::SetCachedSession(const Identity& identity)
{
    const std::string path = CachePath();
    if (identity.userID.empty()) {
        std::remove(path.c_str());
        return;
    }
    const std::string fields[] = {identity.userID, identity.firstName, identity.middleName, identity.lastName,
                                  identity.email,  identity.accessToken};
    std::string text;
    // Every field is checked before the file is opened, so a refused identity never leaves a
    // half-written file.
    for (const std::string& f : fields) {
        if (!OneLine(f)) {
            log_socialclient.log_(Qv::LogWarning, "social network: a session field spans lines; not cached");
            return;
        }
        text += f + "\n";
    }
    // Owner-only: the file holds the session's token.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The mode passed to open counts only when the file is created; the fchmod below narrows a
    // file that already existed.
    if (fd < 0) {
        log_socialclient.log_(Qv::LogWarning, "social network: the session could not be cached");
        return;
    }
    ::fchmod(fd, 0600);
    const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
    // A short write would leave a cut-off session for ReadCache to find, so the file is removed.
    if (written != static_cast<ssize_t>(text.size())) {
        std::remove(path.c_str());
        log_socialclient.log_(Qv::LogWarning, "social network: the session could not be cached");
    }
}

// Reads the file on every call, and an incomplete one logs its warning each time.
bool Client::HasCachedSession() const
{
    Identity unused;
    return ReadCache(unused);
}

bool Client::HasActiveSession() const
{
    return m_HasSession || HasCachedSession();
}

// The session in memory takes precedence over the cache file. 0 is returned both for a session
// just made by CreateActiveSession and for none at all; HasActiveSession tells them apart.
int Client::GetActiveSessionState() const
{
    if (m_HasSession)
        return m_State;
    return HasCachedSession() ? SessionCreatedTokenLoaded : 0;
}

// No pointer to the process is kept, so a queued answer cannot be withdrawn: closing the session
// or Reset does not stop it from arriving.
void Client::Deliver(std::function<void()> call)
{
    new cSocialDelivery(std::move(call));
}

// Opens from the cache file alone and never counts as a login screen. Without a usable file, a
// session already in memory is dropped too.
void Client::OpenActiveSession(const std::vector<std::string>&, SessionHandler handler)
{
    Identity cached;
    if (ReadCache(cached)) {
        m_HasSession = true;
        m_State = SessionOpen;
        m_Session = cached;
    } else {
        m_HasSession = false;
        m_State = SessionClosedLoginFailed;
        m_Session = Identity();
    }
    // Copied so that the handler gets this call's result even if m_State changes before delivery.
    const int state = m_State;
    Deliver([handler, state] {
        if (handler)
            handler(state);
    });
}

// Starts an empty session in state 0: HasActiveSession is true, yet there is no token and "me" is
// refused until one of the open calls succeeds. The cache file stays.
void Client::CreateActiveSession(const std::vector<std::string>&)
{
    m_HasSession = true;
    m_State = 0;
    m_Session = Identity();
}

void Client::CloseActiveSessionAndClearToken()
{
    m_HasSession = false;
    m_State = 0;
    m_Session = Identity();
    // Without removing the file, HasCachedSession would still be true and the next
    // OpenActiveSession would bring the session back.
    SetCachedSession(Identity());
}

// The result comes from ScriptLogin, and the state changes at once; only the handler waits for a
// later frame.
void Client::OpenActiveSessionWithLoginBehaviour(int, SessionHandler handler)
{
    ++m_LoginScreens;
    int state = SessionClosedLoginFailed;
    switch (m_Outcome) {
    case LoginOutcome::Accept:
        m_HasSession = true;
        m_Session = m_LoginIdentity;
        state = SessionOpen;
        SetCachedSession(m_LoginIdentity);
        break;
    case LoginOutcome::Refuse:
        break;
    case LoginOutcome::Error:
        log_socialclient.log_(Qv::LogWarning, "social network: the login failed");
        break;
    case LoginOutcome::Unavailable:
    default:
        log_socialclient.log_(Qv::LogNotice, "social network not available");
        break;
    }
    // Every outcome but Accept ends the session in memory, while the cache file is left alone.
    if (state != SessionOpen) {
        m_HasSession = false;
        m_Session = Identity();
    }
    m_State = state;
    Deliver([handler, state] {
        if (handler)
            handler(state);
    });
}

// Records the request, then looks for an answer in a fixed order: a scripted reply, the open
// session's own data for "me", and otherwise an error.
void Client::GraphRequest(const std::string& path, const Parameters* parameters, const std::string& method,
                          ReplyHandler handler)
{
    // Gives a record such as "GET me?fields=id,name"; values are added as they are, without URL
    // escaping.
    std::string record = method + " " + path;
    if (parameters && !parameters->empty()) {
        char separator = '?';
        for (const auto& p : *parameters) {
            record += separator + p.first + "=" + p.second;
            separator = '&';
        }
    }
    m_Requests.push_back(record);
    const Parameters asked = parameters ? *parameters : Parameters();
    // The first script with equal path, method and parameters wins and is not used up, so it
    // answers every repeat. Null parameters match a script with empty ones.
    for (const Scripted& s : m_Graph) {
        if (s.path != path || s.method != method || s.parameters != asked)
            continue;
        const bool error = s.error;
        // Copied because m_Graph may change before delivery. The handler receives a pointer to the
        // lambda's copy, valid only during the call.
        const Value reply = s.reply;
        Deliver([handler, error, reply] {
            if (handler)
                handler(error ? nullptr : &reply, error);
        });
        return;
    }
    if (path == "me" && m_HasSession && m_State == SessionOpen && !m_Session.userID.empty()) {
        // The fields asked for that the session knows.
        std::vector<std::pair<std::string, Value>> entries;
        const std::string fields = asked.count("fields") ? asked.at("fields") : std::string("id,name");
        size_t start = 0;
        while (start <= fields.size()) {
            // With "id,email" the first pass takes 0 to 2, the second 3 to 8, and start 9 ends the
            // loop. Clamping matters: npos + 1 would wrap to 0 and never end.
            const size_t end = std::min(fields.find(',', start), fields.size());
            const std::string f = fields.substr(start, end - start);
            std::string v;
            bool known = true;
            if (f == "id")
                v = m_Session.userID;
            else if (f == "name")
                v = m_Session.firstName + " " + m_Session.lastName;
            else if (f == "first_name")
                v = m_Session.firstName;
            else if (f == "middle_name")
                v = m_Session.middleName;
            else if (f == "last_name")
                v = m_Session.lastName;
            else if (f == "email" && !m_Session.email.empty())
                v = m_Session.email;
            else
                known = false;
            // Unknown fields and an empty email are left out of the reply rather than failing it;
            // an empty middle name is still sent as empty text.
            if (known)
                entries.emplace_back(f, Value::Text(v));
            start = end + 1;
        }
        const Value reply = Value::Dictionary(std::move(entries));
        Deliver([handler, reply] {
            if (handler)
                handler(&reply, false);
        });
        return;
    }
    Deliver([handler] {
        if (handler)
            handler(nullptr, true);
    });
}

// Needs no open session. An empty friends list is a successful reply with an empty "data" list,
// not an error.
void Client::RequestFriends(ReplyHandler handler)
{
    ++m_FriendsRequests;
    if (m_FriendsError) {
        Deliver([handler] {
            if (handler)
                handler(nullptr, true);
        });
        return;
    }
    std::vector<Value> data;
    for (const auto& f : m_Friends)
        data.push_back(Value::Dictionary({{"id", Value::Text(f.first)}, {"name", Value::Text(f.second)}}));
    const Value reply = Value::Dictionary({{"data", Value::List(std::move(data))}});
    Deliver([handler, reply] {
        if (handler)
            handler(&reply, false);
    });
}

// Does not look at the cache file: a cached token is returned only after OpenActiveSession has
// loaded it.
std::string Client::GetAccessToken() const
{
    return m_HasSession && m_State == SessionOpen ? m_Session.accessToken : std::string();
}

// Stays in force for every later login until scripted again or Reset. Accept needs an identity
// with a user id, since caching an empty one deletes the cache file.
void Client::ScriptLogin(LoginOutcome outcome, const Identity& identity)
{
    m_Outcome = outcome;
    m_LoginIdentity = identity;
}

void Client::ScriptGraphReply(const std::string& path, const std::string& method, const Parameters& parameters,
                              const Value& reply)
{
    m_Graph.push_back(Scripted{path, method, parameters, false, reply});
}

void Client::ScriptGraphError(const std::string& path, const std::string& method, const Parameters& parameters)
{
    // The empty value is only a filler; for an error GraphRequest hands the handler null.
    m_Graph.push_back(Scripted{path, method, parameters, true, Value()});
}

void Client::ScriptFriends(const std::vector<std::pair<std::string, std::string>>& friends)
{
    m_FriendsError = false;
    m_Friends = friends;
}

void Client::ScriptFriendsError()
{
    // The list is kept but not used until ScriptFriends clears the error.
    m_FriendsError = true;
}

// Also deletes the cache file on disk, so that a session from an earlier run cannot be opened
// afterwards.
void Client::Reset()
{
    ResetDialogs();
    SetCachedSession(Identity());
    m_HasSession = false;
    m_State = 0;
    m_Session = Identity();
    m_Outcome = LoginOutcome::Unavailable;
    m_LoginIdentity = Identity();
    m_Graph.clear();
    m_FriendsError = false;
    m_Friends.clear();
    m_DefaultApplicationID = "100000000000001";
    m_Requests.clear();
    m_FriendsRequests = 0;
    m_LoginScreens = 0;
}

} // namespace SocialNetwork
