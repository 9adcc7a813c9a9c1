// The screen base's ways into the running table game: restart, resume, the
// operator menu, the table guide and the table's viewport.
#include "TOV_GUI/Screens/StartGameProcess.h"
#include "TOV_GUI/Events/StartOPMenuEvent.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "game_config.h"
#include "online_services.h"
#include "viewport_definition.h"

namespace {

// The game server's facade state from which it counts as connected.
constexpr int kConnectedState = 2;

// Null both without a running table game and when that game has no pause menu, so callers need a
// single check.
cGUIPauseMenuObject* RunningPauseMenu()
{
    cRunningTableGame* game = cRunningTableGame::Get();
    return game ? game->GetRunningPauseMenu() : nullptr;
}

} // namespace

// False as well when the screen sits on another kind of layer, for which GetScreenLayer gives
// null.
bool cDelayedActivationScreen::IsPauseMenu() const
{
    const cTOVScreenLayer* layer = GetScreenLayer();
    return layer && layer->IsPauseMenu();
}

int cDelayedActivationScreen::GetPlayTableID() const
{
    const cRunningTableGame* game = cRunningTableGame::Get();
    return game ? game->GetRunningTableID() : -1;
}

bool cDelayedActivationScreen::CheckTableVersion(int version) const
{
    // Equal versions pass: with an AppVersion of 7, versions 6 and 7 are accepted and 8 brings up
    // the box.
    if (version <= gGameConfig.AppVersion)
        return true;
    auto* box = new cGUIMsgBoxProcess(Qv::PureString("PATCH_REQUIRED"), 1, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
    return false;
}

void cDelayedActivationScreen::RestartTable(bool) const
{
    const cRunningTableGame* game = cRunningTableGame::Get();
    if (!game)
        return;
    // States below 2 count as offline, so a connection that has only reached state 1 starts the
    // new game offline.
    const bool offline = GetOnlineServices().GetGameServerState() < kConnectedState;
    cMEKStartGameBaseProcess::Create(game->GetRunningTableID(), game->GetRunningGameType(), offline, true);
}

void cDelayedActivationScreen::RestartTable_(bool closePauseMenu) const
{
    cRunningTableGame* game = cRunningTableGame::Get();
    if (!game)
        return;
    // The boosters go before the restart, and the pause menu closes last, once the game has been
    // started again.
    game->ResetRunningBoosters();
    game->RestartRunningGame();
    if (closePauseMenu)
        DeactivatePauseMenu();
}

void cDelayedActivationScreen::DeactivatePauseMenu() const
{
    if (cGUIPauseMenuObject* menu = RunningPauseMenu())
        menu->OnDeactivatePauseMenu();
}

bool cDelayedActivationScreen::NeedRestartWarning(bool& booster) const
{
    // Cleared first so that the caller reads no stale flag on the paths that return without
    // touching it.
    booster = false;
    const cRunningTableGame* game = cRunningTableGame::Get();
    if (!game)
        return false;
    // An active booster is tested before progress, and the flag lets the caller tell the two
    // reasons apart.
    if (game->HasActiveBooster()) {
        booster = true;
        return true;
    }
    return game->HasPlayTable() && game->IsGameInProgress();
}

void cDelayedActivationScreen::StartOpMenu() const
{
    cRunningTableGame* game = cRunningTableGame::Get();
    if (!game)
        return;
    cZoruzozStartOPMenuEvent event;
    event.Trigger();
    game->OpenRunningOperatorMenu();
    DeactivatePauseMenu();
}

void cDelayedActivationScreen::StartTableGuide()
{
    cRunningTableGame* game = cRunningTableGame::Get();
    if (!game)
        return;
    game->RunningTableGuideStart();
    // The guide also runs without a pause menu; only the hiding of the table GUI is skipped then.
    if (cGUIPauseMenuObject* menu = game->GetRunningPauseMenu())
        menu->HideTableGUI();
    game->SetTableGuideRunning(true);
}

void cDelayedActivationScreen::SetActiveGuidePage(int page)
{
    if (cRunningTableGame* game = cRunningTableGame::Get())
        game->RunningTableGuidePage(page);
}

void cDelayedActivationScreen::StopTableGuide()
{
    cRunningTableGame* game = cRunningTableGame::Get();
    if (!game)
        return;
    game->RunningTableGuideFinish();
    if (cGUIPauseMenuObject* menu = game->GetRunningPauseMenu())
        menu->ShowTableGUI();
    ResetTableViewport();
    // Cleared last, after the table logic, the GUI and the viewport have been put back, just as
    // StartTableGuide sets it last.
    game->SetTableGuideRunning(false);
}

void cDelayedActivationScreen::SetTableViewport(int x, int y, int width, int height)
{
    cRunningTableGame* game = cRunningTableGame::Get();
    sViewportDefinition* viewport = game ? game->GetRunningViewport() : nullptr;
    if (!viewport)
        return;
    // These writes go straight into the running game's definition. The ratio below is computed in
    // floats: 1280 by 720 gives about 1.78, where an integer division would give 1.
    viewport->x = x;
    viewport->y = y;
    viewport->width = width;
    viewport->height = height;
    // A rectangle without height has no ratio of its own: square.
    viewport->aspectRatio = height > 0 ? float(width) / float(height) : 1.0f;
    viewport->custom = 1;
}

void cDelayedActivationScreen::ResetTableViewport()
{
    cRunningTableGame* game = cRunningTableGame::Get();
    // Assigning a fresh definition replaces every field, including the ratio and the custom mark
    // that SetTableViewport wrote.
    if (sViewportDefinition* viewport = game ? game->GetRunningViewport() : nullptr)
        *viewport = sViewportDefinition();
}
