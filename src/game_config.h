#pragma once
// The title configuration (gGameConfig): the application's fixed description
// of itself, read once at start-up from "game_cfg.qvp|Config.cfg" and the
// local preview list "preview/Tables.qvp|PreviewTables.cfg". The remote data
// handler copies its server defaults from here; on every change of the
// remote data the local preview tables take the remote offer ids.
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

class cPreviewTableInfo;

class cGameConfig {
    RTI_DECLARE_CLASS(cGameConfig)
public:
    static constexpr int MaxTitleNameLength = 128;
    static constexpr int BOSSCodeSize = 20;
    static constexpr int AccessKeyUnits = 9;
    static constexpr int InitAppVersion = 74;

    cGameConfig();
    virtual ~cGameConfig();
    cGameConfig(const cGameConfig&) = delete;
    cGameConfig& operator=(const cGameConfig&) = delete;

    // The global instance (the same as gGameConfig).
    static cGameConfig& Get();

    // Reads the configuration and the local preview list, then follows the
    // remote data's offer ids. Files that are missing or do not parse leave
    // the defaults.
    void Init();
    // The offer ids of each local preview table become exactly those of the
    // remote offer-id set of its context id (none without a set).
    void OnVOZDataChanged();

    void SetTitleName(const Qv::PureString& text);
    void SetFacebookAppID(const Qv::PureString& text);
    void SetBOSSCode(const Qv::PureString& text);
    void SetAccessKey(const Qv::PureString& text);

    Qv::PureString GetBOSSCode() const { return Qv::PureString(m_BOSSCode, m_BOSSCodeLength > 0 ? m_BOSSCodeLength - 1 : 0); }
    Qv::PureUcs2 GetAccessKey() const { return Qv::PureUcs2(m_AccessKey.units(), m_AccessKey.length()); }

    // Owned; "PreviewTables" and the local preview list.
    Qv::DynamicArray<cPreviewTableInfo*> m_PreviewTableInfos;
    int AppVersion = 0;
    Qv::Ucs2 TitleName;
    Qv::String CompanyID;
    Qv::String TitleID;
    int AgeRating = 0;
    Qv::u64 FacebookAppID = ~Qv::u64(0);
    bool USVersion = false;
    char m_BOSSCode[BOSSCodeSize] = {};
    int m_BOSSCodeLength = 0; // counts the terminating zero
    int BOSSMaxFileSize = 0;
    int GameID = 0;
    Qv::EmbeddedUcs2<AccessKeyUnits> m_AccessKey;
    Qv::String FeedbackMail;
    int CrossPromotionEnabled = 0;
    Qv::String StrServerIP;
    int ServerPort = 0;
    Qv::String GameServerIP;
    Qv::String RegServerIP;
    Qv::u32 OldGameServerIP = 0;
    Qv::u32 OldGameServerPort = 0;
    short MinDisplayWidth = 1024;
    short MinDisplayHeight = 768;

private:
    PlatformLib::EventHandler<void()> m_VOZDataChanged;
};

extern cGameConfig gGameConfig;
