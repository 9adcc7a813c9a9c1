// The game object's hooks common to every product, and its factory: built
// with the meta-game, whose game object the applet makes.
#include "Game/MEK/MEKGame.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"

cTOVGame* cTOVGame::Create()
{
    // One game object for the whole run.
    if (cMEKGame* game = cMEKGame::GetIfCreated())
        return game;
    cMEKGame* game = new cMEKGame();
    SetInstance(game);
    return game;
}

void cTOVGame::OnGameServerLoginChanged(int state)
{
    // The signing-in state's connect event is the online-state facade's
    // (it fires it once the user is signed in, with the same values); the
    // base hook stays quiet so the event is sent once per sign-in.
    (void)state;
}

void cTOVGame::OnPopupsEnabled(cObjectPtr)
{
    if (cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated())
        manager->SetPopupsEnabled(true);
}

void cTOVGame::OnPopupsDisabled(cObjectPtr)
{
    if (cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated())
        manager->SetPopupsEnabled(false);
}
