#pragma once
// The client of the table-file server's own protocol: one HTTPS POST of a
// short JSON request ("productId", "offset", "fileSizeOnly"), answered by a
// framed reply: the magic 0xAF173990 and the header length N (both 32-bit
// little-endian), N bytes of header text in the engine configuration format
// ("status", "size", "crc") and then the file's bytes from the requested
// offset on.
//
// QPTableSizeDownloader asks only for the total size of some tables;
// QPTableDownloader fetches one table package into "<Library>/<name>.qvp.tmp",
// resumes an interrupted transfer from that file's length, checks the whole
// file against the server's CRC-32 and the package's published SHA-256 and
// then moves it to "<name>.qvp"; TableDownloader is the older form of the
// same file download without a context id, error codes or "fileSizeOnly".
// The owner polls the status each frame; nobody is called back. Each request
// needs a new object.
//
// The server is a line of the remote data's "dlc_servers.txt", picked by the
// uptime in whole seconds modulo the number of usable lines; only https
// lines are used (certificates are always verified). Package names are plain
// package names (they form a path) and go into the body JSON-escaped. A
// header longer than 64 KiB counts as a wrong magic.
//
// Main thread only (the URL driver reports from its per-frame poll).
#include <cstdio>
#include <string>

#include "base/config.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class QPTableSizeDownloader {
public:
    enum Status { Idle = 0, Running = 1, Done = 2, Failed = 3 };
    static constexpr Qv::u32 Magic = 0xAF173990u;
    static constexpr Qv::u32 MaxHeaderLength = 65536;
    // The request body may not be longer.
    static constexpr size_t MaxBodyLength = 16384;

    QPTableSizeDownloader() = default;
    virtual ~QPTableSizeDownloader();
    QPTableSizeDownloader(const QPTableSizeDownloader&) = delete;
    QPTableSizeDownloader& operator=(const QPTableSizeDownloader&) = delete;

    // Asks for the total size of the tables (context ids; tables missing from
    // the catalogue are left out). Status 1, or 3 at once when no request can
    // be made.
    void getTablesSize(const Qv::DynamicArray<int>& contextIds);
    // Cancels and releases the running request; the status stays.
    virtual void stopDownload();

    // The transfer's reports (called by the URL driver; tests feed them).
    // didReceiveData answers false when the transfer is to end.
    bool didReceiveData(const char* data, size_t size);
    virtual void connectionDidFinishLoading();
    virtual void didFailWithError(const std::string& description);

    // The JSON string of a text: quoted, with quotes, backslashes and
    // control characters escaped.
    static std::string JsonString(const Qv::PureString& text);
    // The server the next request goes to ("dlc_servers.txt": https lines,
    // and paths on our game server's web side; picked by the uptime); empty
    // when there is none.
    static std::string PickServer();

    int m_status = Idle;
    Qv::s64 m_size = 0;
    Qv::s64 m_done = 0;
    Qv::Config m_config;
    // What the connection failure said.
    std::string m_localizedErrorMessage;

    // Read-outs for tests: the body last sent and the header buffer's room.
    const std::string& GetBody() const { return m_body; }
    size_t GetHeaderCapacity() const { return m_prefix.capacity(); }
    int GetPrefixLengthBytes() const { return m_prefixLengthBytes; }

protected:
    // Starts the POST of the body; false when it cannot be started.
    bool startRequest(const std::string& body, double timeLimit);
    // Called on a wrong magic (or an overlong header) after the request was
    // cancelled; the status is 3 already.
    virtual void onBadPrefix() {}
    // The bytes after the header (nothing for a size query); false ends the
    // transfer.
    virtual bool onFileData(const char*, size_t) { return true; }
    bool statusIsOk() const;
    // The header's "status" for the log: a short plain word, "none" or
    // "unreadable".
    Qv::String statusText() const;
    // The header's "size" (false when it is no number of at least 0).
    bool readSize(Qv::s64& size) const;
    void releaseConnection();

    unsigned m_connection = 0;
    int m_prefixLengthBytes = 0;
    Qv::u64 m_prefixLength = 0;
    std::string m_prefix;
    size_t m_prefixTarget = 0;
    bool m_headerDone = false;
    std::string m_body;
};

class QPTableDownloader : public QPTableSizeDownloader {
public:
    QPTableDownloader() = default;
    ~QPTableDownloader() override;

    // Fetches the package of that name for the table (status 1), or fails at
    // once (status 3): no usable server, a name that is no plain package
    // name, no published digest, a temporary file that cannot be opened.
    void downloadTable(const Qv::PureString& packageName, int contextId);
    // Also sets the error code -1.
    void stopDownload() override;

    void connectionDidFinishLoading() override;
    void didFailWithError(const std::string& description) override;

    int mContextID = -1;
    int m_ErrorCode = -1;
    float m_progress = 0.0f;
    std::string m_localPath;
    Qv::String m_errorMessageKey;

protected:
    // The older form: no context id, no error codes, no "fileSizeOnly".
    explicit QPTableDownloader(bool legacy) : m_legacy(legacy) {}
    void start(const Qv::PureString& packageName, int contextId, const Qv::PureString& digest);
    void onBadPrefix() override;
    bool onFileData(const char* data, size_t size) override;
    void fail(int code, const char* key);
    void closeFile();
    void removeTemporaryFile();
    // The finished file's checks and the move into place.
    bool finishFile();

    bool m_legacy = false;
    std::FILE* m_handle = nullptr;
    std::string m_digest;
};

class TableDownloader : public QPTableDownloader {
public:
    TableDownloader() : QPTableDownloader(true) {}
    // Fetches the package of that name (its digest is the published one of
    // the remote data's table that has that package name).
    void downloadTable(const Qv::PureString& packageName);
};
