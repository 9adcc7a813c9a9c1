/*
 * Fetches one file from a set of mirrors or a fallback server, checks it and puts it in place. For
 * a server it first requests a small JSON reply with size, fingerprint and media link, then
 * resumes or begins the temporary file and hands the media link to StartDownload. Incoming bytes
 * are written and timed in OnChunkReceived, where a slow server can be swapped for another. A
 * completed file is checked by a job, polled in OnWork, before the rename. The steps share
 * m_Current, the server in use, and m_Result, which must be ResultWorking for chunks, errors and
 * completion to have any effect.
 */
#include "Process/PlatformLib/Net/HTTPDownloadFileExBase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Process/PlatformLib/DateTime.h"
#include "Process/PlatformLib/JSON.h"
#include "Process/PlatformLib/Net/DownloaderValidatorJob.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Time.h"
#include "base/fileinputstream.h"
#include "base/filesystemfile.h"
#include "base/qvp.h"
#include "base/random.h"
#include "base/shuffle.h"
#include "base/stdstring.h"
#include "base/syserror.h"

namespace PlatformLib {

Qv::Log log_download(Qv::log, Qv::PureString("download"), Qv::LogNotice);

namespace {

Qv::String QvText(const std::string& text)
{
    return Qv::String(text.data(), static_cast<Qv::s32>(text.size()));
}

// The size of a regular file, or -1 when there is none at the path.
long long RegularFileSize(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

void RemoveFile(const std::string& path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}

// The base64 fingerprint in a package header, empty when the file holds none.
Qv::String PackageFingerprint(const std::string& path)
{
    Qv::FileInputStream stream;
    Qv::QvpMeta meta;
    if (path.empty() || !stream.open(Qv::ConstString(Qv::PureString(path.c_str()))) || !Qv::readQvpMeta(meta, stream))
        return Qv::String();
    return FingerprintText(meta.fingerprint);
}

} // namespace

HTTPDownloadFileExBase::HTTPDownloadFileExBase(const sParams& params)
    : Process(Qv::PureString("HTTPDownloadFileExBase"), true), m_Params(params)
{
    switch (m_Params.validation) {
    case 1:
        m_PackageCheck = true;
        break;
    case 2:
        m_PackageCheck = false;
        break;
    // Kind 0 goes by the name: "a.qvp" has the suffix at 1 and 1 + 4 is its length 5, so it gets
    // the package check; "a.qvp.bak" does not.
    case 0: {
        const std::string destination = Qv::stdString(m_Params.destination);
        const size_t at = destination.rfind(".qvp");
        m_PackageCheck = at != std::string::npos && at + 4 == destination.size();
        break;
    }
    default:
        Qv::fatalStop("download: unknown validation kind");
    }
    for (Qv::s32 i = 0; i < m_Params.mirrors.getCount(); ++i) {
        sUrlInfo& info = m_Mirrors.add();
        info.url = m_Params.mirrors[i];
    }
    // Shuffled before the indexes are given, because NextMirror walks by index: the order of trial
    // can then differ from one download to the next.
    Qv::shuffle(Qv::random, m_Mirrors);
    for (Qv::s32 i = 0; i < m_Mirrors.getCount(); ++i)
        m_Mirrors[i].index = i;
    m_Fallback.url = m_Params.fallbackUrl;
    // The index -1 tells NextMirror that the fallback has no successor.
    m_Fallback.index = -1;
    m_TempPath = QvText(Qv::stdString(m_Params.destination) + ".tmp");
    m_MetaPath = QvText(Qv::stdString(m_Params.destination) + ".meta");
    m_StartTime = Time::GetTime();
    m_StartServerTime = ServerTimeNow();
    m_Current = m_Mirrors.getCount() > 0 ? &m_Mirrors[0] : &m_Fallback;
}

HTTPDownloadFileExBase::~HTTPDownloadFileExBase()
{
    CloseOutput();
    if (m_DestinationCheck)
        m_DestinationCheck->Cancel();
    if (m_Check)
        m_Check->Cancel();
}

int HTTPDownloadFileExBase::GetInternalError()
{
    return 0;
}

Qv::PureString HTTPDownloadFileExBase::GetInternalErrorString()
{
    return Qv::PureString("");
}

void HTTPDownloadFileExBase::DisableBackup(const Qv::PureString&) {}

bool HTTPDownloadFileExBase::IsSecureUrl(const Qv::PureString& url)
{
    const std::string text = Qv::stdString(url);
    static const char scheme[] = "https://";
    if (text.size() <= sizeof scheme - 1)
        return false;
    for (size_t i = 0; i + 1 < sizeof scheme; ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != scheme[i])
            return false;
    return true;
}

std::string HTTPDownloadFileExBase::AppendQuery(const std::string& base, Qv::u64 deviceId, long long startTime,
                                                long long now)
{
    return base + (base.find('?') == std::string::npos ? "?" : "&") + "qd=" + std::to_string(deviceId) +
           "&qs=" + std::to_string(startTime) + "&qq=" + std::to_string(now);
}

// UTC seconds since 1970, taken from the GameServerTime service when it already exists and from
// DateTime otherwise. An impossible date gives 0. For 2 January 1970, 00:01:05 the day count is 1
// and the result is 86400 + 65 = 86465.
long long HTTPDownloadFileExBase::ServerTimeNow()
{
    const GameServerTime* service = GameServerTime::GetIfCreated();
    const DateTime now = service ? service->GetUTCTime(true) : DateTime::GetUTCTime();
    using namespace std::chrono;
    const year_month_day date{year{now.GetYear()}, month{static_cast<unsigned>(now.GetMonth())},
                              day{static_cast<unsigned>(now.GetDay())}};
    if (!date.ok())
        return 0;
    const long long days = sys_days(date).time_since_epoch().count();
    return days * 86400 + now.GetHour() * 3600 + now.GetMinute() * 60 + now.GetSecond();
}

float HTTPDownloadFileExBase::SecondsSinceStart() const
{
    return static_cast<float>(Time::GetTime() - m_StartTime);
}

// --- the process

bool HTTPDownloadFileExBase::OnStart(double)
{
    StartDownloadInternal(m_Current->url);
    return true;
}

// Polls the pending request and jobs and returns false throughout; the download ends through
// Stop(). Time is added to the speed interval only while a transfer is being measured.
bool HTTPDownloadFileExBase::OnWork(double dt)
{
    if (m_SpeedTestStart != 0.0)
        m_IntervalElapsed += dt;
    if (m_MetaRequest && m_MetaRequest->GetState() == eProcessState::Finished) {
        RCOReference<Process> request = m_MetaRequest;
        // Cleared before the reply is processed, because that may already put the next server's
        // request into m_MetaRequest; clearing afterwards would lose it.
        m_MetaRequest = RCOReference<Process>();
        ProcessMetaResponse(request.Get());
    }
    if (m_DestinationCheck && m_DestinationCheck->IsFinished())
        FinishDestinationCheck();
    if (m_Check && m_Check->IsFinished())
        FinishCheck();
    return false;
}

bool HTTPDownloadFileExBase::OnCancel(double)
{
    return true;
}

void HTTPDownloadFileExBase::OnCanceled()
{
    StopDownloadInternal();
    m_MetaRequest = RCOReference<Process>();
    if (m_DestinationCheck) {
        m_DestinationCheck->Cancel();
        m_DestinationCheck = JobReference();
    }
    if (m_Check) {
        m_Check->Cancel();
        m_Check = JobReference();
    }
    // A download that had not ended tells its owner it was cancelled.
    if (m_Result == ResultWorking)
        m_Result = ResultCancelled;
    Process::OnCanceled();
}

// --- servers

HTTPDownloadFileExBase::sUrlInfo* HTTPDownloadFileExBase::NextMirror()
{
    if (!m_Current || m_Current->index < 0 || m_Current->index + 1 >= m_Mirrors.getCount())
        return nullptr;
    return &m_Mirrors[m_Current->index + 1];
}

bool HTTPDownloadFileExBase::HasValidUrls() const
{
    for (Qv::s32 i = 0; i < m_Mirrors.getCount(); ++i)
        if (!m_Mirrors[i].failed)
            return true;
    return !m_Fallback.url.isEmpty() && !m_Fallback.failed;
}

// Begins an attempt on a server by asking for its meta reply. A refused address is handled like a
// failed reply, so this call may itself move on to other servers or end the download; callers must
// look at m_Result before going on.
void HTTPDownloadFileExBase::StartDownloadInternal(const Qv::PureString& url)
{
    m_CurrentBytes = 0;
    m_SpeedTestStart = 0.0;
    m_Result = ResultWorking;
    if (!IsSecureUrl(url)) {
        // The request would carry the device id in the clear.
        log_download.log_(Qv::LogWarning, "download server %n is not https: not used", IphoneHTTP::WithoutQuery(url));
        m_MetaRequest = RCOReference<Process>();
        HandleMetaError();
        return;
    }
    // The file name is joined without a separator, so the server address must bring its own
    // closing slash. The start time stays the same for the whole download, while the last field is
    // the time of this request.
    const std::string metaUrl = AppendQuery(Qv::stdString(url) + Qv::stdString(m_Params.fileName),
                                            System::Get()->GetDeviceID(), m_StartServerTime, ServerTimeNow());
    m_MetaRequest = RCOReference<Process>(new IphoneHTTP(QvText(metaUrl), RCOReference<DataBuffer>()));
}

void HTTPDownloadFileExBase::StopDownloadInternal()
{
    CloseOutput();
    m_SpeedTestStart = 0.0;
    StopDownload();
}

// Chooses the fastest mirror that has not failed, or the fallback, and sets the mode
// UpdateSpeedTest goes by. Pass first as true when no transfer is running; otherwise the running
// one is stopped before a switch.
void HTTPDownloadFileExBase::TryNewProvider(bool first)
{
    sUrlInfo* best = m_Mirrors.getCount() > 0 ? &m_Mirrors[0] : nullptr;
    for (Qv::s32 i = 1; i < m_Mirrors.getCount(); ++i) {
        sUrlInfo& mirror = m_Mirrors[i];
        if (!mirror.failed && (best->failed || mirror.lastSpeed > best->lastSpeed))
            best = &mirror;
    }
    const bool noFallback = m_Fallback.url.isEmpty() || m_Fallback.failed;
    // With a threshold of 500, a best mirror at 300 loses to a usable fallback. When there is no
    // fallback, or it has failed, the mirror is taken regardless.
    if (best && (noFallback || (!best->failed && best->lastSpeed >= m_Params.fallbackThreshold))) {
        m_Mode = 1;
        // A mirror chosen at 800 is kept until a measurement falls below 400.
        m_MinimumSpeed = static_cast<int>(best->lastSpeed / 2);
        // If the current mirror is the best, its transfer just goes on, though the start event
        // below is still sent.
        if (best != m_Current) {
            if (!first)
                StopDownloadInternal();
            m_Current = best;
            StartDownloadInternal(m_Current->url);
        }
    } else {
        m_Mode = 2;
        if (!first)
            StopDownloadInternal();
        m_Current = &m_Fallback;
        StartDownloadInternal(m_Current->url);
    }
    // Starting a server may already have ended the download.
    if (m_Result == ResultWorking)
        m_StartEvent(m_Current->url, GetServerState(false), m_StartServerTime);
}

// Returns true when another server was tried, after which the caller must do nothing more. Callers
// mark m_Current as failed first: TryNewProvider does not restart a mirror that is already
// current. While the mode is 0 the mirrors are taken in order, and speeds count only once they
// have run out.
bool HTTPDownloadFileExBase::GoOnWithNextServer()
{
    if (m_Mode == 0) {
        if (sUrlInfo* next = NextMirror()) {
            m_Current = next;
            StartDownloadInternal(m_Current->url);
            return true;
        }
    }
    if (HasValidUrls()) {
        TryNewProvider(true);
        return true;
    }
    return false;
}

void HTTPDownloadFileExBase::FireMetaEvent(const Qv::PureString& error, const Qv::PureString& localFingerprint,
                                           long long total, long long offset)
{
    if (m_MetaEventSent)
        return;
    // Sent once per download and marked before the handlers run, so a later server's meta reply is
    // not reported.
    m_MetaEventSent = true;
    sMetaInfo info;
    info.error = error;
    info.fileName = m_Params.fileName;
    info.seconds = SecondsSinceStart();
    info.serverUrl = m_Current->url;
    info.remoteFingerprint = m_RemoteFingerprint;
    info.localFingerprint = localFingerprint;
    info.totalSize = total;
    info.resumeOffset = offset;
    info.startServerTime = m_StartServerTime;
    m_MetaEvent(info);
}

// Can be sent more than once in a download: FinishCheck reports a failed check here and then goes
// on with the next server. The state text carries average speeds, not the last ones.
void HTTPDownloadFileExBase::FireFinishedEvent(const Qv::PureString& error)
{
    const Qv::String state = GetServerState(true);
    sFinishedInfo info;
    info.error = error;
    info.seconds = SecondsSinceStart();
    info.serverState = state;
    info.startServerTime = m_StartServerTime;
    m_FinishedEvent(info);
}

void HTTPDownloadFileExBase::HandleMetaError()
{
    m_Current->failed = true;
    if (GoOnWithNextServer())
        return;
    // An earlier server may have left its fingerprint here; the failure event must not carry it.
    m_RemoteFingerprint = Qv::String();
    FireMetaEvent(Qv::PureString("Meta download failed"), Qv::PureString(""), 0, 0);
    CloseOutput();
    SetError(-2);
    m_Result = ResultFailed;
    Stop();
}

// --- the meta reply

void HTTPDownloadFileExBase::ProcessMetaResponse(Process* request)
{
    HTTPBase* http = dynamic_cast<HTTPBase*>(request);
    RCOReference<DataBuffer> body = http ? http->GetResponseBody() : RCOReference<DataBuffer>();
    if (!http || request->HasError() || !body || body->GetLength() <= 0) {
        HandleMetaError();
        return;
    }
    JSON json;
    json.Parse(PPtr<DataBuffer>(body.Get()));
    const Qv::String size(json.GetValue(Qv::PureString("size")));
    const Qv::String mediaLink(json.GetValue(Qv::PureString("mediaLink")));
    const Qv::String fingerprint(json.GetValue(Qv::PureString("qvfingerprint")));
    if (mediaLink.isEmpty() || fingerprint.isEmpty()) {
        HandleMetaError();
        return;
    }
    if (!IsSecureUrl(mediaLink)) {
        log_download.log_(Qv::LogWarning, "download location %n of %n is not https: not used",
                          IphoneHTTP::WithoutQuery(mediaLink), IphoneHTTP::WithoutQuery(m_Current->url));
        HandleMetaError();
        return;
    }
    m_RemoteFingerprint = fingerprint;
    m_MediaLink = mediaLink;

    m_ResumeOffset = 0;
    if (size.isS32() && size.asS32() >= 0)
        m_TotalSize = size.asS32();

    // Up to date? A header naming the published fingerprint is not enough:
    // the whole file is checked (on the worker) against it and the published
    // digest, so that damaged bytes are fetched again.
    const std::string destination = Qv::stdString(m_Params.destination);
    if (m_PackageCheck && RegularFileSize(destination) >= 0) {
        const Qv::String local = PackageFingerprint(destination);
        if (!local.isEmpty() && local == m_RemoteFingerprint) {
            m_DestinationCheck =
                JobReference(new DownloaderQvpValidatorJob(m_Params.destination, m_RemoteFingerprint, m_Params.sha256));
            m_DestinationCheck->Start(Qv::PureString(""));
            return;
        }
    }
    ContinueAfterMeta();
}

void HTTPDownloadFileExBase::FinishDestinationCheck()
{
    const JobReference check = m_DestinationCheck;
    m_DestinationCheck = JobReference();
    if (!check || check->IsCancelled())
        return;
    if (!check->HasError()) {
        m_TotalSize = 0;
        FireMetaEvent(Qv::PureString(""), m_RemoteFingerprint, 0, 0);
        m_Result = ResultUpToDate;
        Stop();
        return;
    }
    log_download.log_(Qv::LogWarning, "download: %n names the published package but its content does not match; "
                                      "it is fetched again",
                      m_Params.destination);
    ContinueAfterMeta();
}

void HTTPDownloadFileExBase::ContinueAfterMeta()
{
    // Resume?
    const std::string temporary = Qv::stdString(m_TempPath);
    const long long temporarySize = RegularFileSize(temporary);
    if (temporarySize >= 0) {
        Qv::String local;
        // A partial package carries the fingerprint in its own header; for other files the record
        // in the meta file, written by WriteMetaFile, tells which version the bytes belong to.
        if (m_PackageCheck) {
            local = PackageFingerprint(temporary);
        } else {
            Qv::FileInputStream meta;
            if (meta.open(Qv::ConstString(m_MetaPath)) && !meta.read_1l(local))
                local = Qv::String();
        }
        // A file longer than announced cannot be the start of this one.
        const bool fits = m_TotalSize <= 0 || temporarySize <= m_TotalSize;
        // With 1000 bytes announced, a matching temporary file of 400 resumes at 400, while one of
        // 1200 is begun anew. The last test keeps the offset within the s32 that seekSet is given
        // below.
        if (!local.isEmpty() && local == m_RemoteFingerprint && fits &&
            temporarySize <= std::numeric_limits<Qv::s32>::max())
            m_ResumeOffset = static_cast<Qv::u32>(temporarySize);
    }

    FireMetaEvent(Qv::PureString(""), Qv::PureString(""), m_TotalSize, m_ResumeOffset);

    if (m_Params.download == 0) {
        m_Result = ResultMetaOnly;
        Stop();
        return;
    }

    OpenOutput();
    // Written before the first byte arrives, so an interrupted transfer leaves a record that
    // allows resuming.
    WriteMetaFile();

    // The temporary file is already whole: a range from its end would ask for nothing, so it goes
    // straight to the check.
    if (m_ResumeOffset != 0 && static_cast<int>(m_ResumeOffset) == m_TotalSize) {
        m_Result = ResultWorking;
        OnDownloadCompleted();
        return;
    }
    if (m_Output.isOpened())
        m_Output.seekSet(static_cast<Qv::s32>(m_ResumeOffset));
    Qv::DynamicArray<Qv::String> headers;
    // An offset of 400 gives "bytes=400-": everything from the 401st byte on, which is where the
    // file position was just set.
    if (m_ResumeOffset != 0)
        headers.add(QvText("Range: bytes=" + std::to_string(m_ResumeOffset) + "-"));
    m_SpeedTestStart = Time::GetTime();
    m_IntervalBytes = 0;
    m_IntervalElapsed = 0.0;
    const std::string transferUrl = AppendQuery(Qv::stdString(m_MediaLink), System::Get()->GetDeviceID(),
                                                m_StartServerTime, ServerTimeNow());
    StartDownload(QvText(transferUrl), headers, Qv::PureString(""));
}

bool HTTPDownloadFileExBase::OpenOutput()
{
    CloseOutput();
    const std::string temporary = Qv::stdString(m_TempPath);
    if (Exists(temporary)) {
        // Starting anew unlinks the leftover first, so none of its bytes can remain in the new
        // file.
        if (m_ResumeOffset == 0) {
            RemoveFile(temporary);
            return m_Output.create(m_TempPath);
        }
        return m_Output.open(m_TempPath);
    }
    const size_t slash = temporary.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        Qv::Directory folder;
        folder.createFullPath(QvText(temporary.substr(0, slash)));
    }
    return m_Output.create(m_TempPath);
}

void HTTPDownloadFileExBase::CloseOutput()
{
    if (!m_Output.isOpened())
        return;
    // A failing close would stop the program in the stream: the descriptor
    // is closed here, and a short file is caught by the check.
    ::close(m_Output.m_fd);
    m_Output.m_fd = -1;
}

void HTTPDownloadFileExBase::WriteMetaFile()
{
    const std::string fingerprint = Qv::stdString(m_RemoteFingerprint);
    // The record is one length byte followed by the text, 44 characters taking 45 bytes, so a
    // fingerprint longer than 255 cannot be stored.
    if (fingerprint.size() > 255)
        return;
    Qv::FileOutputStream meta;
    if (!meta.create(m_MetaPath))
        return;
    const Qv::u8 length = static_cast<Qv::u8>(fingerprint.size());
    meta.write(&length, 1);
    meta.write(fingerprint.data(), static_cast<Qv::s32>(fingerprint.size()));
    ::close(meta.m_fd);
    meta.m_fd = -1;
}

// --- the transfer

void HTTPDownloadFileExBase::OnChunkReceived(const void* bytes, unsigned int count)
{
    if (count == 0 || m_Result != ResultWorking || IsEnded())
        return;
    // 400 resumed, 500 received and 200 new against 1000 announced makes 1100, so the attempt
    // ends. The sum is done in long long so that it cannot wrap around; an unknown size (0) skips
    // the test.
    if (m_TotalSize > 0 &&
        static_cast<long long>(m_ResumeOffset) + m_CurrentBytes + count > static_cast<long long>(m_TotalSize)) {
        // More than the server announced: this server's file is not the one.
        StopDownloadInternal();
        OnDownloadError(Qv::PureString("more data than announced"));
        return;
    }
    m_CurrentBytes += count;
    const Qv::s32 written = m_Output.write(bytes, static_cast<Qv::s32>(count));
    if (written < static_cast<Qv::s32>(count)) {
        FailWrite();
        return;
    }
    const unsigned total = GetTotalSize();
    const unsigned done = GetDownloadSize();
    m_ProgressEvent(total, done, total == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(total));
    // Kept last, because it may switch servers, which closes the output and resets the byte count.
    UpdateSpeedTest(count);
}

// A write that fails is a local problem that another server would not cure, so the download ends
// here with -4 rather than going on.
void HTTPDownloadFileExBase::FailWrite()
{
    log_download.log_(Qv::LogWarning, "download: cannot write %n", m_TempPath);
    StopDownload();
    CloseOutput();
    SetError(-4);
    m_Result = ResultWriteFailed;
    Stop();
}

void HTTPDownloadFileExBase::OnDownloadRestarted()
{
    m_ResumeOffset = 0;
    m_CurrentBytes = 0;
    if (!m_Output.isOpened())
        return;
    m_Output.seekSet(0);
    // Without cutting the file, the tail of the old bytes would stay behind a shorter new one.
    if (::ftruncate(m_Output.m_fd, 0) != 0)
        CloseOutput(); // the next bytes fail to be written
}

void HTTPDownloadFileExBase::UpdateSpeedTest(unsigned int count)
{
    if (m_SpeedTestStart != 0.0)
        m_IntervalBytes += count;
    if (m_Current)
        m_Current->bytes += count;
    if (!(m_IntervalElapsed > static_cast<double>(m_Params.testInterval)))
        return;
    const double now = Time::GetTime();
    double seconds = now - m_SpeedTestStart;
    if (!(seconds > 0.0))
        seconds = m_IntervalElapsed;
    // In KiB per second: 2097152 bytes in 4 seconds are 2048 / 4 = 512.
    const double speed = (static_cast<double>(m_IntervalBytes) / 1024.0) / seconds;
    m_SpeedTestStart = now;
    m_IntervalBytes = 0;
    m_IntervalElapsed = 0.0;
    const double limit = static_cast<double>(std::numeric_limits<Qv::u32>::max());
    // Converting a double outside the range of u32 is undefined, so the speed is capped first, and
    // an infinite or non-number result becomes 0.
    m_LastSpeed = std::isfinite(speed) && speed > 0.0 ? static_cast<Qv::u32>(std::min(speed, limit)) : 0;
    m_Current->lastSpeed = m_LastSpeed;
    m_Current->speedSum += m_LastSpeed;
    m_Current->speedCount += 1;
    // Mode 0 measures a mirror for one interval and moves to the next, mode 1 watches a chosen
    // mirror, and the remaining one watches the fallback.
    switch (m_Mode) {
    case 0:
        if (sUrlInfo* next = NextMirror()) {
            // The temporary file stays, so if the next server publishes the same fingerprint the
            // transfer can resume where this one stopped.
            StopDownloadInternal();
            m_Current = next;
            StartDownloadInternal(m_Current->url);
        } else {
            TryNewProvider(false);
        }
        break;
    case 1:
        // The same mirror can win again if the others are slower: at 300 against a minimum of 400
        // it may be kept when the rest show 250, and the minimum then drops to 150.
        if (static_cast<long long>(m_LastSpeed) < m_MinimumSpeed)
            TryNewProvider(false);
        break;
    default:
        if (m_LastSpeed < m_Params.switchBackThreshold) {
            // Too slow counts as failed here, so that TryNewProvider turns to the mirrors, where
            // there are some, instead of choosing the fallback again.
            m_Fallback.failed = true;
            TryNewProvider(false);
        }
        break;
    }
}

void HTTPDownloadFileExBase::OnDownloadError(const Qv::PureString& text)
{
    if (m_Result != ResultWorking || IsEnded())
        return;
    m_Current->failed = true;
    m_ErrorLines.add(QvText("Http error: " + Qv::stdString(IphoneHTTP::WithoutQuery(m_Current->url)) + " # '" +
                            Qv::stdString(text) + "'"));
    CloseOutput();
    if (GoOnWithNextServer())
        return;
    std::string joined;
    for (Qv::s32 i = 0; i < m_ErrorLines.getCount(); ++i) {
        if (i > 0)
            joined += "\n";
        joined += Qv::stdString(m_ErrorLines[i]);
    }
    FireFinishedEvent(QvText(joined));
    SetError(-1);
    m_Result = ResultFailed;
    Stop();
}

void HTTPDownloadFileExBase::OnDownloadCompleted()
{
    if (m_Result != ResultWorking || IsEnded())
        return;
    // Closed first, since the check is given the file by its path and the rename follows. m_Result
    // stays ResultWorking until the check is done.
    CloseOutput();
    m_SpeedTestStart = 0.0;
    StartCheck();
}

// --- the check

void HTTPDownloadFileExBase::StartCheck()
{
    if (m_PackageCheck)
        m_Check = JobReference(new DownloaderQvpValidatorJob(m_TempPath, m_RemoteFingerprint, m_Params.sha256));
    else
        m_Check = JobReference(
            new DownloaderGenericValidatorJob(m_TempPath, m_RemoteFingerprint, m_TotalSize, m_Params.sha256));
    m_Check->Start(Qv::PureString(""));
}

void HTTPDownloadFileExBase::FinishCheck()
{
    const JobReference check = m_Check;
    m_Check = JobReference();
    const std::string temporary = Qv::stdString(m_TempPath);
    const std::string destination = Qv::stdString(m_Params.destination);
    if (!check->HasError() && !check->IsCancelled()) {
        // rename replaces the old file in one step.
        if (::rename(temporary.c_str(), destination.c_str()) != 0) {
            // The checked temporary file is left where it is, so a later download of the same
            // version and known size can go straight to the check.
            log_download.log_(Qv::LogWarning, "download: cannot put %n in place (%n)", m_Params.destination,
                              Qv::PureString(std::strerror(errno)));
            FireFinishedEvent(Qv::PureString("Install failed"));
            SetError(-4);
            m_Result = ResultWriteFailed;
            Stop();
            return;
        }
        FireFinishedEvent(Qv::PureString(""));
        RemoveFile(Qv::stdString(m_MetaPath));
        DisableBackup(m_Params.destination);
        m_Result = ResultDone;
        Stop();
        return;
    }
    FireFinishedEvent(Qv::PureString("Validation failed"));
    // Removed so that the next server starts from zero; the kept bytes could otherwise match the
    // fingerprint and be resumed.
    RemoveFile(temporary);
    RemoveFile(Qv::stdString(m_MetaPath));
    m_ResumeOffset = 0;
    m_CurrentBytes = 0;
    // The server that gave a wrong file is not asked again.
    m_Current->failed = true;
    if (GoOnWithNextServer())
        return;
    SetError(-1);
    m_Result = ResultFailed;
    Stop();
}

// --- the server-state text

std::string HTTPDownloadFileExBase::ServerElement(const sUrlInfo& info, bool averages) const
{
    const Qv::u32 speed =
        averages ? (info.speedCount > 0 ? info.speedSum / static_cast<Qv::u32>(info.speedCount) : 0) : info.lastSpeed;
    return "[\"" + Qv::stdString(IphoneHTTP::WithoutQuery(info.url)) + "\", " + std::to_string(speed) + ", " +
           std::to_string(info.bytes) + ", " + (info.failed ? "1" : "0") + "]";
}

Qv::String HTTPDownloadFileExBase::GetServerState(bool averages) const
{
    std::string text = "[ ";
    if (!m_Fallback.url.isEmpty())
        text += ServerElement(m_Fallback, averages) + ", ";
    for (Qv::s32 i = 0; i < m_Mirrors.getCount(); ++i) {
        if (i > 0)
            text += ", ";
        text += ServerElement(m_Mirrors[i], averages);
        if (text.size() > ServerStateCapacity)
            break;
    }
    text += " ]";
    // An oversized text is cut at the capacity, in the middle of an element if need be, so the
    // closing bracket can be missing.
    if (text.size() > ServerStateCapacity)
        text.resize(ServerStateCapacity);
    return QvText(text);
}

} // namespace PlatformLib
