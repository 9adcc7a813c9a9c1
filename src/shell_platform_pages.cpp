// The application shell's answers to the platform pages
// (_linux/ViewControllers.h), installed when this library loads: the string
// table's texts, the applet's game-data folder, the display's drawable and
// the platform functions' browser and local-file openers.
#include "_linux/ViewControllers.h"
#include "applet.h"
#include "display_manager.h"
#include "platform_glue.h"
#include "string_table.h"

namespace {

bool shellPageText(const Qv::PureString& key, Qv::Ucs2& text)
{
    if (!StringTable::sInstance)
        return false;
    text = StringTable::sInstance->getData(key);
    return true;
}

const bool s_PlatformPageServicesInstalled = [] {
    sPlatformPageServices services;
    services.text = &shellPageText;
    services.gameDataPath = [] { return Qv::String(gApplet.GetGameDataPath()); };
    services.drawableSize = [](int& width, int& height) { displayManager.drawableSize(width, height); };
    services.openAddress = &openURL;
    services.openLocalFile = &openLocalFile;
    sPlatformPageServices::Install(services);
    return true;
}();

} // namespace
