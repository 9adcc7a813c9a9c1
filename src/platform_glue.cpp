/*
 * Answers the application's platform calls on Linux. Device queries go to Qv::PlatformServices,
 * while addresses end in one private launch function that starts a desktop program; the public
 * open functions differ in the test an address must pass first. Language, store host, store id and
 * launcher live in one settings object behind a mutex, and readers copy what they need under the
 * lock and do the slow work after releasing it. Calls such as the badge number are only reported
 * through PlatformLib::ReportCall. The store payment step and a Base64 codec are here too.
 */
#include "platform_glue.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <thread>

#include "Process/PlatformLib/CallObserver.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "_linux/platformservices.h"
#include "_linux/systeminfo.h"
#include "base/base64.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "app_delegate.h"
#include "base/log.h"
#include "base/mutex.h"
#include "_linux/StorePaymentQueue.h"
#include "shell_log.h"
#include "_linux/ViewControllers.h"

extern char** environ;

cTOVNationList gNationList;

namespace {

struct GlueSettings {
    Qv::Mutex mutex;
    Qv::String language;
    Qv::String storeHost;
    Qv::String storeAppId;
    Qv::String launcher{"xdg-open"};
};

// Created on first use and never deleted, so a call made while the program's static objects are
// being destroyed still finds a live mutex and live strings.
GlueSettings& settings()
{
    static GlueSettings* s = new GlueSettings();
    return *s;
}

// Only the text is folded to lower case, so the prefix must be written in lower case: "HTTPS:"
// matches "https:", but a prefix "HTTP:" would match nothing. A text shorter than the prefix does
// not match.
bool startsWithIgnoringCase(const Qv::PureString& text, const char* prefix)
{
    Qv::s32 i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.length())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The launcher receives the address as a C string, which ends at the first NUL. Refusing such text
// keeps the checked address and the opened one the same.
bool hasNul(const Qv::PureString& text)
{
    for (Qv::s32 i = 0; i < text.length(); ++i)
        if (text[i] == '\0')
            return true;
    return false;
}

// Starts the launcher with the address as its only argument, no shell; the
// child is reaped by a detached waiter.
bool launch(const Qv::PureString& address)
{
    Qv::String program;
    {
        GlueSettings& s = settings();
        Qv::MutexLock lock(s.mutex);
        program = s.launcher;
    }
    std::string programText(program.chars(), static_cast<size_t>(program.length()));
    std::string argument(address.chars(), static_cast<size_t>(address.length()));
    char* argv[] = {programText.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Looks the program up in PATH and returns the error number itself instead of setting errno,
    // hence the result in the log line.
    const int result = posix_spawnp(&pid, programText.c_str(), nullptr, nullptr, argv, environ);
    if (result != 0) {
        log_shell.log_(Qv::LogWarning, "%n could not be started (error %n); the address is not opened", program,
                       Qv::fs32(result));
        return false;
    }
    // Without a waitpid the ended child would stay as a zombie. The thread holds the pid by value
    // because this function may return first. True from here means that the launcher started, not
    // that it opened anything.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool s_promotionShown = false;

} // namespace

// --- device and folders

Qv::String getDeviceType()
{
    return Qv::platformServices().getDeviceType();
}

Qv::String getGameVersionCode()
{
    return Qv::platformServices().getGameVersionCode();
}

Qv::String GetScreenDiagonalSize()
{
    return Qv::platformServices().GetScreenDiagonalSize();
}

void setSkipBackup(const Qv::PureString&) {}

const char* languageCodeFrom(const Qv::DynamicArray<Qv::String>& tags)
{
    // The order of the tags wins over the order of the table: "pt-BR", "de-DE", "fr" gives "ger",
    // as "pt" has no row. The results are literals, so callers never free them.
    static const char* const table[][2] = {{"en", "eng"}, {"fr", "fr"}, {"de", "ger"}, {"it", "ita"}, {"es", "spa"}};
    for (const Qv::String& tag : tags)
        for (const auto& entry : table)
            if (startsWithIgnoringCase(tag, entry[0]))
                return entry[1];
    return "eng";
}

void setLanguageSetting(const Qv::PureString& tag)
{
    GlueSettings& s = settings();
    Qv::MutexLock lock(s.mutex);
    s.language = tag;
}

const char* appleLanguage()
{
    Qv::DynamicArray<Qv::String> tags;
    {
        GlueSettings& s = settings();
        Qv::MutexLock lock(s.mutex);
        if (s.language.length() > 0)
            tags.add(s.language);
    }
    // The locale is asked only when no setting exists. A setting without a row in the table, such
    // as "pt", therefore gives "eng" even on a French system.
    if (tags.getCount() == 0)
        tags = Qv::getPreferredLanguages();
    return languageCodeFrom(tags);
}

bool isOtherAudioPlaying()
{
    return false;
}

void initializeAppStore() {}

namespace {

// The runtime's Linux services with the shell's documents folder.
class ShellPlatformServices : public Qv::PlatformServices {
public:
    // The leading :: picks the free function; without it the method would call itself without end.
    Qv::String getDocumentPath() override { return ::getDocumentPath(); }
};

} // namespace

void installShellPlatformServices()
{
    // One object for the whole run, never deleted, so the pointer given to the runtime stays valid
    // and a second call passes the same one.
    static ShellPlatformServices* services = new ShellPlatformServices();
    Qv::setPlatformServices(services);
}

// --- addresses

bool openURL(const Qv::PureString& address)
{
    if (hasNul(address) || !(startsWithIgnoringCase(address, "http:") || startsWithIgnoringCase(address, "https:"))) {
        log_shell.log_(Qv::LogWarning, "address refused: only http: and https: addresses open");
        return false;
    }
    return launch(address);
}

bool openMailLink(const Qv::PureString& address)
{
    if (hasNul(address) || !startsWithIgnoringCase(address, "mailto:")) {
        log_shell.log_(Qv::LogWarning, "mail address refused: only mailto: addresses open");
        return false;
    }
    return launch(address);
}

bool openLocalFile(const Qv::PureString& path)
{
    if (hasNul(path) || path.length() == 0 || path[0] != '/') {
        log_shell.log_(Qv::LogWarning, "local file %n refused: not an absolute path", path);
        return false;
    }
    Qv::String address;
    address.format("file://%n", path);
    return launch(address);
}

bool PlayYoutube(const Qv::PureString& address)
{
    return openURL(address);
}

void PingURL(const Qv::PureString& address)
{
    cUrlDriver::Get().StartGet(address, 10);
}

Qv::String storeAddress(const Qv::PureString& host, const Qv::PureString& appId)
{
    Qv::String address;
    address.format("https://%n/us/app/apple-store/id%n?mt=8", host, appId);
    return address;
}

bool rate()
{
    Qv::String host, appId;
    {
        GlueSettings& s = settings();
        Qv::MutexLock lock(s.mutex);
        host = s.storeHost;
        appId = s.storeAppId;
    }
    if (host.length() == 0) {
        log_shell.log_(Qv::LogNotice, "no store host is set; the rating page is not opened");
        return false;
    }
    return openURL(storeAddress(host, appId));
}

void setStoreHost(const Qv::PureString& host)
{
    GlueSettings& s = settings();
    Qv::MutexLock lock(s.mutex);
    s.storeHost = host;
}

void setStoreAppId(const Qv::PureString& appId)
{
    GlueSettings& s = settings();
    Qv::MutexLock lock(s.mutex);
    s.storeAppId = appId;
}

void setUrlLauncher(const Qv::PureString& program)
{
    GlueSettings& s = settings();
    Qv::MutexLock lock(s.mutex);
    s.launcher = program.length() > 0 ? Qv::String(program) : Qv::String("xdg-open");
}

// --- the promotion page

void showPromotion()
{
    if (s_promotionShown)
        return;
    s_promotionShown = true;
    ViewController page;
    page.present();
}

bool wasPromotionShown()
{
    return s_promotionShown;
}

void forgetPromotionShown()
{
    s_promotionShown = false;
}

// --- store

void AppleBuyTableProcess::OnProductsRequestDone()
{
    const SKProduct* product = tovAppDelegate::Get().getSKProduct();
    // Set before the product is looked at, so the request counts as done even when no payment
    // follows.
    m_ProductRequestDone = true;
    if (!product) {
        log_shell.log_(Qv::LogWarning, "the store answered the products request without a product; no payment is made");
        return;
    }
    SKPaymentQueue::defaultQueue().addPayment(SKPayment::paymentWithProduct(*product));
}

// --- state holders

// --- Base64

Qv::String Base64::encode(const void* data, Qv::s32 length)
{
    return Qv::getBase64Encoded(data, length, 0);
}

bool Base64::decode(const char* text, Qv::s32 length, Qv::DynamicArray<Qv::u8>& bytes)
{
    // Cleared first, so a refused text leaves an empty array, not old bytes. A non-null text of
    // length 0 succeeds with no bytes.
    bytes.removeAll();
    if (!text || length < 0 || length % 4 != 0)
        return false;
    static const auto table = [] {
        struct Table {
            Qv::u8 values[256] = {};
        } t;
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t.values[static_cast<unsigned char>(alphabet[i])] = static_cast<Qv::u8>(i);
        return t;
    }();
    Qv::s32 symbols = length;
    while (symbols > 0 && text[symbols - 1] == '=')
        --symbols;
    Qv::u32 group = 0;
    Qv::s32 inGroup = 0;
    for (Qv::s32 i = 0; i < symbols; ++i) {
        // Four symbols of 6 bits make three bytes: "TWFu" is 19, 22, 5, 46 and gives 0x4D 0x61
        // 0x6E. The cast keeps the index within 0 to 255 where char is signed.
        group = (group << 6) | table.values[static_cast<unsigned char>(text[i])];
        if (++inGroup == 4) {
            bytes.add(static_cast<Qv::u8>(group >> 16));
            bytes.add(static_cast<Qv::u8>(group >> 8));
            bytes.add(static_cast<Qv::u8>(group));
            group = 0;
            inGroup = 0;
        }
    }
    // A short last group is moved up as if it were full: "TQ==" leaves 19 and 16, the shift is 12
    // bits and the top byte is 0x4D. Three symbols give two bytes; a single one holds just 6 bits
    // and gives none.
    if (inGroup >= 2) {
        group <<= 6 * (4 - inGroup);
        bytes.add(static_cast<Qv::u8>(group >> 16));
        if (inGroup == 3)
            bytes.add(static_cast<Qv::u8>(group >> 8));
    }
    return true;
}

cZoruzozAVCHandler gAVCHandler;

void setIconBadgeNumber(int number)
{
    Qv::EmbeddedString<64> text;
    text.format("setIconBadgeNumber %n", Qv::fs32(number));
    PlatformLib::ReportCall(text);
}

void cancelAllLocalNotifications()
{
    PlatformLib::ReportCall("cancelAllLocalNotifications");
}

void setIdleTimerDisabled(bool disabled)
{
    Qv::EmbeddedString<64> text;
    text.format("setIdleTimerDisabled %n", Qv::fbool(disabled));
    PlatformLib::ReportCall(text);
}

void presentGameCenterView()
{
    PlatformLib::ReportCall("presentGameCenterView");
}

void dismissGameCenterView()
{
    PlatformLib::ReportCall("dismissGameCenterView");
}
