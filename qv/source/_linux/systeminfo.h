#pragma once
// What Linux tells about the machine, the user's language, the account and
// the network, in the places where a phone's platform services answer.
#include "base/dynamicarray.h"
#include "base/qvstring.h"

namespace Qv {

// uname: the kernel's name ("Linux"), its release, and the hardware name
// ("x86_64"). Empty when uname fails.
String getSystemName();
String getSystemVersion();
String getMachineName();

// The language tag of a POSIX locale name: the codeset (".UTF-8") and the
// modifier ("@euro") are dropped and '_' becomes '-' ("de_DE.UTF-8" gives
// "de-DE"). Empty for "C", "POSIX", an empty text and anything that is not
// letters, digits, '-' and '_' of at most 35 characters.
String languageTagFromLocale(const PureString& locale);

// The preferred language from these locale settings (any may be null), as
// gettext chooses it: the locale is the first non-empty of LC_ALL,
// LC_MESSAGES and LANG; when it is set and not "C"/"POSIX", the first entry
// of the LANGUAGE list wins over it. Empty when there is none.
String preferredLanguageFrom(const char* language, const char* lcAll, const char* lcMessages, const char* lang);

// The same from this process's environment.
String getPreferredLanguage();

// All preferred languages in order: the entries of the LANGUAGE list (only
// when the locale is set and not "C"/"POSIX"), then the locale's own.
DynamicArray<String> preferredLanguagesFrom(const char* language, const char* lcAll, const char* lcMessages,
                                            const char* lang);
DynamicArray<String> getPreferredLanguages();

// The name of this process's user in the account database; empty when unknown.
String getAccountName();
// The home folder of the same account entry.
String getAccountHome();

// 2 when a route to the outside exists (IPv4 or IPv6), else 0: the network
// types of the runtime for "a local network" and "no connection". No packet
// is sent.
s32 getReachableNetworkType();

// A network type that replaces the route check (a machine without a default
// route still reaches a local server): 0, 2 or 255. Unset (-1) by default;
// other values are refused (false) and the setting stays as it was.
bool setForcedNetworkType(s32 type);
s32 getForcedNetworkType();
// The forced network type when one is set, else getReachableNetworkType().
s32 getNetworkType();

} // namespace Qv
