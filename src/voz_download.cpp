/*
 * Fetches a data package over https, resumes an interrupted transfer, and swaps the result into a
 * cache folder from which it is loaded. stepPackageDownload is called again and again: the first
 * call starts a VOZDownloader, later calls poll its status, and on success the cached file is
 * loaded. The downloader works in callbacks of cUrlDriver: the reply is split into a binary
 * prefix, a text header and package bytes, and the bytes are appended to a ".tmp" file. That file
 * reaches its final name only after size, CRC, version and trial check. The address must be set
 * before a process is created.
 */
#include "voz_download.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "platform_glue.h"
#include "preview_table_info.h"
#include "voz_handler.h"

#include "base/filesystem.h"
#include "base/format.h"
#include "base/crc32.h"
#include "base/inputstream.h"

namespace {

// Returns a buffer holding one reference that the caller must release, or null when there is no
// folder, no file or a short read. The format's %n takes the folder.
PlatformLib::DataBuffer* loadCachedDownload(const char* format)
{
    const Qv::String folder = getRemoteDataPath();
    if (folder.isEmpty())
        return nullptr;
    Qv::String path;
    path.format(Qv::PureString(format), folder);
    Qv::InputStream* stream = Qv::fileSystem->eopen(path);
    if (!stream)
        return nullptr;
    Qv::s64 size = 0;
    PlatformLib::DataBuffer* buffer = nullptr;
    // The buffer's size is an int, so a larger file is refused before the cast could cut its
    // length.
    if (stream->getSize(size) && size >= 0 && size <= INT_MAX) {
        buffer = new PlatformLib::DataBuffer(int(size));
        buffer->AddRef();
        if (stream->read(buffer->GetData(), int(size)) != size) {
            // Gives up the reference just added, so a partly read buffer never leaves this
            // function.
            buffer->RemoveRef();
            buffer = nullptr;
        }
    }
    Qv::fileSystem->close(*stream);
    return buffer;
}

} // namespace


namespace {

Qv::String& endpointAddress()
{
    static Qv::String address;
    return address;
}

std::string toStd(const Qv::PureString& text)
{
    return std::string(text.chars() ? text.chars() : "", size_t(text.length() > 0 ? text.length() : 0));
}

// The partial package, opened for appending; made the owner's only.
FILE* openAppendPrivate(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The mode
    // given here counts only for a newly created file, hence the fchmod afterwards for one that
    // already exists.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    ::fchmod(fd, 0600);
    FILE* file = ::fdopen(fd, "ab");
    // fdopen takes over the descriptor only when it succeeds; on failure it must be closed here.
    if (!file)
        ::close(fd);
    return file;
}

bool isHttpsAddress(const std::string& address)
{
    static const char scheme[] = "https://";
    // The scheme alone has 8 characters and is refused too: at least one character must follow it.
    if (address.size() <= sizeof(scheme) - 1)
        return false;
    for (size_t i = 0; i < sizeof(scheme) - 1; ++i) {
        if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i])
            return false;
    }
    return true;
}

} // namespace

Qv::String GetVOZDataAddress()
{
    return endpointAddress();
}

void SetVOZDataAddress(const Qv::PureString& address)
{
    endpointAddress() = Qv::String(address);
}

// Environment variables replace the address and the CA file; an unset one leaves the present
// setting alone. Must run before cUpdateVOZDataProcess::Create, which reads the address.
void takeRemoteDataSettings()
{
    if (const char* address = std::getenv("ZORUZOZ_REMOTE_DATA_URL"))
        SetVOZDataAddress(Qv::PureString(address));
    if (const char* caFile = std::getenv("ZORUZOZ_CA_FILE"))
        cUrlDriver::Get().SetCaFile(Qv::PureString(caFile));
}

// Null means that no check is to be made, so the caller must test the result.
cUpdateVOZDataProcess* cUpdateVOZDataProcess::Create(int currentVersion)
{
    const std::string address = toStd(GetVOZDataAddress());
    if (address.empty())
        return nullptr;
    if (!isHttpsAddress(address)) {
        log_remote.log_(Qv::LogWarning, "the remote data address is not an https address; no check is made");
        return nullptr;
    }
    return new AppleUpdateVOZDataProcess(currentVersion);
}

// The address is held as a function, so it is read when a download starts and not when this
// constant is initialized.
const VOZDownloader::Target VOZDownloader::RemoteData = {"VOZData.qvp", VOZDownloader::RequestPath, &GetVOZDataAddress,
                                                          &VOZHandler::CheckPackageBytes};

AppleUpdateVOZDataProcess::~AppleUpdateVOZDataProcess()
{
    // Matters when the process is dropped midway; after a finished run stepPackageDownload has
    // already set the pointer to null.
    delete m_downloader;
}

bool AppleUpdateVOZDataProcess::OnWork(double)
{
    return stepPackageDownload(VOZDownloader::RemoteData, &loadCachedVoz, *this, m_step, m_downloader, m_CurrentVersion,
                               m_NewVersion, m_Data);
}

// Returns true when the work is over, with or without a new package. The caller keeps step,
// downloader and data between calls, and step must begin at 0.
bool stepPackageDownload(const VOZDownloader::Target& target, PlatformLib::DataBuffer* (*loadCached)(),
                         PlatformLib::Process& process, int& step, VOZDownloader*& downloader, int currentVersion,
                         int& newVersion, PlatformLib::PPtr<PlatformLib::DataBuffer>& data)
{
    if (step == 0) {
        downloader = new VOZDownloader(target);
        downloader->download(currentVersion);
        step = 1;
        return false;
    }
    // The work ended in an earlier call. As step stays 1, further calls do not start another
    // download.
    if (!downloader)
        return true;
    switch (downloader->GetStatus()) {
    case VOZDownloader::Failed:
        delete downloader;
        downloader = nullptr;
        process.SetError(-1);
        return true;
    case VOZDownloader::Finished: {
        const int announced = downloader->GetNewVersion();
        // "No new version" is reported as -1. The first test keeps that from counting as news when
        // currentVersion is lower still: with -2, -1 would otherwise pass as newer.
        if (announced >= 0 && announced > currentVersion) {
            PlatformLib::DataBuffer* buffer = loadCached();
            data = buffer;
            // If the cached file cannot be loaded, newVersion stays as it was and the process ends
            // without an error.
            if (buffer) {
                buffer->RemoveRef(); // the reference the loader gave
                newVersion = announced;
            }
        }
        delete downloader;
        downloader = nullptr;
        return true;
    }
    default:
        return false;
    }
}

VOZDownloader::~VOZDownloader()
{
    // The request's callbacks use this object and its file, so the request is cancelled before the
    // file is closed.
    stopDownload();
    closeFile();
}

// Starts one transfer. The counters of the reply's prefix are not reset here, so a downloader
// serves a single download; stepPackageDownload makes a new one for each.
void VOZDownloader::download(int currentVersion)
{
    m_config = Qv::Config();
    m_currentVersion = currentVersion;
    // Every early return below leaves this status, which the next poll turns into a process error.
    m_status = Failed;
    const std::string address = toStd(m_target.address());
    // No endpoint set (or not an https one): no request is made.
    if (!isHttpsAddress(address))
        return;
    const std::string folder = toStd(getRemoteDataPath());
    if (folder.empty())
        return;
    m_localPath = folder + "/" + m_target.fileName + ".tmp";
    std::error_code error;
    // Must be asked before the open, which creates the file.
    const bool existed = std::filesystem::exists(m_localPath, error);
    m_handle = openAppendPrivate(m_localPath);
    if (!m_handle) {
        log_remote.log_(Qv::LogError, "%n.tmp: cannot be opened for writing", Qv::PureString(m_target.fileName));
        return;
    }
    if (!existed)
        setSkipBackup(Qv::PureString(m_localPath.c_str()));
    // The position of a stream opened for appending need not be at the end before the first write,
    // so it is moved there for ftell to give the size.
    std::fseek(m_handle, 0, SEEK_END);
    m_fileSize = std::ftell(m_handle);
    if (m_fileSize < 0 || m_fileSize > PlatformLib::GetHttpBodyLimit()) {
        // Not a partial package of ours: start again from nothing.
        closeFile();
        deleteTemporaryFile();
        m_handle = openAppendPrivate(m_localPath);
        if (!m_handle)
            return;
        m_fileSize = 0;
    }

    char body[4096];
    // The offset is the size of the partial file. With version 7 and 4096 bytes kept, the request
    // says 7 and 4096, and the reply's package bytes must begin at byte 4096 because they are
    // appended as they come.
    std::snprintf(body, sizeof(body), "{\n\"version\": %d,\n\"offset\": %d\n}\n", currentVersion, int(m_fileSize));
    cUrlDriver::Request request;
    // The path is appended to the origin without doubling its slash.
    const std::string origin = !address.empty() && address.back() == '/' ? address.substr(0, address.size() - 1) : address;
    request.address = Qv::String(Qv::PureString((origin + m_target.requestPath).c_str()));
    request.post = true;
    request.body = body;
    request.contentType = "application/octet-stream";
    // A package takes longer than a short exchange; a cut one resumes.
    request.timeLimit = PlatformLib::GetHttpTimeLimit() * 20.0;
    request.onData = [this](const char* data, size_t size) { return didReceiveData(data, size); };
    m_status = Running;
    m_connection = cUrlDriver::Get().Start(request, [this](cUrlDriver::Reply& reply) {
        m_connection = 0;
        // didReceiveData may have failed the download already; its status and log message then
        // stand.
        if (m_status != Running)
            return;
        if (reply.result != 0)
            didFailWithError(reply.errorText);
        else if (reply.status < 200 || reply.status > 299)
            didFailWithError("HTTP status " + std::to_string(reply.status));
        else
            connectionDidFinishLoading();
    });
    if (!m_connection) {
        closeFile();
        m_status = Failed;
    }
}

void VOZDownloader::stopDownload()
{
    if (m_connection)
        cUrlDriver::Get().Cancel(m_connection);
    m_connection = 0;
}

// Takes the reply in pieces of any size. The layout is 8 little-endian bytes (magic number in the
// low half, header length in the high half), the header, then package bytes. One piece may end
// inside a part or span all three, so progress is kept in members and "at" marks what is used up.
// False means the download has failed.
bool VOZDownloader::didReceiveData(const char* data, size_t size)
{
    if (m_status != Running)
        return false;
    size_t at = 0;
    while (m_prefixLengthBytes < 8 && at < size) {
        // The first byte lands in bits 0 to 7, the eighth in bits 56 to 63. If bytes five to eight
        // are 2C 01 00 00, the header length is 300.
        m_prefixLength |= Qv::u64(static_cast<unsigned char>(data[at])) << (8 * m_prefixLengthBytes);
        ++m_prefixLengthBytes;
        ++at;
        if (m_prefixLengthBytes < 8)
            continue;
        if (Qv::u32(m_prefixLength) != Magic) {
            log_remote.log_(Qv::LogError, "remote data reply: wrong magic number; the download is cancelled");
            // Nothing of this reply has been written yet, so the partial file is kept for a later
            // resume.
            return failInReport(false);
        }
        m_prefixSize = size_t(m_prefixLength >> 32);
        if (m_prefixSize > MaxHeaderLength) {
            log_remote.log_(Qv::LogError, "remote data reply: header of %n bytes is too long; the download is cancelled",
                            Qv::u32(m_prefixSize));
            return failInReport(true);
        }
        m_prefix.reserve(m_prefixSize);
        // An empty header is complete at once, but it carries no status, so the download is
        // dropped at the end.
        m_prefixComplete = m_prefixSize == 0;
    }
    if (m_prefixLengthBytes < 8)
        return true;
    if (!m_prefixComplete && at < size) {
        // With a header of 300 bytes, 280 of them held and a piece of 100, 20 are taken here and
        // the other 80 go to the file.
        const size_t take = std::min(size - at, m_prefixSize - m_prefix.size());
        m_prefix.append(data + at, take);
        at += take;
        if (m_prefix.size() == m_prefixSize) {
            m_prefixComplete = true;
            Qv::TextFileMessages messages; // a bad header shows as a missing status
            if (!m_config.load(Qv::PureString(m_prefix.data(), Qv::s32(m_prefix.size())), messages))
                m_config = Qv::Config();
        }
    }
    if (at < size) {
        const size_t rest = size - at;
        // m_fileSize includes the bytes of earlier transfers, so the limit holds for the whole
        // package and not just for this reply.
        if (m_fileSize + static_cast<long long>(rest) > PlatformLib::GetHttpBodyLimit()) {
            log_remote.log_(Qv::LogError, "remote data reply: the package is too large; the download is cancelled");
            return failInReport(true);
        }
        if (!m_handle || std::fwrite(data + at, 1, rest, m_handle) != rest) {
            log_remote.log_(Qv::LogError, "%n.tmp: cannot be written; the download is cancelled",
                            Qv::PureString(m_target.fileName));
            return failInReport(true);
        }
        m_fileSize += static_cast<long long>(rest);
    }
    return true;
}

// Always returns false, so didReceiveData can pass the result straight on. The file is closed
// before it is removed.
bool VOZDownloader::failInReport(bool deleteFile)
{
    closeFile();
    if (deleteFile)
        deleteTemporaryFile();
    m_status = Failed;
    return false;
}

void VOZDownloader::connectionDidFinishLoading()
{
    // Closing flushes the buffered bytes; finishPackage reads the file again through its path and
    // would otherwise miss the last ones.
    closeFile();
    const Qv::PureString status = m_config.findNode(Qv::PureString("status"))
                                      ? m_config.findValue(Qv::PureString("status"))
                                      : Qv::PureString();
    bool failed = false;
    if (status == Qv::PureString("newVersion")) {
        failed = !finishPackage();
    } else if (status == Qv::PureString("noNewVersion")) {
        deleteTemporaryFile();
        m_newVersion = -1;
    } else {
        log_remote.log_(Qv::LogError, "remote data reply: no valid status; the download is dropped");
        failed = true;
    }
    m_status = Finished;
    if (failed) {
        deleteTemporaryFile();
        m_status = Failed;
    }
    m_connection = 0;
}

// Checks the complete file against the header and, when it is a newer
// package that passes the trial check, moves it into place. False on a
// failure; a good package that is not newer is no failure.
bool VOZDownloader::finishPackage()
{
    auto number = [this](const char* key, Qv::s64& value) {
        const Qv::ConfigNode* node = m_config.findNode(Qv::PureString(key));
        if (!node || !node->value.isText() || !node->value.getText().isS64())
            return false;
        value = node->value.getText().asS64();
        return true;
    };
    Qv::s64 size = 0, crc = 0, version = 0;
    // These bounds make the later casts lossless: crc must fit 32 unsigned bits and version a
    // positive int or zero.
    if (!number("size", size) || !number("crc", crc) || !number("version", version) || size <= 0 ||
        size > PlatformLib::GetHttpBodyLimit() || crc < 0 || crc > 0xFFFFFFFFll || version < 0 ||
        version > 0x7FFFFFFF) {
        log_remote.log_(Qv::LogError, "remote data reply: the header's size, crc or version is not valid");
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    std::FILE* file = std::fopen(m_localPath.c_str(), "rb");
    // Reads exactly the announced size. A longer file passes, and its surplus is cut off below.
    const bool complete = file && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file)
        std::fclose(file);
    if (!complete) {
        log_remote.log_(Qv::LogError, "%n.tmp: shorter than the package; the download is dropped",
                        Qv::PureString(m_target.fileName));
        return false;
    }
    // The CRC covers the bytes of earlier transfers too. If they belong to another package the sum
    // fails, the file is deleted by the caller, and the next download starts at offset 0.
    if (Qv::crc32(bytes.data(), Qv::s32(bytes.size())) != Qv::u32(crc)) {
        log_remote.log_(Qv::LogError, "%n.tmp: the CRC does not match; the download is dropped",
                        Qv::PureString(m_target.fileName));
        return false;
    }
    m_newVersion = int(version);
    // An equal version counts as not newer: with 7 held and 7 offered the file is dropped, and
    // stepPackageDownload leaves the cached copy unread.
    if (m_currentVersion >= m_newVersion) {
        deleteTemporaryFile();
        return true;
    }
    Qv::String reason;
    if (m_target.check && !m_target.check(bytes.data(), int(bytes.size()), reason)) {
        log_remote.log_(Qv::LogError, "downloaded %n: the package is refused (%n)", Qv::PureString(m_target.fileName),
                        reason);
        return false;
    }
    // Only the package's own bytes are kept.
    std::error_code error;
    std::filesystem::resize_file(m_localPath, static_cast<std::uintmax_t>(size), error);
    // One rename replaces the cached copy: until it, the last good one stays.
    const std::string cached = m_localPath.substr(0, m_localPath.size() - 4);
    std::filesystem::rename(m_localPath, cached, error);
    if (error) {
        log_remote.log_(Qv::LogError, "%n: the downloaded package cannot be moved into place",
                        Qv::PureString(m_target.fileName));
        deleteTemporaryFile();
    } else {
        setSkipBackup(Qv::PureString(cached.c_str()));
    }
    return true;
}

// Keeps the partial file, unlike most failures in the reply's content: its size becomes the offset
// of the next request.
void VOZDownloader::didFailWithError(const std::string& description)
{
    closeFile();
    log_remote.log_(Qv::LogWarning, "remote data download failed: %n", Qv::PureString(description.c_str()));
    m_status = Failed;
    m_connection = 0;
}

// May be called repeatedly, since the handle is cleared after closing.
void VOZDownloader::closeFile()
{
    if (m_handle)
        std::fclose(m_handle);
    m_handle = nullptr;
}

void VOZDownloader::deleteTemporaryFile()
{
    if (m_localPath.empty())
        return;
    std::error_code error;
    // The error_code form does not throw, and a file that is already gone is no problem.
    std::filesystem::remove(m_localPath, error);
}

// The name must match the fileName of VOZDownloader::RemoteData, or a finished download would not
// be found.
PlatformLib::DataBuffer* loadCachedVoz()
{
    return loadCachedDownload("%n/VOZData.qvp");
}

// Has the signature stepPackageDownload expects of its loadCached argument, and gives the caller
// one reference as loadCachedVoz does.
PlatformLib::DataBuffer* loadCachedPushData()
{
    return loadCachedDownload("%n/PushNotifData.qvp");
}
