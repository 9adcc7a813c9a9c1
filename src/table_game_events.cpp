// The table's reports as the shell passes them on: the play table's game
// events and the catalogue's change become the game's event classes for the
// event listeners, and the achievements the table earns are marked in the
// achievement handler (and with a signed-in game centre). Installed when
// this library loads.
#include "Events/Vocabulary/ProfileEvents.h"
#include "Events/Vocabulary/TableEvents.h"
#include "achievement_handler.h"
#include "game_center.h"
#include "play_table_reports.h"
#include "table_info_holder.h"

namespace {

bool unlockTableAchievement(int id)
{
    cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
    if (achievements.IsAchivementUnlocked(id))
        return false;
    achievements.SetUnlocked(id);
    if (GameCenter::IsAuthenticated())
        GameCenter::unlockAchievement(id);
    return true;
}

bool installTableGameEvents()
{
    PlayTableReports& reports = playTableReports();
    reports.gameStarted = [] { cZoruzozGameStartedEvent().Trigger(); };
    reports.singleGameEnded = [](long long score, long long playTime, long long scoreSpeed, long long bestOneMinute,
                                 bool extraBallPurchased, int legalState) {
        cZoruzozSingleGameEndEvent(score, playTime, scoreSpeed, bestOneMinute, extraBallPurchased, legalState).Trigger();
    };
    reports.hotSeatGameEnded = [] { cZoruzozLocalHSGameEndEvent().Trigger(); };
    reports.contentProgressed = [] { cZoruzozContentProgressEvent().Trigger(); };
    reports.ownBestBeaten = [] { cBeatOwnHighscoreEvent().Trigger(); };
    reports.gameplayEvent = [](const Qv::PureString& name, const Qv::PureString& p1, const Qv::PureString& p2,
                               const Qv::PureString& p3, const Qv::PureString& p4) {
        cWYNGameplayEvent(name, p1, p2, p3, p4).Trigger();
    };
    reports.unlockAchievement = &unlockTableAchievement;
    cTableInfoHolder::SetChangeReport([] { cTablesChangedEvent().Trigger(); });
    return true;
}

[[maybe_unused]] const bool s_TableGameEventsInstalled = installTableGameEvents();

} // namespace
