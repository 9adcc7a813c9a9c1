// The player's profile as the table reads and writes it (TableProfile over
// userProfile), installed when this library loads; and the profile's
// services over the table catalogue and the sound manager while the table
// host runs.
#include "sfx_manager.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "table_profile.h"
#include "user_profile.h"

namespace {

// LocalHighScores fills arrays that a caller may size by the interface's limit, while the entries
// come from a node's list. The build stops if the two limits ever differ.
static_assert(TableProfile::kMaxLocalHighScores == sTableNodeBase::kMaxHighScores);

// The catalogue's "highScore=" lines of a table for the profile's lists.
int catalogueDefaultHighScores(int contextId, Qv::String* names, Qv::s64* scores, int max)
{
    const Qv::s32 index = findTableInfoByContextId(contextId);
    // An unknown context id answers -1, which keeps it apart from the 0 of a known table without
    // default entries.
    if (index < 0)
        return -1;
    const TableInfo& info = tableInfo[index];
    int n = 0;
    // The smaller of the entry count and max ends the copy: with 5 defaults and a max of 3, three
    // pairs are written and 3 is returned. Array places beyond that are left untouched.
    for (; n < info.defaultHighScores.count && n < max; ++n) {
        names[n] = info.highScoreName(n);
        scores[n] = info.defaultHighScores.entries[n].score;
    }
    return n;
}

// Holds no data members: the settings and table records stay in the global userProfile, so one
// static instance is enough and a value read here is the profile's current one.
class PlayerTableProfile final : public TableProfile {
public:
    sArcadeFXValues ArcadeFX() const override
    {
        sArcadeFXValues v;
        v.ballTrailEnabled = userProfile.ballTrailEnabled();
        v.competitionNotifyEnabled = userProfile.competitionNotifyEnabled();
        v.popupScore = userProfile.popupScore();
        v.majorPopupScore = userProfile.majorPopupScore();
        return v;
    }
    int TableHudLayout() const override { return userProfile.tableHudLayout(); }
    void SetTableHudLayout(int layout) override { userProfile.setTableHudLayout(layout); }
    float StereoDepth() const override { return userProfile.stereoDepth(); }
    sControlValues Controls() const override
    {
        const UserProfile& p = userProfile;
        sControlValues v;
        v.control_arms = p.control_arms();
        v.control_nudge = p.control_nudge();
        v.control_analogLaunch = p.control_analogLaunch();
        v.control_digitalLaunch = p.control_digitalLaunch();
        v.control_viewMode = p.control_viewMode();
        v.control_slowMotion = p.control_slowMotion();
        v.control_screenLayout = p.control_screenLayout();
        v.control_nudgeSensitivity = p.control_nudgeSensitivity();
        v.useVibration = p.useVibration() != 0;
        v.control_rumbleSensitivity = p.control_rumbleSensitivity();
        v.useRumble = p.useRumble();
        v.control_armSensitivity = p.control_armSensitivity();
        return v;
    }

    // Accepts 0 to kTableNodes - 1. SetStoredData asks this before it touches a node, so a refused
    // id changes nothing.
    bool HasTableNode(int contextId) const override { return contextId >= 0 && contextId < UserProfile::kTableNodes; }
    RCOReference<DataBuffer> StoredData(int contextId) const override
    {
        return userProfile.tableNodeAlt(contextId).data;
    }
    bool SetStoredData(int contextId, const RCOReference<DataBuffer>& data) override
    {
        if (!HasTableNode(contextId))
            return false;
        userProfile.tableNodeAlt(contextId).data = data;
        return true;
    }
    int LocalHighScores(int contextId, sLocalHighScore* out, int max) const override
    {
        const sTableNodeBase& node = userProfile.tableNode(contextId);
        int n = 0;
        // The array limit is tested beside the stored count, so a count above kMaxHighScores
        // cannot lead the copy past the node's array.
        for (; n < node.highScoreCount && n < sTableNodeBase::kMaxHighScores && n < max; ++n)
            out[n] = node.highScores[n];
        return n;
    }
    void AddLocalHighScore(int contextId, const Qv::PureUcs2& name, Qv::s64 score) override
    {
        userProfile.AddLocalHighScore(contextId, name, score);
    }
    void ResetLocalHighScores(int contextId) override
    {
        userProfile.tableNode(contextId).ResetLocalHighscores(contextId);
    }
    void FillDefaultLocalHighScores() override { userProfile.SetDefaultLocalHighscores(); }
    bool IsDefaultSkin(int contextId) const override
    {
        return (userProfile.tableNodeAlt(contextId).flags & sTableNodeBase::kDefaultSkinFlag) != 0;
    }
    void SetDefaultSkin(int contextId, bool on) override
    {
        // The reference edits the stored word in place, and only the default-skin bit changes; the
        // other flags keep their state.
        Qv::u32& flags = userProfile.tableNodeAlt(contextId).flags;
        flags = on ? flags | sTableNodeBase::kDefaultSkinFlag : flags & ~Qv::u32(sTableNodeBase::kDefaultSkinFlag);
    }
    void SetSkinOfTable(int skinContextId, int tableContextId) override
    {
        // The id is kept in a signed byte, so it must lie between -128 and 127 to come back
        // unchanged.
        userProfile.tableNodeAlt(skinContextId).skinOfTable = Qv::s8(tableContextId);
    }
    int InstalledSkins(int contextId) const override { return userProfile.tableNodeAlt(contextId).installedSkins; }
    void SetInstalledSkins(int contextId, int count) override
    {
        // One unsigned byte holds the count: 255 is the largest value kept, and 256 would be
        // stored as 0.
        userProfile.tableNodeAlt(contextId).installedSkins = Qv::u8(count);
    }

    void RequestSave() override { userProfile.write(); }

    void CatalogueStarted() override { setDefaultHighScoresSource(&catalogueDefaultHighScores); }
    void HostStarted() override
    {
        UserProfileServices services;
        // The lambdas capture nothing and reach the globals when they are called, so they hold no
        // pointer that could outlive its object.
        services.onProfileLoaded = [] { gTableInfoHolder.OnProfileLoaded(); };
        services.getVolume = [](int type) { return sfxManager.getVolume(type); };
        services.setVolume = [](int type, float level) { sfxManager.setVolume(type, level); };
        services.tableFamily = [](int contextId) {
            const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
            // An entry with a parent belongs to the parent's family: id 12 under parent 5 answers
            // 5. An entry without a parent, or an id the catalogue does not know, is its own
            // family.
            return entry && entry->parent ? int(entry->parent->contextId) : contextId;
        };
        setUserProfileServices(services);
    }
    void HostStopping() override
    {
        // Writing is finished while the services are still installed. Only then does the empty set
        // replace them, so that the profile no longer reaches the catalogue or the sound manager
        // through them.
        userProfile.finishWriting();
        setUserProfileServices(UserProfileServices());
    }
};

PlayerTableProfile s_PlayerTableProfile;
// Objects of one source file are initialised in the order of their definitions, so the profile
// object above exists before its address is installed. The flag is there only to run Install at
// load time; the comma expression gives it its value.
[[maybe_unused]] const bool s_PlayerTableProfileInstalled = (TableProfile::Install(&s_PlayerTableProfile), true);

} // namespace
