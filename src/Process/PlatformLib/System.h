#pragma once
// What the runtime knows about the device and the application: a stable
// device id, the player's name, the system and device texts, the language,
// the documents folder and the paths made from it, and the two events of the
// application's lifecycle. The values come from the platform services of our
// Linux layer (_linux/platformservices.h) and are read on demand and kept.
//
// Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class System : public Singleton<System> {
public:
    using PathString = Qv::EmbeddedString<1024>;

    // The language tag is "us-en" unless the platform names a preferred
    // language; the documents path comes from the application shell.
    System();
    ~System() override;

    // Fired by the application shell when the application has gone to the
    // background, and when it is about to come back to the foreground.
    Event<void()> m_BackgroundEvent;
    Event<void()> m_ForegroundEvent;

    // The stored identifier text (made and stored when there is none) read
    // as hexadecimal. Read from the store on every call; the identifier is
    // never logged.
    Qv::u64 GetDeviceID();
    // GetDeviceID() as unsigned decimal text, rewritten on every call.
    const Qv::String& GetDeviceID_str();

    // The player's name on this device, "default" when there is none.
    Qv::String GetUserName();
    Qv::String GetUserAccount();

    // Reads all five device texts (again).
    void GetDeviceInfo();
    // "<system name> <system version>".
    const Qv::String& GetOSVersion();
    // The hardware model identifier.
    const Qv::String& GetDeviceName();
    const Qv::String& GetGameVersionCode();
    const Qv::String& GetDeviceDetailedInfo();
    const Qv::String& GetScreenDiagonalSizeInInches();

    // "<documents path>/<name>", or the name when there is no documents
    // path. Empty when the path would not fit (a cut path would name another
    // file).
    PathString GetExternalCacheFilePath(const Qv::PureString& name) const;
    // "./<name>" (cut at 1024 bytes like every embedded string).
    PathString GetGameDataFilePath(const Qv::PureString& name) const;

    const Qv::String& GetDocumentsPath() const { return m_DocumentsPath; }
    // The language tag the game-server sign-in sends.
    const Qv::String& GetLanguage() const { return m_Language; }

private:
    void EnsureDeviceInfo();

    Qv::String m_OSVersion;
    Qv::String m_DeviceName;
    Qv::String m_GameVersionCode;
    Qv::String m_DeviceDetailedInfo;
    Qv::String m_ScreenDiagonal;
    Qv::String m_DocumentsPath;
    Qv::String m_Language;
    bool m_DeviceInfoRead;
};

} // namespace PlatformLib
