#pragma once
// Stand-ins of the application's GUI and meta-game services as the play
// table uses them: the extra-ball purchase handler, the countdown-skip flags
// of the input and the game object. (The metric system and the event
// classes it includes are real.) Each call is
// recorded (Standins::recordCall) with its values, so tests can see them;
// tests set the answers through the public fields.
#include "CFrond/Common/FRInterface.h"
#include "Events/ProfileEvents.h"
#include "Events/SessionEvents.h"
#include "Events/TableContentEvents.h"
#include "Events/TableEvents.h"
#include "Standins/GameType.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "MetricSystem.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

class TableInfo;

// The extra-ball purchase of a game; the application registers it with the
// host interface as "BuyExtraBallInterface" for the logic host.
class BuyInHandler : public FRComponentInterface {
public:
    static const char* StaticComponentInterfaceType() { return "BuyExtraBallInterface"; }
    FRStr GetComponentInterfaceType() override { return FRStr::Ref(StaticComponentInterfaceType()); }

    bool Enabled() const { return enabled; }
    // Recorded; the purchase is then in progress until a test finishes it.
    void StartPurchase();
    bool IsPurchaseFinished() const { return finished; }
    bool IsPurchaseInProgress() const { return inProgress; }
    bool IsExtraBallPurchased() const { return purchased; }
    void OnGameStarted(int gameType, bool flag);

    bool enabled = false;
    bool inProgress = false;
    bool finished = false;
    bool purchased = false;
};

namespace Standins {
// The flow object's start flag.
inline bool startFlag = false;
// The player allows competition notices (a profile setting).
inline bool competitionNotices = true;
} // namespace Standins

// The game's event classes are the real ones (Events/TableEvents.h,
// Events/TableContentEvents.h, Events/ProfileEvents.h).

class cTOVGame {
public:
    void OnSingleGameEnd(TableInfo* info, Qv::s64 score, Qv::s64 bestOneMinute, Qv::s64 scoreSpeed, int legalState);
    // The menu application's end of a single game: the end-of-game process
    // and the result screen (none in headless runs).
    using SingleGameEndSteps = void (*)(TableInfo* info, Qv::s64 score, int legalState);
    static void SetSingleGameEndSteps(SingleGameEndSteps steps) { s_SingleGameEnd = steps; }
    static SingleGameEndSteps GetSingleGameEndSteps() { return s_SingleGameEnd; }
    static cTOVGame& Get();
    // The game's start-up hooks (recorded): its configuration, and the
    // application's data loaded.
    void InitGameConfig();
    void OnGameDataLoaded();
    // Creates the notification manager and hears the main menu's root
    // screen open and close (the manager's popups-enabled flag). Built with
    // the GUI shell.
    void Init();
    // The program's end, before the GUI and the engine go: the notification
    // manager stops and lets go of its data (its pictures are GUI textures)
    // and of its dialogs.
    void Shutdown();
    void OnPopupsEnabled();
    void OnPopupsDisabled();
    // The main menu has been reached after the application started
    // (recorded).
    void OnStartupFinished();

    // The tables that come with the game (downloaded rather than bought):
    // context ids 1, 2 and 3.
    bool IsBaseTable(int contextId) const { return contextId >= 1 && contextId <= 3; }

private:
    static inline SingleGameEndSteps s_SingleGameEnd = nullptr;
};
