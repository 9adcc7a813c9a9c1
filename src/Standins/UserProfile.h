#pragma once
// Stand-in of the player profile as the table host uses it: one node per
// table (addressed by context id, 0 to 127) with the table's stored logic
// data (its operator settings and audits) and its local high scores, and the
// player's settings (arcade effects, volumes, stereo, the table HUD layout
// word, controls).
//
// The stand-in keeps everything in a file of its own, "standin_profile.dat"
// in the Linux layer's data folder: read on first use; after write or
// forceWrite saved at the end of that frame (EndFrame, which the program's
// frame loop calls), and at exit (Shutdown), so a kill loses at most the
// frame it hit. A save writes a temporary file of a name of its own (created
// exclusively, mode 0600), makes it durable and renames it over the old file
// (the folder made durable too), so an interrupted save, or two programs
// saving at once, leave a whole file. The path is a disk path: a '|' in it is
// an ordinary character.
//
// A damaged or unreadable file is set aside (renamed to ".damaged", or
// ".damaged.1" and on when that is taken) and the profile starts from its
// defaults, with one log line; a file that cannot be set aside is never
// written over. A folder at the path, or a save that fails (also its close),
// is one log line and the session goes on without keeping the profile; a
// failed save is tried again when something changes, or after 300 frames.
#include "CFrond/Common/DataBuffer.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

namespace PlatformLib {
class ReadBuffer;
class WriteBuffer;
} // namespace PlatformLib

// One local high score: up to three characters of initials and the score.
struct sLocalHighScore {
    Qv::EmbeddedUcs2<3> name;
    Qv::s64 score = 0;
};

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
    // A skin's base-table context id (-1: none), and a base table's count of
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

class UserProfile {
public:
    enum { kTableNodes = 128 };
    // The name of the stand-in's file in the data folder.
    static const char* const kFileName;

    // Every setting at its default, every node empty; no file yet.
    UserProfile();
    ~UserProfile();
    UserProfile(const UserProfile&) = delete;
    UserProfile& operator=(const UserProfile&) = delete;

    // The profile of the program, read from the data folder on first use.
    static UserProfile& Get();

    // --- the file

    // Uses this file from now on and reads it: a missing file leaves the
    // defaults; a damaged or unreadable one is set aside (defaults, one log
    // line). Removes temporary files of cut-off saves older than a minute.
    // Ends with SetDefaultLocalHighscores. True when the file was read.
    bool Open(const Qv::PureString& path);
    const Qv::String& GetPath() const { return m_Path; }
    // Writes the file now (temporary file, then rename). False on failure,
    // with one log line for a run of failures; the profile stays marked for
    // saving.
    bool Save();
    // Marks the profile for saving at the end of the frame.
    void write();
    void forceWrite(bool now);
    bool IsSavePending() const { return m_SavePending; }
    // The frame's end: saves when marked.
    void EndFrame();
    // The program's end: saves when marked.
    void Shutdown() { EndFrame(); }

    // --- table nodes (indices and context ids 0 to 127)

    // Marks the node changed; follows its alias (marking that node too).
    sTableNodeBase& tableNode(int index);
    // Marks the node changed; ignores the alias.
    sTableNodeBase& tableNodeAlt(int index);
    // Adds to the node of the context id unless the initials are empty.
    void AddLocalHighScore(int contextId, const Qv::PureUcs2& initials, Qv::s64 score);
    // Fills every node without high scores from the catalogue's defaults.
    void SetDefaultLocalHighscores();
    // Every node back to its empty state.
    void ResetTableNodes();

    // --- settings

    bool ballTrailEnabled() const { return m_BallTrailEnabled; }
    void setBallTrailEnabled(bool on) { m_BallTrailEnabled = on; }
    bool competitionNotifyEnabled() const { return m_CompetitionNotifyEnabled; }
    void setCompetitionNotifyEnabled(bool on) { m_CompetitionNotifyEnabled = on; }
    // The smallest award that shows a score pop-up, and the smallest shown as
    // a major one.
    int popupScore() const { return m_PopupScore; }
    void setPopupScore(int score) { m_PopupScore = score; }
    int majorPopupScore() const { return m_MajorPopupScore; }
    void setMajorPopupScore(int score) { m_MajorPopupScore = score; }
    float sfxVolume() const { return m_Volumes[0]; }
    float physicalSfxVolume() const { return m_Volumes[1]; }
    float musicVolume() const { return m_Volumes[2]; }
    void setSfxVolume(float v) { m_Volumes[0] = v; }
    void setPhysicalSfxVolume(float v) { m_Volumes[1] = v; }
    void setMusicVolume(float v) { m_Volumes[2] = v; }
    bool stereoEnabled() const { return m_StereoEnabled; }
    // The depth factor of the stereoscopic camera.
    float stereoDepth() const { return m_StereoDepth; }

    int safeframeX() const { return m_SafeframeX; }
    int safeframeY() const { return m_SafeframeY; }
    // The packed table HUD layout word (0x6010 by default).
    int tableHudLayout() const { return m_TableHudLayout; }
    void setTableHudLayout(int layout) { m_TableHudLayout = static_cast<Qv::s16>(layout); }
    void resetTableHudLayoutToDefault();

    Qv::u8 control_arms() const { return m_Controls[0]; }
    void setControl_arms(Qv::u8 code) { m_Controls[0] = code; }
    Qv::u8 control_nudge() const { return m_Controls[1]; }
    void setControl_nudge(Qv::u8 code) { m_Controls[1] = code; }
    Qv::u8 control_analogLaunch() const { return m_Controls[2]; }
    void setControl_analogLaunch(Qv::u8 code) { m_Controls[2] = code; }
    Qv::u8 control_digitalLaunch() const { return m_Controls[3]; }
    void setControl_digitalLaunch(Qv::u8 code) { m_Controls[3] = code; }
    Qv::u8 control_viewMode() const { return m_Controls[4]; }
    void setControl_viewMode(Qv::u8 code) { m_Controls[4] = code; }
    Qv::u8 control_slowMotion() const { return m_Controls[5]; }
    void setControl_slowMotion(Qv::u8 code) { m_Controls[5] = code; }
    Qv::u8 control_screenLayout() const { return m_Controls[6]; }
    void setControl_screenLayout(Qv::u8 code) { m_Controls[6] = code; }
    float control_nudgeSensitivity() const { return m_NudgeSensitivity; }
    void SetControl_nudgeSensitivity(float v) { m_NudgeSensitivity = v; }
    float control_armSensitivity() const { return m_ArmSensitivity; }
    void SetControl_armSensitivity(float v) { m_ArmSensitivity = v; }
    Qv::u8 useVibration() const { return m_UseVibration; }
    Qv::u8 useVibration(int) const { return m_UseVibration; }
    void setUseVibration(Qv::u8 on) { m_UseVibration = on; }
    // The control section's defaults.
    void resetControlsToDefault();

    // Every setting back to its default.
    void ResetSettings();

private:
    bool Load();
    void SetAside(const Qv::PureString& reason);
    bool SaveFailed(const Qv::PureString& what, int error);
    void WriteTo(PlatformLib::WriteBuffer& out) const;
    bool ReadFrom(PlatformLib::ReadBuffer& in);

    Qv::String m_Path;
    bool m_SavePending = false;
    // The file could not be read nor set aside, or a folder stands there.
    bool m_SaveBlocked = false;
    bool m_SaveFailureLogged = false;
    // Frames to wait before a failed save is tried again.
    int m_RetryFrames = 0;
    sTableNodeBase m_Nodes[kTableNodes];
    // Handed out for a context id outside 0-127: whatever is put there is lost.
    sTableNodeBase m_Scratch;

    bool m_BallTrailEnabled;
    bool m_CompetitionNotifyEnabled;
    int m_PopupScore;
    int m_MajorPopupScore;
    float m_Volumes[3];
    bool m_StereoEnabled;
    float m_StereoDepth;
    int m_SafeframeX;
    int m_SafeframeY;
    Qv::s16 m_TableHudLayout;
    // Codes: arms, nudge, analogue launch, digital launch, view mode, slow
    // motion, screen layout, extra 1.
    Qv::u8 m_Controls[8];
    float m_NudgeSensitivity;
    Qv::u8 m_UseVibration;
    float m_ArmSensitivity;
};
