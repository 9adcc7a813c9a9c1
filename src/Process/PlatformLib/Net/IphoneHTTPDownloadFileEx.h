#pragma once
// The download's back end on the program's one HTTP driver: one transfer at
// a time, its received pieces, completion and failure handed to the
// download on the main thread, inside the process manager's update.
//
// A reply with a status other than 200 or 206 fails the transfer. A range
// request answered with 200 (the whole file) restarts the temporary file
// from byte 0. After StopDownload, and once a new transfer has started,
// nothing more of the old one is reported.
#include <memory>

#include "Process/PlatformLib/Net/HTTPDownloadFileExBase.h"

namespace PlatformLib {

class IphoneHTTPDownloadFileEx : public HTTPDownloadFileExBase {
public:
    explicit IphoneHTTPDownloadFileEx(const sParams& params);
    ~IphoneHTTPDownloadFileEx() override;

    // Header lines are "Name: value"; post data that is not empty makes a
    // POST of it as "application/octet-stream", otherwise a GET.
    void StartDownload(const Qv::PureString& url, const Qv::DynamicArray<Qv::String>& headers,
                       const Qv::PureString& postData) override;
    void StopDownload() override;
    // There is no device backup to keep files out of here.
    void DisableBackup(const Qv::PureString& path) override;

    // The platform transfer's reports, handed on to the download.
    virtual void DownloaderReceiveid(const void* bytes, unsigned int count);
    virtual void DownloaderCompleted();
    virtual void DownloaderError();

    // Transfers that ended with no time limit: a stalled one fails after
    // this many seconds without a byte.
    static constexpr long StallSeconds = 30;

    // The header line as a field name and value: the text before the first
    // ':' and the text from two characters after it. False without a colon.
    static bool SplitHeaderLine(const Qv::PureString& line, std::string& name, std::string& value);

private:
    struct Downloader;
    std::shared_ptr<Downloader> m_Downloader;
};

} // namespace PlatformLib
