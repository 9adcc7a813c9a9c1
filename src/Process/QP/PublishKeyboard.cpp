// The post composer edits its message on the program's keyboard dialog: the
// GUI shell that holds the composer sits below the platform dialogs, so the
// dialogs hand it their maker when the program loads them.
#include "Process/QP/ZoruzozOSKDialogProcess.h"
#include "TOV_GUI/Screens/ZIR2/PublishToFBScreen.h"

namespace {

cZoruzozOSKDialogProcess* MakeKeyboard(const Qv::PureUcs2& text) { return CreateOSKDialogProcess(text); }

[[maybe_unused]] const bool s_Installed = [] {
    if (!cPublishToFBScreen::GetKeyboardFactory())
        cPublishToFBScreen::SetKeyboardFactory(&MakeKeyboard);
    return true;
}();

} // namespace
