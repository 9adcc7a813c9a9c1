// Message boxes that code below the GUI shell asks for: it cannot name the
// boxes itself, so the shell hands it a way to open them as it loads.
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "cross_promotion.h"

namespace {

void AskToGoOnline()
{
    // The box runs by itself (the process manager holds it) until answered.
    auto* box = new cGUIMsgBoxProcess(Qv::PureString("GO_ONLINE"), 0, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
}

const bool s_Installed = [] {
    cIAPBundlePromotion::s_GoOnlineBox = &AskToGoOnline;
    return true;
}();

} // namespace
