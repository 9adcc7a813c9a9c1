/*
 * Answers questions about the device and the program through virtual methods whose defaults
 * forward to the Linux helpers or use values held here. Callers go through platformServices(),
 * which returns the installed object or, when none is installed, one shared default object. The
 * installed pointer is atomic, so replacing it takes no lock; the object behind it stays the
 * property of whoever installed it.
 */
#include "_linux/platformservices.h"

#include <atomic>
#include <cmath>

#include "_linux/datafolder.h"
#include "_linux/deviceid.h"
#include "_linux/systeminfo.h"
#include "base/format.h"

namespace Qv {

const char* const gameVersionCode = "1.0";

namespace {

std::atomic<PlatformServices*>& installedServices()
{
    static std::atomic<PlatformServices*> services{nullptr};
    return services;
}

PlatformServices& defaultServices()
{
    static PlatformServices* services = new PlatformServices();
    return *services;
}

} // namespace

PlatformServices::~PlatformServices() = default;

bool PlatformServices::readDeviceIdText(String& text)
{
    const String folder = getDataFolder();
    // With no data folder there is nowhere to keep an identifier, so each call makes a new one.
    if (folder.length() == 0) {
        text = makeUuidText();
        return false;
    }
    return loadOrCreateDeviceId(folder, text);
}

String PlatformServices::getSystemName()
{
    // The Qv:: qualifier is needed: the bare name would find this method first and recurse without
    // end.
    return Qv::getSystemName();
}

String PlatformServices::getSystemVersion()
{
    return Qv::getSystemVersion();
}

String PlatformServices::getPreferredLanguage()
{
    return Qv::getPreferredLanguage();
}

String PlatformServices::getUserName()
{
    return getAccountName();
}

String PlatformServices::getDocumentPath()
{
    return getDataFolder();
}

String PlatformServices::getDeviceType()
{
    return getMachineName();
}

String PlatformServices::getGameVersionCode()
{
    return String(gameVersionCode);
}

String PlatformServices::GetScreenDiagonalSize()
{
    return formatScreenDiagonal(m_screenWidth, m_screenHeight, m_screenIdiom);
}

s32 PlatformServices::GetNetworkType()
{
    return getNetworkType();
}

void PlatformServices::setScreenSize(float widthPoints, float heightPoints, s32 idiom)
{
    m_screenWidth = widthPoints;
    m_screenHeight = heightPoints;
    m_screenIdiom = idiom;
}

String PlatformServices::formatScreenDiagonal(float widthPoints, float heightPoints, s32 idiom)
{
    // 1024 by 768 points with idiom 1 gives 1280 / 132, about 9.7 inches; an idiom of -1 uses 163
    // like a phone.
    const float density = idiom == 1 ? 132.0f : 163.0f;
    const float w = widthPoints / density;
    const float h = heightPoints / density;
    const float inches = std::sqrt(w * w + h * h);
    String text;
    text.format("%n", inches);
    return text;
}

PlatformServices& platformServices()
{
    // Pairs with the release store in setPlatformServices: a thread that sees the new pointer also
    // sees the object as it was set up before.
    PlatformServices* services = installedServices().load(std::memory_order_acquire);
    return services ? *services : defaultServices();
}

void setPlatformServices(PlatformServices* services)
{
    installedServices().store(services, std::memory_order_release);
}

} // namespace Qv
