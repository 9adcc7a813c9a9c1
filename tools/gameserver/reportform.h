#pragma once
// The server's HTTPS side: the error-report form "/error_postback/error.php".
// Clients POST a JSON object of 17 text entries (names in a fixed order);
// the form checks it and stores it in its own SQLite database. It runs on
// cpp-httplib's threads with its own database connection, apart from the
// game loop. Reports hold account data: nothing of a body is logged.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace GameServerTool {

constexpr size_t kMaxReportBody = 64 * 1024; // larger bodies get 413
constexpr const char* kReportPath = "/error_postback/error.php";

// The entry names a report carries, in their order.
const std::vector<std::string>& errorReportNames();

// True when the body is one JSON object whose entries are exactly the 17
// names in order, each with a text value (escapes as JSON allows). Otherwise
// false with a short reason that quotes nothing of the body.
bool checkErrorReport(std::string_view body, std::string& reason);

class ErrorReportForm {
public:
    using LogFunction = std::function<void(const std::string&)>;

    explicit ErrorReportForm(LogFunction log);
    ~ErrorReportForm();
    ErrorReportForm(const ErrorReportForm&) = delete;
    ErrorReportForm& operator=(const ErrorReportForm&) = delete;

    // Opens (creating with mode 0600) the database, then listens with TLS
    // on host:port (0: a free port) with the certificate chain and key
    // files. False with one line naming the file or port in error.
    bool start(const std::string& host, int port, const std::string& certificateFile, const std::string& keyFile,
               const std::string& databaseFile, std::string& error);
    // Stops listening and waits for the form's threads; start may not follow.
    void stop();

    // Other content of the same HTTPS side: GET requests for paths that
    // start with the prefix (letters, digits, '/', '_' and '-') go to the
    // handler, which answers true with the body (200) or false (404). Set
    // before start; handlers run on the form's threads.
    using GetHandler = std::function<bool(const std::string& path, std::string& body)>;
    void addGetHandler(const std::string& prefix, GetHandler handler);
    // GET requests under the prefix (the same characters) answered by the
    // handler itself, with the whole request at hand.
    using RequestHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void addRequestHandler(const std::string& prefix, RequestHandler handler);
    // POST requests under the prefix (the same characters), answered by the
    // handler itself.
    void addPostHandler(const std::string& prefix, RequestHandler handler);

    int port() const;
    // The stored report bodies, oldest first (tests and tools).
    std::vector<std::string> storedReports() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace GameServerTool
