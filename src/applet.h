#pragma once
// The application object gApplet: the game-data path, the language codes,
// the device's identity and class, the presence handler, the game object and
// the count of show-cursor requests. Set up first at start (Init) and read
// everywhere.
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/purestring.h"
#include "base/qvstring.h"

class cZoruzozPresenceHandler;
class cTOVGame;

class cApplet {
public:
    cApplet();
    ~cApplet();
    cApplet(const cApplet&) = delete;
    cApplet& operator=(const cApplet&) = delete;

    // Both language codes become "eng"; takes the device id, empties the
    // cursor count, creates the presence handler, reads the memory size
    // (limited below 215 MiB) and takes the game object.
    void Init();

    // True for "eng", "us_en", "fr", "us_fr", "ita", "ger", "spa", "us_spa".
    bool IsEFIGS() const;
    // False when the developer configuration asks for right-to-left text.
    bool IsTextFromLeftToRight() const;

    bool IsLimitedDevice() const { return m_LimitedDevice; }
    // A device with less memory than this (MiB) is limited.
    static constexpr Qv::s32 kFullDeviceMemory = 215;
    static bool IsLimitedMemory(Qv::s32 megabytes) { return megabytes < kFullDeviceMemory; }
    // Settings and tests may change the class after Init.
    void SetLimitedDevice(bool limited) { m_LimitedDevice = limited; }
    // Never a TV device on this platform.
    bool IsTVDevice() const { return m_TVDevice; }
    // For tests of what a television device does differently.
    void SetTVDevice(bool tv) { m_TVDevice = tv; }
    // Set once the main-menu flow object has initialised.
    bool IsMainMenuReached() const { return m_MainMenuReached; }
    void SetMainMenuReached(bool reached) { m_MainMenuReached = reached; }

    // Passes the text to the presence handler; nothing before Init.
    void SetPresence(const Qv::PureString& text);

    void ShowCursor() { ++m_CursorCount; }
    // Never below 0.
    void HideCursor() { m_CursorCount = m_CursorCount > 1 ? m_CursorCount - 1 : 0; }
    Qv::s32 GetCursorCount() const { return m_CursorCount; }

    // The device language code ("eng" after Init) and the fallback code whose
    // string tables fill missing keys ("eng").
    const Qv::String& GetLanguageCode() const { return m_LanguageCode; }
    void SetLanguageCode(const Qv::PureString& code) { m_LanguageCode = code; }
    const Qv::String& GetFallbackLanguageCode() const { return m_FallbackLanguageCode; }
    void SetFallbackLanguageCode(const Qv::PureString& code) { m_FallbackLanguageCode = code; }

    // Prefix of the application's own data paths: empty (the working
    // folder) or ending in '/'.
    const Qv::String& GetGameDataPath() const { return m_GameDataPath; }
    void SetGameDataPath(const Qv::PureString& path) { m_GameDataPath = path; }

    // The device identifier text (never logged); empty before Init.
    const Qv::String& GetDeviceUID() const { return m_DeviceUID; }

    cZoruzozPresenceHandler* GetPresenceHandler() const { return m_PresenceHandler.Get(); }
    cTOVGame* GetGame() const { return m_Game; }
    // The game object the start-up made.
    void SetGame(cTOVGame* game) { m_Game = game; }

private:
    bool m_LimitedDevice = false;
    bool m_TVDevice = false;
    bool m_MainMenuReached = false;
    PlatformLib::PPtr<cZoruzozPresenceHandler> m_PresenceHandler;
    Qv::String m_GameDataPath;
    Qv::String m_LanguageCode;
    Qv::String m_FallbackLanguageCode;
    Qv::s32 m_CursorCount = 0;
    Qv::String m_DeviceUID;
    cTOVGame* m_Game = nullptr;
};

extern cApplet gApplet;

// The developer configuration: four texts and flags; here only the
// right-to-left-text flag is read.
struct SDevConfig {
    Qv::String texts[4];
    bool rightToLeftText = false;
};

extern SDevConfig DevConfig;
