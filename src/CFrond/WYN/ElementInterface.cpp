#include "CFrond/WYN/ElementInterface.h"

#include "CFrond/Common/FRResource.h"
#include "CFrond/WYN/ElementHost.h"
#include "base/embeddedstring.h"
#include "base/format.h"

bool IsOwnerRunning(FRResourceInterfaceBase& iface)
{
    FRResourceOwnerBase* owner = iface.GetCachedOwner();
    return owner && owner->IsRunning();
}

void BindElementInterface(FRResourceInterfaceBase& iface, bool hasElement, const char* elementProperty)
{
    iface.InitializeResources();
    FRTarget* node = iface.GetFRTarget();
    if (!node)
        return;
    if (!hasElement) {
        Qv::EmbeddedString<128> text;
        text.format("no \"%n\" is set; it does nothing", Qv::PureString(elementProperty));
        LogElementProblem(*node, text);
    } else if (!iface.GetCachedOwner()) {
        LogElementProblem(*node, "no \"Owner\" is set; it does nothing");
    }
}

void SwitchOrKeep(FRResourceInterfaceBase& iface, bool on, bool& kept)
{
    if (!IsOwnerRunning(iface))
        kept = on;
    else if (on)
        iface.EnableProcess();
    else
        iface.DisableProcess();
}
