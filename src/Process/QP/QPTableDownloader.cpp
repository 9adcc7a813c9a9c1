/*
 * Sends one POST per object to a table-file server and takes the framed reply apart as the bytes
 * arrive. startRequest hands the URL driver two callbacks: data goes through didReceiveData, which
 * collects the eight prefix bytes, then the header, and passes the rest to onFileData; the end
 * goes to connectionDidFinishLoading or didFailWithError. The size query needs only the header,
 * while the download appends the bytes to a temporary file and lets finishFile check and move it.
 * m_status ties the steps together, as data and endings count only while it is Running. The parse
 * state is not reset between requests, so an object serves one request.
 */
#include "Process/QP/QPTableDownloader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Process/PlatformLib/Net/DownloaderValidatorJob.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "base/bigtime.h"
#include "base/crc32.h"
#include "base/format.h"
#include "base/log.h"
#include "platform_glue.h"
#include "preview_table_info.h"
#include "table_info_holder.h"
#include "table_path.h"
#include "voz_handler.h"

extern Qv::Log log_store;

namespace {

const char* const kContentType = "application/octet-stream";

// A null pointer or a length of 0 or less gives an empty string, so callers need no check of their
// own.
std::string toStd(const Qv::PureString& text)
{
    return std::string(text.chars() ? text.chars() : "", size_t(text.length() > 0 ? text.length() : 0));
}

// The temporary file, opened for appending; made the owner's only.
std::FILE* openAppendPrivate(const std::string& path)
{
    // The mode 0600 counts only when the call creates the file; an existing one keeps its rights.
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and O_APPEND
    // puts each write at the end, which resuming relies on.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "ab");
    // fdopen takes over the descriptor only when it succeeds; after a failure it is still ours to
    // close.
    if (!file)
        ::close(fd);
    return file;
}

bool isHexDigest(const std::string& text)
{
    // A SHA-256 has 32 bytes, hence 64 hex digits. The cast to unsigned char is needed because
    // isxdigit is undefined for negative values, which a plain char can hold.
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

// --- the size query and the reply's frame

QPTableSizeDownloader::~QPTableSizeDownloader()
{
    // The driver's callbacks hold a bare this pointer, so a running request must be cancelled
    // before the object goes away.
    releaseConnection();
}

std::string QPTableSizeDownloader::JsonString(const Qv::PureString& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        // Unsigned, so that bytes from 0x80 up are not taken for control characters; UTF-8 text
        // passes through unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string QPTableSizeDownloader::PickServer()
{
    // Each line is sorted into one of four cases: a usable address is collected, a path without a
    // game server is noted, other text is warned about, and an empty line is passed over silently.
    std::vector<std::string> usable;
    for (const Qv::String& line : VOZHandler::Get().m_ContentServers) {
        // A path is on our game server's web side.
        Qv::String url;
        if (PlatformLib::ResolveServerAddress(line, url))
            usable.push_back(toStd(url));
        else if (PlatformLib::IsServerAddressEntry(line))
            log_store.log_(Qv::LogInfo, "table-file server \"%n\": no game server is named; it is skipped", line);
        else if (!line.isEmpty())
            log_store.log_(Qv::LogWarning, "table-file server \"%n\" is not an https address; it is skipped", line);
    }
    // No line: no request at all (there is nothing to pick from).
    if (usable.empty())
        return std::string();
    Qv::BigTime now;
    now.setToUptime();
    const double seconds = now.toFloatSeconds();
    const unsigned long long whole = seconds > 0 ? static_cast<unsigned long long>(seconds) : 0;
    // The choice changes with the second of the call: at an uptime of 125.7 seconds with three
    // usable lines, 125 % 3 = 2 picks the third. The list is not empty here, so the modulo cannot
    // divide by zero.
    return usable[static_cast<size_t>(whole % usable.size())];
}

void QPTableSizeDownloader::getTablesSize(const Qv::DynamicArray<int>& contextIds)
{
    m_config = Qv::Config();
    std::string names;
    for (const int contextId : contextIds) {
        // Unknown ids and entries without a package name are skipped. The comma is added only once
        // a name is already there, so a skipped first entry leaves no stray comma. If nothing is
        // left, the request still goes out with an empty list.
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        if (!entry)
            continue;
        const Qv::String name = entry->GetPackageName();
        if (name.isEmpty())
            continue;
        if (!names.empty())
            names += ",";
        names += JsonString(name);
    }
    const std::string body = "{\n\"productId\": [" + names + "],\"offset\": 0\n,\"fileSizeOnly\": 1\n}\n";
    m_done = 0;
    if (!startRequest(body, PlatformLib::GetHttpTimeLimit())) {
        m_status = Failed;
        return;
    }
    m_status = Running;
}

bool QPTableSizeDownloader::startRequest(const std::string& body, double timeLimit)
{
    // Both refusals come before m_body and m_status are touched; the caller turns the false into
    // its own failed state.
    if (body.size() > MaxBodyLength) {
        log_store.log_(Qv::LogError, "table-file request of %n bytes is too long; nothing is sent", Qv::u32(body.size()));
        return false;
    }
    const std::string server = PickServer();
    if (server.empty()) {
        log_store.log_(Qv::LogError, "no table-file server is listed; nothing is sent");
        return false;
    }
    m_body = body;
    cUrlDriver::Request request;
    request.address = Qv::String(Qv::PureString(server.c_str()));
    request.post = true;
    request.body = body;
    request.contentType = kContentType;
    request.timeLimit = timeLimit;
    request.stallSeconds = 60;
    request.onData = [this](const char* data, size_t size) { return didReceiveData(data, size); };
    // Set before the driver starts, because both callbacks ignore whatever reaches them in another
    // state.
    m_status = Running;
    m_connection = cUrlDriver::Get().Start(request, [this](cUrlDriver::Reply& reply) {
        // The id is cleared first, since the request is over and a later releaseConnection must
        // not cancel it. The status test then keeps the error of a transfer that already failed
        // while its data came in.
        m_connection = 0;
        if (m_status != Running)
            return;
        if (reply.result != 0)
            didFailWithError(reply.errorText);
        else if (reply.status < 200 || reply.status > 299)
            didFailWithError("HTTP status " + std::to_string(reply.status));
        else
            connectionDidFinishLoading();
    });
    return m_connection != 0;
}

void QPTableSizeDownloader::releaseConnection()
{
    // An id of 0 means that no request runs, so calling this twice is harmless.
    if (m_connection)
        cUrlDriver::Get().Cancel(m_connection);
    m_connection = 0;
}

void QPTableSizeDownloader::stopDownload()
{
    releaseConnection();
}

bool QPTableSizeDownloader::didReceiveData(const char* data, size_t size)
{
    if (m_status != Running)
        return false;
    size_t at = 0;
    // The prefix may arrive split over several calls, so the count and the value live in members.
    // Byte i is shifted left by 8 * i, which puts the magic into the low 32 bits and the header
    // length into the high ones: the length bytes 2C 01 00 00 give 300.
    while (m_prefixLengthBytes < 8 && at < size) {
        m_prefixLength |= Qv::u64(static_cast<unsigned char>(data[at])) << (8 * m_prefixLengthBytes);
        ++m_prefixLengthBytes;
        ++at;
        if (m_prefixLengthBytes < 8)
            continue;
        const Qv::u32 headerLength = Qv::u32(m_prefixLength >> 32);
        // An overlong header is no reply of ours either: nothing is made for it.
        if (Qv::u32(m_prefixLength) != Magic || headerLength > MaxHeaderLength) {
            log_store.log_(Qv::LogError, "table-file reply: wrong magic or header length %n; cancelled", headerLength);
            releaseConnection();
            m_status = Failed;
            onBadPrefix();
            return false;
        }
        // The length has passed the limit by now, so the reserve below stays within
        // MaxHeaderLength. A length of 0 completes the header at once and leaves m_config as it
        // was.
        m_prefixTarget = headerLength;
        m_prefix.reserve(m_prefixTarget);
        m_headerDone = m_prefixTarget == 0;
    }
    if (m_prefixLengthBytes < 8)
        return true;
    if (!m_headerDone && at < size) {
        // Takes no more than the header still lacks. With a target of 300 bytes, 292 held and a
        // piece of 20, 8 bytes finish the header and the other 12 go on to onFileData.
        const size_t take = std::min(size - at, m_prefixTarget - m_prefix.size());
        m_prefix.append(data + at, take);
        at += take;
        if (m_prefix.size() == m_prefixTarget) {
            m_headerDone = true;
            Qv::TextFileMessages messages; // a broken header reads as no status
            if (!m_config.load(Qv::PureString(m_prefix.data(), Qv::s32(m_prefix.size())), messages))
                m_config = Qv::Config();
            // The size is stored before the first file bytes are passed on, because onFileData
            // measures them against m_size. Without an "ok" and a valid size, m_size keeps its
            // former value.
            Qv::s64 total = 0;
            if (statusIsOk() && readSize(total))
                m_size = total;
        }
    }
    if (at < size)
        return onFileData(data + at, size - at);
    return true;
}

Qv::String QPTableSizeDownloader::statusText() const
{
    const Qv::ConfigNode* node = m_config.findNode(Qv::PureString("status"));
    if (!node || !node->value.isText())
        return Qv::String("none");
    // The server's word goes into the log only as a short plain word.
    const Qv::PureString text = node->value.getText();
    // Up to 32 letters, digits, underscores and hyphens pass: "not_found" is logged as it stands,
    // "not found" as "unreadable".
    bool plain = text.length() > 0 && text.length() <= 32;
    for (int i = 0; plain && i < text.length(); ++i) {
        const char c = text[i];
        plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }
    return Qv::String(plain ? text : Qv::PureString("unreadable"));
}

bool QPTableSizeDownloader::statusIsOk() const
{
    const Qv::ConfigNode* node = m_config.findNode(Qv::PureString("status"));
    return node && node->value.isText() && node->value.getText() == Qv::PureString("ok");
}

bool QPTableSizeDownloader::readSize(Qv::s64& size) const
{
    const Qv::ConfigNode* node = m_config.findNode(Qv::PureString("size"));
    // The parameter is written only on success, so a caller's value survives a missing,
    // non-numeric or negative size.
    if (!node || !node->value.isText() || !node->value.getText().isS64())
        return false;
    const Qv::s64 value = node->value.getText().asS64();
    if (value < 0)
        return false;
    size = value;
    return true;
}

void QPTableSizeDownloader::connectionDidFinishLoading()
{
    Qv::s64 total = 0;
    // A transfer that ended before its header was complete has no status in m_config and so ends
    // as Failed, even though the connection itself closed normally.
    if (statusIsOk() && readSize(total)) {
        m_size = total;
        m_status = Done;
    } else if (m_status == Running) {
        log_store.log_(Qv::LogWarning, "table-file size query: the server did not answer \"ok\" (status: %n)",
                       statusText());
        m_status = Failed;
    }
    m_connection = 0;
}

void QPTableSizeDownloader::didFailWithError(const std::string& description)
{
    m_status = Failed;
    m_localizedErrorMessage = description;
    log_store.log_(Qv::LogWarning, "table-file request failed: %n", Qv::PureString(description.c_str()));
    m_connection = 0;
}

// --- the file downloads

QPTableDownloader::~QPTableDownloader()
{
    // The request goes first so that no more data can arrive for a closed file. The temporary file
    // stays on disk, and a later object can resume from it.
    releaseConnection();
    closeFile();
}

void QPTableDownloader::downloadTable(const Qv::PureString& packageName, int contextId)
{
    mContextID = contextId;
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    // A table without a catalogue entry or preview gets an empty digest, which start refuses.
    const Qv::PureString digest =
        entry && entry->preview ? Qv::PureString(entry->preview->SHA256) : Qv::PureString("");
    start(packageName, contextId, digest);
}

void TableDownloader::downloadTable(const Qv::PureString& packageName)
{
    Qv::PureString digest("");
    // The first entry with that package name decides; null entries are passed over. No match
    // leaves the digest empty, and start then fails.
    for (const cPreviewTableInfo* preview : VOZHandler::Get().m_PreviewTableInfos)
        if (preview && preview->PackageName == packageName) {
            digest = Qv::PureString(preview->SHA256);
            break;
        }
    start(packageName, -1, digest);
}

void QPTableDownloader::start(const Qv::PureString& packageName, int contextId, const Qv::PureString& digest)
{
    (void)contextId;
    m_status = Failed;
    // The name forms a path: only a plain package name, inside the folder.
    const std::string fileName = toStd(packageName) + ".qvp";
    Qv::String finalPath;
    if (!isPlainPackageFileName(Qv::PureString(fileName.c_str())) ||
        !joinPackageFilePath(getLibraryPath(), Qv::PureString(fileName.c_str()), finalPath)) {
        log_store.log_(Qv::LogError, "table-file download: \"%n\" is not a plain package name", packageName);
        fail(-2, "DOWNLOAD_ERROR_GENERAL");
        return;
    }
    // The digest is checked before the disk is touched: finishFile compares the package with it at
    // the end, so a download without one could not succeed.
    m_digest = toStd(digest);
    if (!isHexDigest(m_digest)) {
        log_store.log_(Qv::LogError, "table-file download: %n has no published digest", packageName);
        fail(-2, "DOWNLOAD_ERROR_GENERAL");
        return;
    }
    // finishFile cuts exactly these four characters off again to get the final path, so the two
    // must change together.
    m_localPath = toStd(finalPath) + ".tmp";
    std::error_code error;
    // Asked before the open, which creates a missing file. Only a new file needs the backup mark
    // here; one left by an earlier attempt was marked when it was made.
    const bool existed = std::filesystem::exists(m_localPath, error);
    m_handle = openAppendPrivate(m_localPath);
    if (!m_handle) {
        log_store.log_(Qv::LogError, "%n.tmp: cannot be opened for writing", packageName);
        fail(-2, "DOWNLOAD_ERROR_GENERAL");
        return;
    }
    if (!existed)
        setSkipBackup(Qv::PureString(m_localPath.c_str()));
    // A stream opened for appending need not stand at the end before its first write, so without
    // the seek ftell could report 0 for a partial file. With 1000 bytes on disk, the request asks
    // for offset 1000 and m_done starts there.
    std::fseek(m_handle, 0, SEEK_END);
    const long offset = std::ftell(m_handle);
    m_done = offset > 0 ? offset : 0;

    std::string body = "{\n\"productId\": " + JsonString(packageName) + ",\n";
    body += "\"offset\": " + std::to_string(m_done) + "\n";
    if (!m_legacy)
        body += ",\"fileSizeOnly\": 0\n";
    body += "}\n";
    // A whole package gets twenty times the time limit of a size query.
    if (!startRequest(body, PlatformLib::GetHttpTimeLimit() * 20.0)) {
        closeFile();
        fail(-2, "DOWNLOAD_ERROR_GENERAL");
        return;
    }
    m_status = Running;
}

// The older form leaves m_ErrorCode alone, and a null key leaves the message key as it is.
void QPTableDownloader::fail(int code, const char* key)
{
    m_status = Failed;
    if (!m_legacy)
        m_ErrorCode = code;
    if (key)
        m_errorMessageKey = Qv::String(Qv::PureString(key));
}

void QPTableDownloader::stopDownload()
{
    // The partial file is closed but not removed, so a new object can go on from its length. The
    // status is left unchanged, so a polling owner must not wait for it to turn Failed.
    releaseConnection();
    closeFile();
    if (!m_legacy)
        m_ErrorCode = -1;
}

void QPTableDownloader::onBadPrefix()
{
    // didReceiveData has already cancelled the request and set the status; what remains is this
    // class's file and error values.
    closeFile();
    if (!m_legacy)
        m_ErrorCode = -3;
    m_errorMessageKey = Qv::String(Qv::PureString("DOWNLOAD_UNKNOWN_ERROR"));
}

bool QPTableDownloader::onFileData(const char* data, size_t size)
{
    // Only an "ok" reply carries the file; nothing beyond its size is kept.
    if (!statusIsOk() || m_done + Qv::s64(size) > m_size || !m_handle ||
        std::fwrite(data, 1, size, m_handle) != size) {
        log_store.log_(Qv::LogError, "table-file reply: unexpected or unwritable file bytes; cancelled");
        releaseConnection();
        closeFile();
        fail(-3, "DOWNLOAD_UNKNOWN_ERROR");
        return false;
    }
    m_done += Qv::s64(size);
    m_progress = m_size > 0 ? float(double(m_done) / double(m_size)) : 0.0f;
    // 995 of 1000 bytes already show as 1.0. A full bar is therefore no sign of success; only the
    // status Done says that the file passed its checks.
    if (m_progress > 0.99f)
        m_progress = 1.0f;
    return true;
}

void QPTableDownloader::connectionDidFinishLoading()
{
    // Closing first writes out the buffered bytes; finishFile reads the file through a second
    // handle and would otherwise find it short.
    closeFile();
    m_connection = 0;
    if (m_status != Running)
        return;
    if (!statusIsOk()) {
        log_store.log_(Qv::LogWarning, "table-file download: the server did not answer \"ok\" (status: %n)",
                       statusText());
        fail(-4, "DOWNLOAD_UNKNOWN_ERROR");
        return;
    }
    // A file that fails its checks is removed, as its length would otherwise become the offset of
    // the next attempt and the bad bytes would stay. The error paths before this one keep the
    // partial file.
    if (!finishFile()) {
        removeTemporaryFile();
        fail(-5, "DOWNLOAD_CORRUPT");
        return;
    }
    m_status = Done;
}

bool QPTableDownloader::finishFile()
{
    Qv::s64 size = 0;
    const Qv::ConfigNode* crcNode = m_config.findNode(Qv::PureString("crc"));
    if (!readSize(size) || !crcNode || !crcNode->value.isText() || !crcNode->value.getText().isS64()) {
        log_store.log_(Qv::LogError, "table-file download: the header has no size or crc");
        return false;
    }
    const Qv::s64 crc = crcNode->value.getText().asS64();
    std::FILE* file = std::fopen(m_localPath.c_str(), "rb");
    if (!file) {
        log_store.log_(Qv::LogError, "table-file download: the temporary file cannot be read");
        return false;
    }
    Qv::Crc32 running;
    std::vector<char> buffer(64 * 1024);
    Qv::s64 left = size;
    // Reads exactly the announced size in pieces: 150000 bytes are read as 65536, 65536 and 18928.
    // The check covers the resumed part too, and a short read leaves left above 0.
    while (left > 0) {
        const size_t want = size_t(std::min<Qv::s64>(left, Qv::s64(buffer.size())));
        const size_t got = std::fread(buffer.data(), 1, want, file);
        if (got != want)
            break;
        running.add(buffer.data(), Qv::s32(got));
        left -= Qv::s64(got);
    }
    std::fclose(file);
    // The range is tested before the cast, because 4294967296 would otherwise be cut to 0 and
    // could match.
    if (left > 0 || crc < 0 || crc > 0xFFFFFFFFll || running.getValue() != Qv::u32(crc)) {
        log_store.log_(Qv::LogError, "table-file download: the file is short or its CRC does not match");
        return false;
    }
    std::error_code error;
    // Bytes beyond the announced size are cut off before the digest is taken, since that covers
    // the whole file while the CRC covered only the first size bytes.
    std::filesystem::resize_file(m_localPath, std::uintmax_t(size), error);
    // The server's own checksum proves nothing about who made the file: it
    // must also be the package the remote data published.
    if (error || !PlatformLib::DownloadDigestMatches(Qv::PureString(m_localPath.c_str()),
                                                     Qv::PureString(m_digest.c_str()))) {
        log_store.log_(Qv::LogError, "table-file download: the file is not the published package");
        return false;
    }
    const std::string finalPath = m_localPath.substr(0, m_localPath.size() - 4);
    // The rename overwrites the error of this removal, so only the move itself decides about
    // success. Both come after the checks, so a bad download leaves an existing package in place.
    std::filesystem::remove(finalPath, error);
    std::filesystem::rename(m_localPath, finalPath, error);
    if (error) {
        log_store.log_(Qv::LogError, "table-file download: the package cannot be moved into place");
        return false;
    }
    setSkipBackup(Qv::PureString(finalPath.c_str()));
    return true;
}

void QPTableDownloader::didFailWithError(const std::string& description)
{
    // The base class stores the description and logs it; fail then adds the code and key. The
    // partial file is kept for resuming.
    closeFile();
    QPTableSizeDownloader::didFailWithError(description);
    // The older form keeps only the description.
    fail(-2, m_legacy ? nullptr : "DOWNLOAD_ERROR_GENERAL");
}

void QPTableDownloader::closeFile()
{
    if (m_handle)
        std::fclose(m_handle);
    // Cleared so that the many paths that close the file, the destructor among them, can follow
    // one another without closing it twice.
    m_handle = nullptr;
}

void QPTableDownloader::removeTemporaryFile()
{
    if (m_localPath.empty())
        return;
    std::error_code error;
    std::filesystem::remove(m_localPath, error);
}
