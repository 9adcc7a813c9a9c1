#pragma once
// The check for a newer remote data package: a process the remote data
// handler starts at most once an hour. It asks the remote data endpoint
// (HTTPS, an address from the settings) whether a package newer than the
// current version exists; a newer one is downloaded into the remote data
// folder (never the library folder, which the table scan reads) and read
// back as the process's data.
//
// The exchange is one POST of {"version": N, "offset": K}; the reply is a
// magic number, the length of a header text (engine configuration format:
// "status", "size", "crc", "version") and the package bytes from the offset
// on. A download cut short leaves "VOZData.qvp.tmp", and the next check asks
// only for the rest. A complete package must match its CRC and pass its
// trial check before one rename makes it "VOZData.qvp"; a package that
// fails either is deleted, never resumed.
#include <cstdio>
#include <string>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/config.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

// The remote data endpoint's address, "https://host[:port]" (the request
// path is appended). Empty (the default): no check makes a request; an
// address that is not "https:" is never asked either. Certificates are
// checked against the system's authorities and the network layer's CA file.
Qv::String GetVOZDataAddress();
void SetVOZDataAddress(const Qv::PureString& address);
// The settings of the remote data check from the environment:
// ZORUZOZ_REMOTE_DATA_URL, the endpoint's address, and ZORUZOZ_CA_FILE, a
// certificate authority file (PEM) that HTTPS requests trust besides the
// system's. A setting that is not set leaves its value as it is.
void takeRemoteDataSettings();

class cUpdateVOZDataProcess : public PlatformLib::Process {
public:
    explicit cUpdateVOZDataProcess(int currentVersion)
        : PlatformLib::Process(Qv::PureString("UpdateVOZDataProcess"), true),
          m_CurrentVersion(currentVersion),
          m_NewVersion(currentVersion)
    {
    }

    // The platform's check process for the current version, started; null
    // when no usable endpoint address is set (then no request is made).
    static cUpdateVOZDataProcess* Create(int currentVersion);

    // A new reference to the newer package's bytes, or null.
    PlatformLib::PPtr<PlatformLib::DataBuffer> GetData() const { return m_Data; }
    int GetCurrentVersion() const { return m_CurrentVersion; }
    int GetNewVersion() const { return m_NewVersion; }

protected:
    int m_CurrentVersion;
    int m_NewVersion;
    PlatformLib::PPtr<PlatformLib::DataBuffer> m_Data;
};

// One check's transfer: sends the request, takes the reply apart as it
// arrives, appends the package bytes to the temporary file and, at the end,
// verifies and moves the package into place. Main thread only (the driver
// reports from its per-frame poll).
class VOZDownloader {
public:
    enum Status { Idle = 0, Running = 1, Finished = 2, Failed = 3 };
    static constexpr Qv::u32 Magic = 0xAF173990u;
    // A longer header text is not a reply of ours: the download is cancelled.
    static constexpr Qv::u64 MaxHeaderLength = 64 * 1024;
    static constexpr const char* RequestPath = "/iOS_tov_kor2/VOZData/";

    // What one kind of package is fetched as: its file name in the remote
    // data folder (the transfer goes to that name with ".tmp"), the request
    // path on the endpoint, the endpoint's address and the trial check a new
    // package must pass before it is moved into place.
    struct Target {
        const char* fileName;
        const char* requestPath;
        Qv::String (*address)();
        bool (*check)(const unsigned char* bytes, int size, Qv::String& reason);
    };
    // The remote data package's target.
    static const Target RemoteData;

    VOZDownloader() : m_target(RemoteData) {}
    explicit VOZDownloader(const Target& target) : m_target(target) {}
    ~VOZDownloader();
    VOZDownloader(const VOZDownloader&) = delete;
    VOZDownloader& operator=(const VOZDownloader&) = delete;

    // Starts the request for the current version (status 1), or fails at
    // once (status 3) when it cannot be started.
    void download(int currentVersion);
    // Cancels and releases the running request.
    void stopDownload();

    // The transfer's reports.
    bool didReceiveData(const char* data, size_t size);
    void connectionDidFinishLoading();
    void didFailWithError(const std::string& description);

    int GetStatus() const { return m_status; }
    int GetNewVersion() const { return m_newVersion; }

private:
    void closeFile();
    void deleteTemporaryFile();
    // Cancels from inside a report: the driver ends the transfer itself.
    bool failInReport(bool deleteFile);
    bool finishPackage();

    Target m_target;
    std::string m_localPath;
    std::FILE* m_handle = nullptr;
    int m_prefixLengthBytes = 0;
    Qv::u64 m_prefixLength = 0;
    std::string m_prefix;
    size_t m_prefixSize = 0;
    bool m_prefixComplete = false;
    Qv::Config m_config;
    unsigned m_connection = 0;
    long long m_fileSize = 0;
    int m_newVersion = -1;
    int m_currentVersion = -1;
    int m_status = Idle;
};

class AppleUpdateVOZDataProcess : public cUpdateVOZDataProcess {
public:
    explicit AppleUpdateVOZDataProcess(int currentVersion) : cUpdateVOZDataProcess(currentVersion) {}
    ~AppleUpdateVOZDataProcess() override;

    // Step 0 starts the downloader; step 1 waits for it (never blocking) and
    // takes the cached package when a newer one arrived.
    bool OnWork(double dt) override;

private:
    int m_step = 0;
    VOZDownloader* m_downloader = nullptr;
};

// One step of a download process over its downloader (step 0 starts it,
// step 1 polls it without blocking): true once the process is done. A
// failed transfer sets error -1; a newer package is read back from the
// remote data folder by loadCached into data, and newVersion becomes its
// version.
bool stepPackageDownload(const VOZDownloader::Target& target, PlatformLib::DataBuffer* (*loadCached)(),
                         PlatformLib::Process& process, int& step, VOZDownloader*& downloader, int currentVersion,
                         int& newVersion, PlatformLib::PPtr<PlatformLib::DataBuffer>& data);

// The cached packages of the remote data folder, read whole (a new reference),
// or null when the file is missing or cannot be read.
PlatformLib::DataBuffer* loadCachedVoz();
PlatformLib::DataBuffer* loadCachedPushData();
