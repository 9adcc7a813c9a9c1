#pragma once
// The played-games count of the signed-in user and the advertisement gates
// built on it. The count lives in the user's game-server profile under
// "GamesPlayed": it is read back at every sign-in and written, whole, after
// every finished single game. Interstitials are allowed from the online
// configuration's "ShowAdAfterXPlayedGames" games on, banners from one game
// more. The process is made once, installs itself behind the lower
// libraries' gate (cKORSyncPlayedGamesProcess::Get) and runs for the whole
// run. Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/PlatformLib/Singleton.h"
#include "cross_promotion_gates.h"

namespace PlatformLib {
class GameServerProfileRequest;
}

class cKORSyncPlayedGamesProcessImpl : public cKORSyncPlayedGamesProcess,
                                       public PlatformLib::Process,
                                       public PlatformLib::Singleton<cKORSyncPlayedGamesProcessImpl> {
    friend class PlatformLib::Singleton<cKORSyncPlayedGamesProcessImpl>;

public:
    using PlatformLib::Singleton<cKORSyncPlayedGamesProcessImpl>::Get;
    static constexpr const char* GamesPlayedKey = "GamesPlayed";
    enum eState { StateIdle = 0, StateRead = 1, StateReadReply = 2, StateWrite = 3 };

    ~cKORSyncPlayedGamesProcessImpl() override;

    void IncrementGamesPlayed() override;
    bool CanShowInterstitialAd() const override;
    bool CanShowBanner() const override;

    // The facade's sign-in state changed (the value is not looked at).
    void OnSigninChanged(int state);
    bool OnWork(double dt) override;

    int GetGamesPlayed() const { return m_GamesPlayed; }
    int GetStateStep() const { return m_State; }
    int GetPendingState() const { return m_PendingState; }
    // The profile request made last (none before the first).
    PlatformLib::GameServerProfileRequest* GetRequest() const { return m_Request.Get(); }

protected:
    cKORSyncPlayedGamesProcessImpl();

private:
    void Send(PlatformLib::GameServerProfileRequest* request);

    PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> m_Request;
    int m_State = StateIdle;
    int m_PendingState = StateIdle;
    int m_GamesPlayed = 0;
    PlatformLib::EventHandler<void(int)> m_SigninHandler;
};

// The interstitial advertisement: a placeholder in this product, it never
// yields a process and never has an advertisement.
class cShowInterstitialAdProcess {
public:
    static PlatformLib::Process* Create(float seconds);
    static bool IsAdAvailable() { return false; }
};
