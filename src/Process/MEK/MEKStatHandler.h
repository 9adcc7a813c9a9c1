#pragma once
// Keeps the player's extra data (cMEKUserData) in step with the game server.
// Once the player is online it reads the stored record, compares its
// identity with the social-network session and writes the record back
// whenever something in it changed; it then idles until the internet drops,
// and starts over (writing at once if still dirty) when it returns. When
// another game-server user signs in, that user's record is read in place of
// the previous one's.
//
// States: 0 waiting for the player to be online, 1 reading, 2 writing,
// 3 idle. Main thread only; the process manager steps it.
//
// The user stats data exists without the handler (the screens read it in
// every program); the handler takes it over when it is created.
#include "Process/MEK/MEKUserData.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Singleton.h"

class cMEKStatHandler : public PlatformLib::Process, public PlatformLib::Singleton<cMEKStatHandler> {
    friend class PlatformLib::Singleton<cMEKStatHandler>;

public:
    enum eUserState : Qv::s8 { WaitOnline = 0, Loading = 1, Writing = 2, Idle = 3 };

    ~cMEKStatHandler() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    void OnFacebookSigninEvent(int state);

    // Each frame; a change of the signed-in game-server user starts over
    // with the new user's record.
    void ProcessUserState();
    // The signed-in game-server user (0: nobody).
    static Qv::u64 SignedInUser();
    void SelectNextUserState();
    void ValidateUserExtraData();
    void LoadUserExtraData();
    void SyncUserExtraData();
    void CheckFBInfo();
    void CommitUserData();
    // After a social account was linked: the new identity is written when it
    // differs from the stored one.
    void UpdateFBInfo();
    bool IsUserExtraDataDirty() const;
    // A write of the current record for the caller to wait for (none before
    // the record was loaded).
    PlatformLib::RCOReference<PlatformLib::GameServerSetUserExtraData> ForceCommitUserExtraData();

    // The player's stats data (also before and without the handler).
    static cMEKUserStatsData& GetUserStatsData() { return cMEKUserStatsData::Own(); }
    static PlatformLib::RCOReference<cMEKUserStatsData> SharedUserStatsData() { return cMEKUserStatsData::SharedOwn(); }
    // Tests: the stats data back to their values at start.
    static void ResetUserStatsForTest() { cMEKUserStatsData::ResetOwnForTest(); }

    const PlatformLib::RCOReference<cMEKUserStatsData>& GetStats() const { return m_UserStats; }
    const PlatformLib::RCOReference<PlatformLib::GameServerTransaction>& GetTransaction() const
    {
        return m_Transaction;
    }

private:
    cMEKStatHandler();

    PlatformLib::RCOReference<cMEKUserStatsData> m_UserStats;
    PlatformLib::RCOReference<PlatformLib::GameServerTransaction> m_Transaction;
    PlatformLib::EventHandler<void(int)> m_SigninHandler;
};
