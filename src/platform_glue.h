#pragma once
// The platform functions the application calls: memory and device queries,
// the standard folders, the device identifier, the screen diagonal, the game
// version, the device language, opening addresses, the store's rating page,
// the promotion page, and small state holders. Linux answers through
// Qv::PlatformServices; the shell installs its own services for what it
// answers differently (the documents folder).
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "data_folders.h"
#include "device_query.h"

// --- device and folders

// The device class (applePlatform) is device_query.h's.

// GetTotalMemory, totalMemoryFrom and getDeviceUID are device_query.h's.

// The standard folders are data_folders.h's.

Qv::String getDeviceType();
Qv::String getGameVersionCode();
// The screen diagonal in inches, as text.
Qv::String GetScreenDiagonalSize();
// Nothing to exclude from backups on Linux.
void setSkipBackup(const Qv::PureString& path);

// The language code of the first supported preferred language: the language
// setting when one is set, else the locale's preferred languages in order,
// else "eng". "en" gives "eng", "fr" "fr", "de" "ger", "it" "ita", "es" "spa".
const char* appleLanguage();
// The code of the first supported language of the tags ("pt-BR", "de-DE",
// ...); "eng" when none is supported.
const char* languageCodeFrom(const Qv::DynamicArray<Qv::String>& tags);
// The language setting (a language tag such as "de"); empty: the locale's.
void setLanguageSetting(const Qv::PureString& tag);

bool isOtherAudioPlaying();
void initializeAppStore();

// Installs the shell's platform services (documents folder) into the runtime.
void installShellPlatformServices();

// --- addresses

// Opens an "http:" or "https:" address with the desktop's browser
// (xdg-open, started directly with the address as its one argument, never
// through a shell). Other schemes are refused with one log line. False when
// refused or not started.
bool openURL(const Qv::PureString& address);
// Opens a "mailto:" address with the desktop's mail program, started the
// same way (one argument, no shell). Other schemes are refused.
bool openMailLink(const Qv::PureString& address);
// Opens a local file the program itself names (file:// address).
bool openLocalFile(const Qv::PureString& path);
bool PlayYoutube(const Qv::PureString& address);
// Opens the store's page of this application when a store host is set
// (default none: nothing opens, one log line).
bool rate();
void setStoreHost(const Qv::PureString& host);
void setStoreAppId(const Qv::PureString& appId);
// The store page's address for a host and id: "https://HOST/us/app/apple-store/idID?mt=8".
Qv::String storeAddress(const Qv::PureString& host, const Qv::PureString& appId);
// The launcher started by openURL ("xdg-open" unless a test sets another).
void setUrlLauncher(const Qv::PureString& program);
// Sends a GET to the address (no cache, 10 s limit, certificates and host
// names checked) on the address driver and returns at once; the answer and
// every failure are ignored.
void PingURL(const Qv::PureString& address);

// --- the application's icon, notifications, screen and game-centre view
// (nothing to do on the desktop: each call is reported,
// PlatformLib::ReportCall)

// The application icon's badge number and the pending local notifications.
void setIconBadgeNumber(int number);
void cancelAllLocalNotifications();
// The platform's idle timer (the screen dims when it is on).
void setIdleTimerDisabled(bool disabled);
// The game centre's view controller: shown and dismissed.
void presentGameCenterView();
void dismissGameCenterView();

// --- the promotion page

// Shows the promotion page once per run.
void showPromotion();
// Whether it was shown (tests).
bool wasPromotionShown();
// As at a run's start: not shown yet (tests).
void forgetPromotionShown();

// --- state holders

class cZoruzozAVCHandler {
public:
    // Enabled = bit 0 of the profile's flag word, exclusive-or the online
    // facade's flag.
    void Init(unsigned int profileFlags, bool onlineFlag) { m_Enabled = ((profileFlags & 1u) != 0) != onlineFlag; }
    void DisableDisplay() { ++m_DisableCount; }
    void EnableDisplay() { m_DisableCount = m_DisableCount > 0 ? m_DisableCount - 1 : 0; }
    int GetDisableCount() const { return m_DisableCount; }
    bool IsEnabled() const { return m_Enabled; }

private:
    int m_DisableCount = 0;
    bool m_Enabled = false;
};

// Lets the background music play again after a mute.
class cBackgroundMusicHandler {
public:
    // Clears the sound manager's music mute and resumes every music voice.
    static void UnmuteMusic();
};

class cTOVNationList {
public:
    cTOVNationList() = default;
    ~cTOVNationList() { delete[] m_Items; }
    cTOVNationList(const cTOVNationList&) = delete;
    cTOVNationList& operator=(const cTOVNationList&) = delete;

    int* m_Items = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
    int m_Selected = -1;
};

extern cTOVNationList gNationList;

// --- Base64

class Base64 {
public:
    // Standard alphabet with "=" fill, no line breaks.
    static Qv::String encode(const void* data, Qv::s32 length);
    // False (nothing) when the text is null or its length is not a multiple
    // of 4; trailing "=" are ignored; characters outside the alphabet decode
    // as 0; white space is not skipped.
    static bool decode(const char* text, Qv::s32 length, Qv::DynamicArray<Qv::u8>& bytes);
};

// The application's one audio-visual-content handler.
extern cZoruzozAVCHandler gAVCHandler;
