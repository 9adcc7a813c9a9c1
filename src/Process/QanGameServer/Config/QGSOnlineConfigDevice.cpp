// The online configuration's tutorial switch, built with the GUI shell: a
// television device never offers the tutorial.
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "applet.h"

bool cQGSOnlineConfigBase::IsTutorialEnabled() const
{
    return !gApplet.IsTVDevice() && PlatformLib::GameServerTelemetryParameters::ParameterTutorialEnabled().Get();
}
