#pragma once
// The player profile: everything the game remembers about the player between
// runs, in one global object, `userProfile`, made of sections that are stored
// together as "profile.dat" in the documents folder.
//
// The file: u32 length L (the bytes from offset 8 on), u32 CRC-32 of those L
// bytes, s32 marker -1, then one record per section in registration order
// (u16 id, u32 size S, S bytes: the section's version where it has one and its
// fields). All little-endian. Records of unknown ids are skipped.
//
// Damaged data never makes a read leave its record: every length and count is
// checked against the bytes its record has left before anything is allocated;
// one that does not fit ends the record (what was read stays, the rest keeps
// its defaults, one log line), and a record cut short ends the walk.
#include <memory>

#include "CFrond/Common/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/ProfileFileIO.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"
#include "score_list.h"
// The settings' values and the local high scores are the table's.
#include "table_profile.h"

// ------------------------------------------------------------------ settings

// A section whose fields are one values struct of a fixed record size: it is
// changed while its values differ from the copy its last load or save took,
// and its reset brings back the struct's defaults. Each section reads and
// writes its own fields.
template<class Values, int DataSize>
class UserProfileValueSection : public UserProfileSection {
public:
    UserProfileValueSection(Qv::s16 id, Qv::s16 version) : UserProfileSection(id), m_Version(version) {}
    int GetDataSize() const override { return DataSize; }
    bool IsChanged() const override { return !(m_Values == m_Saved); }
    void ResetToDefault() override { m_Values = Values(); }

    Values m_Values;
    Values m_Saved;
    Qv::s16 m_Version;
};

template<int N>
class UserProfileFlagsSection : public UserProfileSection {
public:
    explicit UserProfileFlagsSection(Qv::s16 id) : UserProfileSection(id) {}
    int GetDataSize() const override { return 4 * N; }
    bool IsChanged() const override
    {
        for (int i = 0; i < N; ++i)
            if (m_Words[i] != m_Saved[i])
                return true;
        return false;
    }
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override
    {
        for (Qv::u32& word : m_Words)
            word = 0;
    }

    Qv::u32 m_Words[N] = {};
    Qv::u32 m_Saved[N] = {};
};

class UserProfileArcadeFXSection : public UserProfileValueSection<sArcadeFXValues, 12> {
public:
    using UserProfileValueSection::UserProfileValueSection;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    using UserProfileValueSection::ResetToDefault;
    // The settings screen's reset: competition notices only when asked.
    void ResetToDefault(bool competitionNotify);
    void DisableArcadeFX();
};

class UserProfileSFXSection : public UserProfileSection {
public:
    UserProfileSFXSection(Qv::s16 id, Qv::s16 version) : UserProfileSection(id), m_Version(version) {}
    int GetDataSize() const override { return 14; }
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override;

    // Effects, physical table sounds, music.
    float m_Volumes[3] = {0.5f, 0.5f, 0.5f};
    float m_Saved[3] = {0.5f, 0.5f, 0.5f};
    Qv::s16 m_Version;
};

class UserProfile3DSettingsSection : public UserProfileSection {
public:
    UserProfile3DSettingsSection(Qv::s16 id, Qv::s16 version) : UserProfileSection(id), m_Version(version) {}
    // A stored depth beyond this (or not a number) loads as the default.
    static constexpr float kMaxStereoDepth = 10.0f;
    int GetDataSize() const override { return 7; }
    bool IsChanged() const override { return m_Stereo != m_SavedStereo || m_Depth != m_SavedDepth; }
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override
    {
        m_Stereo = true;
        m_Depth = 1.0f;
    }

    bool m_Stereo = true;
    float m_Depth = 1.0f;
    bool m_SavedStereo = true;
    float m_SavedDepth = 1.0f;
    Qv::s16 m_Version;
};

class UserProfileTableHUDSection : public UserProfileValueSection<sTableHUDValues, 6> {
public:
    using UserProfileValueSection::UserProfileValueSection;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
};

class UserProfileControlSection : public UserProfileValueSection<sControlValues, 26> {
public:
    using UserProfileValueSection::UserProfileValueSection;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
};

// ------------------------------------------------------------------ account and progress

struct sAAValues {
    Qv::s64 accountValue = 0;
    Qv::u32 startTipId = 0;
    Qv::u32 startTipCount = 0;
    Qv::s64 stampValue = -1;
    Qv::u8 screenOrientation = 0;
    Qv::u64 rateUsState = 0;
    Qv::u64 lastValue = 0;
    // aaFlag0, firstTutorialDone, startupPopupPending, aaFlag3,
    // usePushNotification, buyInTokenEnabled, aaFlag6.
    Qv::u8 flags[7] = {0, 0, 1, 0, 1, 1, 0};
    bool operator==(const sAAValues&) const = default;
};

class UserProfileAASection : public UserProfileValueSection<sAAValues, 50> {
public:
    enum { kAAFlag0, kFirstTutorialDone, kStartupPopupPending, kAAFlag3, kUsePushNotification, kBuyInTokenEnabled,
           kAAFlag6 };
    using UserProfileValueSection::UserProfileValueSection;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ClearSensitiveData() { m_Values.accountValue = 0; }
    bool CheckStartTip(int tip, int maxCount);
};

struct sGameServerValues {
    Qv::u64 userID = 0;
    // Always empty in memory and in the file: the key lives in the key file.
    Qv::String userKey;
    Qv::String userString2;
    Qv::String userString3;
    Qv::u8 userByte = 0;
    Qv::u32 userWord = 0;
    Qv::u64 watchAdTimeStamp = 0;
    Qv::u64 tableStartTime = 0;
    bool ppAccepted = true;
    int ppVersion = 1;
};

// Where SetPPAccepted(true) reads the current privacy-policy version (the
// remote data's, which registers itself); 1 while nothing is registered.
void setCurrentPPVersionSource(int (*source)());

class UserProfileGameServerSection : public UserProfileSection {
public:
    UserProfileGameServerSection(Qv::s16 id, Qv::s16 version) : UserProfileSection(id), m_Version(version) {}
    int GetDataSize() const override;
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override { m_Values = sGameServerValues(); }
    void ClearSensitiveData();

    void SetUserID(Qv::u64 id) { m_Values.userID = id; }
    Qv::u64 GetUserID() const { return m_Values.userID; }
    // The key goes to the key file (mode 0600), never into the profile.
    void SetUserKey(const Qv::PureString& key);
    Qv::String GetUserKey() const;
    bool IsPPAccepted() const { return m_Values.ppAccepted; }
    void SetPPAccepted(bool accepted);
    // The name the device's account is made with: drawn once ("Guest" and a
    // random number, never the device id, which a board would show) and kept
    // in userString2.
    const Qv::String& GetDeviceAccountName() const { return m_Values.userString2; }
    void SetDeviceAccountName(const Qv::PureString& name) { m_Values.userString2 = name; }
    int GetAcceptedPPVersion() const { return m_Values.ppVersion; }

    sGameServerValues m_Values;
    sGameServerValues m_Saved;
    Qv::s16 m_Version;
    // A key found in the file was moved out: the next save rewrites the file.
    bool m_KeyMoved = false;
};

class UserProfileFacebookSection : public UserProfileSection {
public:
    UserProfileFacebookSection(Qv::s16 id, Qv::s16 version) : UserProfileSection(id), m_Version(version) {}
    int GetDataSize() const override { return 6 + m_UserID.length(); }
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override;
    void ClearSensitiveData();
    void SetUserID(const Qv::PureString& id);

    Qv::u8 socialState = 2;
    Qv::u8 socialOption = 0;
    Qv::u8 socialLinkWarningSeen = 0;
    Qv::String m_UserID;
    Qv::u8 m_Saved[3] = {2, 0, 0};
    Qv::String m_SavedUserID;
    Qv::s16 m_Version;
};

struct sVIPEntry {
    int id = 0;
    Qv::String name;
};

class UserProfileVIPSection : public UserProfileSection {
public:
    UserProfileVIPSection(Qv::s16 id, Qv::s16 version) : UserProfileSection(id), m_Version(version) {}
    int GetDataSize() const override;
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override;
    void ClearSensitiveData();

    float GetTableTargetSeek() const { return m_TableTargetSeek; }
    void SetTableTargetSeek(float v) { m_TableTargetSeek = v; }
    int GetTableTarget() const { return m_TableTarget; }
    void SetTableTarget(int v) { m_TableTarget = v; }
    int GetLastPushNotifTable() const { return m_LastPushNotifTable; }
    void SetLastPushNotifTable(int v) { m_LastPushNotifTable = v; }
    int GetIterationNum() const { return m_IterationNum; }
    void SetIterationNum(int v) { m_IterationNum = v; }
    int GetCurrentTableContextID() const { return m_CurrentTableContextID; }
    void SetCurrentTableContextID(int v) { m_CurrentTableContextID = v; }

    Qv::DynamicArray<sVIPEntry> m_Entries;
    Qv::DynamicArray<sVIPEntry> m_Saved;
    float m_TableTargetSeek = 0.0f;
    int m_TableTarget = 2;
    int m_LastPushNotifTable = -1;
    int m_IterationNum = -1;
    int m_CurrentTableContextID = 1;
    int m_Slots[3] = {1, 2, 3};
    Qv::s16 m_Version;
};

class UserProfileAdSystemSection : public UserProfileSection {
public:
    UserProfileAdSystemSection(Qv::s16 id, Qv::s16 version) : UserProfileSection(id), m_Version(version) {}
    int GetDataSize() const override { return 14; }
    bool IsChanged() const override { return gamesStarted != m_SavedGames || rateUsMark != m_SavedMark; }
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override { ClearSensitiveData(); }
    void ClearSensitiveData()
    {
        gamesStarted = 0;
        rateUsMark = 0;
    }

    Qv::u64 gamesStarted = 0;
    Qv::u32 rateUsMark = 0;
    Qv::u64 m_SavedGames = 0;
    Qv::u32 m_SavedMark = 0;
    Qv::s16 m_Version;
};

struct sEggUnlockEntry {
    Qv::s16 id = 0;
    Qv::u8 state = 0;
    Qv::s64 values[3] = {0, 0, 0};
};

class UserProfileEggUnlockSection : public UserProfileSection {
public:
    UserProfileEggUnlockSection(Qv::s16 id, Qv::s16 version);
    int GetDataSize() const override { return 85; }
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override;
    // A progress answer of the game server (big-endian): u64 ignored, u32
    // format version; with version 1, s16 ignored and the three entries.
    void SetProgress(const RCOReference<DataBuffer>& buffer);
    const sEggUnlockEntry* GetData() const { return m_Entries; }
    // How often a load took the section's data (its loaded event).
    int GetLoadedEventCount() const { return m_LoadedEvents; }
    // Fired after a load took the section's data.
    PlatformLib::Event<void()> m_LoadedEvent;

    sEggUnlockEntry m_Entries[3];
    sEggUnlockEntry m_Saved[3];
    Qv::s16 m_Version;
    int m_LoadedEvents = 0;
};

// ------------------------------------------------------------------ table nodes

// Where a node finds its table's default high scores (the catalogue's
// "highScore=" lines): fills up to max names (UTF-8) and scores and returns
// how many, or -1 when the catalogue has no table of that context id.
using DefaultHighScoresSource = int (*)(int contextId, Qv::String* names, Qv::s64* scores, int max);
void setDefaultHighScoresSource(DefaultHighScoresSource source);

struct sTableNodeBase {
    enum { kMaxHighScores = 10 };
    // Bit 30 of flags: changed since loaded; never stored (only bits 0-15 are).
    enum : Qv::u32 { kChangedFlag = 1u << 30, kStoredFlags = 0xFFFFu };
    // Flag value 2: this skin is its base table's default skin.
    enum : Qv::u32 { kDefaultSkinFlag = 2u };

    Qv::s64 bestScore = 0;
    Qv::u32 flags = 0;
    // -1: the node holds its own data; else the index of the node that does.
    Qv::s8 alias = -1;
    Qv::u8 multiplier = 1;
    // The table's stored logic data; may be null.
    RCOReference<DataBuffer> data;
    sLocalHighScore highScores[kMaxHighScores];
    int highScoreCount = 0;
    // Kept for the run only (the catalogue sets them again at each start): a
    // skin's base-table context id (-1: none), and a base table's count of
    // installed skins when last seen.
    Qv::s8 skinOfTable = -1;
    Qv::u8 installedSkins = 0;

    // Appends the score while fewer than ten are held; a full list takes it in
    // place of the tenth only when it is higher. Then sorts, highest first.
    // Initials beyond three characters are cut.
    void AddLocalHighScore(const Qv::PureUcs2& name, Qv::s64 score);
    // Only when the list is empty: marks the node changed and appends the
    // catalogue's defaults of the table with context id index.
    void SetDefaultLocalHighscores(int index);
    // Empties the list and fills it with the defaults again.
    void ResetLocalHighscores(int index);
    void MarkChanged() { flags |= kChangedFlag; }
    bool IsChanged() const { return (flags & kChangedFlag) != 0; }
    // Best score 0, flags 0, alias -1, multiplier 1, no data, no high scores,
    // no skin bytes.
    void Reset();
};

class UserProfileTablesSection : public UserProfileSection {
public:
    enum { kNodes = 128 };
    UserProfileTablesSection(Qv::s16 id, Qv::s16 version) : UserProfileSection(id), m_Version(version) {}
    int GetDataSize() const override;
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& io) override;
    void Save(DataBufferIOHandler& io) override;
    void ResetToDefault() override;
    void ClearSensitiveData();
    void DestroyNodes();
    void SetDefaultLocalHighscores();

    // Out-of-range indices get the scratch node (one log line), never saved.
    sTableNodeBase& GetNode(int index);
    sTableNodeBase& GetNodeAlt(int index);

    sTableNodeBase m_Nodes[kNodes];
    sTableNodeBase m_Scratch;
    Qv::s16 m_Version;
};

// ------------------------------------------------------------------ the profile

// The per-frame hooks of the frame step; they have nothing to do.
class UserProfileReader {
public:
    void process() {}
};
extern UserProfileReader userProfileReaders[4];

// Reads the records of a profile image from the handler's position up to end
// into the sections with their ids (each section sees its own record only;
// records of other ids are skipped). False, with what is wrong in damage, when
// a record does not fit before end; the records read before stay.
bool readUserProfileRecords(DataBufferIOHandler& io, Qv::u32 end, UserProfileSection* const* sections, int count,
                            const char** damage);

// The neighbours above the profile in the build, set by whoever has them:
// the table catalogue's profile-loaded handler and the sound manager's
// volumes (type 0 effects, 1 physical table sounds, 2 music).
struct UserProfileServices {
    void (*onProfileLoaded)() = nullptr;
    float (*getVolume)(int type) = nullptr;
    void (*setVolume)(int type, float level) = nullptr;
    // The context id of the base table a table belongs to (its own when it
    // has none).
    int (*tableFamily)(int contextId) = nullptr;
};
void setUserProfileServices(const UserProfileServices& services);
int userProfileTableFamily(int contextId);
// Where the game-server key file lives (the library folder unless set).
void setProfileKeyFolder(const Qv::PureString& folder);


class UserProfile {
public:
    enum { kTableNodes = 128, kMaxSections = 20 };
    enum { Control_Nudge = 1 };

    UserProfile();
    ~UserProfile();
    UserProfile(const UserProfile&) = delete;
    UserProfile& operator=(const UserProfile&) = delete;

    // --- load and save

    // Starts the load once (later calls do nothing).
    void init();
    void process(float dt);
    // Asks for a save: the next timer expiry writes; each call moves it one
    // second on, but never more than kMaxUnsavedSeconds after the first
    // change that is not saved yet.
    void write();
    static constexpr float kMaxUnsavedSeconds = 8.0f;
    // Builds the file image and starts the save now (nothing when nothing
    // changed).
    void write_(bool unused = false);
    void forceWrite(bool unused = true);
    // True once after a corrupt load.
    bool isCorrupt();
    // The same without taking the flag.
    bool hasCorruptLoad() const { return m_Corrupt; }
    bool isCopiedProfile() const { return m_CopiedProfile; }
    bool isLoaded() const { return m_Loaded; }
    bool isSaving() const;
    // Parses a file image.
    void setValuesFrom(const void* data, int size);
    void LegacyLoad(int version, DataBufferIOHandler& io);
    void setDefaultValues();
    void clearSensitiveData();
    bool IsOldUser();
    // The program's end: a pending write is saved and the save run to its end.
    void finishWriting();
    // The load started by init run to its end at once (the program's start).
    void loadNow();
    float GetSaveTimer() const { return m_SaveTimer; }
    bool IsDirty() const { return m_Dirty; }
    // True when this run does not save the profile (see m_SaveBlocked).
    bool isSaveBlocked() const { return m_SaveBlocked; }

    // --- table nodes

    sTableNodeBase& tableNode(int contextId);
    sTableNodeBase& tableNodeAlt(int contextId);
    int nTableNodes() const { return kTableNodes; }
    void AddLocalHighScore(int contextId, const Qv::PureUcs2& name, long long score);
    void SetDefaultLocalHighscores();

    // --- settings (the online user's copy when one is loaded)
    //
    // A setter (and a reset) that changes a value asks for a save, so the
    // change is on disk within kMaxUnsavedSeconds whichever screen made it.

    bool ballTrailEnabled() const { return arcadeFX().m_Values.ballTrailEnabled; }
    void setBallTrailEnabled(bool on) { setSetting(arcadeFX().m_Values.ballTrailEnabled, on); }
    bool competitionNotifyEnabled() const { return arcadeFX().m_Values.competitionNotifyEnabled; }
    void setCompetitionNotifyEnabled(bool on) { setSetting(arcadeFX().m_Values.competitionNotifyEnabled, on); }
    int popupScore() const { return arcadeFX().m_Values.popupScore; }
    void setPopupScore(int score) { setSetting(arcadeFX().m_Values.popupScore, score); }
    int majorPopupScore() const { return arcadeFX().m_Values.majorPopupScore; }
    void setMajorPopupScore(int score) { setSetting(arcadeFX().m_Values.majorPopupScore, score); }
    void resetArcadeFXToDefault(bool competitionNotify);

    float sfxVolume() const { return sfx().m_Volumes[0]; }
    float physicalSfxVolume() const { return sfx().m_Volumes[1]; }
    float musicVolume() const { return sfx().m_Volumes[2]; }
    void setSfxVolume(float v) { setSetting(sfx().m_Volumes[0], v); }
    void setPhysicalSfxVolume(float v) { setSetting(sfx().m_Volumes[1], v); }
    void setMusicVolume(float v) { setSetting(sfx().m_Volumes[2], v); }
    void setDefaultVolumes();

    bool stereoEnabled() const { return m_3D.m_Stereo; }
    // The depth factor of the stereoscopic camera.
    float stereoDepth() const { return m_3D.m_Depth; }

    int safeframeX() const { return hud().m_Values.safeframeX; }
    int safeframeY() const { return hud().m_Values.safeframeY; }
    int tableHudLayout() const { return hud().m_Values.tableHudLayout; }
    void setTableHudLayout(int layout) { setSetting(hud().m_Values.tableHudLayout, int(Qv::s16(layout))); }
    void resetTableHudLayoutToDefault();

    Qv::u8 control_arms() const { return controls().m_Values.control_arms; }
    Qv::u8 control_nudge() const { return controls().m_Values.control_nudge; }
    void setControl_nudge(Qv::u8 code) { setSetting(controls().m_Values.control_nudge, code); }
    Qv::u8 control_analogLaunch() const { return controls().m_Values.control_analogLaunch; }
    Qv::u8 control_digitalLaunch() const { return controls().m_Values.control_digitalLaunch; }
    Qv::u8 control_viewMode() const { return controls().m_Values.control_viewMode; }
    Qv::u8 control_slowMotion() const { return controls().m_Values.control_slowMotion; }
    Qv::u8 control_screenLayout() const { return controls().m_Values.control_screenLayout; }
    float control_nudgeSensitivity() const { return controls().m_Values.control_nudgeSensitivity; }
    void SetControl_nudgeSensitivity(float v) { setSetting(controls().m_Values.control_nudgeSensitivity, v); }
    float control_rumbleSensitivity() const { return controls().m_Values.control_rumbleSensitivity; }
    void SetControl_rumbleSensitivity(float v) { setSetting(controls().m_Values.control_rumbleSensitivity, v); }
    float control_armSensitivity() const { return controls().m_Values.control_armSensitivity; }
    void SetControl_armSensitivity(float v) { setSetting(controls().m_Values.control_armSensitivity, v); }
    Qv::u8 useVibration() const { return controls().m_Values.useVibration ? 1 : 0; }
    Qv::u8 useVibration(int) const { return useVibration(); }
    bool useRumble() const { return controls().m_Values.useRumble; }
    void setUseRumble(bool on) { setSetting(controls().m_Values.useRumble, on); }
    // The controls screen's setters of the codes and the switch.
    void setControl_arms(Qv::u8 code) { setSetting(controls().m_Values.control_arms, code); }
    void setControl_analogLaunch(Qv::u8 code) { setSetting(controls().m_Values.control_analogLaunch, code); }
    void setControl_digitalLaunch(Qv::u8 code) { setSetting(controls().m_Values.control_digitalLaunch, code); }
    void setControl_viewMode(Qv::u8 code) { setSetting(controls().m_Values.control_viewMode, code); }
    void setControl_slowMotion(Qv::u8 code) { setSetting(controls().m_Values.control_slowMotion, code); }
    void setControl_screenLayout(Qv::u8 code) { setSetting(controls().m_Values.control_screenLayout, code); }
    void setUseVibration(Qv::u8 on) { setSetting(controls().m_Values.useVibration, on != 0); }
    void resetControlsToDefault();

    // --- account and progress (always the local sections)

    bool checkStartTip(int tip, int maxCount) { return m_AA.CheckStartTip(tip, maxCount); }
    // The visual settings' screen orientation (0..3; kept, a desktop window
    // does not turn).
    Qv::u8 screenOrientation() const { return m_AA.m_Values.screenOrientation; }
    void setScreenOrientation(Qv::u8 orientation) { setSetting(m_AA.m_Values.screenOrientation, orientation); }
    // The rate-us prompt's memory: the fresh result screens counted (kept to
    // 0..255, in the AA section's rate-us state) and the app version the
    // player last chose to rate (the ad section's mark; 0 never, as versions
    // start at 1). Both ask for a save when they change.
    Qv::u8 rateUsResultScreens() const { return Qv::u8(m_AA.m_Values.rateUsState & 0xFF); }
    void countRateUsResultScreen() { setSetting(m_AA.m_Values.rateUsState, (m_AA.m_Values.rateUsState + 1) & 0xFF); }
    bool hasRatedAppVersion(int version) const { return version > 0 && m_AdSystem.rateUsMark == Qv::u32(version); }
    void setRatedAppVersion(int version) { setSetting(m_AdSystem.rateUsMark, Qv::u32(version > 0 ? version : 0)); }
    bool isPPAccepted() const { return m_GameServer.IsPPAccepted(); }
    void setPPAccepted(bool accepted) { m_GameServer.SetPPAccepted(accepted); }
    int getAcceptedPPVersion() const { return m_GameServer.GetAcceptedPPVersion(); }

    // --- the sections

    ScoreListHandler m_ScoreList;
    bool m_LoadStarted = false;
    bool m_Loaded = false;
    UserProfileSection* m_Sections[kMaxSections] = {};
    int m_SectionCount = 0;
    UserProfileTablesSection m_Tables{0, 3};
    UserProfileFlagsSection<1> m_Flags{2};
    UserProfileArcadeFXSection m_ArcadeFX{3, 1};
    UserProfileSFXSection m_SFX{4, 1};
    UserProfile3DSettingsSection m_3D{5, 1};
    UserProfileTableHUDSection m_HUD{7, 1};
    UserProfileControlSection m_Controls{8, 5};
    UserProfileAASection m_AA{16, 10};
    UserProfileGameServerSection m_GameServer{17, 7};
    UserProfileFacebookSection m_Facebook{19, 3};
    UserProfileVIPSection m_VIP{22, 2};
    UserProfileAdSystemSection m_AdSystem{23, 1};
    UserProfileEggUnlockSection m_EggUnlock{25, 1};

private:
    // Sets a stored setting; a change asks for a save.
    template<class T, class V>
    void setSetting(T& field, V value)
    {
        const T stored = T(value);
        if (field == stored)
            return;
        field = stored;
        write();
    }
    void registerSection(UserProfileSection* section);
    void walkRecords(DataBufferIOHandler& io, Qv::u32 end);
    void finishLoad();
    // False when the damaged file could not be set aside (it stays, and
    // nothing saves over it in this run).
    bool keepDamagedFile();
    void takeOverOldProfile();
    void takeLock();

    // The signed-in user's copy (the user-profile handler's) while it holds
    // a user, else the profile's own section.
    static bool online();
    UserProfileArcadeFXSection& arcadeFX();
    const UserProfileArcadeFXSection& arcadeFX() const;
    UserProfileSFXSection& sfx();
    const UserProfileSFXSection& sfx() const;
    UserProfileTableHUDSection& hud();
    const UserProfileTableHUDSection& hud() const;
    UserProfileControlSection& controls();
    const UserProfileControlSection& controls() const;
    UserProfileTablesSection& tables();

    bool m_Corrupt = false;
    bool m_CopiedProfile = false;
    bool m_RewriteAfterReset = false;
    bool m_Dirty = false;
    float m_SaveTimer = 5.0f;
    // Seconds since the first write request that is not saved yet.
    float m_UnsavedFor = 0.0f;
    // This run never writes "profile.dat": a damaged or unreadable file could
    // not be set aside, or another instance of the program holds it.
    bool m_SaveBlocked = false;
    // The lock on "profile.dat" taken by init, held for the profile's life.
    std::unique_ptr<ProfileFiles::FileLock> m_Lock;
    // Failing saves are said once, and once when a save works again.
    ProfileFiles::SaveNotice m_SaveNotice;
    // The old profile file taken over at the first start: renamed once
    // "profile.dat" is saved.
    Qv::String m_TakenOverFile;
};

extern UserProfile userProfile;

// The file names, in the documents folder.
extern const char* const kProfileFileName;
// The profile of earlier builds, in the data folder, taken over once.
extern const char* const kOldProfileFileName;
