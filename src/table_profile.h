#pragma once
// What the table reads and writes of the player's profile: the settings it
// plays with (arcade effects and pop-up scores, the HUD layout, the stereo
// depth, the controls and vibration), each table's node by context id (its
// stored logic data, its local high scores, the catalogue's skin marks) and
// the request to save.
//
// The table libraries own this interface; the player's profile installs its
// own behind it when the shell's library loads (player_table_profile.cpp).
// Without it (the table libraries' own programs) the default answers with
// the values of a new profile, holds no node (no stored data, no high
// scores, no skin marks) and keeps nothing.
#include "CFrond/Common/DataBuffer.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

// The arcade effects of the table: ball trails, competition notices and
// the scores from which points pop up (major ones with their own effect).
struct sArcadeFXValues {
    bool ballTrailEnabled = true;
    bool competitionNotifyEnabled = true;
    int popupScore = 1;
    int majorPopupScore = 1000000;
    bool operator==(const sArcadeFXValues&) const = default;
};

// The table's HUD: the safe frame and the packed layout (TableHudLayout).
struct sTableHUDValues {
    int safeframeX = 1;
    int safeframeY = 1;
    int tableHudLayout = 24592;
    bool operator==(const sTableHUDValues&) const = default;
};

// The controls: the code of each control's binding, the sensitivities and
// the vibration switches.
struct sControlValues {
    Qv::u8 control_arms = 10;
    Qv::u8 control_nudge = 19;
    Qv::u8 control_analogLaunch = 12;
    Qv::u8 control_digitalLaunch = 0;
    Qv::u8 control_viewMode = 2;
    Qv::u8 control_slowMotion = 15;
    Qv::u8 control_screenLayout = 15;
    Qv::u8 control_extra1 = 0;
    float control_nudgeSensitivity = 0.6f;
    Qv::u8 control_extra2 = 0;
    bool useVibration = true;
    float control_rumbleSensitivity = 0.05f;
    // The controls screens' vibration switch: off until the player turns it on.
    bool useRumble = false;
    float control_armSensitivity = 0.05f;
    Qv::u8 control_extra3 = 0;
    bool operator==(const sControlValues&) const = default;
};

// One local high score: up to three characters of initials and the score.
struct sLocalHighScore {
    Qv::EmbeddedUcs2<3> name;
    Qv::s64 score = 0;
};

class TableProfile {
public:
    // A table's local high-score list holds at most this many.
    static constexpr int kMaxLocalHighScores = 10;

    TableProfile() = default;
    virtual ~TableProfile();
    TableProfile(const TableProfile&) = delete;
    TableProfile& operator=(const TableProfile&) = delete;

    // --- the settings (the signed-in user's copy where the profile has one)

    virtual sArcadeFXValues ArcadeFX() const { return sArcadeFXValues(); }
    virtual int TableHudLayout() const { return sTableHUDValues().tableHudLayout; }
    // A change asks for a save.
    virtual void SetTableHudLayout(int) {}
    // The depth factor of the stereoscopic camera.
    virtual float StereoDepth() const { return 1.0f; }
    virtual sControlValues Controls() const { return sControlValues(); }

    // --- the tables' nodes, by context id

    // Whether the profile has a node for the table.
    virtual bool HasTableNode(int) const { return false; }
    // The table's stored logic data (null: none); a node's new data, false
    // when the table has no node.
    virtual RCOReference<DataBuffer> StoredData(int) const { return RCOReference<DataBuffer>(); }
    virtual bool SetStoredData(int, const RCOReference<DataBuffer>&) { return false; }
    // Copies up to max of the table's local high scores, highest first, and
    // returns how many.
    virtual int LocalHighScores(int, sLocalHighScore*, int) const { return 0; }
    // Adds a score to the table's list (initials beyond three characters are
    // cut; a full list takes it only in place of a lower one).
    virtual void AddLocalHighScore(int, const Qv::PureUcs2&, Qv::s64) {}
    // The table's list holds its catalogue defaults again.
    virtual void ResetLocalHighScores(int) {}
    // Every empty list takes its table's catalogue defaults.
    virtual void FillDefaultLocalHighScores() {}
    // The skin the player chose as its base table's default.
    virtual bool IsDefaultSkin(int) const { return false; }
    virtual void SetDefaultSkin(int, bool) {}
    // The base table a skin belongs to, kept for the run.
    virtual void SetSkinOfTable(int, int) {}
    // A base table's count of installed skins when last seen.
    virtual int InstalledSkins(int) const { return 0; }
    virtual void SetInstalledSkins(int, int) {}

    // Asks for a save of what changed.
    virtual void RequestSave() {}

    // --- the table host's start and end

    // The catalogue starts: the profile's default high scores come from it.
    virtual void CatalogueStarted() {}
    // The table host runs: the profile reaches the catalogue and the sound
    // manager from here on.
    virtual void HostStarted() {}
    // The host stops: a pending change is saved (the save run to its end)
    // and the profile lets go of the catalogue.
    virtual void HostStopping() {}

    // The installed profile, else the default.
    static TableProfile& Get();
    // Null: the default again.
    static void Install(TableProfile* profile);
};
