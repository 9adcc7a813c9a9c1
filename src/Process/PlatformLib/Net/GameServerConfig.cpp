/*
 * Keeps the game configuration package of the current user up to date, from cache files, a shipped
 * default or a download. OnWork is a step machine: it loads from disk, then keeps comparing the
 * tag in the server's URL with the MD5 of the configuration held, and on a difference downloads,
 * checks and saves the new package before it compares again. Configuration, source, tag and user
 * id are shared with callers of the getters under m_Lock. GetData can also load from disk by
 * itself, without waiting for the steps.
 */
#include "Process/PlatformLib/Net/GameServerConfig.h"

#include <errno.h>
#include <string.h>

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/ProtectedFile.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/filesystemfile.h"
#include "base/format.h"
#include "base/memoryinputstream.h"
#include "base/qvp.h"

namespace PlatformLib {

Qv::Log log_gameconfig(Qv::log, Qv::PureString("gameconfig"), Qv::LogNotice);

const char* const GameServerConfig::URLParameterName = "Game_config_url";
const char* const GameServerConfig::DefaultFileName = "DefaultGameConfig.qvp";
const char* const GameServerConfig::LastCacheFileName = "GameConfigCache_Last.dat";

namespace {

// The cache files of older versions.
const char* const kOldCacheFileNames[] = {"GameConfigCache.dat", "GameConfigCache.qvp"};

// The steps of the service.
enum Step {
    StepLoad = 0,         // drop the configuration, load the user's cache or the default
    StepLoaded = 1,       // take what the load found
    StepCheck = 2,        // compare the server's URL with the configuration
    StepDownload = 3,     // fetch the URL
    StepDownloaded = 4,   // check and take the download
    StepSaveUser = 5,     // save it as the user's cache
    StepSaveLast = 6,     // save it as the last one used
};

Qv::String ReadURLParameter()
{
    return GameServerTelemetry::Get()->GetStrParameterValue(Qv::PureString(GameServerConfig::URLParameterName),
                                                            Qv::PureString(""));
}

} // namespace

// --- the load job

GSLoadCachedConfig::GSLoadCachedConfig(GameServerConfig& service)
    : Job(Qv::PureString("GSLoadCachedConfig")), m_Service(&service), m_Source(eGSConfigSource_None)
{
}

GSLoadCachedConfig::~GSLoadCachedConfig() = default;

void GSLoadCachedConfig::OnRun()
{
    // StepLoad has already put the current user into m_UserID, from which LoadData makes the file
    // name. With false, user 0 reads GameConfigCache_0.dat and not the file of the last
    // configuration used.
    m_Service->LoadData(m_Buffer, m_Source, false);
    // The error is how StepLoaded learns that neither the cache nor the default gave a package.
    if (!m_Buffer)
        SetError(1);
}

// --- the service

GameServerConfig::GameServerConfig()
    : Service(Qv::PureString("GameServerConfig"), true),
      m_Step(StepLoad),
      m_UserID(0),
      m_Source(eGSConfigSource_None)
{
}

GameServerConfig::~GameServerConfig() = default;

Qv::u64 GameServerConfig::CurrentUserID()
{
    const GameServerConnection* connection = GameServerConnection::GetFacadeConnection();
    // Having no connection counts as user 0, so gaining or losing one can look like a change of
    // user to StepCheck.
    return connection ? connection->GetUserID() : 0;
}

Qv::String GameServerConfig::UserCacheFileName(Qv::u64 userID)
{
    Qv::String name;
    name.format("GameConfigCache_%n.dat", userID);
    return name;
}

// Takes the text between the last underscore and the last dot. In "config_ab12.qvp" these stand at
// 6 and 11, so the tag is the 4 characters from 7 on, "ab12"; "a_.qvp" has none. On false, tag is
// left as it was.
bool GameServerConfig::FindURLTag(const Qv::PureString& url, Qv::PureString& tag)
{
    const Qv::s32 underscore = url.lastIndexOf(Qv::PureString("_"));
    const Qv::s32 dot = url.lastIndexOf(Qv::PureString("."));
    // Missing, in the wrong order or with nothing between them: no tag, so
    // such a URL is not fetched again and again.
    if (underscore < 0 || dot < 0 || dot <= underscore + 1)
        return false;
    tag = url.sub(underscore + 1, dot - underscore - 1);
    return true;
}

bool GameServerConfig::ReadsAsPackage(const DataBuffer& buffer)
{
    const int length = buffer.GetLength();
    if (length <= 0 || !buffer.GetData())
        return false;
    Qv::QvpMeta stated;
    {
        Qv::MemoryInputStream stream(buffer.GetData(), length);
        if (!Qv::readQvpMeta(stated, stream))
            return false;
    }
    // The stated size must be the exact length, so a file cut short or with bytes added fails
    // here, before the fingerprint is computed over it.
    if (stated.packageSize != static_cast<Qv::u64>(length))
        return false;
    Qv::QvpMeta computed;
    {
        Qv::MemoryInputStream stream(buffer.GetData(), length);
        if (!Qv::calculateQvpFingerprint(computed, stream))
            return false;
    }
    for (int i = 0; i < Qv::kQvpFingerprintWords; ++i)
        if (stated.fingerprint[i] != computed.fingerprint[i])
            return false;
    // Each pass gets a stream of its own, because reading moves the position and every check has
    // to start at the first byte.
    Qv::MemoryInputStream stream(buffer.GetData(), length);
    Qv::QvpHeader header;
    return header.read(stream);
}

void GameServerConfig::LogProblem(const Qv::PureString& text)
{
    // The same files are read again whenever the configuration is asked for
    // while there is none: each problem is told once, not on every reading.
    for (const Qv::String& told : m_ToldProblems)
        if (told == text)
            return;
    // The oldest entry makes room, which bounds the list; a problem pushed out this way is logged
    // again if it comes back.
    if (m_ToldProblems.getCount() >= MaxToldProblems)
        m_ToldProblems.removeAt(0);
    m_ToldProblems.add(Qv::String(text));
    log_gameconfig.log_(Qv::LogWarning, "%n", text);
}

RCOReference<DataBuffer> GameServerConfig::LoadChecked(const Qv::PureString& path, const Qv::PureString& shownName,
                                                       bool cache)
{
    eFileErrorCodes code = FileError_None;
    Qv::String why;
    // The level has to match the one used for writing: LoadData and StartSave write the cache
    // files as Hashed, while the default file is read as Plain.
    RCOReference<DataBuffer> buffer =
        LoadFileJob::LoadData(path, cache ? FileSecurityLevel_Hashed : FileSecurityLevel_Plain, false, &code, &why);
    Qv::String problem;
    if (!buffer) {
        // A missing file is no problem: there is just nothing there yet.
        if (code == FileError_Rejected)
            problem.format("%n: %n, taken as missing", shownName, why);
    } else if (!ReadsAsPackage(*buffer)) {
        problem.format("%n: not a configuration package, taken as missing", shownName);
        buffer = nullptr;
    }
    if (!problem.isEmpty())
        LogProblem(problem);
    return buffer;
}

void GameServerConfig::LoadData(RCOReference<DataBuffer>& buffer, eGSConfigSource& source, bool useLast)
{
    buffer = nullptr;
    // User 0 with useLast reads GameConfigCache_Last.dat; user 42 reads GameConfigCache_42.dat
    // whatever useLast says. If that gives no package, the default file is tried.
    const Qv::String name =
        (m_UserID == 0 && useLast) ? Qv::String(LastCacheFileName) : UserCacheFileName(m_UserID);
    System* system = System::Get();
    buffer = LoadChecked(system->GetExternalCacheFilePath(name).view(), name, true);
    if (buffer) {
        source = eGSConfigSource_Cache;
    } else {
        buffer = LoadChecked(system->GetGameDataFilePath(Qv::PureString(DefaultFileName)).view(),
                             Qv::PureString(DefaultFileName), false);
        if (!buffer)
            return;
        source = eGSConfigSource_Default;
    }
    eFileErrorCodes code = FileError_None;
    Qv::String why;
    // Whatever was loaded, even the default, becomes the last configuration used, for a later load
    // without a user. A failed save is only logged and the loaded buffer still counts.
    SaveFileJob::SaveData(system->GetExternalCacheFilePath(Qv::PureString(LastCacheFileName)).view(), buffer,
                          FileSecurityLevel_Hashed, &code, &why);
    if (code != FileError_None) {
        // Read before the log call, which could change errno.
        const int reason = errno;
        log_gameconfig.log_(Qv::LogWarning, "game configuration cache not saved: %n (%n)", why,
                            Qv::PureString(::strerror(reason)));
    }
}

// Replaces configuration, source, tag and user id together under the lock, so that a getter does
// not see half of a change. A null buffer clears the tag and announces nothing.
void GameServerConfig::SetData(const RCOReference<DataBuffer>& buffer, eGSConfigSource source)
{
    ScopedLock<PLock> lock(m_Lock);
    m_UserID = CurrentUserID();
    m_Config = buffer;
    m_Source = source;
    if (!buffer) {
        m_Tag = Qv::String();
        return;
    }
    m_Tag = buffer->GetMD5HashHex();
    // Called with m_Lock held, so a listener must not wait for another thread that needs this
    // lock.
    m_ChangeEvent.Trigger(source, ReadBuffer(PPtr<DataBuffer>(buffer.Get())));
}

RCOReference<DataBuffer> GameServerConfig::GetData()
{
    ScopedLock<PLock> lock(m_Lock);
    // The copy in memory is handed out only while it belongs to the current user; otherwise the
    // files are read right here, on the caller's thread and under the lock.
    if (m_Source != eGSConfigSource_None && m_UserID == CurrentUserID())
        return m_Config;
    LoadData(m_Config, m_Source, true);
    return m_Config;
}

void GameServerConfig::DeleteOldCache()
{
    for (const char* name : kOldCacheFileNames) {
        Qv::File file(System::Get()->GetExternalCacheFilePath(Qv::PureString(name)).view());
        file.remove();
    }
}

eGSConfigSource GameServerConfig::GetSource()
{
    ScopedLock<PLock> lock(m_Lock);
    return m_Source;
}

Qv::u64 GameServerConfig::GetUserID()
{
    ScopedLock<PLock> lock(m_Lock);
    return m_UserID;
}

Qv::String GameServerConfig::GetTag()
{
    ScopedLock<PLock> lock(m_Lock);
    return m_Tag;
}

bool GameServerConfig::TakeDownload()
{
    // Moved into a local, so the request is let go on every way out and a retry starts with a new
    // one.
    const PPtr<IphoneHTTP> download = m_Download;
    m_Download = nullptr;
    // A failed request has said why in its own log line.
    if (!download || download->HasError() || download->GetResponseCode() != 200)
        return false;
    const RCOReference<DataBuffer> body = download->GetResponseBody();
    if (!body || body->GetLength() <= 0)
        return false;
    const Qv::String shown = IphoneHTTP::WithoutQuery(m_DownloadURL);
    Qv::PureString tag;
    // The tag must be the full MD5 of the body in hex, in either letter case; a shorter one never
    // matches. A URL without a tag skips this test and relies on the package check below.
    if (FindURLTag(m_DownloadURL, tag) && !body->GetMD5HashHex().equalsIgnoreCase(tag)) {
        log_gameconfig.log_(Qv::LogWarning, "%n: the download does not match the tag of its name, refused", shown);
        return false;
    }
    if (!ReadsAsPackage(*body)) {
        log_gameconfig.log_(Qv::LogWarning, "%n: the download is not a configuration package, refused", shown);
        return false;
    }
    // Comes before the lock below, because SetData takes m_Lock itself and has released it on
    // return.
    SetData(body, eGSConfigSource_Server);
    // Announced a second time, as listeners of the configuration expect.
    ScopedLock<PLock> lock(m_Lock);
    m_ChangeEvent.Trigger(eGSConfigSource_Server, ReadBuffer(PPtr<DataBuffer>(body.Get())));
    return true;
}

void GameServerConfig::StartSave(const Qv::PureString& fileName)
{
    // Only the reference is taken under the lock. The job then writes without holding it, and a
    // SetData in the meantime does not change which buffer is saved.
    RCOReference<DataBuffer> config;
    {
        ScopedLock<PLock> lock(m_Lock);
        config = m_Config;
    }
    m_SaveJob = new SaveFileToCacheJob(fileName, config, FileSecurityLevel_Hashed);
    WaitForJob(JobReference(m_SaveJob.Get()), eSubProcessFinishTask::Work, eSubProcessFinishTask::Work,
               eSubProcessFinishTask::Cancel);
}

void GameServerConfig::EndSave()
{
    // Leaves before ClearError, so a call without a save to end, as StepCheck makes, touches no
    // error.
    if (!m_SaveJob)
        return;
    // The wait handed a failed save's code on to the service.
    ClearError();
    if (m_SaveJob->HasError())
        log_gameconfig.log_(Qv::LogWarning, "%n", m_SaveJob->GetErrorText());
    m_SaveJob = nullptr;
}

bool GameServerConfig::OnWork(double)
{
    // One call does one step, or two where a case falls through: StepLoaded into StepCheck and
    // StepDownloaded into StepSaveUser. The next step is set before the call returns, so the work
    // resumes there after a wait.
    switch (m_Step) {
    case StepLoad: {
        // Drops the previous user's configuration before the load and sets m_UserID, which the job
        // needs.
        SetData(RCOReference<DataBuffer>(), eGSConfigSource_None);
        m_LoadJob = new GSLoadCachedConfig(*this);
        m_Step = StepLoaded;
        WaitForJob(JobReference(m_LoadJob.Get()), eSubProcessFinishTask::Work, eSubProcessFinishTask::Work,
                   eSubProcessFinishTask::Cancel);
        return false;
    }
    case StepLoaded: {
        const PPtr<GSLoadCachedConfig> job = m_LoadJob;
        m_LoadJob = nullptr;
        ClearError();
        // After a failed load the configuration stays empty, as StepLoad left it, and the check
        // below can still lead to a download.
        if (job && job->IsFinished() && !job->HasError())
            SetData(job->GetBuffer(), job->GetSource());
        m_Step = StepCheck;
        [[fallthrough]];
    }
    case StepCheck: {
        EndSave();
        // Comes before the URL is looked at: if user 42 signs in while the configuration of user 0
        // is held, that user's own cache is loaded first and the tag compared afterwards.
        if (CurrentUserID() != GetUserID()) {
            m_Step = StepLoad;
            return false;
        }
        const Qv::String url = ReadURLParameter();
        if (url.isEmpty()) {
            Sleep(EmptyURLPause);
            return false;
        }
        Qv::PureString tag;
        if (!FindURLTag(url, tag)) {
            // A URL without a tag cannot tell whether it holds something new:
            // it only replaces a missing or default configuration.
            const eGSConfigSource source = GetSource();
            // A download sets the source to eGSConfigSource_Server, so a URL without a tag is not
            // fetched again after it succeeded.
            if (source == eGSConfigSource_None || source == eGSConfigSource_Default)
                m_Step = StepDownload;
            return false;
        }
        const Qv::String current = GetTag();
        // TakeDownload accepts a tagged body only if its MD5 is the tag, so after a download the
        // two are equal here and the fetching ends until the URL names another tag.
        if (tag.length() == current.length() && current.equalsIgnoreCase(tag))
            return false;
        m_Step = StepDownload;
        return false;
    }
    case StepDownload: {
        // Kept in a member so that TakeDownload checks the body against the URL really fetched,
        // even if the parameter changes during the request.
        m_DownloadURL = ReadURLParameter();
        m_Download = new IphoneHTTP(m_DownloadURL, RCOReference<DataBuffer>());
        m_Step = StepDownloaded;
        WaitForProcess(ProcessReference(m_Download.Get()), eSubProcessFinishTask::Work, eSubProcessFinishTask::Work,
                       eSubProcessFinishTask::Cancel, eProcessState::Finished);
        return false;
    }
    case StepDownloaded: {
        // The wait handed a failed request's code on to the service.
        ClearError();
        // After the pause StepCheck reads the parameter again, so the retry uses the URL valid by
        // then.
        if (!TakeDownload()) {
            Sleep(FailedDownloadPause);
            m_Step = StepCheck;
            return false;
        }
        m_Step = StepSaveUser;
        [[fallthrough]];
    }
    case StepSaveUser: {
        DeleteOldCache();
        StartSave(UserCacheFileName(GetUserID()));
        m_Step = StepSaveLast;
        return false;
    }
    case StepSaveLast: {
        // The first save must be ended before the next one starts, since m_SaveJob holds one job
        // and its error would go unlogged. The second save is ended by StepCheck.
        EndSave();
        StartSave(Qv::PureString(LastCacheFileName));
        m_Step = StepCheck;
        return false;
    }
    default:
        Qv::fatalStop("GameServerConfig: a step that does not exist");
    }
}

bool GameServerConfig::OnStop(double)
{
    // What was running is of no use when the service starts again: a load
    // is made again, a download is tried again when the URL still differs.
    if (m_Step == StepLoaded)
        m_Step = StepLoad;
    else if (m_Step != StepLoad)
        m_Step = StepCheck;
    // With the jobs dropped, StepLoaded would find no result, which is why it goes back to
    // StepLoad above; the configuration in memory is kept.
    m_LoadJob = nullptr;
    m_Download = nullptr;
    m_SaveJob = nullptr;
    return true;
}

} // namespace PlatformLib
