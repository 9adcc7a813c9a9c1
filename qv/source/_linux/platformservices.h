#pragma once
// The one place where the platform runtime asks the device and the
// application shell about themselves: the stored device identifier, the
// system's name and version, the preferred language, the user's name, the
// documents folder, the device type, the game's version, the screen diagonal
// and the network type.
//
// The defaults answer from Linux (the data folder, uname, the locale, the
// account database, reachability). The application shell installs its own
// services (or sets the screen size) once it knows more; tests install fakes.
#include "base/qvstring.h"

namespace Qv {

class PlatformServices {
public:
    PlatformServices() = default;
    virtual ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // --- the platform

    // The identifier text kept for this installation, made and stored when
    // there is none. False when it could not be stored (text then holds a
    // new identifier that is not kept).
    virtual bool readDeviceIdText(String& text);
    virtual String getSystemName();
    virtual String getSystemVersion();
    // The first preferred language; empty when the platform gives none.
    virtual String getPreferredLanguage();
    // The player's name on this device; empty when there is none.
    virtual String getUserName();

    // --- the application shell

    // The documents folder (no trailing '/'); empty when there is none.
    virtual String getDocumentPath();
    // The hardware model identifier.
    virtual String getDeviceType();
    // The application's short version text.
    virtual String getGameVersionCode();
    // The screen diagonal in inches, as text (see setScreenSize).
    virtual String GetScreenDiagonalSize();
    // 0 no connection, 2 a local network, 255 a cellular network.
    virtual s32 GetNetworkType();

    // The screen in points and its density class: 0 a phone (163 points per
    // inch), 1 a tablet (132), -1 unknown (163). 0 by 0 until the shell sets it.
    void setScreenSize(float widthPoints, float heightPoints, s32 idiom);

    // The diagonal in inches of a screen in points, printed with "%n".
    static String formatScreenDiagonal(float widthPoints, float heightPoints, s32 idiom);

private:
    float m_screenWidth = 0.0f;
    float m_screenHeight = 0.0f;
    s32 m_screenIdiom = -1;
};

// The installed services (the Linux defaults until others are installed).
PlatformServices& platformServices();
// Installs services owned by the caller, which must outlive their use; null
// goes back to the defaults.
void setPlatformServices(PlatformServices* services);

// The version text of this build.
extern const char* const gameVersionCode;

} // namespace Qv
