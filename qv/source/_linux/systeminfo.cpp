/*
 * Reads facts about the machine and user from the kernel, the environment and the account
 * database. The language functions split into a part that fetches the environment variables and a
 * part that takes them as arguments, so the choice depends on its inputs alone. Both language
 * lookups turn locale names into tags through languageTagFromLocale, where an empty result means
 * no usable language. The network type comes from a route probe unless a forced value, held in an
 * atomic, overrides it.
 */
#include "_linux/systeminfo.h"

#include <arpa/inet.h>

#include <atomic>
#include <errno.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Qv {

namespace {

bool unameOf(utsname& info)
{
    return ::uname(&info) == 0;
}

bool isSet(const char* value)
{
    return value && value[0] != '\0';
}

// True when a UDP socket can be given a destination in the outside world:
// the kernel finds a route, and the local end it picks is not a loopback
// address. Connecting a UDP socket sends nothing.
bool routeExists(int family)
{
    // Fails, for example, when the kernel has no support for the family; that counts as no route.
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = false;
    if (family == AF_INET) {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        inet_pton(AF_INET, "192.0.2.1", &to.sin_addr); // a documentation address
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
            sockaddr_in local = {};
            socklen_t length = sizeof local;
            ok = ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
                 (ntohl(local.sin_addr.s_addr) >> 24) != 127 && local.sin_addr.s_addr != 0;
        }
    } else {
        sockaddr_in6 to = {};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(9);
        inet_pton(AF_INET6, "2001:db8::1", &to.sin6_addr); // a documentation address
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
            sockaddr_in6 local = {};
            socklen_t length = sizeof local;
            ok = ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
                 !IN6_IS_ADDR_LOOPBACK(&local.sin6_addr) && !IN6_IS_ADDR_UNSPECIFIED(&local.sin6_addr);
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

String getSystemName()
{
    utsname info;
    return unameOf(info) ? String(info.sysname) : String();
}

String getSystemVersion()
{
    utsname info;
    return unameOf(info) ? String(info.release) : String();
}

String getMachineName()
{
    utsname info;
    return unameOf(info) ? String(info.machine) : String();
}

// Cuts the encoding and modifier and turns '_' into '-': "de_DE.UTF-8" gives "de-DE". Any other
// character outside letters, digits and '-' rejects the whole name with an empty result.
String languageTagFromLocale(const PureString& locale)
{
    s32 end = 0;
    while (end < locale.length() && locale[end] != '.' && locale[end] != '@')
        ++end;
    const PureString name = locale.sub(0, end);
    // Tested after the cut, so "C.UTF-8" is refused just like "C".
    if (name.length() == 0 || name.length() > 35 || name == "C" || name == "POSIX")
        return String();
    String tag(name);
    char* text = tag.data();
    for (s32 i = 0; i < tag.length(); ++i) {
        const char c = text[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (c == '_')
            text[i] = '-';
        else if (!plain)
            return String();
    }
    return tag;
}

String preferredLanguageFrom(const char* language, const char* lcAll, const char* lcMessages, const char* lang)
{
    // The first variable that is set and not empty decides, even if its value then proves
    // unusable: LC_ALL=C gives no language whatever LANG says.
    const char* locale = isSet(lcAll) ? lcAll : (isSet(lcMessages) ? lcMessages : (isSet(lang) ? lang : nullptr));
    if (!locale)
        return String();
    const String fromLocale = languageTagFromLocale(PureString(locale));
    if (fromLocale.length() == 0)
        return String(); // gettext ignores LANGUAGE under the C locale
    // LANGUAGE is a colon-separated list in order of preference. Empty and unusable entries are
    // skipped: ":C:fr_CA:en" gives "fr-CA". If none is usable the locale's own tag is returned.
    if (isSet(language)) {
        const char* entry = language;
        while (*entry) {
            const char* colon = strchr(entry, ':');
            const s32 length = colon ? static_cast<s32>(colon - entry) : static_cast<s32>(strlen(entry));
            if (length > 0) {
                const String tag = languageTagFromLocale(PureString(entry, length));
                if (tag.length() > 0)
                    return tag;
            }
            if (!colon)
                break;
            entry = colon + 1;
        }
    }
    return fromLocale;
}

String getPreferredLanguage()
{
    return preferredLanguageFrom(getenv("LANGUAGE"), getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG"));
}

// Same rules as preferredLanguageFrom, but every usable LANGUAGE entry is collected; the first
// element is what that function returns. Keep the two in step.
DynamicArray<String> preferredLanguagesFrom(const char* language, const char* lcAll, const char* lcMessages,
                                            const char* lang)
{
    DynamicArray<String> tags;
    const char* locale = isSet(lcAll) ? lcAll : (isSet(lcMessages) ? lcMessages : (isSet(lang) ? lang : nullptr));
    if (!locale)
        return tags;
    const String fromLocale = languageTagFromLocale(PureString(locale));
    if (fromLocale.length() == 0)
        return tags;
    for (const char* entry = isSet(language) ? language : nullptr; entry && *entry;) {
        const char* colon = strchr(entry, ':');
        const s32 length = colon ? static_cast<s32>(colon - entry) : static_cast<s32>(strlen(entry));
        if (length > 0) {
            const String tag = languageTagFromLocale(PureString(entry, length));
            if (tag.length() > 0)
                tags.add(tag);
        }
        entry = colon ? colon + 1 : nullptr;
    }
    // The locale comes last as the fallback. Repeats are kept: LANGUAGE "de_DE:en" with LANG
    // "de_DE.UTF-8" gives de-DE, en, de-DE.
    tags.add(fromLocale);
    return tags;
}

DynamicArray<String> getPreferredLanguages()
{
    return preferredLanguagesFrom(getenv("LANGUAGE"), getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG"));
}

namespace {

// One field of the account database entry of the effective user.
String accountField(char* passwd::*field)
{
    // sysconf gives -1 when the system names no size, hence the fallback.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    char* buffer = new char[static_cast<size_t>(size)];
    passwd entry;
    passwd* result = nullptr;
    String value;
    // A missing entry is reported as success with a null result, so both are checked. The field
    // points into buffer, so it must be read before the buffer is freed.
    if (getpwuid_r(geteuid(), &entry, buffer, static_cast<size_t>(size), &result) == 0 && result && result->*field)
        value = result->*field;
    delete[] buffer;
    return value;
}

} // namespace

String getAccountName()
{
    return accountField(&passwd::pw_name);
}

String getAccountHome()
{
    return accountField(&passwd::pw_dir);
}

s32 getReachableNetworkType()
{
    // IPv6 is tried only when IPv4 has no route. The probe cannot tell kinds of network apart, so
    // 255 comes only from a forced type.
    return (routeExists(AF_INET) || routeExists(AF_INET6)) ? 2 : 0;
}

namespace {
std::atomic<s32> forcedNetworkType{-1};
}

bool setForcedNetworkType(s32 type)
{
    // -1 lifts the override; a refused value leaves the earlier setting in force.
    if (type != -1 && type != 0 && type != 2 && type != 255)
        return false;
    forcedNetworkType.store(type);
    return true;
}

s32 getForcedNetworkType()
{
    return forcedNetworkType.load();
}

s32 getNetworkType()
{
    const s32 forced = forcedNetworkType.load();
    // 0 is a valid forced value (no connection), so the test is >= 0. Without an override each
    // call probes afresh.
    return forced >= 0 ? forced : getReachableNetworkType();
}

} // namespace Qv
