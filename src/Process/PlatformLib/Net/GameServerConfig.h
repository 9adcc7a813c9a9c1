#pragma once
// The title configuration: a package of configuration files that the game
// server publishes per title. The service starts from the signed-in user's
// cache file or from the default package shipped beside the program, watches
// the server parameter "Game_config_url" for a newer version, downloads it,
// keeps it in the caches and announces every new configuration through its
// change event. It runs for the whole run; the game-server facade creates it
// before the connection.
//
// Only packages are ever announced or cached: a download must read as a
// package (header, fingerprint and entry table) and, when its URL carries a
// tag (the text between the last "_" and the last "."), its MD5 must equal
// that tag; anything else counts as a failed download.
//
// Files (protection level 1 in the external cache folder):
//   "GameConfigCache_<user id>.dat"  the configuration of one user
//   "GameConfigCache_Last.dat"       the configuration used last
// and the default "DefaultGameConfig.qvp" among the program's data files
// (read raw). Main thread only, except GetData and SetData, which hold the
// service's lock.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Job.h"
#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/log.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class GameServerConfig;
class IphoneHTTP;
class SaveFileToCacheJob;

// The channel of the service's log lines.
extern Qv::Log log_gameconfig;

// Where the current configuration came from.
enum eGSConfigSource : Qv::s32 {
    eGSConfigSource_None = 0,
    eGSConfigSource_Default = 1, // "DefaultGameConfig.qvp" among the program's data files
    eGSConfigSource_Cache = 2,   // a cache file in the external cache folder
    eGSConfigSource_Server = 3,  // downloaded
};

// Loads the configuration the service starts from (the service's LoadData
// without the use-last flag), in place. Its error is set when nothing was
// found.
class GSLoadCachedConfig : public Job {
public:
    explicit GSLoadCachedConfig(GameServerConfig& service);
    ~GSLoadCachedConfig() override;

    void OnRun() override;

    eGSConfigSource GetSource() const { return m_Source; }
    const RCOReference<DataBuffer>& GetBuffer() const { return m_Buffer; }

private:
    PPtr<GameServerConfig> m_Service;
    eGSConfigSource m_Source;
    RCOReference<DataBuffer> m_Buffer;
};

class GameServerConfig : public Service, public Singleton<GameServerConfig> {
public:
    // Handlers get the source and a read position of their own over the
    // configuration, at its start.
    using ChangeEvent = Event<void(eGSConfigSource, ReadBuffer)>;

    // The server parameter that names the newest configuration.
    static const char* const URLParameterName;       // "Game_config_url"
    static const char* const DefaultFileName;        // "DefaultGameConfig.qvp"
    static const char* const LastCacheFileName;      // "GameConfigCache_Last.dat"
    // Pause between two readings of an empty parameter, and after a failed
    // download.
    static constexpr double EmptyURLPause = 1.0;
    static constexpr double FailedDownloadPause = 10.0;

    // Registers the process ("GameServerConfig") at once; it starts at the
    // next update by loading the current user's cache or the default.
    GameServerConfig();
    ~GameServerConfig() override;

    // The current configuration (none when there is none): when it belongs to
    // the connection's current user it is returned as it is; otherwise the
    // configuration is loaded again (the last one used, or the user's cache,
    // or the default) without announcing it.
    RCOReference<DataBuffer> GetData();

    ChangeEvent& GetChangeEvent() { return m_ChangeEvent; }

    // Stores the configuration for the connection's current user and, for a
    // buffer, announces it with the source. Holds the lock meanwhile.
    void SetData(const RCOReference<DataBuffer>& buffer, eGSConfigSource source);
    // Finds a configuration: the cache of the stored user (the last one used
    // when that user is 0 and useLast is set), else the default package. On
    // success buffer and source are set and a copy goes to the last-used
    // cache; otherwise buffer is none and source stays as it was.
    void LoadData(RCOReference<DataBuffer>& buffer, eGSConfigSource& source, bool useLast);
    // Removes the cache files of older versions ("GameConfigCache.dat",
    // "GameConfigCache.qvp").
    static void DeleteOldCache();

    // "GameConfigCache_<user id>.dat".
    static Qv::String UserCacheFileName(Qv::u64 userID);
    // The tag a configuration URL carries: true and the text strictly
    // between its last "_" and its last "." when both exist in that order
    // with at least one character between them; false otherwise (no tag).
    static bool FindURLTag(const Qv::PureString& url, Qv::PureString& tag);
    // True when the bytes are one whole package: its header and fingerprint
    // agree with its bytes and its entry table reads.
    static bool ReadsAsPackage(const DataBuffer& buffer);

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

    // The state of the service (for tests and diagnostics).
    int GetStep() const { return m_Step; }
    eGSConfigSource GetSource();
    Qv::u64 GetUserID();
    // The MD5 hex text of the configuration (empty without one).
    Qv::String GetTag();

private:
    // The connection's current user id (0 without a connection).
    static Qv::u64 CurrentUserID();
    // Logs a problem of a file unless it was told already.
    void LogProblem(const Qv::PureString& text);
    // Reads a file; a buffer only when it passes its checks.
    RCOReference<DataBuffer> LoadChecked(const Qv::PureString& path, const Qv::PureString& shownName, bool cache);
    // Checks the download that finished; true when it was taken.
    bool TakeDownload();
    void StartSave(const Qv::PureString& fileName);
    void EndSave();

    ChangeEvent m_ChangeEvent;
    int m_Step;
    Qv::u64 m_UserID;
    eGSConfigSource m_Source;
    PPtr<GSLoadCachedConfig> m_LoadJob;
    PPtr<SaveFileToCacheJob> m_SaveJob;
    PPtr<IphoneHTTP> m_Download;
    // The URL the running download fetches.
    Qv::String m_DownloadURL;
    RCOReference<DataBuffer> m_Config;
    Qv::String m_Tag;
    PLock m_Lock;
    // The problems of files told so far (the latest few).
    static constexpr int MaxToldProblems = 8;
    Qv::DynamicArray<Qv::String> m_ToldProblems;
};

} // namespace PlatformLib
