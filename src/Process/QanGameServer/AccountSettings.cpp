#include "Process/QanGameServer/AccountSettings.h"

#include "_linux/datafolder.h"
#include "_linux/deviceid.h"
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
    // Empty until it is set or the device's secret is read.
    static Qv::String* password = [] {
        const char* setting = std::getenv("ZORUZOZ_DEVICE_PASSWORD");
        return new Qv::String(Qv::PureString(setting && setting[0] ? setting : ""));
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
    Qv::String& password = DevicePassword();
    if (password.length() == 0) {
        // The device's own secret, drawn at its first use and kept in a
        // private file of the data folder (one that cannot be kept holds for
        // this run only).
        const Qv::String folder = Qv::getDataFolder();
        Qv::String secret;
        if (folder.length() > 0)
            Qv::loadOrCreateDeviceSecret(folder, secret);
        else
            secret = Qv::makeUuidText();
        password = secret;
    }
    return password;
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
