#pragma once
// The table-file server on the HTTPS side: POST /dlc/ (the path the default
// remote data lists) with a JSON body
//   {"productId": "<name>" or ["<name>", ...], "offset": N, "fileSizeOnly": 0 or 1}
// answered by a framed reply: the magic 0xAF173990 and the header length
// (both u32 little-endian), the header text in the engine configuration
// format ("status", "size", "crc") and, for a file, its bytes from the
// offset on. A product is the package "<name>.qvp" of the content folder.
// A size query answers the sum of the sizes of the named packages; a file
// request answers the package's size, the CRC-32 of the whole file and its
// bytes. Status "ok" when served, "notfound" for an unknown package,
// "badrequest" for a body that is no such object.
//
// Settings make replies go out in tiny pieces, carry a wrong magic, a wrong
// CRC, a header length that no header has, or another status, so tests can
// play a misbehaving server.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace GameServerTool {

class ErrorReportForm;

constexpr const char* kTableFilesPath = "/dlc/";

struct TableFileSettings {
    // Bytes per write of the reply (0: all at once).
    size_t chunk = 0;
    bool wrongMagic = false;
    bool wrongCrc = false;
    // The header length field says 2^32 - 1 (no header follows).
    bool hugeHeaderLength = false;
    // Answered in place of "ok" when not empty.
    std::string status;
};

// What a request asked for, as the server read it.
struct TableFileRequest {
    std::vector<std::string> products;
    int64_t offset = 0;
    bool sizeOnly = false;
};

// Reads the JSON body (strings with every escape of JSON); false for
// anything that is not one object with a text or list of texts
// "productId" and numbers "offset" and (optional) "fileSizeOnly".
bool parseTableFileRequest(const std::string& body, TableFileRequest& request);

class TableFileContent {
public:
    explicit TableFileContent(std::string folder);

    void setSettings(const TableFileSettings& settings);
    TableFileSettings settings() const;
    // The requests received so far, as read (tests).
    std::vector<TableFileRequest> requests() const;

    // The whole reply to a body.
    std::string reply(const std::string& body);

    // Serves the path on the form (before the form starts).
    static void attach(ErrorReportForm& form, const std::shared_ptr<TableFileContent>& content);

private:
    std::string m_folder;
    mutable std::mutex m_mutex;
    TableFileSettings m_settings;
    std::vector<TableFileRequest> m_requests;
};

} // namespace GameServerTool
