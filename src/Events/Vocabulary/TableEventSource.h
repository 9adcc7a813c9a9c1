#pragma once
// What the table play events read of the running table game: its
// description, its game type, its logic host and play table, the player's
// stored best on it and the meta-game values the buy-in events carry.
//
// The events are declared for every library (the table host, the GUI shell
// and the meta-game trigger them) but the running table is known only above
// them: the metric library installs the source that reads the table game's
// flow object at start-up (InstallTableEventSource). Until then, in the
// lower libraries' own programs, every answer is that of no running table
// and the events report their triggers (PlatformLib::ReportCall) as well as
// firing them.
#include "base/qvstring.h"
#include "base/ucs2.h"

struct TableInfo;

class cTableEventSource {
public:
    virtual ~cTableEventSource() = default;

    // The running table game's description; null when no table game runs.
    virtual const TableInfo* GetTableInfo() const { return nullptr; }
    // 0 single game, 2 to 4 hot seat, 1 and -1 other types; only asked
    // while a table game runs.
    virtual int GetGameType() const { return -2; }
    // The game's logic host exists.
    virtual bool HasHost() const { return false; }
    // The host has its play table.
    virtual bool HasPlayTable() const { return false; }
    // The play table's game-running flag (set at a game's begin, cleared at
    // its end) and its game-over flag (set when a game ends, cleared when the
    // table is initialised or restarted).
    virtual bool IsGameRunning() const { return false; }
    virtual bool IsGameOver() const { return false; }
    virtual bool HasCompetition() const { return false; }
    // The boosters of the game in the host's per-game tweaks, and the flow
    // object's experience-multiplier flag.
    virtual bool HasExtraBalls() const { return false; }
    virtual bool HasBallSaveOverride() const { return false; }
    virtual bool HasBallNumberOverride() const { return false; }
    virtual bool HasXPMultiplier() const { return false; }
    // The host engine's resource-owner report and checksum (empty, 0 without
    // a host).
    virtual Qv::String GetResourceOwnerReport() const { return Qv::String(); }
    virtual unsigned int GetResourceOwnerCRC() const { return 0; }
    // The host's score (the highest player score); 0 without a host.
    virtual long long GetScore() const { return 0; }
    // The host's logic time and its game's start time in seconds (the start
    // is negative before the first game begins); false without a host.
    virtual bool GetGameTimes(float& engineTime, float& startTime) const
    {
        engineTime = 0.0f;
        startTime = -1.0f;
        return false;
    }
    // The ball manager's balls per game minus its balls left; -1 unknown.
    virtual int GetBallNumber() const { return -1; }
    // The game flow is changing from one flow object to another.
    virtual bool IsFlowChanging() const { return false; }
    // The player's stored best on the table with that context id (the
    // profile's table node); 0 when unknown.
    virtual long long GetStoredBest(int contextId) const
    {
        (void)contextId;
        return 0;
    }
    // The player's buy-in tokens (booster 0), whether the player is signed
    // in to the game server, and whether the game's extra ball was bought.
    virtual int GetBuyInTokens() const { return 0; }
    virtual bool IsSignedIn() const { return false; }
    // The profile's count of started games.
    virtual long long GetStartedGames() const { return 0; }
    // The display name of the active table's catalogue entry
    // (gActiveTableID); null when the catalogue holds none. The text stays
    // until the next call.
    virtual const Qv::Ucs2* GetActiveTableName() const { return nullptr; }

    // The installed source, or the answers of no running table.
    static const cTableEventSource& Get()
    {
        static const cTableEventSource none;
        return s_Installed ? *s_Installed : none;
    }
    static bool IsInstalled() { return s_Installed != nullptr; }
    // Not owned; null goes back to the answers of no running table.
    static void Install(const cTableEventSource* source) { s_Installed = source; }

private:
    inline static const cTableEventSource* s_Installed = nullptr;
};

// The metric library's source over the table game's flow object; the metric
// system installs it when it starts (MetricSystem::Init).
void InstallTableEventSource();
