// The online configuration's tutorial switch, built with the GUI shell: a
// television device never offers the tutorial.
#include "Standins/OnlineConfig.h"
#include "applet.h"

bool cKOROnlineConfig::IsTutorialEnabled() const
{
    return !gApplet.IsTVDevice() && PlatformLib::GameServerTelemetryParameters::ParameterTutorialEnabled().Get();
}
