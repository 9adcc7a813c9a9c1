#include "Process/QanGameServer/AccountSettings.h"

#include "voz_handler.h"

#include <cstdlib>

namespace {

Qv::String& ProbeAddress()
{
    // The setting ZORUZOZ_INTERNET_PROBE gives the first value.
    static Qv::String* address = [] {
        const char* setting = std::getenv("ZORUZOZ_INTERNET_PROBE");
        return new Qv::String(Qv::PureString(setting ? setting : ""));
    }();
    return *address;
}

Qv::String& DevicePassword()
{
    // The password the game server's device accounts were made with.
    static Qv::String* password = [] {
        const char* setting = std::getenv("ZORUZOZ_DEVICE_PASSWORD");
        return new Qv::String(Qv::PureString(setting && setting[0] ? setting : "mivret"));
    }();
    return *password;
}

Qv::String& GameServerAddress()
{
    static Qv::String* address = new Qv::String();
    return *address;
}

} // namespace

Qv::String AccountSettings::GetGameServerAddress()
{
    if (GameServerAddress().length() > 0)
        return GameServerAddress();
    return gVOZHandler.m_Config.RegServerIP;
}

void AccountSettings::SetGameServerAddress(const Qv::PureString& address)
{
    GameServerAddress() = address;
}

const Qv::String& AccountSettings::GetDevicePassword()
{
    return DevicePassword();
}

void AccountSettings::SetDevicePassword(const Qv::PureString& password)
{
    DevicePassword() = password;
}

const Qv::String& AccountSettings::GetProbeAddress()
{
    return ProbeAddress();
}

void AccountSettings::SetProbeAddress(const Qv::PureString& address)
{
    ProbeAddress() = address;
}
