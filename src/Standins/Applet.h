#pragma once
// Stand-in of the application object gApplet and the device-class settings
// the table host reads: the language codes, the memory-limited flag, the
// presence text, the game-data path; applePlatform and the main-screen scale.
#include "base/purestring.h"
#include "base/qvstring.h"

class cApplet {
public:
    cApplet();

    // Both language codes become "eng".
    void Init();

    // Recorded; nothing else happens.
    void SetPresence(const Qv::PureString& text);
    // True for "eng", "us_en", "fr", "us_fr", "ita", "ger", "spa", "us_spa".
    bool IsEFIGS() const;

    // A setting here (false unless set).
    bool IsLimitedDevice() const { return m_LimitedDevice; }
    void SetLimitedDevice(bool limited) { m_LimitedDevice = limited; }

    // The current language code ("eng" until changed) and the fallback code
    // (stays "eng").
    const Qv::String& GetLanguageCode() const { return m_LanguageCode; }
    void SetLanguageCode(const Qv::PureString& code) { m_LanguageCode = code; }
    const Qv::String& GetFallbackLanguageCode() const { return m_FallbackLanguageCode; }

    // Prefix of the application's data paths (empty).
    const Qv::String& GetGameDataPath() const { return m_GameDataPath; }
    void SetGameDataPath(const Qv::PureString& path) { m_GameDataPath = path; }

private:
    bool m_LimitedDevice;
    Qv::String m_LanguageCode;
    Qv::String m_FallbackLanguageCode;
    Qv::String m_GameDataPath;
};

extern cApplet gApplet;

// The context id of the table chosen in the menus or being played; -1 none.
extern int gActiveTableID;

// The device class: 0 a tablet, 1 any other device. A setting here (0).
extern int applePlatform;

// The main screen's scale (2.0 on high-density screens). A setting here (1.0).
float getMainScreenScale();
void setMainScreenScale(float scale);
