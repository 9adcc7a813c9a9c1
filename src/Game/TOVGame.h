#pragma once
// The game object and the extra-ball purchase as the shell and the play
// table call them. The meta-game library derives the product's own from these
// bases and installs them at start-up; the bases alone (the programs without
// the meta-game) report each call with its values (PlatformLib::ReportCall)
// and answer from their public fields.
#include "CFrond/Common/FRInterface.h"
#include "Game/GameType.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

class TableInfo;

// The extra-ball purchase of a game; the application registers it with the
// host interface as "BuyExtraBallInterface" for the logic host. The play
// table makes its handler through Create: the meta-game's buy-in once its
// start-up installed the factory; else (the table host's own tests) this
// base, which answers from the fields below and records its calls.
class BuyInHandler : public FRComponentInterface {
public:
    static const char* StaticComponentInterfaceType() { return "BuyExtraBallInterface"; }
    FRStr GetComponentInterfaceType() override { return FRStr::Ref(StaticComponentInterfaceType()); }

    using Factory = BuyInHandler* (*)();
    static BuyInHandler* Create();
    static void SetFactory(Factory factory);

    virtual bool Enabled() const { return enabled; }
    // Recorded; the purchase is then in progress until a test finishes it.
    virtual void StartPurchase();
    virtual bool IsPurchaseFinished() { return finished; }
    virtual bool IsPurchaseInProgress() const { return inProgress; }
    virtual bool IsExtraBallPurchased() const { return purchased; }
    // The game type and whether the game started offline.
    virtual void OnGameStarted(int gameType, bool flag);

    bool enabled = false;
    bool inProgress = false;
    bool finished = false;
    bool purchased = false;
};

// The product's hook object into the application shell. The applet makes
// the product's game object (Create, built with the meta-game) at start-up
// and keeps it for the whole run; until then, and in programs without the
// meta-game (the table host's tests), Get answers a base object whose hooks
// only record their calls. Main thread only.
class cTOVGame {
public:
    // The tables that come with the game (downloaded rather than bought).
    struct sBaseTables {
        const int* ids;
        int count;
    };

    virtual ~cTOVGame();
    virtual void Init();
    virtual void Destroy();
    // The title configuration has been read.
    virtual void InitGameConfig();
    // The application's data are loaded (the start-up's last step).
    virtual void OnGameDataLoaded();
    // The first main menu after start-up (which then fires
    // cStartupFinishedEvent).
    virtual void OnStartupFinished();
    // The end of every single game: the table played, player 1's final
    // score, a second value of the ball manager (not used), the score speed
    // and the legal state (0 legal, 1 slow motion used, 2 operator settings
    // changed).
    virtual void OnSingleGameEnd(TableInfo* info, Qv::s64 score, Qv::s64 bestOneMinute, Qv::s64 scoreSpeed,
                                 int legalState);
    virtual void OnGameFlowDestroyed();
    virtual void OnPlatformlibStopped();

    // The product's game object, which Get answers from then on (built with
    // the meta-game).
    static cTOVGame* Create();
    static cTOVGame& Get();

    // Context ids 1, 2 and 3.
    bool IsBaseTable(int contextId) const;
    sBaseTables GetBaseTables() const;

    // A player of the platform game service is signed in (the achievements
    // are enabled only while this holds).
    bool IsPlatformPlayerSignedIn() const { return m_PlatformPlayer; }

    // The game-server facade's sign-in state: 3 (signing in) fires
    // cGameServerConnectEvent with the device's name and system version.
    void OnGameServerLoginChanged(int state);
    // The main menu's root screen opened or closed: the notification
    // manager shows its notifications only while it is open.
    void OnPopupsEnabled(cObjectPtr event);
    void OnPopupsDisabled(cObjectPtr event);

protected:
    cTOVGame() = default;
    // The game object Get answers (null: the base object).
    static void SetInstance(cTOVGame* game);

    bool m_PlatformPlayer = false;
};
