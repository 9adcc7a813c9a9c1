// The table play events' view of the running table game: the table game's
// flow object (GameFlowObject_Table::m_Instance), its logic host and play
// table, the player's profile and the meta-game's booster count.
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "game_flow.h"
#include "net.h"
#include "play_table.h"
#include "table_flow.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

// Answers each query by walking the chain from flow object to logic host to play table afresh. It
// keeps no pointers between calls, so one instance serves table games as they come and go. Any
// link may be null, and each getter then gives its own neutral answer, such as 0 points or ball
// number -1.
class cFlowTableEventSource final : public cTableEventSource {
public:
    static GameFlowObject_Table* Flow() { return GameFlowObject_Table::m_Instance; }
    // Null both when there is no flow object and when the flow has no host, so callers need one
    // test for the two cases.
    static FRTable* Host() { return Flow() ? Flow()->getHost() : nullptr; }
    static PlayTable* Play()
    {
        FRTable* host = Host();
        return host ? host->GetPlayTable() : nullptr;
    }

    const TableInfo* GetTableInfo() const override { return Flow() ? &Flow()->getTableInfo() : nullptr; }
    // Without a flow object the answer is -2 rather than 0.
    int GetGameType() const override { return Flow() ? Flow()->getGameType() : -2; }
    bool HasHost() const override { return Host() != nullptr; }
    bool HasPlayTable() const override { return Play() != nullptr; }
    bool IsGameRunning() const override { return Play() && Play()->gameStarted; }
    bool IsGameOver() const override { return Play() && Play()->gameOver; }
    bool HasCompetition() const override
    {
        PlayTable* play = Play();
        // The handler is tested before it is asked, since a play table may have none.
        return play && play->m_competitionHandler && play->m_competitionHandler->HasCompetition();
    }
    bool HasExtraBalls() const override { return Host() && Host()->tweaks.extraBallsPerBall > 0; }
    bool HasBallSaveOverride() const override { return Host() && Host()->tweaks.ballSave.mode != 0; }
    bool HasBallNumberOverride() const override { return Host() && Host()->tweaks.ballNumber.mode != 0; }
    // Needs only the flow, so it can be true while there is no host yet.
    bool HasXPMultiplier() const override { return Flow() && Flow()->m_booster[1]; }
    Qv::String GetResourceOwnerReport() const override
    {
        FRTable* host = Host();
        if (!host)
            return Qv::String();
        // The report's bytes (one bit per game mode that was active) as hex
        // digits, so that it travels as text.
        int count = 0;
        // The returned array belongs to this method from here on, and count is filled in by the
        // call. Every path below must reach the delete[].
        Qv::u8* bytes = host->GetResourceOwnerUsageReport(count);
        Qv::String text;
        if (bytes && count > 0) {
            static const char digits[] = "0123456789ABCDEF";
            // Each byte takes two digits, so 128 bytes fill the 256 characters. A report of 200
            // bytes is cut to its first 128.
            Qv::EmbeddedString<256> hex;
            char* out = hex.buffer();
            const int n = count < 128 ? count : 128;
            for (int i = 0; i < n; ++i) {
                // High half first: a byte of 0x3A is written as '3' and then 'A'.
                out[2 * i] = digits[bytes[i] >> 4];
                out[2 * i + 1] = digits[bytes[i] & 15];
            }
            // The digits went in through the raw buffer, so the length has to be set by hand
            // before the view is taken.
            hex.setLength(2 * n);
            text = Qv::String(hex.view());
        }
        // Outside the if, so that an array returned with a count of 0 is released too; delete[]
        // accepts null.
        delete[] bytes;
        return text;
    }
    unsigned int GetResourceOwnerCRC() const override { return Host() ? Host()->GetResourceOwnerCRC() : 0u; }
    long long GetScore() const override { return Host() ? Host()->GetScore() : 0; }
    bool GetGameTimes(float& engineTime, float& startTime) const override
    {
        FRTable* host = Host();
        // Without a host the base class decides the result and what becomes of the two outputs.
        if (!host)
            return cTableEventSource::GetGameTimes(engineTime, startTime);
        engineTime = host->GetTime();
        startTime = host->lastGameStartTime;
        return true;
    }
    int GetBallNumber() const override
    {
        FRTable* host = Host();
        BallManager* balls = host ? host->GetBallManager() : nullptr;
        if (!balls)
            return -1;
        // Balls of the game minus balls left: with 3 balls and 2 left this gives 1. The -1 above
        // means there is no ball manager.
        return static_cast<int>(balls->noBalls) - balls->BallsLeft;
    }
    bool IsFlowChanging() const override { return gameFlow.isChanging(); }
    long long GetStoredBest(int contextId) const override { return userProfile.tableNodeAlt(contextId).bestScore; }
    // Read from the booster handler and not from the flow, so it needs no running table.
    int GetBuyInTokens() const override { return cMEKBoosterHandler::Get()->GetBoosterNum(0); }
    bool IsSignedIn() const override { return net.IsUserOnline(); }
    const Qv::Ucs2* GetActiveTableName() const override
    {
        // Kept until the next call (the events' getters run on the main
        // thread while a listener reads them).
        static Qv::Ucs2 name;
        const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
        if (!info)
            return nullptr;
        // The name is assigned to the static because info gives up its reference on return, and
        // the caller gets a bare pointer.
        name = info->GetName();
        return &name;
    }
    long long GetStartedGames() const override { return static_cast<long long>(userProfile.m_AdSystem.gamesStarted); }
};

} // namespace

void InstallTableEventSource()
{
    // A function static lives until the process exits, so the installed pointer stays valid. A
    // repeated call installs the same object again.
    static const cFlowTableEventSource source;
    cTableEventSource::Install(&source);
}
