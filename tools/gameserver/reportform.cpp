/*
 * Takes error reports over HTTPS, checks them strictly and keeps the accepted ones in a SQLite
 * table. Handlers are added first, since start copies them into the server's routes; start then
 * opens the database, loads the certificate, binds the port and hands the listening to a thread. A
 * POST to the report path goes through checkErrorReport, which reads the body with FlatJson and
 * compares the names, and then into the table. The database connection is shared by the request
 * threads and storedReports, so both take the same mutex. The destructor stops the server before
 * the connection is closed.
 */
#include "reportform.h"

#include "crypto.h"

#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

#include <httplib.h>

namespace GameServerTool {

const std::vector<std::string>& errorReportNames()
{
    // Built once, on the first call, and C++ makes that first use thread-safe for the request
    // threads. checkErrorReport takes both the expected count and the order from this list, so a
    // change here changes which bodies are accepted.
    static const std::vector<std::string> names = {
        "ReportVersion", "GameServerURL", "DeviceName",      "Platform",  "OSVersion",    "DeviceID",
        "UserID",        "UserName",      "TitleID",         "TitleVersion", "MetricVersion", "AuthID",
        "AuthType",      "ConnectionState", "Operation",     "ErrorMessage", "Details",
    };
    return names;
}

namespace {

// A strict reader of one flat JSON object of text values.
class FlatJson {
public:
    // Only a view is kept: the text must outlive the reader. A reader serves one read, as m_pos is
    // not set back.
    explicit FlatJson(std::string_view text) : m_text(text) {}

    // Walks the text once, left to right, without backing up. Entries are appended as they are
    // met, repeated names included, and those read before an error stay in the vector, so the
    // caller must ignore it when the result is false.
    bool read(std::vector<std::pair<std::string, std::string>>& entries, std::string& reason)
    {
        skipBlanks();
        if (!take('{'))
            return fail(reason, "not an object");
        skipBlanks();
        // An empty object is well-formed here; it is the entry count in checkErrorReport that
        // refuses it.
        if (take('}'))
            return end(reason);
        for (;;) {
            std::string key;
            std::string value;
            skipBlanks();
            if (!string(key))
                return fail(reason, "bad name");
            skipBlanks();
            if (!take(':'))
                return fail(reason, "missing colon");
            skipBlanks();
            if (!string(value))
                return fail(reason, "value is not a text");
            entries.emplace_back(std::move(key), std::move(value));
            skipBlanks();
            // After a comma the loop demands another name, so a trailing comma as in {"a":"b",}
            // ends as "bad name".
            if (take(','))
                continue;
            if (take('}'))
                return end(reason);
            return fail(reason, "missing comma");
        }
    }

private:
    bool end(std::string& reason)
    {
        skipBlanks();
        // Only blanks may follow the closing brace; a second object or stray text makes the whole
        // body invalid.
        return m_pos == m_text.size() ? true : fail(reason, "bytes after the object");
    }
    static bool fail(std::string& reason, const char* why)
    {
        reason = why;
        return false;
    }
    void skipBlanks()
    {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }
    bool take(char c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    static int hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    // Keeps escapes as they stand: the form checks, it does not decode.
    bool string(std::string& out)
    {
        if (!take('"'))
            return false;
        while (m_pos < m_text.size()) {
            // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
            // negative, fall under the 0x20 test below and be refused as a control character.
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos++]);
            if (c == '"')
                return true;
            // JSON does not allow raw control characters inside a string; a line break has to come
            // as an escape.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char e = m_text[m_pos++];
            if (e == 'u') {
                // m_pos already stands behind the 'u', so four more bytes must exist before the
                // loop below may index them.
                if (m_pos + 4 > m_text.size())
                    return false;
                for (int i = 0; i < 4; ++i)
                    if (hex(m_text[m_pos + static_cast<size_t>(i)]) < 0)
                        return false;
                m_pos += 4;
                // One placeholder stands for the whole escape, whatever its code point. That
                // suffices because values are not looked at later, and the stored body is the
                // original text.
                out.push_back('?');
            } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
                       e == 't') {
                out.push_back(e);
            } else {
                return false;
            }
        }
        return false;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

// Syntax comes first, then the count, then the names, so that indexing entries by the position in
// names stays in range. Sixteen good entries give "expected 17 entries, found 16"; a wrong first
// name is reported as entry 1, not 0.
bool checkErrorReport(std::string_view body, std::string& reason)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (!FlatJson(body).read(entries, reason))
        return false;
    const std::vector<std::string>& names = errorReportNames();
    if (entries.size() != names.size()) {
        reason = "expected " + std::to_string(names.size()) + " entries, found " + std::to_string(entries.size());
        return false;
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (entries[i].first != names[i]) {
            reason = "entry " + std::to_string(i + 1) + " is not " + names[i];
            return false;
        }
    return true;
}

// The state behind the form. The routes and the listening thread hold a raw pointer to it, so it
// must stay alive until stop has joined that thread.
struct ErrorReportForm::Impl {
    LogFunction log;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    mutable std::mutex dbMutex;
    sqlite3* db = nullptr;
    int port = 0;
    std::vector<std::pair<std::string, GetHandler>> getHandlers;
    std::vector<std::pair<std::string, RequestHandler>> requestHandlers;
    std::vector<std::pair<std::string, RequestHandler>> postHandlers;

    ~Impl()
    {
        // Also covers a start that failed after the open call, since SQLite usually hands out a
        // handle even when opening fails, and that handle has to be closed.
        if (db)
            sqlite3_close(db);
    }

    bool store(const std::string& body)
    {
        // Held from prepare to finalize, so an insert and a reading by storedReports do not
        // interleave on the one connection.
        std::lock_guard<std::mutex> lock(dbMutex);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO error_reports(received, body) VALUES(strftime('%s','now'), ?1)", -1,
                               &statement, nullptr) != SQLITE_OK)
            return false;
        // The length is passed explicitly, so the text need not end at a zero byte, and
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text(statement, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return ok;
    }

    // Runs on a server thread. The client gets 400 for a malformed report and 500 when the insert
    // fails, so "stored" is only answered once the row is in.
    void handle(const httplib::Request& request, httplib::Response& response)
    {
        std::string reason;
        if (!checkErrorReport(request.body, reason)) {
            log("error report refused: " + reason);
            response.status = 400;
            response.set_content("refused\n", "text/plain");
            return;
        }
        if (!store(request.body)) {
            log("error report not stored: the database refused it");
            response.status = 500;
            return;
        }
        response.status = 200;
        response.set_content("stored\n", "text/plain");
    }
};

ErrorReportForm::ErrorReportForm(LogFunction log) : m_impl(new Impl())
{
    // An empty function is replaced by one that does nothing, which lets handle call log without
    // testing it.
    m_impl->log = log ? std::move(log) : [](const std::string&) {};
}

ErrorReportForm::~ErrorReportForm()
{
    stop();
}

bool ErrorReportForm::start(const std::string& host, int port, const std::string& certificateFile,
                            const std::string& keyFile, const std::string& databaseFile, std::string& error)
{
    Impl* impl = m_impl.get();
    // Created owner-only before SQLite opens it.
    if (!makePrivateFile(databaseFile)) {
        error = databaseFile + ": cannot be created";
        return false;
    }
    // SQLITE_OPEN_CREATE is left out on purpose: the file must already exist with the owner-only
    // mode given above. FULLMUTEX serialises use of the connection, and the busy timeout waits up
    // to 2 seconds for a lock held by another connection.
    if (sqlite3_open_v2(databaseFile.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_busy_timeout(impl->db, 2000) != SQLITE_OK ||
        sqlite3_exec(impl->db,
                     "CREATE TABLE IF NOT EXISTS error_reports(id INTEGER PRIMARY KEY, received INTEGER, body TEXT)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = databaseFile + ": not a usable database";
        return false;
    }

    impl->server.reset(new httplib::SSLServer(certificateFile.c_str(), keyFile.c_str()));
    if (!impl->server->is_valid()) {
        error = certificateFile + ": the certificate or its key cannot be used";
        return false;
    }
    // Address reuse only: a port another listener holds must stay refused.
    impl->server->set_socket_options([](socket_t sock) {
        // SO_REUSEADDR lets a restarted server bind while old connections are still in TIME_WAIT.
        // SO_REUSEPORT would let two listeners share the port.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    impl->server->set_payload_max_length(kMaxReportBody);
    // One request per connection, so a client cannot hold a worker thread by keeping its
    // connection open.
    impl->server->set_keep_alive_max_count(1);
    impl->server->Post(kReportPath,
                       [impl](const httplib::Request& request, httplib::Response& response) {
                           impl->handle(request, response);
                       });
    // The library tries routes in the order they were added. The report path is registered first,
    // so a POST prefix that also covers it does not take its requests.
    for (const auto& [prefix, handler] : impl->getHandlers) {
        // A named copy is needed because a C++17 lambda cannot capture a structured binding.
        GetHandler serve = handler;
        impl->server->Get(prefix + ".*", [serve](const httplib::Request& request, httplib::Response& response) {
            std::string body;
            if (!serve(request.path, body)) {
                response.status = 404;
                return;
            }
            response.status = 200;
            response.set_content(body, "application/octet-stream");
        });
    }
    for (const auto& [prefix, handler] : impl->requestHandlers)
        impl->server->Get(prefix + ".*", handler);
    for (const auto& [prefix, handler] : impl->postHandlers)
        impl->server->Post(prefix + ".*", handler);
    // Binding happens here and not on the thread, so a port in use is reported to the caller and
    // port() is known when start returns.
    if (port == 0) {
        impl->port = impl->server->bind_to_any_port(host.c_str());
    } else {
        impl->port = impl->server->bind_to_port(host.c_str(), port) ? port : -1;
    }
    if (impl->port <= 0) {
        impl->port = 0;
        error = "HTTPS port " + std::to_string(port) + " on " + host + ": cannot listen";
        return false;
    }
    impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // Waits at most about 1 second (500 times 2 ms) for the thread to begin accepting. Running out
    // of time is not an error, as the port is already bound.
    for (int i = 0; i < 500 && !impl->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

// May be called repeatedly, or after a start that failed early: a missing server and a thread that
// was not started are both skipped. The server is stopped before the join, because the thread only
// ends when listening does.
void ErrorReportForm::stop()
{
    if (m_impl->server)
        m_impl->server->stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

namespace {

// The prefix becomes the front of a route pattern: only characters that
// stand for themselves there.
bool isRoutePrefix(const std::string& prefix)
{
    // start appends ".*" to the prefix, so "/files/" becomes "/files/.*". A '.' in the prefix
    // would match any character there, which is why "/a.b" is refused.
    return !prefix.empty() &&
           prefix.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/_-") ==
               std::string::npos;
}

} // namespace

void ErrorReportForm::addGetHandler(const std::string& prefix, GetHandler handler)
{
    // A refused prefix is dropped without a message; requests for it then find no route.
    if (!isRoutePrefix(prefix))
        return;
    m_impl->getHandlers.emplace_back(prefix, std::move(handler));
}

void ErrorReportForm::addRequestHandler(const std::string& prefix, RequestHandler handler)
{
    if (!isRoutePrefix(prefix))
        return;
    m_impl->requestHandlers.emplace_back(prefix, std::move(handler));
}

void ErrorReportForm::addPostHandler(const std::string& prefix, RequestHandler handler)
{
    if (!isRoutePrefix(prefix))
        return;
    m_impl->postHandlers.emplace_back(prefix, std::move(handler));
}

int ErrorReportForm::port() const
{
    // 0 until a port was bound, also after a failed bind; with a requested port of 0 it is the one
    // the system chose.
    return m_impl->port;
}

std::vector<std::string> ErrorReportForm::storedReports() const
{
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(m_impl->dbMutex);
    if (!m_impl->db)
        return out;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_impl->db, "SELECT body FROM error_reports ORDER BY id", -1, &statement, nullptr) !=
        SQLITE_OK)
        return out;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        // Asked after sqlite3_column_text, so the size is that of the text form just fetched.
        const int size = sqlite3_column_bytes(statement, 0);
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "", static_cast<size_t>(size));
    }
    sqlite3_finalize(statement);
    return out;
}

} // namespace GameServerTool
