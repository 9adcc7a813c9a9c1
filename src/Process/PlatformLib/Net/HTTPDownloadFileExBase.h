#pragma once
// One file downloaded from a list of mirror servers and an optional fallback
// server. Each server is first asked a meta request (the file's size, its
// real location and its fingerprint); the file then goes into
// "<destination>.tmp", resuming a partial one, while the transfer speed of
// each mirror is measured to settle on the fastest; the fallback takes over
// when the mirrors are too slow. The finished file is checked on a worker
// thread against the fingerprint the server announced, and only then put in
// place. Four events tell the meta data, the chosen server, the progress and
// the end; GetResult tells the outcome.
//
// The transfer itself belongs to a back end (StartDownload, StopDownload,
// DisableBackup), which calls OnChunkReceived, OnDownloadCompleted and
// OnDownloadError on the main thread.
//
// Every meta and transfer URL carries the device id, so only https servers
// and locations are used: any other counts as a failed server.
#include <string>

#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Job.h"
#include "Process/PlatformLib/Process.h"
#include "base/dynamicarray.h"
#include "base/istring.h"
#include "base/log.h"
#include "base/outputstream.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace PlatformLib {

// The channel of the downloads' log lines.
extern Qv::Log log_download;

class HTTPDownloadFileExBase : public Process {
public:
    struct sParams {
        // The base URLs of the mirrors; at least one.
        Qv::DynamicArray<Qv::IString> mirrors;
        // Appended to a mirror URL to form its meta request.
        Qv::IString fileName;
        // The local file to produce.
        Qv::IString destination;
        // Seconds of one speed measurement.
        int testInterval = 10;
        // The fallback server's base URL; empty for none.
        Qv::IString fallbackUrl;
        // KiB/s the best mirror must reach to be preferred over the fallback.
        Qv::u32 fallbackThreshold = 0;
        // Below this speed (KiB/s) on the fallback, the mirrors are tried again.
        Qv::u32 switchBackThreshold = 0;
        // 0: stop after the first usable meta reply; 1: download.
        int download = 1;
        // 0: by the destination's name (the package check for ".qvp", the
        // generic check otherwise); 1: package check; 2: generic check.
        int validation = 0;
        // The SHA-256 of the file as 64 hexadecimal digits (any case), which
        // the finished file must match besides its own check before it is
        // put in place; empty: no such check.
        Qv::IString sha256;
    };

    struct sUrlInfo {
        Qv::IString url;
        // The position in the shuffled mirror list; -1 for the fallback.
        int index = 0;
        Qv::u32 lastSpeed = 0; // KiB/s
        Qv::u32 speedSum = 0;
        int speedCount = 0;
        Qv::u32 bytes = 0; // received from this server
        bool failed = false;
    };

    enum eResult : unsigned {
        ResultWorking = 0,
        ResultDone = 1,
        ResultMetaOnly = 2,
        ResultUpToDate = 3,
        ResultCancelled = 4,
        ResultWriteFailed = 5,
        ResultFailed = 7,
    };

    // What the meta event tells, at most once per download.
    struct sMetaInfo {
        Qv::PureString error; // empty when the meta reply was usable
        Qv::PureString fileName;
        float seconds = 0.0f; // since construction
        Qv::PureString serverUrl;
        Qv::PureString remoteFingerprint;
        Qv::PureString localFingerprint;
        long long totalSize = 0;
        long long resumeOffset = 0;
        long long startServerTime = 0;
    };
    using MetaEvent = Event<void(const sMetaInfo&)>;
    // the chosen server's URL, the server-state text (last speeds), the start
    // server time. Each time a server is chosen, also when it stays.
    using StartEvent = Event<void(const Qv::PureString&, const Qv::PureString&, long long)>;
    // What the finished event tells.
    struct sFinishedInfo {
        Qv::PureString error; // empty on success
        float seconds = 0.0f; // since construction
        Qv::PureString serverState; // with average speeds
        long long startServerTime = 0;
    };
    using FinishedEvent = Event<void(const sFinishedInfo&)>;
    // total size, downloaded bytes, their ratio (0 while the total is 0).
    using ProgressEvent = Event<void(unsigned int, unsigned int, float)>;

    // The longest server-state text; longer ones are cut.
    static constexpr int ServerStateCapacity = 2048;

    explicit HTTPDownloadFileExBase(const sParams& params);
    ~HTTPDownloadFileExBase() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    void OnCanceled() override;

    unsigned GetTotalSize() const { return static_cast<unsigned>(m_TotalSize); }
    unsigned GetDownloadSize() const { return m_CurrentBytes + m_ResumeOffset; }
    unsigned GetResult() const { return static_cast<unsigned>(m_Result); }

    virtual int GetInternalError();
    virtual Qv::PureString GetInternalErrorString();
    // The back end's part: one transfer at a time; after StopDownload no
    // callback of that transfer arrives.
    virtual void StartDownload(const Qv::PureString& url, const Qv::DynamicArray<Qv::String>& headers,
                               const Qv::PureString& postData) = 0;
    virtual void StopDownload() = 0;
    // Marks a finished file as kept out of device backups; nothing here.
    virtual void DisableBackup(const Qv::PureString& path);

    // Callbacks of the back end.
    void OnChunkReceived(const void* bytes, unsigned int count);
    void OnDownloadCompleted();
    void OnDownloadError(const Qv::PureString& text);
    // The server answered a range request with the whole file: the
    // temporary file starts again from byte 0.
    void OnDownloadRestarted();

    MetaEvent m_MetaEvent;
    StartEvent m_StartEvent;
    FinishedEvent m_FinishedEvent;
    ProgressEvent m_ProgressEvent;

    // Read-outs for tests and tools.
    const Qv::DynamicArray<sUrlInfo>& GetMirrors() const { return m_Mirrors; }
    const sUrlInfo& GetFallback() const { return m_Fallback; }
    const sUrlInfo* GetCurrentServer() const { return m_Current; }
    int GetMode() const { return m_Mode; }
    int GetMinimumSpeed() const { return m_MinimumSpeed; }
    unsigned GetResumeOffset() const { return m_ResumeOffset; }
    const Qv::String& GetRemoteFingerprint() const { return m_RemoteFingerprint; }
    const Qv::String& GetTemporaryPath() const { return m_TempPath; }
    const Qv::String& GetMetaPath() const { return m_MetaPath; }
    bool IsPackageCheck() const { return m_PackageCheck; }
    // The server-state text as the events give it.
    Qv::String GetServerState(bool averages) const;

    // The meta request's query: "?" or "&" (when the base already holds a
    // "?") and "qd=<device id>&qs=<start>&qq=<now>".
    static std::string AppendQuery(const std::string& base, Qv::u64 deviceId, long long startTime, long long now);
    // True for an "https://" URL (any case of the scheme).
    static bool IsSecureUrl(const Qv::PureString& url);
    // Whole seconds of server-synchronised UTC now (the device's clock while
    // there is no time service).
    static long long ServerTimeNow();

protected:
    void StartDownloadInternal(const Qv::PureString& url);
    void StopDownloadInternal();
    void ProcessMetaResponse(Process* request);
    void HandleMetaError();
    void UpdateSpeedTest(unsigned int count);
    void TryNewProvider(bool first);
    bool HasValidUrls() const;

private:
    // The next usable server after a failure of the current one (marked
    // failed already): false when none is left.
    bool GoOnWithNextServer();
    void StartCheck();
    void FinishCheck();
    // After a usable meta reply (and the check of a destination that named
    // the published fingerprint): resume or start the transfer.
    void ContinueAfterMeta();
    void FinishDestinationCheck();
    // Opens the temporary file for the transfer; false when it cannot be.
    bool OpenOutput();
    void CloseOutput();
    void WriteMetaFile();
    std::string ServerElement(const sUrlInfo& info, bool averages) const;
    float SecondsSinceStart() const;
    void FailWrite();
    void FireFinishedEvent(const Qv::PureString& error);
    void FireMetaEvent(const Qv::PureString& error, const Qv::PureString& localFingerprint, long long total,
                       long long offset);
    sUrlInfo* NextMirror();

    sParams m_Params;
    Qv::DynamicArray<sUrlInfo> m_Mirrors;
    sUrlInfo m_Fallback;
    sUrlInfo* m_Current = nullptr;
    bool m_PackageCheck = true;
    Qv::String m_TempPath;
    Qv::String m_MetaPath;
    Qv::String m_RemoteFingerprint;
    Qv::String m_MediaLink;
    int m_TotalSize = 0;
    Qv::u32 m_CurrentBytes = 0;
    Qv::u32 m_ResumeOffset = 0;
    double m_SpeedTestStart = 0.0;
    Qv::u32 m_IntervalBytes = 0;
    double m_IntervalElapsed = 0.0;
    Qv::u32 m_LastSpeed = 0;
    int m_Mode = 0;
    int m_MinimumSpeed = 0;
    RCOReference<Process> m_MetaRequest;
    JobReference m_Check;
    // The check of a destination whose header names the published package.
    JobReference m_DestinationCheck;
    Qv::FileOutputStream m_Output;
    int m_Result = ResultWorking;
    bool m_MetaEventSent = false;
    double m_StartTime = 0.0;
    long long m_StartServerTime = 0;
    Qv::DynamicArray<Qv::String> m_ErrorLines;
};

} // namespace PlatformLib
