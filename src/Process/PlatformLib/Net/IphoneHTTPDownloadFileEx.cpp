/*
 * Runs one HTTP transfer for the download base class and turns the driver's callbacks into its
 * chunk, restart, completion and error calls. The callbacks share a small state object with the
 * download instead of holding the download itself. Its owner pointer is cleared when the transfer
 * ends or is stopped, so a late callback finds null and does nothing. Starting a transfer first
 * stops the previous one.
 */
#include "Process/PlatformLib/Net/IphoneHTTPDownloadFileEx.h"

#include <string>

#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "base/format.h"
#include "base/stdstring.h"

namespace PlatformLib {

// One transfer: it reports to its owner until it ends or is stopped.
struct IphoneHTTPDownloadFileEx::Downloader {
    IphoneHTTPDownloadFileEx* owner = nullptr;
    unsigned transfer = 0;
    bool ranged = false;
    bool statusFailed = false;
};

IphoneHTTPDownloadFileEx::IphoneHTTPDownloadFileEx(const sParams& params) : HTTPDownloadFileExBase(params) {}

IphoneHTTPDownloadFileEx::~IphoneHTTPDownloadFileEx()
{
    // Detaches the running transfer while this object is still whole, so that no callback reaches
    // a destroyed owner.
    StopDownload();
}

bool IphoneHTTPDownloadFileEx::SplitHeaderLine(const Qv::PureString& line, std::string& name, std::string& value)
{
    const std::string text = Qv::stdString(line);
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    name = text.substr(0, colon);
    // "Range: bytes=100-" has its colon at 5, so the value starts at 7 with "bytes=100-". The size
    // test keeps substr from throwing when the line ends at the colon.
    value = colon + 2 <= text.size() ? text.substr(colon + 2) : std::string();
    return true;
}

void IphoneHTTPDownloadFileEx::StartDownload(const Qv::PureString& url, const Qv::DynamicArray<Qv::String>& headers,
                                             const Qv::PureString& postData)
{
    StopDownload();
    auto downloader = std::make_shared<Downloader>();
    downloader->owner = this;
    m_Downloader = downloader;

    cUrlDriver::Request request;
    request.address = Qv::String(url);
    // A large file may take long: only a stall ends the transfer.
    request.timeLimit = 365.0 * 24 * 3600;
    request.stallSeconds = StallSeconds;
    for (Qv::s32 i = 0; i < headers.getCount(); ++i) {
        std::string name;
        std::string value;
        if (!SplitHeaderLine(headers[i], name, value))
            continue;
        // A line break would smuggle in another header.
        if ((name + value).find_first_of("\r\n") != std::string::npos || name.empty())
            continue;
        request.headerLines.push_back(name + ": " + value);
        // Remembered for the status callback, where a 200 means something different once a range
        // was asked for. The name is compared in exactly this case.
        if (name == "Range")
            downloader->ranged = true;
    }
    if (postData.length() > 0) {
        request.post = true;
        request.contentType = "application/octet-stream";
        request.body = Qv::stdString(postData);
    }
    request.onStatus = [downloader](long status) {
        if (status == 206 || status == 200) {
            // The body now starts at byte 0 instead of the requested offset, so the temporary file
            // must be restarted before the first piece is written.
            if (status == 200 && downloader->ranged && downloader->owner)
                downloader->owner->OnDownloadRestarted();
            return true;
        }
        // Kept so that the end handler reports the HTTP status, whatever result code the refused
        // transfer ends with.
        downloader->statusFailed = true;
        return false;
    };
    request.onData = [downloader](const char* data, size_t size) {
        if (!downloader->owner)
            return false;
        downloader->owner->DownloaderReceiveid(data, static_cast<unsigned int>(size));
        // The owner is read again because handling the piece may have called StopDownload, which
        // clears it; false then tells the driver to stop.
        return downloader->owner != nullptr;
    };
    // Log lines get the URL without its query, since transfer URLs carry the device id.
    const Qv::String shown = IphoneHTTP::WithoutQuery(url);
    downloader->transfer = cUrlDriver::Get().Start(request, [downloader, shown](cUrlDriver::Reply& reply) {
        downloader->transfer = 0;
        IphoneHTTPDownloadFileEx* owner = downloader->owner;
        if (!owner)
            return;
        // Detached before the report, because the owner may start its next transfer from inside
        // that call; the local pointer serves for the report.
        downloader->owner = nullptr;
        const bool statusOk = reply.status == 200 || reply.status == 206;
        if (reply.result == 0 && statusOk && !downloader->statusFailed) {
            owner->DownloaderCompleted();
            return;
        }
        const bool byStatus = reply.result == 0 || downloader->statusFailed;
        const std::string why = byStatus ? "HTTP status " + std::to_string(reply.status)
                                         : "transfer failed, code " + std::to_string(reply.result);
        log_download.log_(Qv::LogWarning, "DOWNLOAD ERROR: %n (%n)", Qv::String(why.c_str()), shown);
        owner->DownloaderError();
    });
    // An id of 0 means nothing was started, so the error is reported here, before StartDownload
    // returns.
    if (!downloader->transfer) {
        downloader->owner = nullptr;
        log_download.log_(Qv::LogWarning, "DOWNLOAD ERROR: the address is not a URL (%n)", shown);
        DownloaderError();
    }
}

void IphoneHTTPDownloadFileEx::StopDownload()
{
    if (!m_Downloader)
        return;
    // The member is emptied and the owner cleared before Cancel, so anything called during the
    // cancellation already sees a stopped download.
    std::shared_ptr<Downloader> downloader = std::move(m_Downloader);
    downloader->owner = nullptr;
    if (downloader->transfer) {
        const unsigned transfer = downloader->transfer;
        downloader->transfer = 0;
        cUrlDriver::Get().Cancel(transfer);
    }
}

void IphoneHTTPDownloadFileEx::DisableBackup(const Qv::PureString&) {}

void IphoneHTTPDownloadFileEx::DownloaderReceiveid(const void* bytes, unsigned int count)
{
    OnChunkReceived(bytes, count);
}

void IphoneHTTPDownloadFileEx::DownloaderCompleted()
{
    OnDownloadCompleted();
}

void IphoneHTTPDownloadFileEx::DownloaderError()
{
    // The download gets this fixed text; the status or transfer code goes to the log.
    OnDownloadError(Qv::PureString("DOWNLOAD_ERROR"));
}

} // namespace PlatformLib
