#pragma once
// The notification manager: remote notifications are queued here by the
// application delegate and shown in the main menu when the time is right
// (the main menu reached, its root screen open, no message box up, two
// seconds after the last dialog). What a notification shows comes from the
// notification data package "PushNotifData.qvp": the copy the program
// carries, a newer copy cached in the remote data folder by an earlier
// download (checked before it replaced the cached one), and a newer one
// downloaded at start, hourly while idle and whenever a notification
// arrives.
//
// A package replaces the loaded data only after every check has passed:
// "version.txt" reads, "Config.cfg" parses, every record has its required
// keys and every picture it names is a plain member name that opens and
// loads. Otherwise the data stay as they were (one log line); a cached copy
// that failed is deleted. Pictures are shared through the bitmap repository
// under a name that holds the data version, so reloading a package reuses
// them and a newer package never shows an old picture.
//
// Main thread only.
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/fixedarrays.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "push_notification_queue.h"

namespace Qv {
class Config;
class ConfigNode;
class FileSystem;
} // namespace Qv
class cConfigSerializer;
class cGUIQVTexture;
class cGUIMsgBoxProcess;
class cPushNotifUpsellMsgBoxInstance;
class cMultiPushNotifUpsellMsgBoxInstance;
class cTexturedInformMsgBoxInstance;
class cUpdatePushNotifDataProcess;

// The manager's class object: the package's configuration reaches the
// manager through its custom serialization.
class tPushNotificationManagerClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

// One upsell record of the package's "Data" list.
struct sUpsellData {
    sUpsellData();
    ~sUpsellData();
    sUpsellData(const sUpsellData&) = delete;
    sUpsellData& operator=(const sUpsellData&) = delete;

    Qv::String ID;
    Qv::s32 DialogType = 0;
    // Owned picture handles (never null once the record is built).
    cGUIQVTexture* BackgroundTexture;
    cGUIQVTexture* TrailerTexture;
    Qv::String URL;
    Qv::s32 TableID = -1;
    Qv::String TextKey;
    Qv::String HeaderKey;
    Qv::s32 Stamp = 0;
};

class cQPPushNotificationManager : public PlatformLib::Process,
                                   public PlatformLib::Singleton<cQPPushNotificationManager>,
                                   public cPushNotificationQueueInterface {
    RTI_DECLARE_CLASS_WITH(cQPPushNotificationManager, tPushNotificationManagerClassRTI)
public:
    // What a queued notification is.
    enum eKind {
        KindTableReleased = 0,
        KindOpenURL = 1,
        KindInform = 2,
        KindMultiTableReleased = 3,
        KindShowBundle = 4,
        KindStartSkillzGame = 5,
        KindTexturedInform = 6,
    };
    // 0 start a download, 1 wait for it, 2 wait for the main menu, 3 ready,
    // 4 a dialog is up.
    enum eState { StateDownload = 0, StateWaitDownload = 1, StateWaitMainMenu = 2, StateReady = 3, StateShowing = 4 };

    static constexpr float ShowDelay = 2.0f;
    static constexpr float StartTipMemory = 20.0f;
    static constexpr double RefreshInterval = 3600.0;
    static constexpr const char* PackageName = "PushNotifData.qvp";

    // One queued notification.
    struct sNotificationData {
        Qv::String id;
        Qv::s32 table = -1;
        Qv::EmbeddedArray<Qv::String, 4> tables;
        Qv::String key;
        Qv::String upsellId;
        Qv::String url;
        Qv::s32 type = 0;
        Qv::s32 kind = -1;
    };

    // Registered with the process manager at once.
    cQPPushNotificationManager();
    ~cQPPushNotificationManager() override;
    // The program's end: the manager (if made) lets go of its dialogs, its
    // download and its records with their pictures, is shut down and leaves
    // the process manager; nothing of it outlives the GUI.
    static void End();

    // --- queueing (the application delegate, one call per command, through
    // cPushNotificationQueueInterface): each sets pending, sends the manager
    // back to state 0 and appends one item.
    void TableReleased(const Qv::String& id, int table, int type, const Qv::String& key, const Qv::String& upsellId) override;
    void OpenURL(const Qv::String& id, const Qv::String& headerKey, const Qv::String& upsellId) override;
    void Inform(const Qv::String& id, const Qv::String& key) override;
    void MultiTableReleased(const Qv::String& id, const Qv::String& headerKey,
                            const Qv::EmbeddedArray<Qv::String, 4>& tables) override;
    void ShowBundle(const Qv::String& id, const Qv::String& bundleName) override;
    void StartSkillzGame(const Qv::String& id) override;
    void TexturedInform(const Qv::String& id, const Qv::String& upsellId, int type) override;
    void SetStartWithNotification(bool start) override;

    // --- lookups for the popups and the start-up pop-up
    // The first record with that ID, or null.
    const sUpsellData* GetUpsellDataByUniqueID(const Qv::String& id) const;
    // The pictures and text key of the first record with that ID and
    // DialogType; null (empty) when there is none.
    cGUIQVTexture* GetTextureForNotification(const Qv::String& id, int type) const;
    cGUIQVTexture* GetTrailerTextureForNotification(const Qv::String& id, int type) const;
    Qv::String GetTextKeyForNotification(const Qv::String& id, int type) const;
    // The start-up pop-up showed this start tip in a plain box: a
    // notification with the same key is not shown for 20 seconds.
    void SetLastStartTipInfo(const Qv::String& key);
    // The last plain box showed the remote data's start tip.
    bool LastMessageKeyIsStartTipKey() const;
    // A notification is queued and not dealt with yet (the start-up pop-up
    // waits while it is set).
    bool IsPending() const { return m_Pending; }
    bool IsPopupsEnabled() const { return m_PopupsEnabled; }
    // The game object sets it while the main menu's root screen is open.
    void SetPopupsEnabled(bool enabled) { m_PopupsEnabled = enabled; }

    // --- data loading
    // Whether a downloaded package may replace the cached one: the checks a
    // load makes ("version.txt" with a number, "Config.cfg" parses, every
    // record has its required keys and pictures that load), and every member
    // reads and every picture-like member loads. Nothing is built or bound.
    // False with the reason (naming the member).
    static bool CheckPackageBytes(const unsigned char* bytes, int size, Qv::String& reason);
    // Reads a package file whole and loads it (see CreateFromFS).
    bool LoadFromFile(const Qv::PureString& path, bool onlyIfNewer);
    // The copy an earlier download left in the remote data folder, only if
    // newer; a copy that fails its checks is deleted.
    bool TryLoadCached();
    // Loads the package held under prefix ("PushNotifData.qvp|") in the file
    // system; false when it is refused or not newer (with onlyIfNewer).
    bool CreateFromFS(Qv::FileSystem& fileSystem, const Qv::PureString& prefix, bool onlyIfNewer);
    // Builds the records from the package's "Config.cfg"; false (data kept)
    // when anything in the package fails its checks.
    bool CreateData(Qv::FileSystem& fileSystem, const Qv::PureString& prefix);
    // The configuration's "Data" node (others are ignored).
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);
    // Points texture at the package member's picture, shared by name.
    bool SetTexture(const Qv::PureString& name, cGUIQVTexture& texture, Qv::FileSystem& fileSystem);

    // --- process hooks
    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    void OnURLDialogClosed(cGUIMsgBoxProcess* box);
    void OnInformDialogClosed(cGUIMsgBoxProcess* box);

    // --- state for tests and the game object
    int GetState() const { return m_State; }
    int GetDataVersion() const { return m_DataVersion; }
    const Qv::DynamicArray<sNotificationData>& GetQueue() const { return m_Queue; }
    const Qv::DynamicArray<sUpsellData*>& GetUpsellData() const { return m_UpsellData; }
    bool IsStartedFromNotification() const { return m_StartedFromNotification; }
    const Qv::String& GetRecentStartTipKey() const { return m_RecentStartTipKey; }
    const Qv::String& GetLastMessageKey() const { return m_LastMessageKey; }
    double GetNextDataRefresh() const { return m_NextDataRefresh; }
    cPushNotifUpsellMsgBoxInstance* GetUpsellPopup() const { return m_UpsellPopup.Get(); }
    cMultiPushNotifUpsellMsgBoxInstance* GetMultiTablePopup() const { return m_MultiTablePopup.Get(); }
    cGUIMsgBoxProcess* GetMessageBox() const { return m_MessageBox.Get(); }
    cTexturedInformMsgBoxInstance* GetTexturedPopup() const { return m_TexturedPopup.Get(); }
    cUpdatePushNotifDataProcess* GetUpdateProcess() const { return m_UpdateProcess.Get(); }

    // How links from the data are opened (http and https only; the desktop's
    // browser by default). Tests record them instead.
    using LinkOpener = void (*)(const Qv::PureString& address);
    static void SetLinkOpener(LinkOpener opener);

private:
    sNotificationData& Enqueue(const Qv::String& id, int kind);
    void ShowNotification();
    // Takes the finished download's package (state 1).
    void TakeDownload();
    // A record of the package, checked; null (one log line) when refused.
    sUpsellData* BuildRecord(const Qv::Config& fields);
    // Opens the plain box with "CONTINUE" (handler: null or one of the two
    // dialog handlers) and keeps it as the message box.
    cGUIMsgBoxProcess* OpenPlainBox(const Qv::String& key, void (cQPPushNotificationManager::*handler)(cGUIMsgBoxProcess*));
    // Deletes the cached copy (it was refused).
    void DeleteCachedCopy();
    void DropFirst();
    void ReleaseDialogs();
    bool IsDialogClosed() const;
    void DestroyData();
    Qv::s32 FindRecord(const Qv::String& id, int type) const;

    Qv::String m_RecentStartTipKey;
    Qv::String m_LastMessageKey;
    float m_StartTipKeyTimer = 0.0f;
    float m_ShowDelay = ShowDelay;
    float m_ShowDelayReset = ShowDelay;
    double m_NextDataRefresh = 0.0;
    bool m_PopupsEnabled = false;
    bool m_StartedFromNotification = false;
    bool m_Pending = false;
    Qv::s32 m_State = StateDownload;
    PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> m_UpsellPopup;
    PlatformLib::PPtr<cMultiPushNotifUpsellMsgBoxInstance> m_MultiTablePopup;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_MessageBox;
    PlatformLib::PPtr<cTexturedInformMsgBoxInstance> m_TexturedPopup;
    Qv::DynamicArray<sUpsellData*> m_UpsellData;
    Qv::s32 m_DataVersion = 0;
    PlatformLib::PPtr<cUpdatePushNotifDataProcess> m_UpdateProcess;
    Qv::DynamicArray<sNotificationData> m_Queue;
    // While a package is read: the records being built (swapped in only when
    // all of them passed), the file system and prefix its pictures come from,
    // and whether any check failed.
    Qv::DynamicArray<sUpsellData*>* m_Building = nullptr;
    Qv::FileSystem* m_BuildFileSystem = nullptr;
    Qv::String m_BuildPrefix;
    Qv::s32 m_BuildVersion = 0;
    bool m_BuildFailed = false;
    // The last load was refused by its checks (not merely older).
    bool m_LastLoadRefused = false;
};

// Schedules the local notification that tells the player when the free table
// rotation comes round. The desktop has no notification centre: the
// scheduler records the notification (one log line) and nothing fires after
// the program ends.
class cQPLocalPushNotificationManager : public PlatformLib::Singleton<cQPLocalPushNotificationManager> {
public:
    // What a platform scheduler is given.
    struct sLocalNotification {
        double fireInSeconds = 0.0;
        Qv::String body; // UTF-8
    };
    class cScheduler {
    public:
        virtual ~cScheduler() = default;
        virtual void SetIconBadgeNumber(int number) = 0;
        virtual void Schedule(const sLocalNotification& notification) = 0;
    };

    // table: the table context id; the other five arguments are not used.
    void CreateLocalPushNotification(int table, int, int, int, int, int);
    // Nothing to check on the desktop.
    void CheckStartedFromPush() {}

    // The scheduler in use (the desktop's by default); null restores it.
    static void SetScheduler(cScheduler* scheduler);
    static cScheduler& GetScheduler();
};
