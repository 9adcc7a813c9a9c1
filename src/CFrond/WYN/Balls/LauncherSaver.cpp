// The launcher's hand-off to the table's ball saver: its per-frame
// processing and its start for one save after a manual launch.
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/Launcher.h"

void LauncherBase::RunBallSaver(float dt)
{
    if (ballSaver)
        ballSaver->Process(dt);
}

void LauncherBase::StartBallSaverOnce()
{
    if (ballSaver)
        ballSaver->SaveBallOnce(ballSaver->defaultTime);
}
