// The launcher's hand-off to the table's ball saver: its per-frame
// processing and its start for one save after a manual launch.
#include "CFrond/WYN/Balls/Launcher.h"

void LauncherBase::RunBallSaver(float)
{
    // The ball saver's processing joins here with its class.
}

void LauncherBase::StartBallSaverOnce()
{
    // The saver's SaveBallOnce with its default time joins here with its
    // class.
}
